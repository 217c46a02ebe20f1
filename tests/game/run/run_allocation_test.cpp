// A running frame allocates nothing once warm: steering, the follower, the stack's sway, the
// cameras, and a frame in which the stack grows or shrinks by a note.
#include <gtest/gtest.h>

#include "engine/camera/camera.h"
#include "game/run/pickup_feedback.h"
#include "bonus_world.h"
#include "run_fixture.h"
#include "support/counting_allocator.h"

namespace {

TEST(RunAllocationTest, SteadyRunningFramesAllocateNothing) {
  fixture::Assets assets;
  assets.files["segments/straight.json"] = fixture::Straight("normal", "", 400.0f);
  runfixture::PlayerRun run(assets, 1, 5);
  engine::CameraRig rig(run.scene);
  run.Frames(5);
  run.Press();
  // A 200-note stack, grown once so every note exists.
  run.player->PickedUpMoney(30000.0f, UpdateMethod::Fast);
  run.Seconds(3.0f);
  run.player->LoseMoney(2000.0f, "Test", UpdateMethod::Fast, false);
  run.Seconds(2.0f);
  run.player->PickedUpMoney(2000.0f, UpdateMethod::Fast);
  run.Seconds(2.0f);
  ASSERT_GT(run.player->StackHeight(), 150);

  long before = testsupport::AllocationCount();
  run.Frames(60);
  EXPECT_EQ(testsupport::AllocationCount() - before, 0) << "running frames";
  for (int i = 0; i < 4; ++i) run.Drag(10.0f);  // the input buffers reach their size
  before = testsupport::AllocationCount();
  for (int i = 0; i < 60; ++i) run.Drag(i % 2 ? 20.0f : -20.0f);
  EXPECT_EQ(testsupport::AllocationCount() - before, 0) << "steering frames";

  const float noteValue = 1000.0f;
  before = testsupport::AllocationCount();
  run.player->LoseMoney(noteValue, "Test", UpdateMethod::Normal, false);
  run.Frames(30);
  run.player->PickedUpMoney(noteValue, UpdateMethod::Normal);
  run.Frames(30);
  EXPECT_EQ(testsupport::AllocationCount() - before, 0) << "a note lost and a note gained";
}

}  // namespace

namespace {

// Frames in which the player collects notes and their floating counters rise, among walking
// enemies and multiplier tokens, allocate nothing once the first pickups have warmed the pools.
TEST(RunAllocationTest, FramesWithPickupsCollectedAndCountersShownAllocateNothing) {
  fixture::Assets assets;
  std::string objects = R"({"kind": "Money", "at": 4, "line": {"count": 150, "step": 2.5}})";
  for (int i = 0; i < 8; ++i)
    objects += ", {\"kind\": \"Enemy\", \"at\": " + std::to_string(20 + 40 * i) +
               ", \"x\": 6, \"animation\": \"" + (i % 2 ? "WalkCircle" : "WalkStraight") + "\"}";
  for (int i = 0; i < 4; ++i) objects += ", {\"kind\": \"Multiplier\", \"at\": " + std::to_string(30 + 80 * i) + "}";
  assets.files["segments/straight.json"] = fixture::Straight("normal", objects, 400.0f);
  runfixture::PlayerRun run(assets, 1, 5);
  run.Frames(5);
  run.Press();
  // Every note the run will show exists once (the stack is a pool that grows on demand).
  run.player->PickedUpMoney(300.0f, UpdateMethod::Fast);
  run.Seconds(2.0f);
  run.player->LoseMoney(295.0f, "Test", UpdateMethod::Fast, false);
  run.Seconds(2.0f);  // the first pickups: counters, tweens, effects and the destroy queue warm up
  const size_t metBefore = run.encounters.size();
  run.encounters.reserve(metBefore + 400);
  const long before = testsupport::AllocationCount();
  run.Seconds(2.0f);
  EXPECT_EQ(testsupport::AllocationCount() - before, 0) << "frames with pickups collected";
  EXPECT_GT(run.encounters.size(), metBefore + 5) << "pickups were collected while counting";
  EXPECT_TRUE(run.player->moneyPickupFeedback->addAnimator->GetObject().ActiveInHierarchy()) << "a counter is showing";
}

}  // namespace

namespace {

// Steady frames of the slide (down the drop, on the flat and up the climb) allocate nothing.
// The frame that hands the runner over to the next segment's path is not a steady one: a path
// taken for the first time sets itself up then.
TEST(BonusRun, SteadySlideFramesAllocateNothing) {
  bonusworld::BonusWorld world({"down", "flat", "climb"});
  world.StartBonusRun();
  ASSERT_TRUE(world.RunUntil([&] { return world.Behaviour().BonusStarted(); }, 2.0f));
  world.scene.RunFrames(60);  // the start's notes taken: counters, effects and pools warm
  long allocations = 0;
  int steadyFrames = 0;
  for (int i = 0; i < 240; ++i) {
    const engine::SplinePath* path = world.Runner().Follower()->Path();
    const long before = testsupport::AllocationCount();
    world.scene.Frame(bonusworld::kDt);
    if (path != world.Runner().Follower()->Path()) continue;
    allocations += testsupport::AllocationCount() - before;
    ++steadyFrames;
  }
  EXPECT_EQ(allocations, 0) << "over " << steadyFrames << " frames of the slide";
  EXPECT_GE(steadyFrames, 235);
  EXPECT_EQ(world.gameState.Value(), GameState::Ingame) << "still sliding while counted";
}

}  // namespace

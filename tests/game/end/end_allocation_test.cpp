// Frames of the goal climb with a 200-note stack and of the win ride's flight allocate nothing
// once warm (the flight measured between pickups).
#include <gtest/gtest.h>

#include "engine/camera/camera.h"
#include "engine/spline/spline_tracer.h"
#include "game/end/level_win.h"
#include "game/level/track_objects.h"
#include "game/run/run_fixture.h"
#include "support/counting_allocator.h"

namespace {

TEST(EndAllocationTest, ClimbAndFlightFramesAllocateNothing) {
  fixture::Assets assets;
  runfixture::PlayerRun run(assets, 1, 5, true);
  engine::CameraRig rig(run.scene);
  run.Frames(5);
  run.Press();
  run.player->PickedUpMoney(30000.0f, UpdateMethod::Fast);  // about 200 notes
  for (int i = 0; i < 60 * 30 && run.Count("climb") == 0; ++i) run.Frames(1);
  ASSERT_EQ(run.Count("climb"), 1);
  ASSERT_GT(run.player->StackHeight(), 150);
  run.player->onEvent = nullptr;  // the test's own event log would allocate
  run.Frames(50);                 // the notes' spray reaches its steady size

  long before = testsupport::AllocationCount();
  run.Frames(10);
  EXPECT_EQ(testsupport::AllocationCount() - before, 0) << "climbing frames";
  ASSERT_TRUE(run.player->GetObject().ActiveSelf()) << "the climb ended before the frames were counted";

  for (int i = 0; i < 60 * 10 && run.player->GetObject().ActiveSelf(); ++i) run.Frames(1);
  SegmentGoal* goal = run.level->goalSegment.Get();
  PlayerLevelWin* rider = goal->levelWin->GetComponent<LevelWin>()->GetPlayerLevelWin();
  for (int i = 0; i < 60 * 5 && !rider->Follower()->following; ++i) run.Frames(1);
  run.Frames(60);  // up to speed, the pickups shown, the exhaust at its steady size
  ASSERT_TRUE(rider->Follower()->following);
  // Flying frames without a pickup touched: a touched pickup still costs the physics' contact
  // bookkeeping an allocation or two (as on the track).
  for (Pickup* p : goal->levelWin->GetComponentsInChildren<Pickup>()) p->GetObject().SetActive(false);
  run.Frames(2);
  before = testsupport::AllocationCount();
  run.Frames(30);
  EXPECT_EQ(testsupport::AllocationCount() - before, 0) << "flight frames";
  EXPECT_FALSE(rider->Landed());
}

}  // namespace

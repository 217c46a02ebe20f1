// The bonus level through the level mode on a small vault of its own: the slide's momentum from
// slopes and pickups (a pickup never slows it), the end below speed 8 and at the goal, the goal's
// overview, tap and walk, and the saved level left as it was.
#include "game/run/player_behaviour_bonus.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/camera/camera.h"
#include "engine/spline/spline.h"
#include "game/core/shared_values.h"
#include "game/level/segment.h"
#include "game/progress/save_game_manager.h"
#include "game/run/bonus_goal.h"
#include "game/run/character.h"
#include "game/run/level_mode.h"
#include "game/run/run_cameras.h"
#include "bonus_world.h"

namespace {

using bonusworld::BonusWorld;
using bonusworld::kDt;

BonusVars Tuning() { return runfixture::GameTuning().bonus; }

TEST(BonusMomentum, APickupAddsItsBoostUpToTheCapAndNeverSlowsTheSlide) {
  const BonusVars t = Tuning();
  struct Case {
    float speed, expected;
  };
  const Case cases[] = {
      {9.0f, 15.25f}, {30.0f, 36.25f}, {38.0f, 40.0f}, {40.0f, 40.0f},
      // Faster than the cap after a downhill: the pickup leaves the speed as it is.
      {44.0f, 44.0f}, {120.0f, 120.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(PlayerBehaviourBonus::PickupSpeed(c.speed, t), c.expected) << c.speed;
}

TEST(BonusMomentum, SlopesMoveTheSpeedFlatStretchesKeepIt) {
  const BonusVars t = Tuning();
  const float tilt = std::sin(glm::radians(0.2f));  // laid level, leaning a hair once placed
  struct Case {
    const char* what;
    glm::vec3 forward;
    float speed, expected;
  };
  const Case cases[] = {
      {"flat", {0, 0, 1}, 20.0f, 20.0f},
      {"flat, across the world", {0.6f, 0, -0.8f}, 20.0f, 20.0f},
      {"a hair off level", {0, tilt, 1}, 20.0f, 20.0f},
      {"a hair off level, down", {0, -tilt, 1}, 20.0f, 20.0f},
      {"downhill: 0.1 a frame at 60 frames a second", glm::normalize(glm::vec3(0, -1, 3)), 20.0f, 20.1f},
      {"uphill: a share of the speed a frame", glm::normalize(glm::vec3(0, 1, 3)), 20.0f, 20.0f * (1.0f - 0.3f / 60.0f)},
      {"straight up", {0, 1, 0}, 10.0f, 10.0f * (1.0f - 0.3f / 60.0f)},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(PlayerBehaviourBonus::SlopeSpeed(c.speed, c.forward, kDt, t), c.expected, 1e-5f) << c.what;
  // A second of downhill gains 6 at any frame rate.
  float at60 = 20.0f, at30 = 20.0f;
  const glm::vec3 down = glm::normalize(glm::vec3(0, -1, 3));
  for (int i = 0; i < 60; ++i) at60 = PlayerBehaviourBonus::SlopeSpeed(at60, down, 1.0f / 60.0f, t);
  for (int i = 0; i < 30; ++i) at30 = PlayerBehaviourBonus::SlopeSpeed(at30, down, 1.0f / 30.0f, t);
  EXPECT_NEAR(at60, 26.0f, 1e-3f);
  EXPECT_NEAR(at30, 26.0f, 1e-3f);
}

TEST(BonusGoalTapTest, ThePointerSweepsAcrossAndBack) {
  const float cases[][2] = {{0.0f, 0.0f}, {0.3f, 0.5f}, {0.6f, 1.0f}, {0.9f, 0.5f}, {1.2f, 0.0f}, {1.5f, 0.5f}};
  for (const auto& c : cases) EXPECT_NEAR(BonusGoalTap::SweepAt(c[0], 1.2f), c[1], 1e-5f) << c[0];
  EXPECT_EQ(BonusGoalTap::SweepAt(1.0f, 0.0f), 0.0f) << "no sweep time: the pointer stays on the first target";
}

// Frame by frame: the frame's slope (the path under the runner after its step) or a pickup in
// it explains every change of speed, and the first frame below 8 is the one that ends the run.
TEST(BonusRun, SpeedFollowsSlopesAndPickupsAndTheRunEndsTheFrameItDropsBelowEight) {
  BonusWorld world({"down", "flatmoney", "climb"});
  world.StartBonusRun();
  const BonusVars t = Tuning();
  int pickups = 0, downFrames = 0, upFrames = 0, flatFrames = 0, aboveCapPickups = 0;
  world.Runner().onEncounter = [&](const Encounter& e) { pickups += e.kind == "money"; };
  ASSERT_TRUE(world.RunUntil([&] { return world.Behaviour().BonusStarted(); }, 2.0f));
  bool ended = false;
  for (int frame = 0; frame < 60 * 60 && !ended; ++frame) {
    const float before = world.Speed();
    const int pickupsBefore = pickups;
    world.scene.Frame(kDt);
    const float after = world.Speed();
    const glm::vec3 f = world.Runner().Follower()->Sample().forward;
    const float slope = glm::degrees(std::atan2(f.y, std::hypot(f.x, f.z)));
    float expected = before;
    for (int i = pickupsBefore; i < pickups; ++i) {
      aboveCapPickups += expected > t.maxSpeed;
      expected = PlayerBehaviourBonus::PickupSpeed(expected, t);
    }
    if (slope < -t.flatSlopeDegrees) expected += t.downhillGain * kDt, ++downFrames;
    else if (slope > t.flatSlopeDegrees) expected *= 1.0f - t.upDrag * kDt, ++upFrames;
    else ++flatFrames;
    ASSERT_NEAR(after, expected, 1e-3f) << "frame " << frame << ", slope " << slope;
    ended = after < t.endSpeed;
    EXPECT_EQ(world.gameState.Value(), ended ? GameState::GameDone : GameState::Ingame) << "frame " << frame;
  }
  ASSERT_TRUE(ended) << "the long climb stops the slide";
  EXPECT_FALSE(world.Runner().ReachedGoal());
  EXPECT_GT(downFrames, 30);
  EXPECT_GT(upFrames, 60);
  EXPECT_GT(flatFrames, 30);
  EXPECT_EQ(aboveCapPickups, 3) << "the notes after the drop come faster than the cap";
  EXPECT_GT(world.Behaviour().TopSpeed(), t.maxSpeed) << "the drop pushed past the pickups' cap";
  EXPECT_EQ(world.progress.Value(), BonusGoalProgress::Start) << "no goal sequence short of the goal";
}

TEST(BonusRun, LeavesTheSavedLevelAsItWasAndTheNextBuildIsThatLevel) {
  BonusWorld world({"climb"});
  world.StartBonusRun();
  ASSERT_TRUE(world.RunUntil([&] { return world.gameState.Value() == GameState::GameDone; }, 30.0f));
  EXPECT_EQ(world.save->Level(), 5);
  world.scene.RunFrames(40);  // past the end's half second: the end flow waits on its panel
  world.screens.next.Invoke();
  ASSERT_FALSE(world.mode->Level()->IsBonusLevel());
  EXPECT_EQ(world.mode->Level()->LevelNumber(), 5);
  EXPECT_EQ(world.save->Level(), 5);
}

// At the goal: the overview (its own camera, then the goal's idle camera), the tap on the
// middle pile, the walk up to it on the bonus follow camera, the celebration and End.
TEST(BonusRun, AtTheGoalTheOverviewTapAndWalkRunInOrder) {
  BonusWorld world({"flat"});
  world.StartBonusRun();
  ASSERT_TRUE(world.RunUntil([&] { return world.gameState.Value() == GameState::GameDone; }, 20.0f));
  ASSERT_TRUE(world.Runner().ReachedGoal());
  EXPECT_EQ(world.Runner().GetCharacter()->LastTrigger(), "ready") << "idles at the goal, no celebration yet";
  world.scene.Frame(kDt);
  BonusGoal* goal = world.Goal();
  ASSERT_NE(goal, nullptr);
  EXPECT_EQ(world.progress.Value(), BonusGoalProgress::Overview);
  ASSERT_TRUE(world.RunUntil([&] { return world.rig->LiveCamera() == goal->overviewCam->GetComponent<engine::VirtualCamera>(); }, 0.2f));
  ASSERT_TRUE(world.RunUntil([&] { return world.mode->Cameras()->IsActive(RunCameras::kBonusGoalIdleCam); }, 2.5f));
  EXPECT_FALSE(world.mode->Cameras()->IsActive(RunCameras::kGameDoneCam));
  EXPECT_FALSE(goal->overviewCam->ActiveSelf());
  world.scene.Frame(kDt);
  EXPECT_EQ(world.rig->LiveCamera(), world.mode->Cameras()->Find(RunCameras::kBonusGoalIdleCam));
  EXPECT_EQ(world.progress.Value(), BonusGoalProgress::Overview) << "a moment on the goal first";
  ASSERT_TRUE(world.RunUntil([&] { return world.progress.Value() == BonusGoalProgress::TapTime; }, 0.7f));
  BonusGoalTap* tap = goal->GetObject().GetComponent<BonusGoalTap>();
  ASSERT_TRUE(world.RunUntil([&] { return tap->PointerTarget() == tap->BestTarget(); }, 2.0f));
  world.touch->InjectUp(0, {540.0f, 600.0f});
  world.touch->InjectDown(0, {540.0f, 600.0f});
  world.scene.Frame(kDt);
  EXPECT_EQ(world.tapResult.Value(), 1);
  EXPECT_EQ(world.progress.Value(), BonusGoalProgress::Walk);
  EXPECT_EQ(world.Runner().Follower()->Path(), goal->BonusLevelWins()[1]->Spline());
  EXPECT_TRUE(world.mode->Cameras()->IsActive(RunCameras::kBonusFollowCam));
  EXPECT_FALSE(world.mode->Cameras()->IsActive(RunCameras::kBonusGoalIdleCam));
  ASSERT_TRUE(world.RunUntil([&] { return world.progress.Value() == BonusGoalProgress::End; }, 10.0f));
  EXPECT_EQ(world.Runner().GetCharacter()->LastTrigger(), "celebrate");
  EXPECT_NEAR(world.Runner().Follower()->Sample().position.y - goal->GetObject().Position().y, 8 * 0.6f, 0.05f)
      << "the middle path ends on the stairs' top";
}

// The tap result picks the walk target modulo their number; without a tap the pointer stops
// by itself, so the goal never waits forever.
TEST(BonusRun, TheTapResultPicksTheWalkTargetModuloTheirNumber) {
  BonusWorld world({"flat"});
  world.StartBonusRun();
  ASSERT_TRUE(world.RunUntil([&] { return world.progress.Value() == BonusGoalProgress::TapTime; }, 30.0f));
  // The scene's own tap control writes the result; a result of 5 with three targets is the third.
  world.tapResult.SetAndInvoke(5);
  world.progress.SetAndInvoke(BonusGoalProgress::Walk);
  BonusGoal* goal = world.Goal();
  EXPECT_EQ(world.Runner().Follower()->Path(), goal->BonusLevelWins()[2]->Spline());
  EXPECT_FALSE(goal->GetObject().GetComponent<BonusGoalTap>()->WaitingForTap());
  world.scene.RunFrames(6 * 60);
  EXPECT_EQ(world.progress.Value(), BonusGoalProgress::End) << "one walk, ended once; the pointer wrote nothing more";
  EXPECT_EQ(world.tapResult.Value(), 5);
}

TEST(BonusRun, WithoutATapThePointerStopsByItself) {
  BonusWorld world({"flat"});
  world.StartBonusRun();
  ASSERT_TRUE(world.RunUntil([&] { return world.progress.Value() == BonusGoalProgress::TapTime; }, 30.0f));
  ASSERT_TRUE(world.RunUntil([&] { return world.progress.Value() == BonusGoalProgress::Walk; }, Tuning().tapTimeout + 0.2f));
  EXPECT_GE(world.tapResult.Value(), 0);
  EXPECT_LT(world.tapResult.Value(), 3);
}

}  // namespace

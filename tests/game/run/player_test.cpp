// The player on a level: standing at the start with its start money, the first press starts
// the run, dragging steers by screen density with clamping, paths hand over at the junctions,
// the red floor drains, the goal stops the run, revive resets.
#include "game/run/player.h"

#include <cmath>

#include <gtest/gtest.h>

#include "game/run/character.h"
#include "run_fixture.h"

namespace {

using runfixture::PlayerRun;

TEST(PlayerTest, StandsWithTheStartMoneyUntilThePressStartsTheRun) {
  fixture::Assets assets;
  PlayerRun run(assets, 1, 12);
  run.Frames(5);
  ASSERT_NE(run.player->GetCharacter(), nullptr);
  EXPECT_EQ(run.gameState.Value(), GameState::Start);
  EXPECT_FLOAT_EQ(run.wealth.Value(), 12.0f);
  EXPECT_EQ(run.player->StackHeight(), 12);
  EXPECT_TRUE(run.player->InputAllowed());
  const float startDistance = run.player->Follower()->DistanceFromStart();
  EXPECT_NEAR(startDistance, runfixture::GameTuning().player.startOffset, 1e-3f);
  run.Frames(30);
  EXPECT_NEAR(run.player->Follower()->DistanceFromStart(), startDistance, 1e-4f) << "standing still before the press";

  run.Press();
  EXPECT_EQ(run.gameState.Value(), GameState::Ingame);
  EXPECT_TRUE(run.player->GetCharacter()->Walking());
  run.Seconds(1.0f);
  EXPECT_GT(run.player->Follower()->DistanceFromStart(), startDistance + 3.0f);
}

TEST(PlayerTest, SteeringFollowsTheFingerByDensityAndStopsAtTheEdge) {
  fixture::Assets assets;
  PlayerRun run(assets);
  run.Frames(5);
  run.Press();
  const Variables& v = runfixture::GameTuning();
  // 80 pixels at 160 dpi is half an inch.
  run.Drag(80.0f);
  EXPECT_NEAR(run.player->WantedPlayerX(), 0.5f * v.input.touchToMove, 1e-4f);
  run.Frames(1);
  EXPECT_NEAR(run.player->Follower()->MotionOffset().x, 0.5f * v.input.touchToMove, 1e-4f) << "the offset jumps to the target";
  run.Drag(2000.0f);
  EXPECT_FLOAT_EQ(run.player->WantedPlayerX(), v.player.maxX);
  run.Drag(-8000.0f);
  EXPECT_FLOAT_EQ(run.player->WantedPlayerX(), -v.player.maxX);
  // With the game frozen a drag moves nothing.
  const float before = run.player->WantedPlayerX();
  run.scene.GetClock().timeScale = 0.0f;
  run.Drag(300.0f);
  EXPECT_FLOAT_EQ(run.player->WantedPlayerX(), before);
}

TEST(PlayerTest, RunsThroughEverySegmentToTheGoalOnNormalAndMirroredLevels) {
  for (int levelNr : {1, 2}) {
    fixture::Assets assets;
    PlayerRun run(assets, levelNr);
    run.Frames(5);
    run.Press();
    run.Drag(60.0f);  // off the centre line, through the mirrored bends too
    for (int i = 0; i < 60 * 40 && !run.player->ReachedGoal(); ++i) run.Frames(1);
    EXPECT_TRUE(run.player->ReachedGoal()) << "level " << levelNr;
    EXPECT_EQ(run.Count("segment"), static_cast<int>(run.level->Segments().size()) - 1) << "level " << levelNr;
    EXPECT_EQ(run.player->Follower()->Path(), run.level->Segments().back()->Spline());
  }
}

}  // namespace

namespace {

// The straight segment with a long red floor across the whole track and no notes.
void RedFloorStraight(fixture::Assets& assets) {
  assets.files["segments/straight.json"] =
      fixture::Straight("normal", R"({"kind": "RedFloor", "at": 5, "length": 20, "width": 8})", 30.0f);
}

TEST(PlayerTest, TheRedFloorEatsOneUnitPerIntervalAndNothingWhileInvincible) {
  fixture::Assets assets;
  RedFloorStraight(assets);
  PlayerRun run(assets, 1, 100);
  run.Frames(5);
  run.Press();
  // The first segment is the 30 m start; the red floor lies 5 to 25 m into the next one.
  for (int i = 0; i < 60 * 10 && run.Count("red_floor_loss") == 0; ++i) run.Frames(1);
  ASSERT_EQ(run.Count("red_floor_loss"), 1);
  const float interval = runfixture::GameTuning().player.timePrRedLoss;
  run.Seconds(1.0f);
  // At 60 frames a second a loss comes every interval rounded up to whole frames.
  const int perSecond = static_cast<int>(1.0f / (std::ceil(interval * 60.0f + 1e-3f) / 60.0f));
  EXPECT_NEAR(run.Count("red_floor_loss"), 1 + perSecond, 1);
  EXPECT_FLOAT_EQ(run.wealth.Value(), 100.0f - run.Count("red_floor_loss"));
  EXPECT_EQ(run.player->LastLooseMoneyId(), "RedFloor");
  EXPECT_FALSE(run.shakes.empty());
  EXPECT_EQ(run.shakes.back(), "lava");

  // Revived (as the level mode does after a video): standing, the wealth exactly 10.
  run.player->Revive();
  EXPECT_EQ(run.gameState.Value(), GameState::Revived);
  EXPECT_FLOAT_EQ(run.wealth.Value(), 10.0f);
  EXPECT_FLOAT_EQ(run.player->Follower()->MotionOffset().x, 0.0f);
  EXPECT_FALSE(run.player->Invincible()) << "the window starts with the next touch, not the revive";
  const int losses = run.Count("red_floor_loss");
  run.touch->InjectUp(0, run.finger);
  run.Frames(1);
  run.Press();
  EXPECT_EQ(run.gameState.Value(), GameState::Ingame);
  EXPECT_TRUE(run.player->Invincible());
  run.Seconds(0.5f);
  EXPECT_EQ(run.Count("red_floor_loss"), losses) << "no loss while invincible";
  EXPECT_FLOAT_EQ(run.wealth.Value(), 10.0f);
}

TEST(PlayerTest, AnEmptiedStackKillsAndATouchThenDoesNotRestart) {
  fixture::Assets assets;
  RedFloorStraight(assets);
  PlayerRun run(assets, 1, 3);
  run.Frames(5);
  run.Press();
  for (int i = 0; i < 60 * 15 && run.gameState.Value() != GameState::Dead; ++i) run.Frames(1);
  ASSERT_EQ(run.gameState.Value(), GameState::Dead);
  EXPECT_EQ(run.Count("death:RedFloor"), 1);
  EXPECT_TRUE(run.player->GetCharacter()->IsRagdoll());
  EXPECT_FALSE(run.player->Follower()->Enabled());
  EXPECT_EQ(run.shakes.back(), "game_over");
  run.touch->InjectUp(0, run.finger);
  run.Frames(1);
  run.Press();
  EXPECT_EQ(run.gameState.Value(), GameState::Dead) << "a touch while dead does not restart the run";
}

TEST(PlayerTest, APlayerWithNoMoneyDoesNotDieUntilItHasEarned) {
  fixture::Assets assets;
  RedFloorStraight(assets);
  PlayerRun run(assets, 1, 0);
  run.Frames(5);
  run.Press();
  run.Seconds(6.0f);
  EXPECT_EQ(run.gameState.Value(), GameState::Ingame);
}

TEST(PlayerTest, CrashHopsThenSlidesAndTheEndHopsBackToRunSpeed) {
  fixture::Assets assets;
  PlayerRun run(assets);
  run.Frames(5);
  run.Press();
  // Past the start's checkpoint first: a checkpoint ends a crash.
  run.Seconds(1.5f);
  const PlayerVars& v = runfixture::GameTuning().player;
  run.player->StartCrash();
  EXPECT_TRUE(run.player->InCrash());
  EXPECT_FLOAT_EQ(run.player->WantedSpeed(), v.speed * 0.75f);
  EXPECT_EQ(run.player->GetCharacter()->LastTrigger(), "slide");
  run.Seconds(v.crashJump.GetMaxTime() * 0.5f);
  EXPECT_GT(run.player->turnHat->LocalPosition().y, 0.1f) << "in the air half-way through the hop";
  run.Seconds(v.crashJump.GetMaxTime());
  EXPECT_EQ(run.Count("land"), 1);
  EXPECT_FLOAT_EQ(run.player->WantedSpeed(), v.crashSpeed);
  EXPECT_FLOAT_EQ(run.player->turnHat->LocalPosition().y, 0.0f);
  run.player->EndCrash();
  run.Seconds(v.crashJump.GetMaxTime() + 0.1f);
  EXPECT_EQ(run.Count("land"), 2);
  EXPECT_FLOAT_EQ(run.player->WantedSpeed(), v.speed);
  EXPECT_TRUE(run.player->GetCharacter()->Walking());
}

TEST(PlayerTest, StartMoneyOnABonusLevelIsZero) {
  fixture::Assets assets;
  PlayerRun run(assets, 1, 40);
  run.levelType.Set(LevelType::Bonus);
  // The level type is read by the start routine on the first frame.
  run.Frames(5);
  EXPECT_FLOAT_EQ(run.wealth.Value(), 0.0f);
  EXPECT_EQ(run.player->StackHeight(), 0);
}

}  // namespace

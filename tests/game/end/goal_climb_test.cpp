// The goal climb: the climb's plan, the spots on the stairs, and whole runs on the fixture level
// that end on the step their wealth pays for, in GameDone, once.
#include "game/end/goal_climb.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/spline/spline_tracer.h"
#include "game/end/level_win.h"
#include "game/level/track_objects.h"
#include "game/run/character.h"
#include "game/run/run_fixture.h"

namespace {

using runfixture::PlayerRun;

TEST(GoalClimbTest, PlanKeepsAStackAsTallAsTheSpotAndSpendsTheRestEvenly) {
  struct Case {
    float wealth;
    glm::vec3 spot;
    int notes;
    float layerHeight;
    int perLayer;
    int kept;
    float units;
    bool vehicle;
  } cases[] = {
      {2.0f, {0, 3, 7}, 40, 0.25f, 1, 12, 7.0f / 28.0f, false},   // 28 notes over 7 units
      {2.0f, {0, 3, 7}, 40, 0.25f, 2, 24, 7.0f / 16.0f, false},   // two notes to a layer
      {1.0f, {0, 3, 7}, 10, 0.25f, 1, 12, 7.0f, false},           // too few notes: one unit of the spot
      {4.8f, {0, 0.5f, 4}, 9, 0.25f, 1, 2, 4.0f / 7.0f, false},   // 4.8 exactly stays
      {4.81f, {0, 0.5f, 4}, 9, 0.25f, 1, 2, 4.0f / 7.0f, true},   // just above rides
      {0.0f, {0, 0, 5}, 5, 0.25f, 1, 0, 1.0f, false},             // on the ground: every note spent
  };
  for (const Case& c : cases) {
    const GoalClimbPlan p = PlanGoalClimb(c.wealth, c.spot, c.notes, c.layerHeight, c.perLayer);
    EXPECT_EQ(p.notesKept, c.kept) << c.wealth << " " << c.notes;
    EXPECT_FLOAT_EQ(p.unitsPrGoalMoneyLost, c.units) << c.wealth << " " << c.notes;
    EXPECT_EQ(p.willReachWinVehicle, c.vehicle) << c.wealth;
  }
}

TEST(GoalClimbTest, SpotsLieOnAStepsHeightPartWayToTheNextAndPastTheTopTowardsTheLevelWin) {
  fixture::Assets assets;
  PlayerRun run(assets);
  SegmentGoal* goal = run.level->goalSegment.Get();
  ASSERT_NE(goal, nullptr);
  ASSERT_EQ(goal->steps.size(), 8u);
  auto local = [&](int i) { return goal->GetObject().InverseTransformPoint(goal->steps[static_cast<size_t>(i)]->FloorPosition()); };
  const glm::vec3 s2 = local(2), s3 = local(3);
  const glm::vec3 at = GetSpotFromNormalizedSteps(*goal, 2.1f);
  EXPECT_NEAR(at.y, s2.y, 1e-4f);
  EXPECT_NEAR(at.z, s2.z + 0.1f * (s3.z - s2.z), 1e-4f);
  // The top step leans towards the level-win set, one unit short of it, at the top's height.
  const glm::vec3 top = local(7), win = GetHelicopterLocalPosition(*goal);
  const glm::vec3 past = GetSpotFromNormalizedSteps(*goal, 7.5f);
  EXPECT_NEAR(past.y, top.y, 1e-4f);
  EXPECT_NEAR(past.z, top.z + 0.5f * (win.z - 1.0f - top.z), 1e-4f);
  // Beyond the last entry nothing further is read: the spot stops just short of the set.
  EXPECT_NEAR(GetSpotFromNormalizedSteps(*goal, 100.0f).z, win.z - 1.0f, 1e-4f);
}

// Runs the fixture level with `startMoney` to its end.
struct GoalRun {
  explicit GoalRun(int startMoney) : run(assets, 1, startMoney) {
    run.Frames(5);
    run.Press();
    run.Drag(250.0f);  // beside the money line: the start money is what climbs
    for (int i = 0; i < 60 * 60 && run.gameState.Value() == GameState::Ingame; ++i) run.Frames(1);
  }
  fixture::Assets assets;
  PlayerRun run;
};

TEST(GoalClimbTest, TheClimbRestsOnTheStepTheWealthPaysForAndEndsInGameDoneOnce) {
  struct Case {
    int startMoney;
    int step;
    bool climbed;
  } cases[] = {
      {0, 0, false},      // nothing to stand on: done at the foot
      {25, 2, true},      // exactly the second outfit's worth
      {600, 4, true},     // the fourth outfit
      {5005, 5, true},    // all the steps
      // Huge: a note a frame at most, so the tall stack outlasts its plan and reaches the level-win
      // set on the top step; with no ride wired the run is won up there.
      {1000000, 8, true},
  };
  for (const Case& c : cases) {
    GoalRun g(c.startMoney);
    Player& p = *g.run.player;
    EXPECT_TRUE(p.ReachedGoal()) << c.startMoney;
    EXPECT_EQ(g.run.gameState.Value(), GameState::GameDone) << c.startMoney;
    EXPECT_EQ(g.run.Count("climb"), c.climbed ? 1 : 0) << c.startMoney;
    EXPECT_EQ(p.GoalStepReached(), c.step) << c.startMoney;
    int done = 0;
    for (const std::string& e : g.run.events) done += e.rfind("game_done", 0) == 0;
    EXPECT_EQ(done, 1) << c.startMoney;
    EXPECT_EQ(p.GetCharacter()->LastTrigger(), "celebrate") << c.startMoney;
    EXPECT_FALSE(p.fxMoneyLoseGoal->ActiveSelf()) << c.startMoney;
  }
}

TEST(GoalClimbTest, NormalizedWealthIsTheOutfitPlusTheShareOfItsRange) {
  fixture::Assets assets;
  PlayerRun run(assets);
  const Character& c = *run.player->GetCharacter();
  const float second = static_cast<float>(c.GetMinWealthOnLevel(1)), third = static_cast<float>(c.GetMinWealthOnLevel(2));
  const float top = static_cast<float>(c.GetMinWealthOnLevel(c.OutfitCount() - 1));
  struct Case { float wealth; float normalized; } cases[] = {
      {0.0f, 0.0f},
      {second, 1.0f},
      {(second + third) / 2.0f, 1.5f},
      {top + 9.0f, c.OutfitCount() - 1 + 0.9f},  // the top range is 10 wide, read to one short of its end
      {1e7f, c.OutfitCount() - 1 + 0.9f},
  };
  for (const Case& k : cases) {
    run.wealth.Set(k.wealth);
    EXPECT_NEAR(run.player->OutfitNormalizedWealth(), k.normalized, 1e-4f) << k.wealth;
  }
}

}  // namespace

namespace {

// A rich climber on the fixture level whose goal carries the game's level-win set.
struct RideRun {
  explicit RideRun(int startMoney) : run(assets, 1, startMoney, true) {
    run.Frames(5);
    run.Press();
    run.Drag(250.0f);
    for (int i = 0; i < 60 * 60 && run.gameState.Value() == GameState::Ingame; ++i) run.Frames(1);
  }
  LevelWin* Win() const {
    SegmentGoal* goal = run.level->goalSegment.Get();
    return goal && goal->levelWin ? goal->levelWin->GetComponent<LevelWin>() : nullptr;
  }
  fixture::Assets assets;
  PlayerRun run;
};

TEST(LevelWinTest, ARichClimberRidesTheVehicleCollectsMoneyAndLandsInGameDoneOnce) {
  const int start = 1000000;
  RideRun r(start);
  LevelWin* win = r.Win();
  ASSERT_NE(win, nullptr);
  PlayerLevelWin* rider = win->GetPlayerLevelWin();
  ASSERT_NE(rider, nullptr);
  EXPECT_TRUE(r.run.player->willReachWinVehicle);
  EXPECT_FALSE(r.run.player->GetObject().ActiveSelf());  // the rider took over
  EXPECT_EQ(r.run.gameState.Value(), GameState::GameDone);
  EXPECT_TRUE(rider->Landed());
  EXPECT_GE(rider->Follower()->Percent(), 1.0);
  EXPECT_EQ(r.run.Count("vehicle:helicopter"), 1);  // the fixture's set is the first
  int done = 0, landed = 0;
  for (const std::string& e : r.run.events) {
    done += e.rfind("game_done", 0) == 0;
    landed += e.rfind("landed", 0) == 0;
  }
  EXPECT_EQ(done, 0);  // the climb hands over; only the landing ends the level
  EXPECT_EQ(landed, 1);
  // Money along the flight adds to the level's wealth; the vehicle slowed down to land.
  EXPECT_GT(rider->MoneyInFlight(), 0.0f);
  EXPECT_EQ(r.run.Count("flight_money"), static_cast<int>(rider->MoneyInFlight()));
  ASSERT_NE(rider->vehicle.Get(), nullptr);
  EXPECT_TRUE(rider->vehicle->Landing());
  EXPECT_NEAR(rider->vehicle->Speed(), 0.3f * 20.0f, 0.5f);  // the fixture's set is the first: the helicopter
  ASSERT_NE(win->LandingSpot(), nullptr);
}

TEST(LevelWinTest, AClimberJustShortOfTheVehicleWinsOnTheStairs) {
  // The top outfit's range is read to one short of its end: 4.8 exactly stays on the stairs.
  fixture::Assets assets;
  PlayerRun probe(assets);
  const int top = probe.player->GetCharacter()->GetMinWealthOnLevel(probe.player->GetCharacter()->OutfitCount() - 1);
  RideRun r(top + 8);
  EXPECT_FALSE(r.run.player->willReachWinVehicle);
  EXPECT_EQ(r.run.gameState.Value(), GameState::GameDone);
  for (const std::string& e : r.run.events) EXPECT_NE(e.rfind("vehicle:", 0), 0u) << e;
  EXPECT_EQ(r.run.player->GetCharacter()->LastTrigger(), "celebrate");
}

TEST(LevelWinTest, SteeringTheRideIsClampedToTheTrackWidthOnEitherSide) {
  RideRun r(1000000);
  PlayerLevelWin* rider = r.Win()->GetPlayerLevelWin();
  rider->inputAllowed = true;
  const float maxX = runfixture::GameTuning().player.maxX;
  for (float dx : {4000.0f, -8000.0f}) {
    engine::Finger f;
    f.lastScreenPosition = glm::vec2(540.0f, 600.0f);
    f.screenPosition = f.lastScreenPosition + glm::vec2(dx, 0.0f);
    rider->OnFingerUpdate(f);
    EXPECT_FLOAT_EQ(std::fabs(rider->wantedX), maxX) << dx;
    EXPECT_EQ(rider->wantedX < 0.0f, dx < 0.0f) << dx;
  }
  EXPECT_TRUE(rider->inputReceived);
}

}  // namespace

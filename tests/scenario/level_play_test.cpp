// The whole game booted headless plays through the level mode: level 1 from the first touch to
// the goal, the saved level moving on, and the same save, seed and pilot giving the same report.
#include <gtest/gtest.h>

#include "engine/spline/spline_tracer.h"
#include "engine/input/touch_input.h"
#include "game/core/random.h"
#include "game/core/ui_manager.h"
#include "game/core/variables.h"
#include "game/level/level.h"
#include "game/progress/save_game_manager.h"
#include "game/run/autoplay.h"
#include "game/run/level_mode.h"
#include "game/run/player.h"
#include "harness.h"

namespace {

struct Played {
  AutoplayResult result;
  std::string lines;
};

// Boots on `dir` and autoplays `levels` levels with the autopilot at `skill`.
Played AutoplayOn(const std::filesystem::path& dir, int levels, float skill = 1.0f) {
  KovraBase::Random::InitState(7);
  Played played;
  auto game = scenario::Boot(dir);
  EXPECT_TRUE(game && game->levelMode);
  if (!game || !game->levelMode) return played;
  engine::ContentErrors errors;
  AutopilotTuning tuning;
  EXPECT_TRUE(LoadAutopilotTuning(std::filesystem::path(BR_SOURCE_DIR) / "assets", tuning, errors)) << errors.Text();
  AutopilotPilot pilot(tuning, skill, 7);
  played.result = Autoplay(*game->scene, *game->levelMode, pilot, levels,
                           [&](const AutoplayLevel& l) { played.lines += AutoplayLine(l) + "\n"; });
  game->scene->NotifyApplicationQuit();
  return played;
}

TEST(LevelPlay, BootEntersTheLevelModeOnTheSavedLevelStandingAtTheStart) {
  scenario::TempDir dir;
  auto game = scenario::Boot(dir.path());
  ASSERT_TRUE(game);
  ASSERT_NE(game->levelMode, nullptr);
  game->scene->RunFrames(5);
  ASSERT_NE(game->levelMode->GetPlayer(), nullptr);
  EXPECT_EQ(game->levelMode->Level()->LevelNumber(), 1);
  EXPECT_EQ(game->levelMode->GetPlayer()->State(), GameState::Start);
  EXPECT_GT(game->levelMode->GetPlayer()->Earnings(), 0.0f) << "the start money is on the stack";
  const Player& player = *game->levelMode->GetPlayer();
  EXPECT_NEAR(player.Follower()->DistanceFromStart(), player.variables->player.startOffset, 1e-3f)
      << "placed on the first segment's path before the level laid itself out, at the start offset";
}

TEST(LevelPlay, LevelOneIsPlayedFromTheFirstTouchToTheGoalAndTheSaveMovesOn) {
  scenario::TempDir dir;
  const Played played = AutoplayOn(dir.path(), 1);
  ASSERT_EQ(played.result.levels.size(), 1u);
  const AutoplayLevel& l = played.result.levels[0];
  EXPECT_EQ(l.level, 1);
  EXPECT_EQ(l.outcome, "won") << played.lines;
  EXPECT_EQ(l.cause, "goal");
  EXPECT_GT(l.wealthAtGoal, 0);
  EXPECT_GT(l.gameSeconds, 5.0);
  EXPECT_FALSE(l.world.empty());
  EXPECT_EQ(played.result.finalLevel, 2);
  // The end-of-level panel ran its flow (the autoplay taps what it names) and credited the run.
  EXPECT_GT(l.income, 0) << played.lines;
  // The quit wrote the save: a new start continues on level 2.
  auto again = scenario::Boot(dir.path());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->save->Level(), 2);
}

TEST(LevelPlay, TwoAutoplaysFromTheSameSaveAndSeedReportTheSameBytes) {
  scenario::TempDir a, b;
  const Played first = AutoplayOn(a.path(), 3, 0.5f);
  const Played second = AutoplayOn(b.path(), 3, 0.5f);
  ASSERT_EQ(first.result.levels.size(), 3u);
  EXPECT_EQ(AutoplayReportJson(first.result), AutoplayReportJson(second.result));
  EXPECT_EQ(first.lines, second.lines);
}

// A pilot that never touches the screen: the level never starts.
class IdlePilot : public LevelPilot {
 public:
  void Begin(engine::TouchInput&) override {}
  void Drive(Player&, engine::TouchInput&, double) override {}
};

TEST(LevelPlay, ALevelWithoutAnEndIsReportedStuckAfterTenMinutesAndPlayGoesOn) {
  scenario::TempDir dir;
  auto game = scenario::Boot(dir.path());
  ASSERT_TRUE(game);
  IdlePilot idle;
  const int32_t builds = game->levelMode->LevelBuilds();
  const AutoplayResult r = Autoplay(*game->scene, *game->levelMode, idle, 1, nullptr);
  ASSERT_EQ(r.levels.size(), 1u);
  EXPECT_EQ(r.levels[0].outcome, "stuck");
  EXPECT_EQ(r.levels[0].cause, "time");
  EXPECT_NEAR(r.levels[0].gameSeconds, kStuckSeconds, 0.1);
  EXPECT_EQ(game->levelMode->LevelBuilds(), builds + 1) << "the level is built afresh for whatever plays next";
  EXPECT_EQ(r.finalLevel, 1);
}

}  // namespace

// The game's own levels against the balance rules: no loss on any of the first sixty levels is
// as big as what a perfect run holds there, and the best autopilot wins every level of a fixed
// set (the levels that once had a fault, a few random ones), seeded, so a content change that
// makes a level unwinnable fails here. docs/balance.md has the whole table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/boot.h"
#include "engine/content/content.h"
#include "engine/scene/scene.h"
#include "game/core/variables.h"
#include "game/core/version.h"
#include "game/progress/save_game_manager.h"
#include "game/run/autopilot.h"
#include "game/run/level_fairness.h"
#include "game/run/replay.h"
#include "game/run/run_session.h"

namespace {

struct GameContent {
  engine::AssetSet* assets = nullptr;
  const Variables* variables = nullptr;
  AutopilotTuning tuning;
};

const GameContent& Content() {
  static const GameContent loaded = [] {
    GameContent c;
    const std::filesystem::path dir = std::filesystem::path(BR_SOURCE_DIR) / "assets";
    engine::ContentErrors errors;
    c.assets = &engine::AssetSet::Main();
    EXPECT_TRUE(app::LoadGameContent(dir, *c.assets, errors)) << errors.Text();
    EXPECT_TRUE(LoadAutopilotTuning(dir, c.tuning, errors)) << errors.Text();
    c.variables = c.assets->Get<Variables>("Variables");
    return c;
  }();
  return loaded;
}

TEST(BalanceTest, NoLossOfTheFirstSixtyLevelsOutweighsWhatAPerfectRunHoldsThere) {
  const GameContent& game = Content();
  ASSERT_NE(game.variables, nullptr);
  const float startMoney = static_cast<float>(StartMoneyForUpgrades(*game.variables, 0));
  for (int level = 1; level <= 60; ++level) {
    engine::Scene scene;
    RunWorld world(scene, *game.assets, false);
    std::string error;
    ASSERT_TRUE(world.Build(RunWorld::NewPlayerSetup(*game.variables, level, LevelType::Normal), error)) << error;
    for (const UnfairLoss& fault : FindUnfairLosses(*world.Session()->GetLevel(), *game.variables, startMoney))
      ADD_FAILURE() << "level " << level << ", " << fault.Line();
  }
}

// Levels 4, 7, 9 and 10 once had losses a good run could not survive; 12 is the longest
// designed level; the rest are random levels of each world, 16, 28 and 49 with the toll
// segments (a field of walking gold diggers right after a toll that takes nine tenths).
TEST(BalanceTest, TheBestAutopilotWinsEveryLevelOfAFixedSet) {
  const GameContent& game = Content();
  for (int level : {1, 4, 7, 9, 10, 12, 13, 16, 21, 28, 33, 42, 48, 49}) {
    Replay start;
    start.game = std::string(kGameVersion);
    start.level = level;
    start.seed = 20261223;
    start.save = "{}";
    Autopilot pilot(game.tuning, 1.0f, level);
    const PlayedRun run = PlayFromStart(*game.assets, start, pilot);
    ASSERT_TRUE(run.played) << run.error;
    EXPECT_EQ(run.outcome.end, RunOutcome::End::Won) << "level " << level << ": " << run.finalState;
  }
}

}  // namespace

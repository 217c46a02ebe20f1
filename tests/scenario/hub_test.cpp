// The hub in the booted game: a test build's test button moves the saved level on and builds
// that level at once, as the channel's testers use it; other builds never show it.
#include <gtest/gtest.h>

#include "engine/input/touch_input.h"
#include "game/core/ui_manager.h"
#include "game/progress/save_game_manager.h"
#include "game/level/level.h"
#include "game/run/level_mode.h"
#include "game/ui/main_panel.h"
#include "harness.h"
#include "sdk/simulator.h"

namespace {

TEST(HubScenario, TheTestButtonOfATestBuildBuildsTheNextLevel) {
  for (const bool testBuild : {true, false}) {
    SCOPED_TRACE(testBuild ? "test build" : "release build");
    sdk::SdkConfig config;
    config.isTest = testBuild;
    sdk::Simulator::Start(config, {});
    scenario::TempDir dir;
    auto game = scenario::Boot(dir.path());
    ASSERT_TRUE(game && game->levelMode);
    game->scene->RunFrames(5);
    MainPanel* hub = nullptr;
    ASSERT_TRUE(KovraBase::UiManager::Instance()->TryGetCurrentPanel(hub));
    engine::Object* button = hub->GetObject().Find("Test");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->ActiveInHierarchy(), testBuild);
    if (testBuild) {
      const int32_t builds = game->levelMode->LevelBuilds();
      hub->OnTestClick();
      game->scene->RunFrames(2);
      EXPECT_EQ(game->save->Level(), 2);
      EXPECT_EQ(game->levelMode->LevelBuilds(), builds + 1);
      EXPECT_EQ(game->levelMode->Level()->LevelNumber(), 2);
    }
    game.reset();
    sdk::Simulator::Reset();
  }
}

}  // namespace

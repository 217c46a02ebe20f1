// The hub test scene: the real layouts, a save manager, the panel manager with the hub's
// screens and a video service the test completes by hand.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/content/content.h"
#include "engine/input/touch_input.h"
#include "engine/ui/ui.h"
#include "game/core/ui_manager.h"
#include "game/progress/save_fixture.h"
#include "game/ui/hub_screens.h"
#include "game/ui/hub_services.h"
#include "game/ui/main_panel.h"

namespace hubtest {

// A video service whose videos finish when the test says so.
struct ManualVideos : RewardVideos {
  bool ready = true;
  std::string lastPlacement;
  std::function<void(bool)> pending;
  bool IsADReady(const std::string&) override { return ready; }
  void ShowRewardVideo(const std::string& placement, std::function<void(bool)> onComplete) override {
    lastPlacement = placement;
    pending = std::move(onComplete);
  }
  void Finish(bool ok) {
    auto done = std::move(pending);
    pending = nullptr;
    ASSERT_TRUE(done) << "no video was requested";
    done(ok);
  }
};

inline engine::ui::Text* TextAt(engine::Object& root, std::string_view path) {
  engine::Object* o = root.Find(path);
  return o ? o->GetComponent<engine::ui::Text>() : nullptr;
}

// The game's icon sprites and layouts, loaded as the game loads them (once per test suite).
inline void LoadUiContent() {
  engine::ContentErrors errors;
  const std::filesystem::path assets = std::filesystem::path(BR_SOURCE_DIR) / "assets";
  ASSERT_TRUE(engine::ui::LoadIconSprites(assets, nullptr, errors)) << errors.Text();
  ASSERT_TRUE(engine::ui::LoadLayouts(assets, errors)) << errors.Text();
}

class HubTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadUiContent(); }

  void SetUp() override {
    Hub::SetVideos(&videos);
    world.scene.CreateObject("input").AddComponent<engine::TouchInput>();
    world.Start();
    // From level 2 on the hub shows its widgets (level 1 hides them).
    world.manager->Data().level = 2;
    world.manager->OnLevelCreated(LevelType::Normal);
    RegisterHubScreens(screens, &world.values);
    ui = &world.scene.CreateObject("UiManager").AddComponent<KovraBase::UiManager>(&screens);
  }
  void TearDown() override {
    Hub::SetVideos(nullptr);
    Hub::SetFloatText(nullptr);
  }

  void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) world.scene.Frame(dt);
  }
  SaveGameManager& Save() { return *world.manager; }
  MainPanel& Hub() {
    MainPanel* p = ui->ShowPanel<MainPanel>();
    EXPECT_NE(p, nullptr);
    return *p;
  }

  testsupport::SaveWorld world;
  ManualVideos videos;
  KovraBase::UiElementsCollection screens;
  KovraBase::UiManager* ui = nullptr;
};

}  // namespace hubtest

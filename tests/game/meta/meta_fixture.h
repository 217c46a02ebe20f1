// The home meta's test scene: the real layouts and gift tuning, a save manager with a small
// catalogue and a clock the test moves, the panel manager with the hub's and the gifts' screens,
// the online-time counter on its own preferences file, and videos the test completes by hand.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/content/content.h"
#include "engine/input/touch_input.h"
#include "engine/store/preferences.h"
#include "engine/ui/ui.h"
#include "game/channel/vesk_data_manager.h"
#include "game/core/ui_manager.h"
#include "game/meta/chest_room.h"
#include "game/meta/gift_content.h"
#include "game/meta/gift_screens.h"
#include "game/progress/save_fixture.h"
#include "game/ui/hub_fixture.h"
#include "game/ui/hub_screens.h"
#include "game/ui/hub_services.h"

namespace metatest {

using hubtest::ManualVideos;

inline const std::filesystem::path& Assets() {
  static const std::filesystem::path dir = std::filesystem::path(BR_SOURCE_DIR) / "assets";
  return dir;
}

class MetaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    engine::ContentErrors errors;
    ASSERT_TRUE(engine::ui::LoadIconSprites(Assets(), nullptr, errors)) << errors.Text();
    ASSERT_TRUE(engine::ui::LoadLayouts(Assets(), errors)) << errors.Text();
    ASSERT_TRUE(LoadGiftContent(Assets(), Content(), errors)) << errors.Text();
  }
  static GiftContent& Content() {
    static GiftContent content;
    return content;
  }

  void SetUp() override {
    Hub::SetVideos(&videos);
    world.scene.CreateObject("input").AddComponent<engine::TouchInput>();
    lighthouse = &world.AddItem("lighthouse", 300);
    yacht = &world.AddItem("yacht", 5000);
    world.Start();
    Save().Data().level = 3;
    Save().OnLevelCreated(LevelType::Normal);
    StartOnlineCounter();
    RegisterHubScreens(screens, &world.values);
    RegisterGiftScreens(screens, &world.catalogue, &Content(), &Save().ChestRoomKeyCounter());
    ui = &world.scene.CreateObject("UiManager").AddComponent<KovraBase::UiManager>(&screens);
  }
  void TearDown() override {
    Hub::SetVideos(nullptr);
    Hub::SetFloatText(nullptr);
    for (Hub::Screen s : {Hub::Screen::OnlineGift, Hub::Screen::DailyGift}) Hub::SetScreenOpener(s, nullptr);
  }

  void StartOnlineCounter() {
    prefs = std::make_unique<engine::store::Preferences>(world.dir.File("preferences.json"));
    prefs->Open();
    engine::Object& o = world.scene.CreateObject("VeskManager");
    online = &o.AddComponent<VeskDataManager>();
    online->gifts = Content().onlineGifts;
    online->prefs = prefs.get();
    online->now = [this] { return world.now; };
  }

  void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) world.scene.Frame(dt);
  }
  void Seconds(float s, float dt = 0.25f) { Frames(static_cast<int>(s / dt + 0.5f), dt); }
  SaveGameManager& Save() { return *world.manager; }
  // Taps the element a player would tap now (the autopilot's way through a screen).
  bool TapPilotChoice(KovraBase::BasePanel& panel) {
    const std::string path = panel.PilotChoice();
    if (path.empty()) return false;
    engine::Object* o = panel.GetObject().Find(path);
    auto* b = o ? o->GetComponent<engine::ui::Button>() : nullptr;
    EXPECT_NE(b, nullptr) << "no button at " << path;
    return b && b->Click();
  }

  testsupport::SaveWorld world;
  ManualVideos videos;
  KovraBase::UiElementsCollection screens;
  KovraBase::UiManager* ui = nullptr;
  std::unique_ptr<engine::store::Preferences> prefs;
  VeskDataManager* online = nullptr;
  BuyableItem* lighthouse = nullptr;
  BuyableItem* yacht = nullptr;
};

}  // namespace metatest

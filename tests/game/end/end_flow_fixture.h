// The end-of-level test scene: the real layouts, a save manager, the channel bridge on the
// simulated channel SDK (its config decides whether videos are ready, complete or fail), the
// panel manager with the game-done panel, and the shared values the panel is wired to.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/content.h"
#include "engine/scene/object.h"
#include "engine/ui/ui.h"
#include "game/channel/vesk_channel.h"
#include "game/channel/vesk_manager.h"
#include "game/core/shared_values.h"
#include "game/core/ui_manager.h"
#include "game/end/end_flow_follow_ups.h"
#include "game/end/game_done_money.h"
#include "game/end/game_done_panel.h"
#include "game/end/multiply_games.h"
#include "game/progress/album_content.h"
#include "game/progress/save_fixture.h"
#include "sdk/callback_pump.h"
#include "sdk/callback_queue.h"
#include "sdk/sdk_config.h"
#include "sdk/simulator.h"

namespace endtest {

// Videos of one second that complete, ready at once.
inline constexpr const char* kVideosComplete = R"({"defaults": {"videoSeconds": 1}})";
inline constexpr const char* kVideosFail = R"({"defaults": {"videoSeconds": 1, "failRate": 1}})";
inline constexpr const char* kNoVideos = R"({"defaults": {"ready": false}})";
// Every video but the level's multiplier game.
inline constexpr const char* kNoMultiplierVideo =
    R"({"defaults": {"videoSeconds": 1}, "placements": {"level_win_qelt": {"ready": false}}})";

class EndFlowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    engine::ContentErrors errors;
    const std::filesystem::path assets = std::filesystem::path(BR_SOURCE_DIR) / "assets";
    ASSERT_TRUE(engine::ui::LoadIconSprites(assets, nullptr, errors)) << errors.Text();
    ASSERT_TRUE(engine::ui::LoadLayouts(assets, errors)) << errors.Text();
  }

  // A new scene on the channel config `sdk`, the save on level `level` (the level just won);
  // the scene of an earlier Boot goes first.
  void Boot(const std::string& sdk, int32_t level, LevelType type = LevelType::Normal) {
    TearDown();
    scene_.reset();
    scene_ = std::make_unique<Booted>();
    world = &scene_->world;
    sdk::CallbackQueue::Clear();
    sdk::SdkConfig config;
    std::string error;
    ASSERT_TRUE(sdk::ParseSdkConfig(sdk, VeskVideoStr::All(), config, error)) << error;
    sdk::Simulator::Start(config, sdk::SdkSession{"normal", {}, false});
    engine::Scene& scene = world->scene;
    KovraBase::UiElementsCollection& screens = scene_->screens;
    scene.CreateObject("sdk").AddComponent<sdk::CallbackPump>();
    scene.CreateObject("Vesk").AddComponent<VeskChannel>();
    engine::Recipe bridge = [&](engine::Object& o, const nlohmann::json&) {
      vesk = &o.AddComponent<VeskManager>();
      vesk->videoTimeoutSeconds = 20.0f;
    };
    scene.Instantiate("VeskManager", bridge, nullptr, glm::vec3(0.0f), glm::quat(1, 0, 0, 0), nlohmann::json::object());
    world->Start();
    world->manager->Data().level = level;
    world->manager->OnLevelCreated(type);
    Values().currentLevelType->Set(type);
    screens.Add<GameDonePanel>(GameDonePanel::kLayout);
    ui = &scene.CreateObject("UiManager").AddComponent<KovraBase::UiManager>(&screens);
    GameDonePanel::Wire({Values().multipliers, Values().wealth, Values().currentLevelType, Values().pile,
                         &world->catalogue, &album});
  }
  void TearDown() override {
    GameDonePanel::Wire({});
    EndFlowFollowUps::Bind(nullptr);
    sdk::Simulator::Reset();
    sdk::CallbackQueue::Clear();
  }

  AlbumContent album;  // the collectibles step's increment: its progressPerLevel, 0.1

  struct Wired {
    KovraBase::IntValue* multipliers;
    KovraBase::FloatValue* wealth;
    LevelTypeValue* currentLevelType;
    KovraBase::FloatValue* pile;
  };
  Wired Values() {
    return {WireValue(world->values, SharedValue::MultipliersCollected), WireValue(world->values, SharedValue::Wealth),
            WireValue(world->values, SharedValue::CurrentLevelType),
            WireValue(world->values, SharedValue::BonusMoneyPileCount)};
  }

  // The panel shown at goal entry with the run's wealth and multipliers.
  GameDonePanel& ShowPanel(float wealth, int32_t multipliers) {
    Values().wealth->Set(wealth);
    Values().multipliers->Set(multipliers);
    GameDonePanel* p = ui->ShowPanel<GameDonePanel>();
    EXPECT_NE(p, nullptr);
    nextClicks = 0;
    next = p->OnNextClicked.Connect([this] { ++nextClicks; });
    return *p;
  }

  void Frames(int n) { world->scene.RunFrames(n, kDt); }
  void Seconds(float s) { Frames(static_cast<int>(s / kDt + 0.5f)); }

  // Taps what the panel names, as the autopilot does, once a frame, until `done` or the time
  // is up; the taps it made, in order.
  template <class Done>
  std::vector<std::string> PlayThrough(GameDonePanel& panel, Done done, float seconds = 60.0f) {
    std::vector<std::string> tapped;
    for (int i = 0; i < static_cast<int>(seconds / kDt) && !done(); ++i) {
      const std::string choice = panel.PilotChoice();
      if (!choice.empty()) {
        engine::Object* o = panel.GetObject().Find(choice);
        auto* button = o ? o->GetComponent<engine::ui::Button>() : nullptr;
        EXPECT_NE(button, nullptr) << "the choice " << choice << " is no button";
        if (button && button->Click()) tapped.push_back(choice);
      }
      Frames(1);
    }
    return tapped;
  }
  std::vector<std::string> PlayToTheEnd(GameDonePanel& panel) {
    return PlayThrough(panel, [this] { return nextClicks > 0; });
  }

  static constexpr float kDt = 1.0f / 60.0f;
  // The screens' templates outlive the scene that uses them.
  struct Booted {
    KovraBase::UiElementsCollection screens;
    testsupport::SaveWorld world;
  };
  std::unique_ptr<Booted> scene_;
  testsupport::SaveWorld* world = nullptr;
  KovraBase::UiManager* ui = nullptr;
  VeskManager* vesk = nullptr;
  int nextClicks = 0;
  engine::Connection next;
};

}  // namespace endtest

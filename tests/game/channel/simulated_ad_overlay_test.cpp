#include "game/channel/simulated_ad_overlay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/content/content_reader.h"
#include "engine/input/touch_input.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/ui/elements.h"
#include "engine/ui/layout_file.h"
#include "game/channel/vesk_channel.h"
#include "game/channel/vesk_manager.h"
#include "sdk/callback_pump.h"
#include "sdk/callback_queue.h"
#include "sdk/sdk_config.h"
#include "sdk/simulator.h"

namespace {

// The shipped layout on the panel manager, with the presenter and the bridge: a video shows
// the stand-in ad with its countdown; its close button ends it without a reward.
TEST(SimulatedAdOverlay, ShownWhileAnAdPlaysAndItsCloseButtonGivesNoReward) {
  engine::ContentErrors errors;
  ASSERT_TRUE(engine::ui::LoadLayouts(std::filesystem::path(BR_SOURCE_DIR) / "assets", errors));
  sdk::CallbackQueue::Clear();
  sdk::SdkConfig config;
  std::string error;
  ASSERT_TRUE(sdk::ParseSdkConfig(R"({"defaults": {"videoSeconds": 15}})", VeskVideoStr::All(), config, error));
  sdk::Simulator::Start(config, {});
  KovraBase::UiElementsCollection screens;
  screens.Add<SimulatedAdOverlay>(SimulatedAdOverlay::kLayout);
  {
    engine::Scene scene;
    scene.CreateObject("sdk").AddComponent<sdk::CallbackPump>();
    scene.CreateObject("input").AddComponent<engine::TouchInput>();
    KovraBase::UiManager& ui = scene.CreateObject("ui").AddComponent<KovraBase::UiManager>(&screens);
    engine::Object& bridge = scene.CreateObject("Vesk");
    VeskManager& vesk = bridge.AddComponent<VeskManager>();
    bridge.AddComponent<SimulatedAdPresenter>();
    scene.RunFrames(1);

    std::vector<bool> answers;
    vesk.ShowRewardVideo(VeskVideoStr::gift_qelt, [&](bool ok) { answers.push_back(ok); });
    scene.RunFrames(60 * 5);
    SimulatedAdOverlay* overlay = nullptr;
    ASSERT_TRUE(ui.TryGetOverlay(overlay));
    EXPECT_TRUE(overlay->IsShown());
    const auto* countdown = overlay->GetObject().Find("Countdown")->GetComponent<engine::ui::Text>();
    const auto* placement = overlay->GetObject().Find("Placement")->GetComponent<engine::ui::Text>();
    EXPECT_EQ(countdown->text, "10");
    EXPECT_EQ(placement->text, "gift_qelt");

    ASSERT_TRUE(overlay->GetObject().Find("Close")->GetComponent<engine::ui::Button>()->Click());
    scene.RunFrames(2);
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(overlay->IsShown());
  }
  sdk::Simulator::Reset();
  sdk::CallbackQueue::Clear();
}

}  // namespace

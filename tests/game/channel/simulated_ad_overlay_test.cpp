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
#include "sdk/ad_manager.h"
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

// The banner and the native ads: the bridge's slots are the stand-in overlay's, and a labelled
// stand-in is drawn on the rectangle the SDK was given, above every screen but the full-screen ad.
TEST(AdStandInOverlay, TheBannerAndTheNativeAdsAreDrawnInTheirSlotsWhileTheSdkShowsThem) {
  engine::ContentErrors errors;
  const std::filesystem::path assets = std::filesystem::path(BR_SOURCE_DIR) / "assets";
  ASSERT_TRUE(engine::ui::LoadIconSprites(assets, nullptr, errors));
  ASSERT_TRUE(engine::ui::LoadLayouts(assets, errors));
  sdk::CallbackQueue::Clear();
  sdk::SdkConfig config;
  config.defaults.videoSeconds = 5.0f;
  sdk::Simulator::Start(config, {});
  KovraBase::UiElementsCollection screens;
  screens.Add<SimulatedAdOverlay>(SimulatedAdOverlay::kLayout);
  screens.Add<AdStandInOverlay>(AdStandInOverlay::kLayout);
  {
    engine::Scene scene;
    scene.CreateObject("sdk").AddComponent<sdk::CallbackPump>();
    scene.CreateObject("input").AddComponent<engine::TouchInput>();
    KovraBase::UiManager& ui = scene.CreateObject("ui").AddComponent<KovraBase::UiManager>(&screens);
    engine::Object& bridge = scene.CreateObject("Vesk");
    VeskManager& vesk = bridge.AddComponent<VeskManager>();
    bridge.AddComponent<SimulatedAdPresenter>();
    WireAdSlots(ui, vesk);
    AdStandInOverlay* slots = nullptr;
    ASSERT_TRUE(ui.TryGetOverlay(slots));
    ASSERT_EQ(vesk.load_msg.Get(), slots->LoadMsgSlot());
    ASSERT_EQ(vesk.pushItem.Get(), slots->PushItemSlot());
    scene.RunFrames(1);
    engine::Object& banner = *slots->GetObject().Find("BannerAd");
    engine::Object& native = *slots->GetObject().Find("LoadMsgAd");
    EXPECT_FALSE(banner.ActiveSelf());
    EXPECT_FALSE(native.ActiveSelf());
    EXPECT_FALSE(slots->LoadMsgSlot()->ActiveSelf()) << "the slots start hidden, as the bridge's do";

    vesk.ShowBanner();
    vesk.ShowNativeAd();
    scene.RunFrames(1);
    EXPECT_TRUE(banner.ActiveSelf());
    ASSERT_TRUE(native.ActiveSelf());
    const std::optional<sdk::AdRect> drawn = sdk::ADManager::NativeAd(VeskVideoStr::load_msg);
    ASSERT_TRUE(drawn);
    const engine::UiRect slot = slots->LoadMsgSlot()->GetComponent<engine::ui::RectTransform>()->Rect();
    EXPECT_GT(drawn->width, 0.0f);
    EXPECT_EQ(glm::vec2(drawn->x, drawn->y), slot.min) << "the SDK was given the slot's rectangle";
    ui.Canvas()->Layout(ui.Canvas()->Size());
    EXPECT_EQ(native.GetComponent<engine::ui::RectTransform>()->Rect().min, slot.min) << "drawn where the SDK draws";
    EXPECT_EQ(native.GetComponent<engine::ui::RectTransform>()->Rect().Size(), slot.Size());

    // A screen shown later still draws below the ads; the full-screen ad draws above them.
    vesk.ShowAD(VeskVideoStr::level_fail);
    scene.RunFrames(2);
    SimulatedAdOverlay* full = nullptr;
    ASSERT_TRUE(ui.TryGetOverlay(full) && full->IsShown());
    const engine::Object& canvas = ui.Canvas()->GetObject();
    ASSERT_GE(canvas.ChildCount(), 2u);
    EXPECT_EQ(&canvas.Child(canvas.ChildCount() - 1), &full->GetObject());
    EXPECT_EQ(&canvas.Child(canvas.ChildCount() - 2), &slots->GetObject());

    vesk.HideBanner();
    vesk.HideNativeAd();
    scene.RunFrames(1);
    EXPECT_FALSE(banner.ActiveSelf());
    EXPECT_FALSE(native.ActiveSelf());
  }
  sdk::Simulator::Reset();
  sdk::CallbackQueue::Clear();
}

}  // namespace

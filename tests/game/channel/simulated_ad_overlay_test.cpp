#include "game/channel/simulated_ad_overlay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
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

// The panel manager on the shipped layouts of `screens_`, with the channel bridge and the
// simulated ad's presenter, over the simulated SDK.
class AdOverlays : public ::testing::Test {
 protected:
  // Starts the SDK on `config` and makes the scene; the screens are added before (the panel
  // manager builds them when it wakes).
  void Open(const sdk::SdkConfig& config) {
    sdk::CallbackQueue::Clear();
    sdk::Simulator::Start(config, {});
    scene_ = std::make_unique<engine::Scene>();
    scene_->CreateObject("sdk").AddComponent<sdk::CallbackPump>();
    scene_->CreateObject("input").AddComponent<engine::TouchInput>();
    ui_ = &scene_->CreateObject("ui").AddComponent<KovraBase::UiManager>(&screens_);
    engine::Object& bridge = scene_->CreateObject("Vesk");
    vesk_ = &bridge.AddComponent<VeskManager>();
    bridge.AddComponent<SimulatedAdPresenter>();
  }
  void TearDown() override {
    scene_.reset();
    sdk::Simulator::Reset();
    sdk::CallbackQueue::Clear();
  }

  KovraBase::UiElementsCollection screens_;  // outlives the scene that uses it
  std::unique_ptr<engine::Scene> scene_;
  KovraBase::UiManager* ui_ = nullptr;
  VeskManager* vesk_ = nullptr;
};

// The shipped layout on the panel manager, with the presenter and the bridge: a video shows
// the stand-in ad with its countdown; its close button ends it without a reward.
TEST_F(AdOverlays, TheSimulatedAdIsShownWhileAnAdPlaysAndItsCloseButtonGivesNoReward) {
  engine::ContentErrors errors;
  ASSERT_TRUE(engine::ui::LoadLayouts(std::filesystem::path(BR_SOURCE_DIR) / "assets", errors));
  sdk::SdkConfig config;
  std::string error;
  ASSERT_TRUE(sdk::ParseSdkConfig(R"({"defaults": {"videoSeconds": 15}})", VeskVideoStr::All(), config, error));
  screens_.Add<SimulatedAdOverlay>(SimulatedAdOverlay::kLayout);
  Open(config);
  engine::Scene& scene = *scene_;
  scene.RunFrames(1);

  std::vector<bool> answers;
  vesk_->ShowRewardVideo(VeskVideoStr::gift_qelt, [&](bool ok) { answers.push_back(ok); });
  scene.RunFrames(60 * 5);
  SimulatedAdOverlay* overlay = nullptr;
  ASSERT_TRUE(ui_->TryGetOverlay(overlay));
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

// The banner and the native ads: the bridge's slots are the stand-in overlay's, and a labelled
// stand-in is drawn on the rectangle the SDK was given, above every screen but the full-screen ad.
TEST_F(AdOverlays, TheBannerAndTheNativeAdsAreDrawnInTheirSlotsWhileTheSdkShowsThem) {
  engine::ContentErrors errors;
  const std::filesystem::path assets = std::filesystem::path(BR_SOURCE_DIR) / "assets";
  ASSERT_TRUE(engine::ui::LoadIconSprites(assets, nullptr, errors));
  ASSERT_TRUE(engine::ui::LoadLayouts(assets, errors));
  sdk::SdkConfig config;
  config.defaults.videoSeconds = 5.0f;
  screens_.Add<SimulatedAdOverlay>(SimulatedAdOverlay::kLayout);
  screens_.Add<AdStandInOverlay>(AdStandInOverlay::kLayout);
  Open(config);
  engine::Scene& scene = *scene_;
  KovraBase::UiManager& ui = *ui_;
  VeskManager& vesk = *vesk_;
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

}  // namespace

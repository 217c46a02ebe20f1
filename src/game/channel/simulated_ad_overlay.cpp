#include "game/channel/simulated_ad_overlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ui/elements.h"
#include "engine/ui/ui.h"
#include "game/channel/vesk_channel.h"
#include "game/channel/vesk_manager.h"
#include "sdk/ad_manager.h"
#include "sdk/simulator.h"

void SimulatedAdOverlay::Awake() {
  placement_ = Element<engine::ui::Text>("Placement");
  countdown_ = Element<engine::ui::Text>("Countdown");
  if (auto* close = Element<engine::ui::Button>("Close"))
    close->onClick.AddListener(this, &SimulatedAdOverlay::OnClose);
}

// Only ends the ad; the panel goes away at the next Refresh that finds nothing playing.
void SimulatedAdOverlay::OnClose() { sdk::ADManager::CloseFullScreenAd(); }

void SimulatedAdOverlay::Show() {
  BasePanel::Show();
  // No count is negative, so -1 makes the Refresh below write both texts even if the last ad
  // stopped on the same number.
  shownSeconds_ = -1;
  Refresh();
}

void SimulatedAdOverlay::Update() { Refresh(); }

void SimulatedAdOverlay::Refresh() {
  const sdk::PlayingAd* ad = sdk::Simulator::Playing();
  if (!ad) {
    Hide();
    return;
  }
  // Whole seconds left, rounded up: "1" until the very end. Texts change once a second.
  const int left = static_cast<int>(std::ceil(std::max(0.0, ad->length - ad->elapsed)));
  // With a length of 15 and 3.2 elapsed, 11.8 rounds up to 12, and the texts stay untouched until
  // the count reaches 11.
  if (left == shownSeconds_) return;
  shownSeconds_ = left;
  if (placement_) placement_->SetText(ad->placement);
  if (countdown_) countdown_->SetText(std::to_string(left));
}

namespace {

// Puts a stand-in on the rectangle the SDK was given (canvas units, bottom-left corner), or
// hides it when that placement shows nothing.
void PlaceStandIn(engine::Object* standIn, const std::optional<sdk::AdRect>& rect) {
  if (!standIn) return;
  const bool shown = rect && rect->width > 0.0f && rect->height > 0.0f;
  // Runs every frame, so the object is switched only when its state really changes.
  if (standIn->ActiveSelf() != shown) standIn->SetActive(shown);
  if (!shown) return;
  auto* rt = standIn->GetComponent<engine::ui::RectTransform>();
  if (!rt) return;
  // Anchors and pivot all sit at the parent's bottom-left, which makes the offset the corner
  // itself: x 40 with width 300 spans 40 to 340.
  rt->SetAnchors(glm::vec2(0.0f), glm::vec2(0.0f));
  rt->pivot = glm::vec2(0.0f);
  rt->offset = glm::vec2(rect->x, rect->y);
  rt->size = glm::vec2(rect->width, rect->height);
}

}  // namespace

void AdStandInOverlay::Awake() {
  auto find = [this](const char* path) {
    engine::Object* o = GetObject().Find(path);
    if (!o) Element<engine::ui::RectTransform>(path);  // reports the missing element
    return o;
  };
  pushItem_ = find("PushItem");
  loadMsg_ = find("LoadMsg");
  bannerPlaceholder_ = find("Banner");
  bannerAd_ = find("BannerAd");
  loadMsgAd_ = find("LoadMsgAd");
  miniVideoAd_ = find("MiniVideoAd");
}

void AdStandInOverlay::Update() {
  if (bannerAd_ && bannerAd_->ActiveSelf() != sdk::ADManager::IsBannerShown())
    bannerAd_->SetActive(sdk::ADManager::IsBannerShown());
  PlaceStandIn(loadMsgAd_, sdk::ADManager::NativeAd(VeskVideoStr::load_msg));
  PlaceStandIn(miniVideoAd_, sdk::ADManager::NativeAd(VeskVideoStr::mini_video));
}

void WireAdSlots(KovraBase::UiManager& ui, VeskManager& vesk) {
  AdStandInOverlay* slots = ui.ShowOverlay<AdStandInOverlay>();
  if (!slots) return;
  vesk.pushItem = slots->PushItemSlot();
  vesk.load_msg = slots->LoadMsgSlot();
  vesk.Banner = slots->BannerPlaceholder();
  // Hidden until asked for, as the bridge does with the slots it is created with.
  for (engine::Object* slot : {slots->PushItemSlot(), slots->LoadMsgSlot(), slots->BannerPlaceholder()})
    if (slot) slot->SetActive(false);
  // The bridge keeps this function, so it holds a Ref and checks it on each call instead of
  // relying on the manager still being alive.
  engine::Ref<KovraBase::UiManager> manager(&ui);
  vesk.slotRect = [manager](const engine::Object& slot) {
    const auto* rt = slot.GetComponent<engine::ui::RectTransform>();
    KovraBase::UiManager* m = manager.Get();
    if (!rt || !m || !m->Canvas()) return sdk::AdRect{};
    // Headless nothing draws, so nothing lays out: lay out now, as the next drawing would.
    m->Canvas()->Layout(m->Canvas()->Size());
    const engine::UiRect& r = rt->Rect();
    return sdk::AdRect{r.min.x, r.min.y, r.Size().x, r.Size().y};
  };
}

void SimulatedAdPresenter::Update() {
  KovraBase::UiManager* ui = KovraBase::UiManager::InstanceIfRegistered();
  if (!ui) return;
  ui->PushOverlayToFront<AdStandInOverlay>();
  if (!sdk::Simulator::Playing()) return;
  SimulatedAdOverlay* shown = nullptr;
  // An overlay already on screen is only raised; ShowOverlay is left for when an ad plays and its
  // panel is not up.
  if (ui->TryGetOverlay(shown) && shown->IsShown()) {
    ui->PushOverlayToFront<SimulatedAdOverlay>();
    return;
  }
  if (ui->ShowOverlay<SimulatedAdOverlay>()) ui->PushOverlayToFront<SimulatedAdOverlay>();
}

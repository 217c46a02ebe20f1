#include "game/channel/simulated_ad_overlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ui/elements.h"
#include "sdk/ad_manager.h"
#include "sdk/simulator.h"

void SimulatedAdOverlay::Awake() {
  placement_ = Element<engine::ui::Text>("Placement");
  countdown_ = Element<engine::ui::Text>("Countdown");
  if (auto* close = Element<engine::ui::Button>("Close"))
    close->onClick.AddListener(this, &SimulatedAdOverlay::OnClose);
}

void SimulatedAdOverlay::OnClose() { sdk::ADManager::CloseFullScreenAd(); }

void SimulatedAdOverlay::Show() {
  BasePanel::Show();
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
  if (left == shownSeconds_) return;
  shownSeconds_ = left;
  if (placement_) placement_->SetText(ad->placement);
  if (countdown_) countdown_->SetText(std::to_string(left));
}

void SimulatedAdPresenter::Update() {
  if (!sdk::Simulator::Playing()) return;
  KovraBase::UiManager* ui = KovraBase::UiManager::InstanceIfRegistered();
  if (!ui) return;
  SimulatedAdOverlay* shown = nullptr;
  if (ui->TryGetOverlay(shown) && shown->IsShown()) return;
  if (ui->ShowOverlay<SimulatedAdOverlay>()) ui->PushOverlayToFront<SimulatedAdOverlay>();
}

/*
 * Shows the offline income and pays it out once the player claims it. Show reads the amount and
 * picks the buttons: with a video ready the larger claim comes first and the plain one follows
 * after a delay, otherwise the plain one stands alone. Both clicks end in Claim, which pays
 * through the save manager and moves on to the main panel.
 */
#include "game/ui/idle_earnings_panel.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/progress/save_game_manager.h"
#include "game/progress/upgrade_offer.h"
#include "game/ui/hub_services.h"
#include "game/ui/main_panel.h"

namespace {
// With a video on offer the plain claim appears this much later.
constexpr float kPlainClaimDelay = 2.0f;
}  // namespace

void IdleEarningsPanel::Awake() {
  earningsText = Element<engine::ui::Text>("Card/Amount");
  norBtn = Element<engine::ui::Button>("Card/Claim");
  doubleBtn = Element<engine::ui::Button>("Card/Triple");
  if (norBtn) wires_.push_back(norBtn->onClick.Connect([this] { OnClaimClicked(); }));
  if (doubleBtn) wires_.push_back(doubleBtn->onClick.Connect([this] { OnDoubleClicked(); }));
}

void IdleEarningsPanel::Show() {
  BasePanel::Show();
  const SaveGameManager* save = SaveGameManager::InstanceIfRegistered();
  // Without a save manager the panel still opens, with an amount of 0.
  earnings = save ? save->GetIdleEarnings() : 0;
  videoFailed_ = false;
  if (earningsText) earningsText->SetText(fmt::format("{}", earnings));
  const bool video = Hub::IsADReady(kIdleEarningsVideo);
  if (doubleBtn) {
    doubleBtn->GetObject().SetActive(video);
    doubleBtn->interactable = true;
  }
  if (norBtn) norBtn->GetObject().SetActive(!video);
  if (video && norBtn) {
    // The call fires two seconds later, so it holds a Ref and checks it instead of trusting the
    // raw pointer.
    engine::Ref<engine::ui::Button> plain(norBtn);
    GetScene().Tweens().DelayedCall(*this, kPlainClaimDelay, [plain] {
      if (engine::ui::Button* b = plain.Get()) b->GetObject().SetActive(true);
    });
  }
  Hub::ShowNativeAd();
}

void IdleEarningsPanel::Hide() {
  BasePanel::Hide();
  // Drops a plain-claim reveal that is still waiting, so it cannot fire into a later showing of
  // the panel.
  GetScene().Tweens().KillAll(*this);
  Hub::HideNativeAd();
}

void IdleEarningsPanel::Claim(int64_t amount) {
  // The product is formed in 64 bits and then limited to what the save takes: 1,000,000,000
  // tripled is 3,000,000,000 and is paid as 2,147,483,647. A negative amount becomes 0.
  const auto clamped = static_cast<int32_t>(std::clamp<int64_t>(amount, 0, std::numeric_limits<int32_t>::max()));
  if (SaveGameManager* save = SaveGameManager::InstanceIfRegistered()) save->ClaimIdleEarnings(clamped);
  if (KovraBase::UiManager* ui = KovraBase::UiManager::InstanceIfRegistered()) ui->ShowPanel<MainPanel>();
}

void IdleEarningsPanel::OnClaimClicked() { Claim(earnings); }

void IdleEarningsPanel::OnDoubleClicked() {
  if (doubleBtn) doubleBtn->interactable = false;
  engine::Ref<IdleEarningsPanel> self(this);
  // The answer may come at once or after the panel is gone, hence the Ref. A failed video pays
  // nothing and leaves the button usable for another try.
  Hub::ShowRewardVideo(kIdleEarningsVideo, [self](bool ok) {
    IdleEarningsPanel* p = self.Get();
    if (!p) return;
    if (p->doubleBtn) p->doubleBtn->interactable = true;
    p->videoFailed_ = !ok;
    if (ok) p->Claim(static_cast<int64_t>(p->earnings) * kIdleVideoFactor);
  });
}

std::string IdleEarningsPanel::PilotChoice() const {
  const bool triple = doubleBtn && doubleBtn->GetObject().ActiveInHierarchy();
  if (triple && !videoFailed_) return doubleBtn->interactable ? "Card/Triple" : "";
  if (norBtn && norBtn->GetObject().ActiveInHierarchy()) return "Card/Claim";
  return "";
}

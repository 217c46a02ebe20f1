#include "game/ui/outfit_popups.h"

#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/ui/hub_services.h"

namespace {
// The popup's entrance: grows from this scale.
constexpr float kPopFrom = 0.4f;
constexpr float kPopSeconds = 0.35f;
// How long the popup stays up.
constexpr float kPopupSeconds = 1.5f;

}  // namespace

void OutfitPopup::Awake() {
  title = Element<engine::ui::Text>("Hat/Popup/Title");
  if (HasEntranceTitle()) titleEnter = Element<engine::ui::Text>("Hat/Popup/TitleEnter");
  animatorHat = Element<engine::ui::RectTransform>("Hat");
  popup_ = Element<engine::ui::RectTransform>("Hat/Popup");
}

void OutfitPopup::SetTitle(std::string_view text, engine::Object& p) {
  player = &p;
  if (title) title->SetText(text);
  if (titleEnter) titleEnter->SetText(text);
  Restart();
  Place();
}

void OutfitPopup::Restart() {
  if (!popup_) return;
  popup_->GetObject().SetActive(false);
  popup_->GetObject().SetActive(true);
  engine::TweenRunner& tw = GetScene().Tweens();
  tw.KillAll(*this);
  engine::Ref<engine::ui::RectTransform> r(popup_);
  tw.Float(*this, kPopFrom, 1.0f, kPopSeconds, [r](float v) { if (auto* x = r.Get()) x->scale = glm::vec2(v); })
      .SetEase(engine::Ease::OutBack)
      .SetRealTime();
  tw.DelayedCall(*this, kPopupSeconds, [this] { GetObject().SetActive(false); }).SetRealTime();
}

void OutfitPopup::LateUpdate() {
  if (player.Get()) Place();
}

// The player's position projected with the last frame's camera, in the hat's space (the hat
// stretches over the canvas, so its space is the canvas's, centred). Without a camera (a run
// with no renderer) the popup stays where it is.
void OutfitPopup::Place() {
  engine::Object* p = player.Get();
  glm::vec2 ndc;
  if (!p || !popup_ || !animatorHat || !Hub::WorldToScreen(p->Position(), ndc)) return;
  const engine::UiRect hat = animatorHat->Rect();
  if (hat.Empty()) return;
  const glm::vec2 local = (ndc * 0.5f) * hat.Size();
  popup_->offset = {local.x, local.y + kAbovePlayer};
}

void ShowOutfitPopup(const std::string& title, bool upgrade, engine::Object& player) {
  KovraBase::UiManager* ui = KovraBase::UiManager::InstanceIfRegistered();
  if (!ui) return;
  if (upgrade) {
    ui->HideOverlay<DowngradeOverlay>();
    if (UpgradeOverlay* o = ui->ShowOverlay<UpgradeOverlay>()) o->SetTitle(title, player);
  } else {
    ui->HideOverlay<UpgradeOverlay>();
    if (DowngradeOverlay* o = ui->ShowOverlay<DowngradeOverlay>()) o->SetTitle(title, player);
  }
}

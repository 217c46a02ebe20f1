/*
 * Keeps one upgrade button in step with the save record and carries out its purchase.
 * UpdateVisuals reads price and level, derives the state and picks the look; a click then acts on
 * that stored state, either buying at once or after a rewarded video. Both ways meet in Bought,
 * which records the purchase, refreshes the button and tells the listeners.
 */
#include "game/ui/upgrade_button.h"

#include <fmt/format.h>

#include "engine/log/log.h"
#include "engine/ui/ui.h"
#include "game/core/vibration_manager.h"
#include "game/channel/vesk_channel.h"
#include "game/ui/hub_services.h"

namespace {
constexpr float kRecheckSeconds = 10.0f;
// Indexed by the numeric value of ButtonState, which GoToState compares with the index: reorder
// both together.
constexpr const char* kLookNames[3] = {"LookMoney", "LookVideo", "LookNone"};

SaveGameManager* UpgradeSave() { return SaveGameManager::InstanceIfRegistered(); }
}  // namespace

void UpgradeButton::Awake() {
  engine::Object& o = GetObject();
  button_ = o.GetComponent<engine::ui::Button>();
  if (engine::Object* t = o.Find("Level")) level_ = t->GetComponent<engine::ui::Text>();
  if (engine::Object* t = o.Find("Price")) price_ = t->GetComponent<engine::ui::Text>();
  for (int i = 0; i < 3; ++i) looks_[i] = o.Find(kLookNames[i]);
  if (button_) clickConn_ = button_->onClick.Connect([this] { OnButtonClicked(); });
  else engine::log::Error("UpgradeButton on {} has no Button to listen to", o.Name());
}

void UpgradeButton::OnEnable() {
  // Refreshes first, since refresh events raised while the button was disabled did not reach it.
  UpdateVisuals();
  refreshConn_ = VeskGameEvent::refreshUpgrade.Connect([this] { UpdateVisuals(); });
}

void UpgradeButton::OnDisable() { refreshConn_.Disconnect(); }

ButtonState UpgradeButton::StateNow() const {
  const SaveGameManager* save = UpgradeSave();
  // The cap comes before cash and video, so a fully bought upgrade cannot be bought either way.
  if (save && save->GetUpgradesBought(upgradeType) >= SaveLimits::kMaxUpgrades) return ButtonState::CANT_BUY;
  return UpgradeStateFor(save ? save->Cash() : 0, cachedPrice, Hub::IsADReady(kUpgradeVideo));
}

void UpgradeButton::UpdateVisuals() {
  const SaveGameManager* save = UpgradeSave();
  // Must be set before StateNow, which compares cash with this cached price.
  cachedPrice = save ? save->GetUpgradePrice(upgradeType) : 0;
  if (price_) price_->SetText(fmt::format("{}", cachedPrice));
  const int32_t bought = save ? save->GetUpgradesBought(upgradeType) : 0;
  // The level the next purchase reaches: one above the current, 1 on a new save.
  if (level_) level_->SetText(fmt::format("等级:{}", static_cast<int64_t>(bought) + 1));
  currentState = save ? StateNow() : ButtonState::CANT_BUY;
  GoToState(currentState);
}

void UpgradeButton::GoToState(ButtonState s) {
  for (int i = 0; i < 3; ++i)
    if (looks_[i]) looks_[i]->SetActive(i == static_cast<int>(s));
}

void UpgradeButton::Update() {
  refreshTimer += GetScene().GetClock().deltaTime;
  if (refreshTimer < kRecheckSeconds) return;
  refreshTimer = 0.0f;
  // Catches changes that raise no event, such as a video becoming ready.
  if (StateNow() != currentState) UpdateVisuals();
}

void UpgradeButton::Bought(bool withCash) {
  VibrationManager::Haptic(HapticKind::MediumImpact);
  if (SaveGameManager* save = UpgradeSave()) save->BuyUpgrade(upgradeType, withCash);
  UpdateVisuals();
  // Raised last, so listeners already find the purchase in the save record.
  if (upgradeBought) upgradeBought->SetAndInvoke(-1);
}

void UpgradeButton::OnVideoDone(bool success) {
  if (button_) button_->interactable = true;
  if (success) Bought(false);
  else UpdateVisuals();
}

void UpgradeButton::OnButtonClicked() {
  switch (currentState) {
    case ButtonState::CAN_BUY_WITH_CASH:
      Bought(true);
      return;
    case ButtonState::CAN_WATCH_RV: {
      // Blocks further clicks until OnVideoDone, so one video cannot be requested twice.
      if (button_) button_->interactable = false;
      // The answer comes later, when the button may be gone; the handle then makes it a no-op.
      engine::Ref<UpgradeButton> self(this);
      Hub::ShowRewardVideo(kUpgradeVideo, [self](bool ok) {
        if (UpgradeButton* b = self.Get()) b->OnVideoDone(ok);
      });
      return;
    }
    case ButtonState::CANT_BUY:
      Hub::ShowFloatText("存款不足!");
      return;
  }
}

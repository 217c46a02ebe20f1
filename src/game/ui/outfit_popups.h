// The popups that announce an outfit change above the running player's head: UpgradeOverlay
// (richer) and DowngradeOverlay (poorer). Each follows the player on screen while it shows.
// Layouts: upgrade_overlay.json, downgrade_overlay.json (Hat/Popup/Title; the upgrade one has a
// second title, TitleEnter, for its entrance).
// The run's player reaches them through its title hook (ShowOutfitPopup, set at start-up), so
// run/ never names a screen.
// May include the engine and the game layers below ui/ (docs/layers.md).
// State: one instance of each for the process; the player followed is held by handle.
#pragma once

#include <string>
#include <string_view>

#include "engine/scene/entity.h"
#include "game/core/ui_manager.h"

namespace engine::ui {
class RectTransform;
class Text;
}  // namespace engine::ui

class OutfitPopup : public KovraBase::BasePanel {
 public:
  // Puts `text` in the title(s), restarts the popup and places it over `player`.
  void SetTitle(std::string_view text, engine::Object& player);
  // Where the popup sits above the player, in canvas units.
  static constexpr float kAbovePlayer = 800.0f;

 protected:
  void Awake() override;
  void LateUpdate() override;
  virtual bool HasEntranceTitle() const { return false; }

 private:
  void Place();
  void Restart();
  engine::ui::Text* title = nullptr;
  engine::ui::Text* titleEnter = nullptr;
  engine::ui::RectTransform* animatorHat = nullptr;
  engine::ui::RectTransform* popup_ = nullptr;
  engine::Ref<engine::Object> player;
};

class UpgradeOverlay : public OutfitPopup {
 protected:
  bool HasEntranceTitle() const override { return true; }
};

class DowngradeOverlay : public OutfitPopup {};

// Shows the popup for an outfit change (upgrade or not) over `player` through the panel manager.
void ShowOutfitPopup(const std::string& title, bool upgrade, engine::Object& player);

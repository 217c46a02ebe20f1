// An upgrade button of the hub (start money or idle earnings): shows the level the next purchase
// reaches and its price, and buys it with cash, or for a rewarded video when cash is short and a
// video is ready. Its look follows its state: the accent colour with the cash icon, the video
// icon, or grey with the reason ("存款不足!").
// Children it looks up (by name, below the button): Level and Price (texts) and the three looks
// LookMoney, LookVideo, LookNone (one is shown; their colours and icons are content).
// May include the engine and the game layers below ui/ (docs/layers.md).
// State: lives with the main panel (for the process); recomputes its state when enabled, after
// every click outcome, on VeskGameEvent::refreshUpgrade and at most every 10 s otherwise.
#pragma once

#include <cstdint>

#include "engine/scene/entity.h"
#include "engine/scene/object.h"
#include "engine/value/event.h"
#include "game/core/values.h"
#include "game/progress/save_game_manager.h"
#include "game/progress/upgrade_offer.h"

namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui

class UpgradeButton : public engine::Component {
 public:
  UpgradeType upgradeType = UpgradeType::START_MONEY;
  // Raised with -1 after every purchase: the run's player takes its new start money.
  KovraBase::IntValue* upgradeBought = nullptr;

  void OnButtonClicked();
  // Sets the look of a state without changing the state.
  void GoToState(ButtonState s);
  // Reads price, level and state again.
  void UpdateVisuals();

  ButtonState CurrentState() const { return currentState; }
  int32_t CachedPrice() const { return cachedPrice; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  ButtonState StateNow() const;
  void Bought(bool withCash);
  void OnVideoDone(bool success);

  engine::ui::Button* button_ = nullptr;
  engine::ui::Text* level_ = nullptr;
  engine::ui::Text* price_ = nullptr;
  engine::Object* looks_[3] = {};  // by ButtonState
  ButtonState currentState = ButtonState::CANT_BUY;
  int32_t cachedPrice = 0;
  float refreshTimer = 0.0f;
  engine::Connection clickConn_;
  engine::Connection refreshConn_;
};

#include "game/progress/upgrade_offer.h"

ButtonState UpgradeStateFor(int32_t cash, int32_t price, bool videoReady) {
  if (cash >= price) return ButtonState::CAN_BUY_WITH_CASH;
  return videoReady ? ButtonState::CAN_WATCH_RV : ButtonState::CANT_BUY;
}

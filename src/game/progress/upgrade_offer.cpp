/*
 * Decides what an upgrade button offers and picks the cheapest upgrade that cash covers.
 */
#include "game/progress/upgrade_offer.h"

#include "game/progress/save_game_manager.h"

ButtonState UpgradeStateFor(int32_t cash, int32_t price, bool videoReady) {
  if (cash >= price) return ButtonState::CAN_BUY_WITH_CASH;
  return videoReady ? ButtonState::CAN_WATCH_RV : ButtonState::CANT_BUY;
}

std::optional<UpgradeType> AffordableUpgrade(const SaveGameManager& save) {
  std::optional<UpgradeType> best;
  int32_t bestPrice = 0;
  for (UpgradeType type : {UpgradeType::START_MONEY, UpgradeType::IDLE_EARNINGS}) {
    const int32_t price = save.GetUpgradePrice(type);
    // A price of 0 is what GetUpgradePrice gives without tuning.
    if (price <= 0 || save.Cash() < price || save.GetUpgradesBought(type) >= SaveLimits::kMaxUpgrades) continue;
    // Strictly less, so on equal prices start money, tried first, stays.
    if (!best || price < bestPrice) {
      best = type;
      bestPrice = price;
    }
  }
  return best;
}

#include "game/progress/upgrade_offer.h"

#include "game/progress/save_game_manager.h"

ButtonState UpgradeStateFor(int32_t cash, int32_t price, bool videoReady) {
  if (cash >= price) return ButtonState::CAN_BUY_WITH_CASH;
  return videoReady ? ButtonState::CAN_WATCH_RV : ButtonState::CANT_BUY;
}

UpgradeSpend BuyAffordableUpgrades(SaveGameManager& save) {
  UpgradeSpend spend;
  // Bounded: each purchase adds one upgrade, and the counts stop at the reader's limit.
  for (int i = 0; i < 2 * SaveLimits::kMaxUpgrades; ++i) {
    const int32_t startPrice = save.GetUpgradePrice(UpgradeType::START_MONEY);
    const int32_t idlePrice = save.GetUpgradePrice(UpgradeType::IDLE_EARNINGS);
    const UpgradeType type = startPrice <= idlePrice ? UpgradeType::START_MONEY : UpgradeType::IDLE_EARNINGS;
    const int32_t price = type == UpgradeType::START_MONEY ? startPrice : idlePrice;
    const int32_t before = save.GetUpgradesBought(type);
    if (price <= 0 || save.Cash() < price || before >= SaveLimits::kMaxUpgrades) break;
    const int32_t cash = save.Cash();
    save.BuyUpgrade(type, true);
    spend.cashSpent += cash - save.Cash();
    ++spend.bought;
  }
  return spend;
}

// What an upgrade button offers for the cash held and the video at hand, and the placement
// names of the hub's rewarded videos. The purchase itself is the save manager's (BuyUpgrade).
// May include the engine and the game layers below progress/ (docs/layers.md).
// State: none.
#pragma once

#include <cstdint>

class SaveGameManager;

enum class ButtonState : int32_t { CAN_BUY_WITH_CASH = 0, CAN_WATCH_RV = 1, CANT_BUY = 2 };

// Cash at least the price buys with cash; short of it a ready video is offered; else nothing.
ButtonState UpgradeStateFor(int32_t cash, int32_t price, bool videoReady);

// Rewarded-video placements of the hub.
inline constexpr const char* kUpgradeVideo = "upgrade_dj_qelt";
inline constexpr const char* kIdleEarningsVideo = "out_qelt";
inline constexpr const char* kBothUpgradesVideo = "double_qelt";
// A video claim of idle earnings pays this many times the amount shown.
inline constexpr int32_t kIdleVideoFactor = 3;

// What an autopilot spends between levels, as a player would: the cheaper upgrade while cash
// covers it (start money on a tie). For the headless report.
struct UpgradeSpend {
  int32_t bought = 0;
  int64_t cashSpent = 0;
};
UpgradeSpend BuyAffordableUpgrades(SaveGameManager& save);

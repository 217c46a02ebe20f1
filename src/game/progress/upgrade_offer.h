// What an upgrade button offers for the cash held and the video at hand, and the placement
// names of the hub's rewarded videos. The purchase itself is the save manager's (BuyUpgrade).
// May include the engine and the game layers below progress/ (docs/layers.md).
// State: none.
#pragma once

#include <cstdint>
#include <optional>

#include "game/core/variables.h"

class SaveGameManager;
using UpgradeType = UpgradeVars::UpgradeType;

enum class ButtonState : int32_t { CAN_BUY_WITH_CASH = 0, CAN_WATCH_RV = 1, CANT_BUY = 2 };

// Cash at least the price buys with cash; short of it a ready video is offered; else nothing.
ButtonState UpgradeStateFor(int32_t cash, int32_t price, bool videoReady);

// Rewarded-video placements of the hub.
inline constexpr const char* kUpgradeVideo = "upgrade_dj_qelt";
inline constexpr const char* kIdleEarningsVideo = "out_qelt";
inline constexpr const char* kBothUpgradesVideo = "double_qelt";
// A video claim of idle earnings pays this many times the amount shown.
inline constexpr int32_t kIdleVideoFactor = 3;

// What a thrifty player buys with cash now: the cheaper upgrade the cash covers (start money on
// a tie), never one at the save's limit; nothing when neither is affordable. The hub names its
// button to the autopilot by this rule.
std::optional<UpgradeType> AffordableUpgrade(const SaveGameManager& save);

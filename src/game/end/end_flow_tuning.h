// The tuning of the end-of-level flow and its multiplier games: the waits between the flow's
// steps, the count durations, the multipliers the games grant, the wheel's spin and the meter's
// sweep, and the sounds and colours that mark them. Content: assets/tuning/end_flow.json
// (docs/end_flow.md says what each number is for).
// May include the engine and the game layers below end/ (docs/layers.md).
// State: loaded once into the asset set for the process; read-only afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace engine {
class AssetSet;
class ContentErrors;
}  // namespace engine

struct EndFlowTuning {
  // The flow (game_done_panel.h).
  float normalLevelWait = 1.4f;        // the income shown before the offer
  float bonusCountUpSeconds = 0.9f;    // the bonus level's income counted up from 0
  float bonusMoneyPileCount = 0.9f;    // written to the bonus level's pile value at the count
  float bonusCountUpWait = 0.3f;
  float multipliedWait = 0.5f;         // the multiplied income seen before the game hides
  float offerHiddenWait = 0.3f;
  float leaderboardCloseWait = 0.3f;  // the board's card folds away before it is hidden
  float creditedWait = 0.5f;           // the banner seen before the cash display
  float cashShownWait = 0.8f;
  float countMinSeconds = 0.4f;        // the count of no income
  float countExtraSeconds = 1.0f;      // added in full at countFullIncome
  float countFullIncome = 400.0f;
  float countedWait = 0.5f;
  int32_t bonusOfferEvery = 3;         // the bonus level after every third level

  // The games (multiply_games.h).
  int32_t basicMultiplier = 2;
  int32_t bonusMultiplier = 3;
  float bonusContinueDelay = 2.0f;
  float wheelIdleSpeed = 74.0f;        // degrees per second while waiting
  float wheelIdleLoopSeconds = 2.0f;
  float wheelStartAngleMax = 365.0f;
  float wheelSpinSpeedMin = 1700.0f, wheelSpinSpeedMax = 2400.0f;
  float wheelSpinSecondsMin = 2.4f, wheelSpinSecondsMax = 3.0f;
  float wheelSpinJitterMin = 0.9f, wheelSpinJitterMax = 1.1f;
  float prizePulseScale = 1.3f;
  float prizePulseSeconds = 0.2f;
  int32_t prizePulseLoops = 6;
  float meterSweepSeconds = 1.6f;      // one pass of the needle across the meter

  // Feedback.
  std::string tickSound = "wheel_tick";
  std::string prizeSound = "prize_win";
  std::string multiplySound = "multiplier";
  std::string countSound = "cash_count";
  std::vector<glm::vec4> wheelColours;  // the sectors' colours, repeated round the wheel

  // The count-down and cash-count duration for an income: countMinSeconds plus
  // countExtraSeconds times the share of countFullIncome reached (clamped to 0..1).
  float CountSeconds(float income) const;
};

// Reads assets/tuning/end_flow.json into `out`; false (and errors naming the field) otherwise,
// leaving `out` as it was.
bool LoadEndFlowTuning(const std::filesystem::path& assetsDir, EndFlowTuning& out, engine::ContentErrors& errors);
// Loads it into the asset set as "EndFlowTuning" (what the end screens read).
bool LoadEndFlowAssets(const std::filesystem::path& assetsDir, engine::AssetSet& assets, engine::ContentErrors& errors);
// The tuning, and the end panel's prize labels and meter zones: eight labels on the wheel,
// and every label and zone naming a multiplier of at least 1.
void CheckEndFlowContent(const std::filesystem::path& assetsDir, engine::ContentErrors& errors);
void RegisterEndFlowContentCheck();

// The loaded tuning of the main asset set, or the shipped defaults when none was loaded (tests
// that build the screens alone).
const EndFlowTuning& EndTuning();

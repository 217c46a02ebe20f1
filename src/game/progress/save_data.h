// The persisted progress record SaveData100 and its JSON form. Reading is forgiving field by
// field: a missing field takes its new-save value, a field of the wrong type or out of range is
// defaulted or clamped with a warning, and the rest of the record is kept.
// May include the engine, progress/ and the game layers below it (docs/layers.md).
// State: the save manager owns the one live record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "game/catalogue/item_save.h"
#include "game/progress/date_time.h"

struct SaveData100 {
  int32_t level = 1;
  int32_t networth = 0;
  int32_t cash = 0;
  bool gameRated = false;
  std::vector<int32_t> negCollectsUnlocked{0};
  std::vector<int32_t> posCollectsUnlocked{0};
  int32_t negCollectible = 0;
  int32_t posCollectible = 0;
  int32_t unlocking = 1;
  int32_t idleEarnUpgrades = 0;
  int32_t startMoneyUpgrades = 0;
  DateTime lastIdleClaim{};
  int32_t tripsToIsland = 0;
  bool islandReachedFirstTime = false;
  int32_t chestRoomKeys = 0;
  std::vector<ItemSave> items;
  int32_t character = 0;
  bool changedCharacter = false;
  bool soundOn = true;
  int32_t winVehicleIndex = 0;
  DateTime lastDailySuggested{};
  float skinProgress = 0.0f;

  // A new record; both date-times are `now`.
  static SaveData100 New(DateTime now);

  bool operator==(const SaveData100&) const = default;
};

// Bounds the reader enforces (the game never reaches them; a damaged or edited file might).
namespace SaveLimits {
inline constexpr int32_t kMaxLevel = 1'000'000;
inline constexpr int32_t kMaxUpgrades = 10'000;
inline constexpr int32_t kMaxKeys = 3;
inline constexpr float kMaxSkinProgress = 100.0f;
}  // namespace SaveLimits

// Every field under its own name, in declared order; date-times as ISO 8601 local time.
nlohmann::ordered_json SaveDataToJson(const SaveData100& data);

// True when `node` is an object holding at least one of the record's fields.
bool HasAnySaveField(const nlohmann::ordered_json& node);

// Reads a record. `now` is the device clock, used for missing, unreadable or absurd
// date-times (before 2000, or later than now). Each repair appends one sentence to
// `warnings` (field name first); a missing field is not a repair.
SaveData100 SaveDataFromJson(const nlohmann::ordered_json& node, DateTime now, std::vector<std::string>& warnings);

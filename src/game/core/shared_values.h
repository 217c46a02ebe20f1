// The observable values that the game's components share: one object per channel for the
// whole process, owned by the asset set under its name. Every holder of a channel is wired to
// the same object by that name (WireValue), so a write by one is seen and heard by all.
// The table below is the one definition of the set; AddSharedValues creates it.
// May include the engine; never game/ above core.
// State: the values live for the process with the asset set and carry over from level to level;
// nothing here is saved (the save manager copies the collectibles and keys in and out itself).
#pragma once

#include "engine/content/asset_set.h"
#include "game/core/values.h"

// A value asset's name together with its type, so wiring by name cannot pick another type.
template <class T>
struct ValueAsset {
  using Type = T;
  const char* name;
};

// One row per shared value: its asset name and its type. Each starts at its type's default
// (false, 0, GameState::Start, LevelType::Normal, ...): the game writes every one before it reads
// it, and the save manager fills the collectibles and the keys at load.
#define BR_SHARED_VALUES(ROW)                             \
  ROW(GameState, GameStateValue)                          \
  ROW(Wealth, KovraBase::FloatValue)                      \
  ROW(MultipliersCollected, KovraBase::IntValue)          \
  ROW(CurrentLevelType, LevelTypeValue)                   \
  ROW(GoToBonusLevel, KovraBase::BoolValue)               \
  ROW(StockPicked, StockPickedValue)                      \
  ROW(StockCompleted, StockResultValue)                   \
  ROW(BonusGoalProgress, BonusGoalProgressValue)          \
  ROW(BonusGoalTapResult, KovraBase::IntValue)            \
  ROW(BonusMoneyPileCount, KovraBase::FloatValue)         \
  ROW(GenderChanged, KovraBase::BoolValue)                \
  ROW(StartMoneyBought, KovraBase::IntValue)              \
  ROW(CurrentNegativeCollectible, KovraBase::IntValue)    \
  ROW(CurrentPositiveCollectible, KovraBase::IntValue)    \
  ROW(ChestRoomKeys, KovraBase::IntValue)

namespace SharedValue {
#define BR_SHARED_VALUE_NAME(id, type) inline constexpr ValueAsset<type> id{#id};
BR_SHARED_VALUES(BR_SHARED_VALUE_NAME)
#undef BR_SHARED_VALUE_NAME
}  // namespace SharedValue

// Creates every shared value that `assets` does not hold yet; the ones it holds are kept, so
// calling it again (a second boot in one process) changes nothing.
void AddSharedValues(engine::AssetSet& assets);

// The shared value of that name in `assets`; null, with an error naming it, when the set was
// not filled by AddSharedValues.
template <class T>
T* WireValue(const engine::AssetSet& assets, ValueAsset<T> value) {
  return assets.Get<T>(value.name);
}

// As WireValue, for holders that cannot work without the value.
template <class T>
T& RequireValue(const engine::AssetSet& assets, ValueAsset<T> value) {
  T* found = WireValue(assets, value);
  BR_ASSERT(found, "Fill the asset set with AddSharedValues before wiring a holder to its values");
  return *found;
}

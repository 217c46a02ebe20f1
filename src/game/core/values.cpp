/*
 * Gives the game's enums printable names and picks the multiplier that applies below a given
 * object.
 */
#include "game/core/values.h"

#include "engine/scene/object.h"

const char* ToString(GameState s) {
  // Having no default case lets compilers warn when a new enumerator lacks a name; a number
  // outside the enum, such as 5, falls through to "?".
  switch (s) {
    case GameState::Start: return "Start";
    case GameState::Ingame: return "Ingame";
    case GameState::GameDone: return "GameDone";
    case GameState::GameOver: return "GameOver";
    case GameState::Dead: return "Dead";
    case GameState::Revived: return "Revived";
  }
  return "?";
}

const char* ToString(LevelType t) {
  switch (t) {
    case LevelType::Normal: return "Normal";
    case LevelType::Bonus: return "Bonus";
  }
  return "?";
}

const char* ToString(BonusGoalProgress p) {
  switch (p) {
    case BonusGoalProgress::Start: return "Start";
    case BonusGoalProgress::Overview: return "Overview";
    case BonusGoalProgress::TapTime: return "TapTime";
    case BonusGoalProgress::Walk: return "Walk";
    case BonusGoalProgress::End: return "End";
  }
  return "?";
}

// A disabled component is passed over, not taken as the answer: a disabled 2 followed by an
// enabled 4 gives 4.
int32_t BonusMultiplyValue::FindMultiplier(const engine::Object& root) {
  // Active objects only, and only enabled components count as "active".
  for (BonusMultiplyValue* b : root.GetComponentsInChildren<BonusMultiplyValue>(false))
    if (b->Enabled()) return b->value;
  return kFallback;
}

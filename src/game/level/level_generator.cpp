#include "game/level/level_generator.h"

#include <algorithm>

const engine::TemplateRef& LevelGenerator::GetLevelFab(int32_t levelNr, LevelType levelType) {
  // The builder passes the saved level number, so it is the seed as well.
  const int32_t L = levelNr;
  levelNumber_ = L;
  // Wrapping multiplication: absurd saved numbers must not be undefined behaviour.
  auto seed = [L](int32_t f) { return static_cast<int32_t>(static_cast<uint32_t>(L) * static_cast<uint32_t>(f)); };
  random_ = std::make_unique<KovraBase::SeededRandom>(seed(21));
  const engine::TemplateRef* candidate = &levelRandom;
  if (static_cast<int64_t>(levels.size()) >= std::max<int64_t>(levelNr, 1)) {
    candidate = &levels[static_cast<size_t>((std::max(levelNr, 1) - 1) % static_cast<int32_t>(levels.size()))];
  }
  KovraBase::SeededRandom model(seed(43));
  goldDiggerModelIndex_ = model.Next(2);
  if (levelType == LevelType::Bonus) return levelBonus;
  return *candidate;
}

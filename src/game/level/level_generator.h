// The level catalogue: which level template to build for a level number and type, and the
// seeded generator the level's random choices draw from (seed L x 21), plus the gold digger's
// model (seed L x 43).
// May include the engine, level/ and the game layers below it (docs/layers.md).
// State: lives for the process with the level content; the generator and the model index are
// replaced by every GetLevelFab.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/content/content_types.h"
#include "game/core/random.h"
#include "game/core/values.h"

// The highest level number the tools build on request (--level, --describe-level). Any number
// works (the seeds wrap), but nobody plays a million levels; a larger number is a typo.
inline constexpr int32_t kMaxLevelNumber = 1'000'000;

class LevelGenerator {
 public:
  std::vector<engine::TemplateRef> levels;  // entry 0 is level 1
  engine::TemplateRef levelRandom;
  engine::TemplateRef levelBonus;
  engine::TemplateRef start;
  engine::TemplateRef goal;
  engine::TemplateRef invest;
  std::vector<engine::TemplateRef> collect;

  // The template for the level; seeds the level generator with L x 21, where L is levelNr,
  // the saved level number that the builder passes in, and picks the gold digger model from a
  // generator seeded with L x 43.
  const engine::TemplateRef& GetLevelFab(int32_t levelNr, LevelType levelType);
  const engine::TemplateRef& GetBonusLevelFab() const { return levelBonus; }
  // The generator made by the last GetLevelFab (null before the first).
  KovraBase::SeededRandom* LevelRandom() const { return random_.get(); }
  int32_t GoldDiggerModelIndex() const { return goldDiggerModelIndex_; }
  void SetGoldDiggerModelIndex(int32_t v) { goldDiggerModelIndex_ = v; }
  // L of the last GetLevelFab.
  int32_t LevelNumber() const { return levelNumber_; }
  // The save's win-vehicle index for the next build: the goal segment picks its level-win set
  // with it. The level sits above the save record but is not handed the manager; whoever
  // builds the level (the level mode) copies SaveGameManager::WinVehicleIndex() in first.
  int32_t WinVehicleIndex() const { return winVehicleIndex_; }
  void SetWinVehicleIndex(int32_t v) { winVehicleIndex_ = v; }

 private:
  std::unique_ptr<KovraBase::SeededRandom> random_;
  int32_t goldDiggerModelIndex_ = 0;
  int32_t levelNumber_ = 1;
  int32_t winVehicleIndex_ = 0;
};

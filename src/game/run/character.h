// The player's visible character: a rig of bones dressed in one of a ladder of outfits, from
// the poorest to the richest, chosen by wealth. Each outfit has a minimum wealth, a title for
// the outfit-change popup and a walk style for the animator.
// May include the engine, game/core and the run's own lower files; never higher layers.
// State: a character instance belongs to the player (one level; rebuilt when the saved
// character changes); outfits live with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/entity.h"
#include "game/core/min_max.h"

namespace engine { class Object; }

class Outfit : public engine::Component {
 public:
  std::string title;
  int32_t minWealth = 0;
  int32_t walkAnimation = 0;
  // Shown while the outfit is worn; entries may be empty.
  std::vector<engine::Ref<engine::Object>> parts;

  const std::string& Title() const { return title; }
  int32_t MinWealth() const { return minWealth; }
  int32_t WalkAnimation() const { return walkAnimation; }
  // Shows or hides every part that is still there.
  void SetOutfit(bool on);
};

class Character : public engine::Component {
 public:
  static constexpr int UPPER_BODY_LAYER = 1;

  // The hips bone; the money stack hangs behind it.
  engine::Ref<engine::Object> hips;

  // Collects the outfits among the children, sorted by minimum wealth (equal thresholds keep
  // their child order).
  void Awake() override;

  void SetOutFitByWealth(float wealth) { SetOutFit(GetOutfitIndex(wealth)); }
  // The last outfit (in sorted order) whose minimum wealth the wealth reaches; 0 when none.
  int GetOutfitIndex(float wealth) const;
  // Wears outfit `outfitIndex` (clamped to the ladder) and takes every other off.
  void SetOutFit(int outfitIndex);
  // The worn outfit's title; empty before the first SetOutFit.
  std::string GetCurrentTitle() const;
  int32_t GetMinWealthOnLevel(int outfitIndex) const;
  // (this outfit's minimum, the next one's); the top outfit's range is 10 wide.
  KovraBase::MinMax GetWealthSizeOnLevel(int outfitIndex) const;

  int OutfitIndex() const { return currentOutFitIndex_; }
  int OutfitCount() const { return static_cast<int>(outfits_.size()); }
  const Outfit* GetOutfit(int index) const;
  engine::Object* Hips() const { return hips.Get(); }

 private:
  void CollectOutfits();
  std::vector<engine::Ref<Outfit>> outfits_;
  int currentOutFitIndex_ = -1;
};

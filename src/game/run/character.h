// The player's visible character: a rig of bones dressed in one of a ladder of outfits, from
// the poorest to the richest, chosen by wealth. Each outfit has a minimum wealth, a title for
// the outfit-change popup and a walk style for the animator.
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: a character instance belongs to the player (one level; rebuilt when the saved character
// changes); outfits live with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/scene/entity.h"
#include "game/core/min_max.h"

namespace engine { class Object; }
class BlinkFx;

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
  engine::Ref<BlinkFx> invincibleBlink;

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

  // What the character is doing, as its animator is told: "walking" and the named triggers.
  void PlayReady();
  void Walk();
  void PlayCrouch();
  void PlayClimb();
  void PlayCrashSlide();
  void PlayStandAndLoose();
  void PlayBonusRun();
  void CelebrateWin();
  void GoAnimated();
  void GoRagdoll(const glm::vec3& force);
  // Blinks for the invincibility window after a revive.
  void TriggerInvincibilityBlink(float windowSeconds);
  bool Walking() const { return walking_; }
  bool IsRagdoll() const { return ragdoll_; }
  // The last trigger given ("ready", "slide", ...); empty before the first.
  const std::string& LastTrigger() const { return lastTrigger_; }

  int OutfitIndex() const { return currentOutFitIndex_; }
  int OutfitCount() const { return static_cast<int>(outfits_.size()); }
  const Outfit* GetOutfit(int index) const;
  engine::Object* Hips() const { return hips.Get(); }

 private:
  void CollectOutfits();
  void SetWalking(bool on) { walking_ = on; }
  void Trigger(const char* name) { lastTrigger_ = name; }
  std::vector<engine::Ref<Outfit>> outfits_;
  bool walking_ = false;
  bool ragdoll_ = false;
  std::string lastTrigger_;
  int currentOutFitIndex_ = -1;
};

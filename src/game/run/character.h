// The player's visible character: a rig of bones dressed in one of a ladder of outfits, from
// the poorest to the richest, chosen by wealth. Each outfit has a minimum wealth, a title for
// the outfit-change popup and a walk style for the animator. The Play... methods tell the
// animator what the character does, through the parameter and state names AnimatorNames()
// lists (the content check holds every controller to that list); the ragdoll takes over from
// the animator when the player dies.
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: a character instance belongs to the player (one level; rebuilt when the saved character
// changes); outfits live with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/anim_content.h"
#include "engine/anim/animator.h"
#include "engine/anim/ragdoll.h"
#include "engine/fx/particle_system.h"
#include "engine/scene/component.h"
#include "engine/scene/entity.h"
#include "engine/tween/tween.h"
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
  // Seconds the upper-body reaction layer takes to fade in or out.
  static constexpr float kReactionFade = 0.25f;

  // Every parameter and state name this code gives the animator.
  static const std::vector<engine::AnimatorName>& AnimatorNames();

  // Found on the character's object when not wired.
  engine::Ref<engine::Animator> animator;
  // The hips bone; the money stack hangs behind it.
  engine::Ref<engine::Object> hips;
  engine::Ref<engine::ParticleSystem> crashSparks;
  engine::Ref<BlinkFx> invincibleBlink;

  // Collects the outfits among the children, sorted by minimum wealth (equal thresholds keep
  // their child order); finds the ragdoll on the animator's object; the upper-body layer
  // starts at weight 0.
  void Awake() override;

  void SetOutFitByWealth(float wealth) { SetOutFit(GetOutfitIndex(wealth)); }
  // The last outfit (in sorted order) whose minimum wealth the wealth reaches; 0 when none.
  int GetOutfitIndex(float wealth) const;
  // Wears outfit `outfitIndex` (clamped to the ladder), takes every other off and gives the
  // animator its walk style.
  void SetOutFit(int outfitIndex);
  // The worn outfit's title; empty before the first SetOutFit.
  std::string GetCurrentTitle() const;
  int32_t GetMinWealthOnLevel(int outfitIndex) const;
  // (this outfit's minimum, the next one's); the top outfit's range is 10 wide.
  KovraBase::MinMax GetWealthSizeOnLevel(int outfitIndex) const;

  // What the character is doing, as its animator is told: "walking" and the named triggers.
  void PlayReady();
  void Walk();
  // The upper body plays "win" or "loose" over the run, its layer fading in.
  void PlayWalkAndReact(bool win);
  void PlayCrouch();
  void PlayClimb();
  // Slides on its back with sparks (Walk and GoRagdoll stop them).
  void PlayCrashSlide();
  void StopCrashSparks();
  void PlayStandAndLoose();
  void PlayBonusRun();
  void CelebrateWin();
  void BonusGoalIdle();
  void BonusGoalWalking();
  // Animator on, ragdoll off (the pose comes back at once).
  void GoAnimated();
  // Animator off, ragdoll on, then `force` as a velocity change on every limb.
  void GoRagdoll(const glm::vec3& force);
  // Tweens the upper-body layer's weight (the previous fade stops).
  void FadeUpperBody(float from, float to);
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
  engine::Animator* GetAnimator() const { return animator.Get(); }
  engine::RagdollController* Ragdoll() const { return ragdoll.Get(); }

 private:
  void CollectOutfits();
  void SetWalking(bool on);
  void Trigger(const char* name);
  engine::Ref<engine::RagdollController> ragdoll;
  std::vector<engine::Ref<Outfit>> outfits_;
  engine::Tween upperBodyFade_;
  bool walking_ = false;
  bool ragdoll_ = false;
  std::string lastTrigger_;
  int currentOutFitIndex_ = -1;
};

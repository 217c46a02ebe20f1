/*
 * Puts the right outfit on the player's rig and passes what the character does on to its animator
 * and ragdoll. Awake sorts the outfits by minimum wealth, and outfit indices are places in that
 * sorted ladder; wealth becomes an index, and wearing that index shows its parts and sets the walk
 * style. The action methods go through SetWalking and Trigger, which also remember the state for
 * callers that ask. The win and loose reactions work differently: they start a state directly and
 * fade in the upper-body layer. Going limp hands the rig from the animator to the ragdoll, and
 * GoAnimated hands it back.
 */
#include "game/run/character.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/anim/ragdoll.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/physics.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/run/blink_fx.h"

namespace {
// The names the animator hears from this file; AnimatorNames() lists them for the content check.
constexpr const char* kWalking = "walking";
constexpr const char* kWalkStyle = "walk_style";
constexpr const char* kReady = "ready";
constexpr const char* kCrouch = "crouch";
constexpr const char* kClimb = "climb";
constexpr const char* kSlide = "slide";
constexpr const char* kStandAndLoose = "interaction_loose";
constexpr const char* kBonusRun = "bonus_run";
constexpr const char* kCelebrate = "celebrate";
// These two are states started with Play, not triggers, so they are listed as State below.
constexpr const char* kWin = "win";
constexpr const char* kLoose = "loose";
// The bonus level's behaviour sets these two while the bonus slide runs.
constexpr const char* kBonusRunSpeed = "bonus_run_speed";
constexpr const char* kBonusRunBlend = "bonus_run_blend";
// The walk style of the bonus goal's walk.
constexpr int kBonusGoalWalkStyle = 3;
}  // namespace

// A name sent to the animator must be listed here with the kind it is used as. LoadAnimation
// checks controllers against this list alone, so a name left out would go unchecked.
const std::vector<engine::AnimatorName>& Character::AnimatorNames() {
  using K = engine::AnimatorName::Kind;
  static const std::vector<engine::AnimatorName> names = {
      {kWalking, K::Bool},        {kWalkStyle, K::Int},      {kReady, K::Trigger},     {kCrouch, K::Trigger},
      {kClimb, K::Trigger},       {kSlide, K::Trigger},      {kStandAndLoose, K::Trigger}, {kBonusRun, K::Trigger},
      {kCelebrate, K::Trigger},   {kBonusRunSpeed, K::Float}, {kBonusRunBlend, K::Float}, {kWin, K::State},
      {kLoose, K::State},
  };
  return names;
}

void Outfit::SetOutfit(bool on) {
  for (const engine::Ref<engine::Object>& part : parts)
    if (engine::Object* o = part.Get()) o->SetActive(on);
}

// The ragdoll is looked up only on the animator's object, so a character without an animator has
// none and GoRagdoll then applies no force.
void Character::Awake() {
  CollectOutfits();
  if (!animator) animator = GetObject().GetComponent<engine::Animator>();
  if (engine::Animator* a = animator.Get()) {
    ragdoll = a->GetObject().GetComponent<engine::RagdollController>();
    if (a->LayerCount() > UPPER_BODY_LAYER) a->SetLayerWeight(UPPER_BODY_LAYER, 0.0f);
  }
}

void Character::CollectOutfits() {
  outfits_.clear();
  std::vector<Outfit*> found = GetObject().GetComponentsInChildren<Outfit>(true);
  std::stable_sort(found.begin(), found.end(), [](const Outfit* a, const Outfit* b) { return a->minWealth < b->minWealth; });
  for (Outfit* o : found) outfits_.push_back(o);
}

const Outfit* Character::GetOutfit(int index) const {
  if (index < 0 || index >= OutfitCount()) return nullptr;
  return outfits_[index].Get();
}

// The loop runs to the end instead of stopping at the first match, and the sorted order makes the
// last match the highest. With minimums 0, 50 and 100, a wealth of 70 matches indices 0 and 1 and
// gives 1. An outfit that is gone is skipped but keeps its index.
int Character::GetOutfitIndex(float wealth) const {
  int index = 0;
  for (int i = 0; i < OutfitCount(); ++i)
    if (const Outfit* o = GetOutfit(i); o && static_cast<float>(o->minWealth) <= wealth) index = i;
  return index;
}

void Character::SetOutFit(int outfitIndex) {
  // An empty ladder would give the clamp below an upper bound of -1, under its lower bound of 0,
  // which std::clamp does not allow.
  if (outfits_.empty()) return;
  currentOutFitIndex_ = std::clamp(outfitIndex, 0, OutfitCount() - 1);
  // The others come off before the worn one goes on, so a part listed by two outfits ends up
  // shown.
  for (int i = 0; i < OutfitCount(); ++i)
    if (i != currentOutFitIndex_)
      if (Outfit* o = outfits_[i].Get()) o->SetOutfit(false);
  if (Outfit* worn = outfits_[currentOutFitIndex_].Get()) {
    worn->SetOutfit(true);
    if (engine::Animator* a = animator.Get()) a->SetInteger(kWalkStyle, worn->walkAnimation);
  }
}

std::string Character::GetCurrentTitle() const {
  const Outfit* o = GetOutfit(currentOutFitIndex_);
  return o ? o->title : std::string();
}

int32_t Character::GetMinWealthOnLevel(int outfitIndex) const {
  const Outfit* o = GetOutfit(outfitIndex);
  return o ? o->minWealth : 0;
}

// With minimums 0 and 50, index 0 gives (0, 50) and index 1, the top, gives (50, 60). Index -1,
// the value before an outfit is worn, gives 0 up to the first outfit's minimum.
KovraBase::MinMax Character::GetWealthSizeOnLevel(int outfitIndex) const {
  const float lo = static_cast<float>(GetMinWealthOnLevel(outfitIndex));
  if (outfitIndex + 1 >= OutfitCount()) return {lo, lo + 10.0f};
  return {lo, static_cast<float>(GetMinWealthOnLevel(outfitIndex + 1))};
}

void Character::SetWalking(bool on) {
  walking_ = on;
  if (engine::Animator* a = animator.Get()) a->SetBool(kWalking, on);
}

// The name is remembered even when there is no animator, so LastTrigger tells what was asked for,
// not what was played.
void Character::Trigger(const char* name) {
  lastTrigger_ = name;
  if (engine::Animator* a = animator.Get()) a->SetTrigger(name);
}

void Character::PlayReady() { SetWalking(false); Trigger(kReady); }
void Character::Walk() {
  SetWalking(true);
  StopCrashSparks();
}
void Character::PlayCrouch() { SetWalking(false); Trigger(kCrouch); }
// Leaves the walking flag as it was, unlike the crouch and the slide.
void Character::PlayClimb() { Trigger(kClimb); }
void Character::PlayCrashSlide() {
  SetWalking(false);
  Trigger(kSlide);
  if (engine::ParticleSystem* p = crashSparks.Get()) p->Play();
}
void Character::StopCrashSparks() {
  if (engine::ParticleSystem* p = crashSparks.Get()) p->Stop();
}
void Character::PlayStandAndLoose() { SetWalking(false); Trigger(kStandAndLoose); }
void Character::PlayBonusRun() { SetWalking(false); Trigger(kBonusRun); }
void Character::CelebrateWin() { SetWalking(false); Trigger(kCelebrate); }
void Character::BonusGoalIdle() { SetWalking(false); Trigger(kReady); }
// Replaces the worn outfit's walk style; the next SetOutFit puts the outfit's own style back.
void Character::BonusGoalWalking() {
  SetWalking(true);
  if (engine::Animator* a = animator.Get()) a->SetInteger(kWalkStyle, kBonusGoalWalkStyle);
}

// Neither the walking flag nor the last trigger changes, so the run goes on underneath the
// reaction.
void Character::PlayWalkAndReact(bool win) {
  engine::Animator* a = animator.Get();
  if (!a) return;
  a->Play(win ? kWin : kLoose);
  FadeUpperBody(0.0f, 1.0f);
}

void Character::FadeUpperBody(float from, float to) {
  // Two running fades would both write the layer's weight, so the old one has to end first.
  upperBodyFade_.Kill();
  // The callback holds a reference it checks on each step, because the animator may be gone before
  // the fade ends.
  engine::Ref<engine::Animator> target = animator;
  upperBodyFade_ = GetScene().Tweens().Float(*this, from, to, kReactionFade, [target](float w) {
    if (engine::Animator* a = target.Get()) a->SetLayerWeight(UPPER_BODY_LAYER, w);
  });
}

void Character::GoAnimated() {
  ragdoll_ = false;
  if (engine::Animator* a = animator.Get()) a->SetEnabled(true);
  if (engine::RagdollController* r = ragdoll.Get()) r->SetAsAnimated();
}

// `ragdoll_` is the flag and `ragdoll` the controller. The flag is set even when there is no
// controller to switch.
void Character::GoRagdoll(const glm::vec3& force) {
  ragdoll_ = true;
  if (engine::Animator* a = animator.Get()) a->SetEnabled(false);
  StopCrashSparks();
  if (engine::RagdollController* r = ragdoll.Get()) {
    r->SetAsRagdoll();
    r->AddForce(force, engine::ForceMode::VelocityChange);
  }
}

void Character::TriggerInvincibilityBlink(float windowSeconds) {
  BlinkFx* blink = invincibleBlink.Get();
  // The duration divides the window below, so zero must not get past here.
  if (!blink || blink->Duration() <= 0.0f) return;
  // The window is rounded to whole blinks. With a duration of 0.125, a window of 2 seconds gives
  // 16 loops, while 0.3 seconds is 2.4 blinks and gives 2.
  blink->TriggerWithLoops(static_cast<int>(std::lround(windowSeconds / blink->Duration())));
}

#include "game/run/character.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/object.h"
#include "game/run/blink_fx.h"

void Outfit::SetOutfit(bool on) {
  for (const engine::Ref<engine::Object>& part : parts)
    if (engine::Object* o = part.Get()) o->SetActive(on);
}

void Character::Awake() { CollectOutfits(); }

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

int Character::GetOutfitIndex(float wealth) const {
  int index = 0;
  for (int i = 0; i < OutfitCount(); ++i)
    if (const Outfit* o = GetOutfit(i); o && static_cast<float>(o->minWealth) <= wealth) index = i;
  return index;
}

void Character::SetOutFit(int outfitIndex) {
  if (outfits_.empty()) return;
  currentOutFitIndex_ = std::clamp(outfitIndex, 0, OutfitCount() - 1);
  for (int i = 0; i < OutfitCount(); ++i)
    if (i != currentOutFitIndex_)
      if (Outfit* o = outfits_[i].Get()) o->SetOutfit(false);
  if (Outfit* worn = outfits_[currentOutFitIndex_].Get()) worn->SetOutfit(true);
}

std::string Character::GetCurrentTitle() const {
  const Outfit* o = GetOutfit(currentOutFitIndex_);
  return o ? o->title : std::string();
}

int32_t Character::GetMinWealthOnLevel(int outfitIndex) const {
  const Outfit* o = GetOutfit(outfitIndex);
  return o ? o->minWealth : 0;
}

KovraBase::MinMax Character::GetWealthSizeOnLevel(int outfitIndex) const {
  const float lo = static_cast<float>(GetMinWealthOnLevel(outfitIndex));
  if (outfitIndex + 1 >= OutfitCount()) return {lo, lo + 10.0f};
  return {lo, static_cast<float>(GetMinWealthOnLevel(outfitIndex + 1))};
}

void Character::PlayReady() { SetWalking(false); Trigger("ready"); }
void Character::Walk() { SetWalking(true); }
void Character::PlayCrouch() { SetWalking(false); Trigger("crouch"); }
void Character::PlayClimb() { Trigger("climb"); }
void Character::PlayCrashSlide() { SetWalking(false); Trigger("slide"); }
void Character::PlayStandAndLoose() { SetWalking(false); Trigger("interaction_loose"); }
void Character::PlayBonusRun() { SetWalking(false); Trigger("bonus_run"); }
void Character::CelebrateWin() { SetWalking(false); Trigger("celebrate"); }
void Character::GoAnimated() { ragdoll_ = false; }
void Character::GoRagdoll(const glm::vec3&) { ragdoll_ = true; }
void Character::TriggerInvincibilityBlink(float windowSeconds) {
  BlinkFx* blink = invincibleBlink.Get();
  if (!blink || blink->Duration() <= 0.0f) return;
  blink->TriggerWithLoops(static_cast<int>(std::lround(windowSeconds / blink->Duration())));
}

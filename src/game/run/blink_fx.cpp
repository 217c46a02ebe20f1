/*
 * Blinks the renderers found under its object by exchanging their materials. Awake gathers the
 * renderers, a trigger saves their materials and puts on the blink look, and Update switches looks
 * by the scene clock until the total time has passed, then restores what was saved.
 */
#include "game/run/blink_fx.h"

#include <cmath>

#include "engine/scene/object.h"
#include "engine/scene/scene.h"

void BlinkFx::Awake() {
  renderers_.clear();
  for (engine::MeshRenderer* r : GetObject().GetComponentsInChildren<engine::MeshRenderer>(true)) renderers_.push_back(r);
}

void BlinkFx::TriggerWithLoops(int loops) {
  looping_ = true;
  loops_ = loops;
  Trigger();
}

void BlinkFx::Trigger(float seconds) {
  duration = seconds;
  Trigger();
}

void BlinkFx::Trigger() {
  currentLoop_ = 0;
  totalDuration_ = looping_ ? duration * static_cast<float>(loops_) : duration;
  // A retrigger while blinking must not save the blink look as the standard one.
  if (!active_) {
    // Saved under the same index as in renderers_, which is how SetStdMat pairs them again.
    stdMaterials_.resize(renderers_.size());
    for (size_t i = 0; i < renderers_.size(); ++i)
      if (engine::MeshRenderer* r = renderers_[i].Get()) stdMaterials_[i] = r->material;
  }
  SetBlinkMat();
  active_ = true;
  startTime_ = GetScene().GetClock().time;
}

void BlinkFx::SetBlinkMat() {
  for (const auto& ref : renderers_)
    if (engine::MeshRenderer* r = ref.Get()) r->material = material;
}

void BlinkFx::SetStdMat() {
  for (size_t i = 0; i < renderers_.size() && i < stdMaterials_.size(); ++i)
    if (engine::MeshRenderer* r = renderers_[i].Get()) r->material = stdMaterials_[i];
}

void BlinkFx::Update() {
  if (!active_) return;
  const double now = GetScene().GetClock().time;
  if (looping_ && duration > 0.0f) {
    // Even phases blink, odd ones look standard: at 0.125 seconds a phase, 0.3 seconds in gives
    // floor(2.4) = 2, so blink.
    const int phase = static_cast<int>(std::floor((now - startTime_) / duration));
    if (phase != currentLoop_) {
      if (phase % 2 == 1) SetStdMat();
      else SetBlinkMat();
      currentLoop_ = phase;
    }
  }
  if (now > startTime_ + totalDuration_) {
    active_ = false;
    SetStdMat();
  }
}

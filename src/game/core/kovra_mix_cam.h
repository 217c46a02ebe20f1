// The studio's mixing-camera driver: steers the two weights of a mixing camera towards a
// wanted mix with a smooth damp (the run camera pulls back as the stack grows).
// May include the engine; never game/ above core.
// State: a component on the mixing camera's object; lives with it.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/entity.h"

namespace engine { class MixingCamera; }

namespace KovraBase {

class KovraMixCam : public engine::Component {
 public:
  float smoothTime = 0.3f;
  // The wanted weight of child 1 (clamped to 0..1 when applied).
  float WantedMix = 0.0f;

  void Awake() override;
  void LateUpdate() override;

  float SmoothTime() const { return smoothTime; }
  void SetSmoothTime(float seconds) { smoothTime = seconds; }
  // Weights 1 - mix and mix at once, unclamped; the wanted mix stays.
  void SetMix(float mix);
  // Jumps to the mix (clamped) and makes it the wanted one.
  void InstantMix(float mix);
  void InvalidatePreviousState();
  engine::MixingCamera* Mixer() const;

 private:
  engine::Ref<engine::MixingCamera> mixer_;
  float velocity_ = 0.0f;
};

}  // namespace KovraBase

/*
 * Moves the two weights of a mixing camera towards WantedMix a little every frame. Awake caches
 * the mixer from the same object, and without one the methods do nothing to the camera. LateUpdate
 * and InstantMix both write through SetMix, which keeps the weights summing to 1.
 */
#include "game/core/kovra_mix_cam.h"

#include <algorithm>

#include "engine/camera/virtual_camera.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/tween/smooth_damp.h"

namespace KovraBase {

engine::MixingCamera* KovraMixCam::Mixer() const { return mixer_.Get(); }

void KovraMixCam::Awake() {
  mixer_ = GetObject().GetComponent<engine::MixingCamera>();
  velocity_ = 0.0f;
}

void KovraMixCam::LateUpdate() {
  engine::MixingCamera* m = mixer_.Get();
  if (!m) return;
  // The damp starts from the live weight1, so a mix set directly by SetMix is where the next frame
  // continues from; velocity_ carries the speed between frames.
  const float w = engine::SmoothDamp(m->weight1, std::clamp(WantedMix, 0.0f, 1.0f), velocity_, smoothTime,
                                     GetScene().GetClock().deltaTime);
  SetMix(w);
}

void KovraMixCam::SetMix(float mix) {
  if (engine::MixingCamera* m = mixer_.Get()) {
    m->weight0 = 1.0f - mix;
    m->weight1 = mix;
  }
}

void KovraMixCam::InstantMix(float mix) {
  // Without this reset the next LateUpdate would carry on with the speed of the interrupted blend
  // and drift off the new mix.
  velocity_ = 0.0f;
  mix = std::clamp(mix, 0.0f, 1.0f);
  WantedMix = mix;
  SetMix(mix);
}

void KovraMixCam::InvalidatePreviousState() {
  if (engine::MixingCamera* m = mixer_.Get()) m->InvalidatePreviousState();
}

}  // namespace KovraBase

// Virtual cameras: each describes one way of framing the scene (a lens, a follow body with an
// offset and damping, a look-at target) and computes a camera state every frame; the camera
// rig (camera_rig.h) picks the live one and drives the renderer's camera with it. A mixing
// camera blends the states of two child cameras by two weights.
// May include the engine; never game/.
// State: cameras live with their objects. A camera keeps its last state while it is inactive
// ("stale"); InvalidatePreviousState makes its next update place it afresh, without damping.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/renderable.h"
#include "engine/scene/component.h"
#include "engine/scene/entity.h"
#include "engine/scene/object.h"

namespace engine {

class MixingCamera;

// Where a camera is, where it looks and through which lens.
struct CameraState {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float fovYDegrees = 60.0f;
  float nearPlane = 0.3f;
  float farPlane = 400.0f;

  glm::vec3 Forward() const { return rotation * glm::vec3(0, 0, 1); }
  glm::vec3 Up() const { return rotation * glm::vec3(0, 1, 0); }
};

// t = 0 gives a, t = 1 gives b (positions and lenses interpolated, rotations slerped). Eases
// that overshoot (Back, Elastic) extrapolate a little, as they do for tweens.
CameraState BlendStates(const CameraState& a, const CameraState& b, float t);
RenderCamera ToRenderCamera(const CameraState& state);

class VirtualCamera : public Component {
 public:
  ~VirtualCamera() override;

  // Among the active cameras, the highest priority is live; on a tie, the one enabled last.
  int priority = 10;
  float fovYDegrees = 60.0f;
  float nearPlane = 0.3f;
  float farPlane = 400.0f;

  // Follow body: the camera sits at the target's position plus `followOffset` in the target's
  // frame (its rotation), each axis of that frame damped over `followDamping` seconds (the
  // time to close 99 % of a gap; 0 is rigid). Without a target it sits on its own object.
  void SetFollow(Object* target) { follow_ = target; }
  Object* Follow() const { return follow_.Get(); }
  glm::vec3 followOffset{0.0f, 3.0f, -6.0f};
  glm::vec3 followDamping{0.0f};

  // Aim: at the look-at target plus `lookAtOffset` in its frame, damped over `lookAtDamping`
  // seconds. Without a target: the follow target's rotation, or else its own object's.
  void SetLookAt(Object* target) { lookAt_ = target; }
  Object* LookAt() const { return lookAt_.Get(); }
  glm::vec3 lookAtOffset{0.0f};
  float lookAtDamping = 0.0f;

  // Impulse listener: displacement from the rig's impulses, times this gain (0: deaf).
  float impulseGain = 1.0f;

  // The next update places the camera afresh instead of damping from its stale state.
  virtual void InvalidatePreviousState() { previousStateValid_ = false; }
  bool PreviousStateValid() const { return previousStateValid_; }

  // The state of the last update, shake included.
  const CameraState& State() const { return state_; }
  // The camera rig calls this once a frame for each active camera; `impulse` is the summed
  // displacement of the impulses in flight.
  virtual void UpdateCamera(float dt, const glm::vec3& impulse);

  // A child of a mixing camera is never live on its own: its mixer updates it.
  bool IsChildCamera() const { return static_cast<bool>(mixer_); }
  // Grows each time any camera is enabled: "most recently activated" for the priority tie.
  uint64_t ActivationSerial() const { return activationSerial_; }

  // Register with the rig and with a mixing parent. Overrides call the base first.
  void Awake() override;
  void OnEnable() override;

 protected:
  // Follow and aim without the shake.
  CameraState ComputeRawState(float dt);
  void Finish(const CameraState& raw, const glm::vec3& impulse);

  CameraState raw_;  // the damped state, without the shake (damping continues from it)
  CameraState state_;
  glm::vec3 aimPoint_{0.0f};
  bool previousStateValid_ = false;

 private:
  friend class MixingCamera;
  Ref<Object> follow_;
  Ref<Object> lookAt_;
  Ref<MixingCamera> mixer_;
  uint64_t activationSerial_ = 0;
};

// Blends two child cameras by weight: child 0 by weight0, child 1 by weight1 (negative weights
// count as 0; both 0 shows child 0). Unless set, the children are the first two cameras on the
// object's direct children (made before or after the mixer); the mixer updates them, only while
// it is active itself.
class MixingCamera : public VirtualCamera {
 public:
  float weight0 = 1.0f;
  float weight1 = 0.0f;

  void SetChildren(VirtualCamera* child0, VirtualCamera* child1);
  VirtualCamera* Child(int index) const { return children_[index & 1].Get(); }

  void InvalidatePreviousState() override;
  void UpdateCamera(float dt, const glm::vec3& impulse) override;
  void Awake() override;

 private:
  friend class VirtualCamera;
  // A camera created under the mixer after it takes a free slot.
  void Adopt(VirtualCamera& child);
  Ref<VirtualCamera> children_[2];
};

// Damps `gap` towards 0 over `seconds` (the time to close 99 % of it): what is left after dt.
float DampRemainder(float gap, float seconds, float dt);

}  // namespace engine

namespace engine::detail {
// Every awoken camera of every scene, in creation order (the rig filters by scene).
const std::vector<VirtualCamera*>& AllVirtualCameras();
}  // namespace engine::detail

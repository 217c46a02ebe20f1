// Joints: a ball-and-socket joint with swing and twist limits that holds this object's rigid
// body to another (a ragdoll's limb to its parent limb). May include the engine; never game/.
// State: a scene component. The constraint exists only while both bodies are simulated (dynamic,
// enabled, in the world); it is rebuilt from the poses the bodies have at that moment, so switching
// a ragdoll on keeps the limbs where the animation left them.
#pragma once

#include <glm/glm.hpp>

#include "engine/physics/physics.h"
#include "engine/scene/entity.h"

namespace engine {

class Joint : public Component {
 public:
  // The body this one hangs from; the joint does nothing while it is null or gone.
  Ref<Rigidbody> connectedBody;
  // Pivot in this object's local space (unscaled).
  glm::vec3 anchor{0.0f};
  // Twist axis in this object's local space; swing is measured away from it.
  glm::vec3 axis{0.0f, 1.0f, 0.0f};
  // Half-angles in degrees; 180 or more leaves that freedom unlimited.
  float swingLimit = 45.0f;
  float twistLimit = 20.0f;

  // True while the Bullet constraint is in the simulation (tests, tools).
  bool Active() const { return active_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class JointSet;
  bool active_ = false;
};

}  // namespace engine

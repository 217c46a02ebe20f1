// Ragdolls: limbs with rigid bodies and colliders, joined to their parent limbs by joints.
// Off ("animated"), the bodies are kinematic with their colliders off and the animator poses
// the limbs; on, the bodies are simulated, the joints hold the limbs together and the animator
// on the same object stops. Switching off poses the rig again at once.
// May include the engine; never game/. State: a scene component on the animator's object.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/rig.h"
#include "engine/physics/physics.h"

namespace engine {

struct RagdollPart {
  Ref<Rigidbody> body;
  Ref<Collider> collider;
};

class RagdollController : public Component {
 public:
  // The state it starts in (applied in Awake).
  bool isRagdoll = false;
  // Every collider among the children that has a rigid body on its own object (found in Awake).
  std::vector<RagdollPart> parts;

  bool IsRagdoll() const { return isRagdoll; }
  void SetAsRagdoll();
  void SetAsAnimated();
  // Only while a ragdoll: adds the force to every part's body.
  void AddForce(const glm::vec3& force, ForceMode mode);
  // Finds the parts again (after building or rebuilding the limbs).
  void CollectParts();

  void Awake() override;
};

// Adds a rigid body, a collider and a joint to each bone under `root` that the rig gives a
// body; each joint holds its bone to the nearest ancestor bone with a body. The parts start
// animated (kinematic, colliders off). Bones missing under `root` are skipped with an error line.
void BuildRagdollParts(Object& root, const RigDef& rig);

}  // namespace engine

/*
 * Switches a character's limbs between physics and animation, and builds the bodies, colliders and
 * joints that this needs. BuildRagdollParts must run before CollectParts, which gathers the body
 * and collider pairs that both switches and AddForce walk. SetAsRagdoll and SetAsAnimated change
 * the bodies, the colliders and the animator together, so that physics and the animator do not
 * both drive the limbs.
 */
#include "engine/anim/ragdoll.h"

#include "engine/anim/animator.h"
#include "engine/log/log.h"
#include "engine/physics/joint.h"
#include "engine/scene/object.h"

namespace engine {
namespace {

Collider& AddCollider(Object& o, const RagdollBodyDef& def) {
  switch (def.shape) {
    case RagdollShape::Box: {
      auto& c = o.AddComponent<BoxCollider>();
      c.center = def.center;
      c.size = def.size;
      return c;
    }
    case RagdollShape::Sphere: {
      auto& c = o.AddComponent<SphereCollider>();
      c.center = def.center;
      c.radius = def.radius;
      return c;
    }
    // Capsule leaves the switch so that the function still returns a collider for a value outside
    // the enum.
    case RagdollShape::Capsule: break;
  }
  auto& c = o.AddComponent<CapsuleCollider>();
  c.center = def.center;
  c.radius = def.radius;
  c.height = def.height;
  return c;
}

Object* FindBone(Object& root, const std::string& name) {
  return root.Name() == name ? &root : root.FindDeep(name);
}

}  // namespace

void RagdollController::CollectParts() {
  parts.clear();
  for (Collider* c : GetObject().GetComponentsInChildren<Collider>(true))
    if (Rigidbody* b = c->GetObject().GetComponent<Rigidbody>()) parts.push_back(RagdollPart{b, c});
}

void RagdollController::Awake() {
  CollectParts();
  if (isRagdoll) SetAsRagdoll();
  else SetAsAnimated();
}

void RagdollController::SetAsRagdoll() {
  if (Animator* a = GetObject().GetComponent<Animator>()) a->SetEnabled(false);
  for (RagdollPart& p : parts) {
    if (Rigidbody* b = p.body.Get()) {
      b->isKinematic = false;
      b->detectCollisions = true;
      // Both velocities are cleared so that the limbs carry over no motion from before the switch.
      b->velocity = glm::vec3(0.0f);
      b->angularVelocity = glm::vec3(0.0f);
    }
    if (Collider* c = p.collider.Get()) c->SetEnabled(true);
  }
  isRagdoll = true;
}

void RagdollController::SetAsAnimated() {
  for (RagdollPart& p : parts) {
    if (Rigidbody* b = p.body.Get()) {
      b->isKinematic = true;
      b->detectCollisions = false;
    }
    if (Collider* c = p.collider.Get()) c->SetEnabled(false);
  }
  isRagdoll = false;
  if (Animator* a = GetObject().GetComponent<Animator>()) {
    a->SetEnabled(true);
    a->WritePose();
  }
}

void RagdollController::AddForce(const glm::vec3& force, ForceMode mode) {
  if (!isRagdoll) return;
  for (RagdollPart& p : parts)
    if (Rigidbody* b = p.body.Get()) b->AddForce(force, mode);
}

void BuildRagdollParts(Object& root, const RigDef& rig) {
  // Holds the new body at each bone's index, null for bones without one. Parents come earlier in
  // the rig, so a bone's ancestors have been handled by the time it looks for one.
  std::vector<Rigidbody*> bodies(rig.bones.size(), nullptr);
  for (size_t i = 0; i < rig.bones.size(); ++i) {
    const BoneDef& bone = rig.bones[i];
    if (!bone.body) continue;
    Object* o = FindBone(root, bone.name);
    if (!o) {
      log::Error("Ragdoll of \"{}\": no bone \"{}\" to give a body", root.Name(), bone.name);
      continue;
    }
    auto& body = o->AddComponent<Rigidbody>();
    body.isKinematic = true;
    body.detectCollisions = false;
    body.mass = bone.body->mass;
    AddCollider(*o, *bone.body).SetEnabled(false);
    bodies[i] = &body;
    // Climbs past ancestors without a body: with hips (body), spine (none) and chest (body), chest
    // starts at spine, finds null and is joined to hips. Reaching -1 means no ancestor has a body,
    // so this one gets no joint.
    int up = bone.parent;
    while (up >= 0 && !bodies[up]) up = rig.bones[up].parent;
    if (up < 0) continue;
    auto& joint = o->AddComponent<Joint>();
    joint.connectedBody = bodies[up];
    joint.swingLimit = bone.body->swing;
    joint.twistLimit = bone.body->twist;
  }
}

}  // namespace engine

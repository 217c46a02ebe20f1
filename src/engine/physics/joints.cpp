// Joints as Bullet cone-twist constraints, kept in step with the bodies they join.
#include <algorithm>
#include <cmath>

#include "engine/log/log.h"
#include "engine/physics/joint_set.h"
#include "engine/physics/world_impl.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {
namespace {

// Limits close to a half turn make the cone-twist solver jitter; this is the widest it keeps calm.
constexpr float kWidestLimitDegrees = 179.0f;

// Rotation taking +x (the constraint's twist axis) onto `axis`.
btQuaternion TwistFrame(const glm::vec3& axis) {
  // A zero axis cannot be normalised, so y, the component's default axis, stands in.
  glm::vec3 to = glm::length(axis) > 1e-6f ? glm::normalize(axis) : glm::vec3(0, 1, 0);
  const glm::vec3 from(1, 0, 0);
  float d = glm::dot(from, to);
  // For opposite directions the formula below would come out near zero and could not be
  // normalised. A half turn about y takes +x to -x.
  if (d < -0.9999f) return btQuaternion(btVector3(0, 1, 0), SIMD_PI);
  glm::vec3 c = glm::cross(from, to);
  // The cross product with 1 + dot, once normalised, is the shortest rotation between two unit
  // vectors. For the y axis it is (0, 0, 1, 1), a quarter turn about z.
  btQuaternion q(c.x, c.y, c.z, 1.0f + d);
  return q.normalized();
}

float LimitRadians(float degrees) {
  return glm::radians(std::clamp(degrees, 0.0f, kWidestLimitDegrees));
}

}  // namespace

// ---- the world's side ----

btRigidBody* PhysicsWorld::Impl::SimulatedBody(const void* self, const Rigidbody& rb) {
  const Impl& m = *static_cast<const Impl*>(self);
  auto it = m.bodyIndex.find(&rb);
  // A kinematic body can be in the index and still give null, because RebuildBody makes no Bullet
  // body for it.
  return it == m.bodyIndex.end() ? nullptr : it->second->body.get();
}

// ---- the component ----

void Joint::OnEnable() {
  if (PhysicsWorld* w = PhysicsWorld::Of(GetScene())) w->Joints().Register(*this);
}
void Joint::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Of(GetScene())) w->Joints().Unregister(*this);
}
void Joint::OnDestroy() { OnDisable(); }

// ---- the set ----

JointSet::~JointSet() {
  for (Entry& e : entries_) Drop(e);
}

void JointSet::Register(Joint& j) {
  for (const Entry& e : entries_)
    if (e.joint == &j) return;
  // The entry starts without a constraint; Sync builds it.
  entries_.push_back(Entry{&j, nullptr, nullptr, nullptr});
}

void JointSet::Unregister(Joint& j) {
  for (Entry& e : entries_)
    if (e.joint == &j) Drop(e);
  std::erase_if(entries_, [&j](const Entry& e) { return e.joint == &j; });
}

// Also accepts an entry that has no constraint. It writes to the joint, so the joint must still be
// alive.
void JointSet::Drop(Entry& e) {
  if (e.constraint) world_.removeConstraint(e.constraint.get());
  e.constraint.reset();
  e.a = e.b = nullptr;
  e.joint->active_ = false;
}

void JointSet::Build(Entry& e, btRigidBody* a, btRigidBody* b) {
  const Joint& j = *e.joint;
  btTransform inA(TwistFrame(j.axis), Bt(j.anchor));
  btTransform world = a->getWorldTransform() * inA;
  // Both frames describe the same world pose at this moment, so the joint starts with no swing,
  // twist or gap, whatever pose the bodies are in.
  btTransform inB = b->getWorldTransform().inverse() * world;
  e.constraint = std::make_unique<btConeTwistConstraint>(*a, *b, inA, inB);
  float swing = LimitRadians(j.swingLimit);
  e.constraint->setLimit(swing, swing, LimitRadians(j.twistLimit));
  // Joined limbs overlap at the joint; they must not push each other apart.
  world_.addConstraint(e.constraint.get(), true);
  e.a = a;
  e.b = b;
  e.joint->active_ = true;
}

void JointSet::Sync(BodyLookup lookup, const void* context) {
  for (Entry& e : entries_) {
    Joint& j = *e.joint;
    Rigidbody* own = j.GetObject().GetComponent<Rigidbody>();
    Rigidbody* other = j.connectedBody.Get();
    btRigidBody* a = own && own->IsActiveAndEnabled() ? lookup(context, *own) : nullptr;
    btRigidBody* b = other && other->IsActiveAndEnabled() ? lookup(context, *other) : nullptr;
    if (!a || !b || a == b) {
      Drop(e);
      continue;
    }
    // Rebuilding here would make the present pose the new rest pose. It also means that changes to
    // the anchor, axis or limits wait for the next build.
    if (e.constraint && e.a == a && e.b == b) continue;
    Drop(e);
    Build(e, a, b);
  }
}

// The entry itself stays, so Sync can join the limbs again once a new body exists.
void JointSet::BodyGoing(btRigidBody* body) {
  if (!body) return;
  for (Entry& e : entries_)
    if (e.constraint && (e.a == body || e.b == body)) Drop(e);
}

size_t JointSet::ActiveCount() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.constraint != nullptr; }));
}

}  // namespace engine

// One fixed step of a world: bring Bullet up to date with the components (drop the gone,
// resolve which body each collider belongs to, rebuild what changed, follow transforms), push
// the bodies' fields, simulate, write poses back, then report the contacts that began.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/physics/world_impl.h"
#include "engine/scene/object.h"

namespace engine {
namespace {

bool SameMatrix(const glm::mat4& a, const glm::mat4& b) { return std::memcmp(&a, &b, sizeof(glm::mat4)) == 0; }

float DampingFor(float drag, float dt) {
  // Bullet damps v by (1 - d)^dt; match v / (1 + drag * dt) for one step of dt.
  if (drag <= 0.0f || dt <= 0.0f) return 0.0f;
  return std::clamp(1.0f - std::pow(1.0f / (1.0f + drag * dt), 1.0f / dt), 0.0f, 1.0f);
}

}  // namespace

void PhysicsWorld::Impl::Step(float dt) {
  Prepare();
  joints.Sync(&Impl::SimulatedBody, this);
  PushBodyState(dt);
  world.stepSimulation(dt, 0, dt);
  WriteBack();
  ContactTracker::Dispatch(contacts.GatherNew(dispatcher));
}

// Queries see bodies where their transforms are now. Everything else (new or removed
// components, static colliders moved, shape or layer edits) is polled fully only when
// something registered or the matrix changed; otherwise it waits for the next step, which
// keeps a query from walking every trigger of the level.
void PhysicsWorld::Impl::PrepareForQuery() {
  if (structureDirty || everythingDirty) {
    Prepare();
  } else {
    for (ColliderState* s : movers)
      if (s->c->IsActiveAndEnabled()) SyncColliderTransform(*s);
    SyncBodies();
  }
  world.updateAabbs();
}

void PhysicsWorld::Impl::Prepare() {
  DropGone();
  ResolveAttachments();
  RebuildDirty();
  movers.clear();
  for (auto& cs : colliders) {
    if (cs->object && cs->body) movers.push_back(cs.get());
    SyncColliderTransform(*cs);
  }
  SyncBodies();
}

// Things destroyed this frame are still in memory until its end; drop them now.
void PhysicsWorld::Impl::DropGone() {
  goneColliders.clear();
  for (auto& c : colliders)
    if (!c->c->IsActiveAndEnabled()) goneColliders.push_back(c.get());
  for (ColliderState* s : goneColliders) RemoveCollider(s);
  goneBodies.clear();
  for (auto& b : bodies)
    if (!b->rb->IsActiveAndEnabled()) goneBodies.push_back(b.get());
  for (BodyState* b : goneBodies) RemoveBody(b);
}

// Which body each collider belongs to (looked up for a new collider, again when it was
// reparented or a body came or went), and which colliders and bodies no longer match what
// was built.
void PhysicsWorld::Impl::ResolveAttachments() {
  const bool resolveAll = bodiesChanged;
  bodiesChanged = false;
  structureDirty = false;
  for (auto& cs : colliders) {
    ColliderState& s = *cs;
    Object* parent = s.c->GetObject().Parent();
    if (resolveAll || s.unresolved || parent != s.cachedParent) {
      s.cachedParent = parent;
      s.unresolved = false;
      BodyState* b = FindBodyFor(*s.c);
      if (b != s.body) {
        if (s.body && s.childIndex >= 0) DestroyBodyObject(*s.body);
        s.body = b;
        s.dirty = true;
      }
    }
    if (everythingDirty || s.dirty || !(SignatureOf(s) == s.sig)) s.dirty = true;
  }
  for (auto& b : bodies)
    if (everythingDirty || b->builtKinematic != b->rb->isKinematic) b->dirty = true;
  everythingDirty = false;
}

// Colliders first: a rebuilt collider marks its dynamic body, whose compound then takes it.
void PhysicsWorld::Impl::RebuildDirty() {
  for (auto& cs : colliders)
    if (cs->dirty) RebuildCollider(*cs);
  for (auto& b : bodies)
    if (b->dirty) RebuildBody(*b);
}

void PhysicsWorld::Impl::SyncColliderTransform(ColliderState& s) {
  if (!s.object) return;
  const glm::mat4& m = s.c->GetObject().LocalToWorld();
  if (SameMatrix(m, s.cachedWorld)) return;
  s.cachedWorld = m;
  s.object->setWorldTransform(ColliderWorldTransform(s));
  if (s.object->isStaticObject()) world.updateSingleAabb(s.object.get());
}

void PhysicsWorld::Impl::SyncBodies() {
  for (auto& bp : bodies)
    if (bp->body) SyncBody(*bp);
}

void PhysicsWorld::Impl::SyncBody(BodyState& b) {
  const Object& obj = b.rb->GetObject();
  // Moved by game code since the last write-back: teleport.
  if (!SameMatrix(obj.LocalToWorld(), b.written)) {
    btTransform t(Bt(glm::normalize(obj.Rotation())), Bt(obj.Position()));
    b.body->setWorldTransform(t);
    b.body->setInterpolationWorldTransform(t);
    b.written = obj.LocalToWorld();
  }
  // Solid children that moved relative to the body.
  bool changed = false;
  for (ColliderState* s : b.solids) {
    glm::vec3 p;
    glm::quat r;
    ChildPose(*s, obj, p, r);
    if (p != s->childPos || r != s->childRot) {
      s->childPos = p;
      s->childRot = r;
      b.compound->updateChildTransform(s->childIndex, btTransform(Bt(r), Bt(p)), false);
      changed = true;
    }
  }
  if (changed) b.compound->recalculateLocalAabb();
}

// The bodies' fields (mass, gravity, drag, velocities, pending forces) into Bullet.
void PhysicsWorld::Impl::PushBodyState(float dt) {
  for (auto& bp : bodies) {
    BodyState& b = *bp;
    if (!b.body) continue;
    Rigidbody& rb = *b.rb;
    float mass = std::max(rb.mass, 1e-4f);
    if (mass != 1.0f / b.body->getInvMass()) {
      btVector3 inertia(0, 0, 0);
      b.body->getCollisionShape()->calculateLocalInertia(mass, inertia);
      b.body->setMassProps(mass, inertia);
      b.body->updateInertiaTensor();
    }
    b.body->setGravity(rb.useGravity ? Bt(gravity) : btVector3(0, 0, 0));
    b.body->setAngularFactor(rb.freezeRotation ? 0.0f : 1.0f);
    b.body->setDamping(DampingFor(rb.drag, dt), DampingFor(rb.angularDrag, dt));
    b.body->setLinearVelocity(Bt(rb.velocity));
    b.body->setAngularVelocity(rb.freezeRotation ? btVector3(0, 0, 0) : Bt(rb.angularVelocity));
    b.body->clearForces();
    b.body->applyCentralForce(Bt(rb.pendingForce_));
    if (!rb.freezeRotation) b.body->applyTorque(Bt(rb.pendingTorque_));
    rb.pendingForce_ = glm::vec3(0.0f);
    rb.pendingTorque_ = glm::vec3(0.0f);
    b.preStepVelocity = rb.velocity;
  }
}

// Simulated poses and velocities back onto the objects and bodies.
void PhysicsWorld::Impl::WriteBack() {
  for (auto& bp : bodies) {
    BodyState& b = *bp;
    if (!b.body) continue;
    Rigidbody& rb = *b.rb;
    const btTransform& t = b.body->getWorldTransform();
    Object& obj = rb.GetObject();
    glm::quat rot = b.rb->freezeRotation ? obj.Rotation() : Gl(t.getRotation());
    obj.SetPositionAndRotation(Gl(t.getOrigin()), rot);
    b.written = obj.LocalToWorld();
    rb.velocity = Gl(b.body->getLinearVelocity());
    rb.angularVelocity = Gl(b.body->getAngularVelocity());
  }
}

}  // namespace engine

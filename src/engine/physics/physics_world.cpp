// PhysicsWorld: its settings, the registration of colliders and bodies, and the queries on the
// current scene's world. The Bullet side is described in world_impl.h.
#include <algorithm>

#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/physics/world_impl.h"
#include "engine/scene/object.h"

namespace engine {
namespace {

// Keeps the books of a scene's physics world: which colliders, bodies and joints it knows, and
// when they leave. Registering a collider or body only stores a state record and raises dirty
// flags; the Bullet objects are built later, when a step or a query runs Prepare. Each world also
// enters itself in one process-wide list, which Of searches by scene and through which the static
// Physics queries find their world.
std::vector<PhysicsWorld*>& Registry() {
  static std::vector<PhysicsWorld*> worlds;
  return worlds;
}

}  // namespace

// ---- Impl: lifetime and registration ----

PhysicsWorld::Impl::Impl(PhysicsWorld& o) : owner(o) {
  world.setGravity(Bt(gravity));
  // updateAabbs then refreshes only objects Bullet counts as active; an inactive one keeps its old
  // box until refreshed by hand, as SyncColliderTransform does for static ones.
  world.setForceUpdateAllAabbs(false);
  filter.Install(*world.getPairCache());
}

// Runs before the members are destroyed, so the Bullet world still exists here. Bodies go first,
// so a compound is gone before the colliders it was built from.
PhysicsWorld::Impl::~Impl() {
  for (auto& b : bodies) DestroyBodyObject(*b);
  for (auto& c : colliders) DestroyColliderObject(*c);
}

// Null also when the attached body is not registered here yet; its registration sets
// bodiesChanged, which repeats this lookup for every collider.
BodyState* PhysicsWorld::Impl::FindBodyFor(const Collider& c) const {
  Rigidbody* rb = c.AttachedRigidbody();
  if (!rb) return nullptr;
  auto it = bodyIndex.find(rb);
  return it == bodyIndex.end() ? nullptr : it->second;
}

void PhysicsWorld::Impl::RemoveCollider(ColliderState* s) {
  // A child index of 0 or more means the collider sits in the body's compound, which has to go
  // before the collider's own objects do.
  if (s->body && s->childIndex >= 0) DestroyBodyObject(*s->body);
  DestroyColliderObject(*s);
  std::erase(movers, s);
  colliderIndex.erase(s->c);
  // Frees the ColliderState, so it comes last: the lines above still read through s, and movers
  // and colliderIndex hold plain pointers to it.
  std::erase_if(colliders, [s](auto& p) { return p.get() == s; });
}

void PhysicsWorld::Impl::RemoveBody(BodyState* b) {
  DestroyBodyObject(*b);
  for (auto& c : colliders)
    if (c->body == b) {
      c->body = nullptr;
      c->dirty = true;
    }
  bodyIndex.erase(b->rb);
  std::erase_if(bodies, [b](auto& p) { return p.get() == b; });
  structureDirty = true;
  // Makes ResolveAttachments look up every collider again. With bodies on a parent and its child,
  // the child's colliders pass to the parent's body once their own is gone.
  bodiesChanged = true;
}

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene), impl_(std::make_unique<Impl>(*this)) {
  // Checked before this world joins the list, or Of would find the very world being built.
  BR_ASSERT(!Of(scene), "a scene has one physics world; use PhysicsWorld::Of(scene) to reach it");
  Registry().push_back(this);
  scene.AddSystem(this);
  // Components enabled before the world existed.
  for (Rigidbody* b : scene.FindAll<Rigidbody>())
    if (b->IsActiveAndEnabled()) Register(*b);
  // Whether bodies or colliders come first makes no difference, since they are matched later in
  // ResolveAttachments.
  for (Collider* c : scene.FindAll<Collider>())
    if (c->IsActiveAndEnabled()) Register(*c);
  for (Joint* j : scene.FindAll<Joint>())
    if (j->IsActiveAndEnabled()) impl_->joints.Register(*j);
}

PhysicsWorld::~PhysicsWorld() {
  scene_.RemoveSystem(this);
  // From here Of no longer returns this world, so a lookup cannot reach impl_ while it is torn
  // down.
  std::erase(Registry(), this);
  impl_.reset();
}

PhysicsWorld* PhysicsWorld::Of(const Scene& scene) {
  for (PhysicsWorld* w : Registry())
    if (&w->scene_ == &scene) return w;
  return nullptr;
}

void PhysicsWorld::SetGravity(const glm::vec3& g) {
  // PushBodyState hands this copy to each simulated body that uses gravity, so a change takes hold
  // at the next step.
  impl_->gravity = g;
  impl_->world.setGravity(Bt(g));
}
glm::vec3 PhysicsWorld::Gravity() const { return impl_->gravity; }

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  impl_->matrix.Set(a, b, collide);
  // Bullet asks the filter when a pair is first formed, so existing pairs still follow the old
  // matrix. The flag has everything rebuilt at the next step or query; several changes in a row
  // cost one rebuild.
  impl_->everythingDirty = true;
}
bool PhysicsWorld::GetLayerCollision(int a, int b) const { return impl_->matrix.Collides(a, b); }
void PhysicsWorld::SetLayerCollisionMatrix(const LayerCollisionMatrix& m) {
  impl_->matrix = m;
  impl_->everythingDirty = true;
}
const LayerCollisionMatrix& PhysicsWorld::GetLayerCollisionMatrix() const { return impl_->matrix; }

void PhysicsWorld::SyncTransforms() { impl_->PrepareForQuery(); }

void PhysicsWorld::OnFixedStep(float dt) { impl_->Step(dt); }

void PhysicsWorld::OnComponentRemoved(Component& c) {
  if (auto* col = dynamic_cast<Collider*>(&c)) Unregister(*col);
  else if (auto* rb = dynamic_cast<Rigidbody*>(&c)) Unregister(*rb);
}

void PhysicsWorld::Register(Collider& c) {
  Impl& m = *impl_;
  if (m.colliderIndex.count(&c)) return;
  auto s = std::make_unique<ColliderState>();
  s->world = &m;
  s->c = &c;
  // The index keeps a plain pointer, which stays valid when the vector grows because the state
  // itself lives on the heap.
  m.colliderIndex[&c] = s.get();
  m.colliders.push_back(std::move(s));
  m.structureDirty = true;
}

void PhysicsWorld::Unregister(Collider& c) {
  Impl& m = *impl_;
  // An unknown collider is ignored: DropGone may already have removed a disabled one before this
  // call arrives.
  auto it = m.colliderIndex.find(&c);
  if (it != m.colliderIndex.end()) m.RemoveCollider(it->second);
}

void PhysicsWorld::Register(Rigidbody& b) {
  Impl& m = *impl_;
  if (m.bodyIndex.count(&b)) return;
  auto s = std::make_unique<BodyState>();
  s->rb = &b;
  m.bodyIndex[&b] = s.get();
  m.bodies.push_back(std::move(s));
  m.structureDirty = true;
  // A new body can take over colliders that belonged to a body further up, so all of them are
  // looked up again.
  m.bodiesChanged = true;
}

void PhysicsWorld::Unregister(Rigidbody& b) {
  Impl& m = *impl_;
  auto it = m.bodyIndex.find(&b);
  if (it != m.bodyIndex.end()) m.RemoveBody(it->second);
}

JointSet& PhysicsWorld::Joints() { return impl_->joints; }

size_t PhysicsWorld::ColliderCount() const { return impl_->colliders.size(); }
size_t PhysicsWorld::BodyCount() const { return impl_->bodies.size(); }

// ---- Physics (a given scene's world) ----

PhysicsWorld* Physics::World(const Scene& scene) {
  PhysicsWorld* w = PhysicsWorld::Of(scene);
  // One flag for the whole process: after the first warning, other scenes without a world stay
  // silent too.
  static bool warned = false;
  if (!w && !warned) {
    warned = true;
    log::Warning("Physics query on a scene without a physics world; create a PhysicsWorld for it");
  }
  return w;
}

std::optional<RaycastHit> Physics::Raycast(const Scene& scene, const glm::vec3& origin, const glm::vec3& direction,
                                           float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
  PhysicsWorld* w = World(scene);
  return w ? w->Raycast(origin, direction, maxDistance, layerMask, triggers) : std::nullopt;
}

std::optional<RaycastHit> Physics::SphereCast(const Scene& scene, const glm::vec3& origin, float radius,
                                              const glm::vec3& direction, float maxDistance, uint32_t layerMask,
                                              QueryTriggers triggers) {
  PhysicsWorld* w = World(scene);
  return w ? w->SphereCast(origin, radius, direction, maxDistance, layerMask, triggers) : std::nullopt;
}

std::vector<Collider*> Physics::OverlapSphere(const Scene& scene, const glm::vec3& center, float radius,
                                              uint32_t layerMask, QueryTriggers triggers) {
  PhysicsWorld* w = World(scene);
  return w ? w->OverlapSphere(center, radius, layerMask, triggers) : std::vector<Collider*>{};
}

bool Physics::CheckSphere(const Scene& scene, const glm::vec3& center, float radius, uint32_t layerMask,
                          QueryTriggers triggers) {
  PhysicsWorld* w = World(scene);
  return w && w->CheckSphere(center, radius, layerMask, triggers);
}

}  // namespace engine

// Scene queries on one world: nearest hit along a ray or a swept sphere, and every collider in a
// sphere. Each filters Bullet's objects by the layer mask before the narrow phase.
#include <algorithm>
#include <cmath>

#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/physics/world_impl.h"

namespace engine {
namespace {

// Answers scene queries in a common pattern: refuse bad input, bring Bullet up to date with
// PrepareForQuery, run a Bullet test with a callback, and turn the result into engine types. The
// mask is applied twice, because one body can hold colliders on different layers: ProxyPasses
// admits a whole Bullet object if one of its colliders qualifies, then the callback resolves the
// collider actually hit and tests that one. Rays and sweeps share NearestHitCallback, which keeps
// a single best hit, while OverlapCallback gathers a list.
constexpr float kMaxQueryDistance = 1.0e5f;

// Accepts a Bullet object for a query when at least one of its colliders passes the mask.
bool ProxyPasses(const btBroadphaseProxy* proxy, uint32_t mask, QueryTriggers triggers) {
  auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  auto* info = static_cast<const ObjInfo*>(obj->getUserPointer());
  // Objects without an ObjInfo are never reported, whereas LayerFilter lets them collide.
  if (!info) return false;
  if (info->collider) return InMask(*info->collider, mask, triggers);
  if (info->body)
    for (const ColliderState* s : info->body->solids)
      if (InMask(*s, mask, triggers)) return true;
  return false;
}

RaycastHit MakeHit(ColliderState& s, const glm::vec3& point, const glm::vec3& normal, float distance) {
  RaycastHit h;
  h.collider = s.c;
  h.rigidbody = s.c->AttachedRigidbody();
  h.point = point;
  h.normal = normal;
  h.distance = distance;
  return h;
}

// The nearest hit of a ray or a sweep (Bullet's callback `Base`): the colliders that pass the mask,
// the nearest one kept with its normal in world space.
template <class Base>
struct NearestHitCallback : Base {
  uint32_t mask;
  QueryTriggers triggers;
  ColliderState* best = nullptr;
  // Set together with best, and meaningless while best is null.
  btVector3 normal;
  NearestHitCallback(uint32_t m, QueryTriggers t) : mask(m), triggers(t) {}
  // Replaces Bullet's own group and mask test instead of adding to it.
  bool needsCollision(btBroadphaseProxy* proxy) const override { return ProxyPasses(proxy, mask, triggers); }
  // Keeps the hit when it passes the mask and is nearer than the best so far.
  bool Take(const btCollisionObject* obj, const btCollisionWorld::LocalShapeInfo* shape, btScalar fraction,
            const btVector3& hitNormal, bool normalInWorldSpace) {
    // For a compound, Bullet puts the index of the child in m_triangleIndex; without shape info -1
    // is passed on.
    int child = shape ? shape->m_triangleIndex : -1;
    ColliderState* s = ResolveCollider(obj, child);
    // The fraction starts at 1 and must strictly drop. With a best of 0.4, a hit at 0.4 is refused
    // and one at 0.39 replaces it; a hit exactly at the end of the path is not taken.
    if (!s || !InMask(*s, mask, triggers) || fraction >= this->m_closestHitFraction) return false;
    this->m_closestHitFraction = fraction;
    best = s;
    normal = normalInWorldSpace ? hitNormal : obj->getWorldTransform().getBasis() * hitNormal;
    return true;
  }
};

struct RayCallback : NearestHitCallback<btCollisionWorld::RayResultCallback> {
  using NearestHitCallback::NearestHitCallback;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // A refused hit gives Bullet the old fraction back, so a masked-out collider does not shorten
    // the ray and one behind it can still be found.
    if (!Take(r.m_collisionObject, r.m_localShapeInfo, r.m_hitFraction, r.m_hitNormalLocal, normalInWorldSpace))
      return m_closestHitFraction;
    m_collisionObject = r.m_collisionObject;
    return r.m_hitFraction;
  }
};

struct SweepCallback : NearestHitCallback<btCollisionWorld::ConvexResultCallback> {
  btVector3 point;
  using NearestHitCallback::NearestHitCallback;
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    if (!Take(r.m_hitCollisionObject, r.m_localShapeInfo, r.m_hitFraction, r.m_hitNormalLocal, normalInWorldSpace))
      return m_closestHitFraction;
    // Despite its name, Bullet delivers this sweep point in world space, so it needs no transform,
    // unlike the normal.
    point = r.m_hitPointLocal;
    return r.m_hitFraction;
  }
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  uint32_t mask;
  QueryTriggers triggers;
  const btCollisionObject* query;
  bool stopAtFirst;
  std::vector<ColliderState*> found;
  OverlapCallback(uint32_t m, QueryTriggers t, const btCollisionObject* q, bool first)
      : mask(m), triggers(t), query(q), stopAtFirst(first) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    // With stopAtFirst, no further objects are tested after a find, but the object being tested
    // can still add more colliders.
    return !(stopAtFirst && !found.empty()) && ProxyPasses(proxy, mask, triggers);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    // Bullet also reports near misses as points with a positive distance. A gap of 0.01 is
    // dropped; 0 or -0.02 counts as touching.
    if (cp.getDistance() > 0.0f) return 0;
    // The probe can be on either side of the pair, so the other side is picked together with its
    // own child index.
    bool queryFirst = w0->getCollisionObject() == query;
    ColliderState* s =
        queryFirst ? ResolveCollider(w1->getCollisionObject(), index1) : ResolveCollider(w0->getCollisionObject(), index0);
    // One collider can yield several contact points, hence the search before adding.
    if (s && InMask(*s, mask, triggers) && std::find(found.begin(), found.end(), s) == found.end()) found.push_back(s);
    return 0;
  }
};

bool ValidDirection(const glm::vec3& d, const char* what) {
  float len = glm::length(d);
  // Written as a negated comparison so that a NaN length fails as well. The direction need not be
  // a unit vector: (0, 0, 5) passes and is normalized by the caller.
  if (!(len > 1e-8f) || !std::isfinite(len)) {
    log::Warning("{}: the direction has no length; nothing is hit", what);
    return false;
  }
  return true;
}

}  // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                                float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
  // A zero, negative or NaN distance finds nothing, without a warning.
  if (!ValidDirection(direction, "Raycast") || !(maxDistance > 0.0f)) return std::nullopt;
  impl_->PrepareForQuery();
  // The cap keeps the end point finite even for an infinite maxDistance; nothing beyond 100000
  // units is found.
  float dist = std::min(maxDistance, kMaxQueryDistance);
  glm::vec3 dir = glm::normalize(direction);
  btVector3 from = Bt(origin), to = Bt(origin + dir * dist);
  RayCallback cb(layerMask, triggers);
  impl_->world.rayTest(from, to, cb);
  if (!cb.best) return std::nullopt;
  float f = cb.m_closestHitFraction;
  // The fraction is a share of the capped distance: with dist 50 and f 0.2 the hit lies 10 units
  // from the origin.
  return MakeHit(*cb.best, origin + dir * (dist * f), glm::normalize(Gl(cb.normal)), dist * f);
}

std::optional<RaycastHit> PhysicsWorld::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                                   float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
  if (!ValidDirection(direction, "SphereCast") || !(maxDistance > 0.0f)) return std::nullopt;
  if (!(radius > 0.0f)) {
    log::Warning("SphereCast: radius {} is not positive; nothing is hit", radius);
    return std::nullopt;
  }
  impl_->PrepareForQuery();
  float dist = std::min(maxDistance, kMaxQueryDistance);
  glm::vec3 dir = glm::normalize(direction);
  btSphereShape sphere(radius);
  btTransform from(btQuaternion::getIdentity(), Bt(origin));
  btTransform to(btQuaternion::getIdentity(), Bt(origin + dir * dist));
  SweepCallback cb(layerMask, triggers);
  impl_->world.convexSweepTest(&sphere, from, to, cb);
  if (!cb.best) return std::nullopt;
  float f = cb.m_closestHitFraction;
  // The distance is how far the centre travelled, not how far away the point is. A sphere of
  // radius 1 swept 20 units at a wall 10 away stops at a fraction of about 0.45, so it reports
  // about 9 while the point lies on the wall.
  return MakeHit(*cb.best, Gl(cb.point), glm::normalize(Gl(cb.normal)), dist * f);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, uint32_t layerMask,
                                                   QueryTriggers triggers) {
  std::vector<Collider*> out;
  if (!(radius >= 0.0f)) {
    log::Warning("OverlapSphere: radius {} is negative; nothing is found", radius);
    return out;
  }
  impl_->PrepareForQuery();
  // A radius of 0 is allowed here, unlike in SphereCast, and becomes a tiny sphere that acts as a
  // point test.
  btSphereShape sphere(std::max(radius, 1e-4f));
  // The probe is never added to the world. Its shape has no user pointer, so
  // CompoundChildPairCallback lets it meet every child of a compound and the layer matrix plays no
  // part.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(center)));
  OverlapCallback cb(layerMask, triggers, &probe, false);
  impl_->world.contactTest(&probe, cb);
  // The order is that in which Bullet reported the contacts, not by distance.
  for (ColliderState* s : cb.found) out.push_back(s->c);
  return out;
}

bool PhysicsWorld::CheckSphere(const glm::vec3& center, float radius, uint32_t layerMask, QueryTriggers triggers) {
  // Costs as much as the full overlap; a negative radius logs its warning there and gives false.
  return !OverlapSphere(center, radius, layerMask, triggers).empty();
}

}  // namespace engine

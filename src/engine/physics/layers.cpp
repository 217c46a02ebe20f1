// The layer collision matrix as Bullet sees it: a broadphase filter for pairs of collision
// objects and a compound-child filter for the colliders inside dynamic bodies.
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "engine/physics/world_impl.h"

namespace engine {
namespace {

bool CompoundChildPairCallback(const btCollisionShape* s0, const btCollisionShape* s1) {
  auto* a = static_cast<const ColliderState*>(s0->getUserPointer());
  auto* b = static_cast<const ColliderState*>(s1->getUserPointer());
  if (!a || !b) return true;  // query shapes and the like
  return PairAllowed(*a, *b, a->world->matrix);
}

// Calls fn on each collider a Bullet object stands for; true as soon as one call is true.
template <class Fn>
bool AnyCollider(const ObjInfo& i, Fn&& fn) {
  if (i.collider) return fn(*i.collider);
  if (i.body)
    for (ColliderState* s : i.body->solids)
      if (fn(*s)) return true;
  return false;
}

}  // namespace

void LayerFilter::Install(btOverlappingPairCache& cache) {
  cache.setOverlapFilterCallback(this);
  // Bullet's compound filters are process-wide; the callback finds each collider's own world.
  gCompoundChildShapePairCallback = &CompoundChildPairCallback;
  gCompoundCompoundChildShapePairCallback = &CompoundChildPairCallback;
}

bool LayerFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
  auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
  auto* i0 = static_cast<ObjInfo*>(o0->getUserPointer());
  auto* i1 = static_cast<ObjInfo*>(o1->getUserPointer());
  if (!i0 || !i1) return true;  // not ours
  return AnyCollider(*i0, [&](const ColliderState& a) {
    return AnyCollider(*i1, [&](const ColliderState& b) { return PairAllowed(a, b, matrix_); });
  });
}

}  // namespace engine

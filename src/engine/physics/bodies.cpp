// Building the Bullet side of colliders and bodies: shapes from the collider's fields, a
// collision object for each collider that stands alone, and one compound rigid body for the
// solid colliders of each dynamic body.
#include <algorithm>
#include <cmath>

#include "engine/log/log.h"
#include "engine/physics/world_impl.h"
#include "engine/scene/object.h"

namespace engine {
namespace {

// The shape's own fields: centre, dimensions, axis or mesh version.
void ReadShapeFields(const Collider& c, ColliderSignature& g) {
  switch (g.shape) {
    case ColliderShape::Box: {
      auto& b = static_cast<const BoxCollider&>(c);
      g.center = b.center;
      g.dims = b.size;
      break;
    }
    case ColliderShape::Sphere: {
      auto& sp = static_cast<const SphereCollider&>(c);
      g.center = sp.center;
      g.dims = glm::vec3(sp.radius, 0, 0);
      break;
    }
    case ColliderShape::Capsule: {
      auto& cp = static_cast<const CapsuleCollider&>(c);
      g.center = cp.center;
      g.dims = glm::vec3(cp.radius, cp.height, 0);
      // Clamped because CapsuleShape uses the axis as an index into the scale: a direction of 5
      // becomes 2, the z axis.
      g.axis = std::clamp(cp.direction, 0, 2);
      break;
    }
    case ColliderShape::Mesh: g.meshVersion = static_cast<const MeshCollider&>(c).MeshVersion(); break;
  }
}

std::unique_ptr<btCollisionShape> BoxShape(const ColliderSignature& g, const glm::vec3& sc) {
  // btBoxShape takes half extents: a size of 2 at scale 3 gives 3. A flat side is raised to
  // 0.0001, so no side has zero thickness.
  glm::vec3 h = glm::max(glm::abs(g.dims) * sc * 0.5f, glm::vec3(1e-4f));
  auto box = std::make_unique<btBoxShape>(Bt(h));
  // Bullet keeps the margin inside the box; small boxes need a small one.
  box->setMargin(std::min(0.04f, 0.2f * std::min({h.x, h.y, h.z})));
  return box;
}

std::unique_ptr<btCollisionShape> SphereShape(const ColliderSignature& g, const glm::vec3& sc) {
  // A sphere cannot be stretched, so the largest scale wins: radius 0.5 at scale (1, 2, 3) gives
  // 1.5.
  float r = std::fabs(g.dims.x) * std::max({sc.x, sc.y, sc.z});
  return std::make_unique<btSphereShape>(std::max(r, 1e-4f));
}

std::unique_ptr<btCollisionShape> CapsuleShape(const ColliderSignature& g, const glm::vec3& sc) {
  int a = g.axis;
  // The radius grows with the larger of the two scales across the capsule; the scale along the
  // axis affects only the height.
  float across = a == 0 ? std::max(sc.y, sc.z) : a == 1 ? std::max(sc.x, sc.z) : std::max(sc.x, sc.y);
  float r = std::max(std::fabs(g.dims.x) * across, 1e-4f);
  // Bullet's capsule height runs between the centres of the two caps, so both caps come off the
  // full height: radius 0.5 and height 2 leave 1. A height below the diameter gives 0, which is a
  // sphere.
  float line = std::max(0.0f, std::fabs(g.dims.y) * sc[a] - 2.0f * r);
  if (a == 0) return std::make_unique<btCapsuleShapeX>(r, line);
  if (a == 1) return std::make_unique<btCapsuleShape>(r, line);
  return std::make_unique<btCapsuleShapeZ>(r, line);
}

// A triangle mesh over the collider's own copy of the scaled vertices (Bullet reads them in place).
void BuildMeshShape(ColliderState& s) {
  auto& m = static_cast<const MeshCollider&>(*s.c);
  // With no triangles the shape stays null, and RebuildCollider then puts nothing in the world.
  if (m.TriangleCount() == 0) return;
  s.meshVerts.clear();
  s.meshVerts.reserve(m.Positions().size() * 3);
  for (const glm::vec3& p : m.Positions()) {
    // The signed scale is used here, while the other shapes get its absolute value, so a negative
    // scale mirrors the mesh.
    glm::vec3 q = p * s.sig.scale;
    s.meshVerts.insert(s.meshVerts.end(), {q.x, q.y, q.z});
  }
  s.meshIndices.assign(m.Indices().begin(), m.Indices().end());
  btIndexedMesh part;
  part.m_numTriangles = static_cast<int>(m.TriangleCount());
  // The base pointers lead into meshIndices and meshVerts, so neither vector may be resized or
  // freed while the shape lives.
  part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(s.meshIndices.data());
  part.m_triangleIndexStride = 3 * sizeof(int);
  part.m_numVertices = static_cast<int>(m.Positions().size());
  part.m_vertexBase = reinterpret_cast<const unsigned char*>(s.meshVerts.data());
  part.m_vertexStride = 3 * sizeof(float);
  part.m_indexType = PHY_INTEGER;
  part.m_vertexType = PHY_FLOAT;
  s.meshArray = std::make_unique<btTriangleIndexVertexArray>();
  s.meshArray->addIndexedMesh(part, PHY_INTEGER);
  // The last argument builds the triangle tree at once, so both arrays must be filled by now.
  s.shape = std::make_unique<btBvhTriangleMeshShape>(s.meshArray.get(), true, true);
}

}  // namespace

// ---- shapes ----

ColliderSignature SignatureOf(const ColliderState& s) {
  ColliderSignature g;
  const Collider& c = *s.c;
  g.shape = c.Shape();
  ReadShapeFields(c, g);
  g.scale = c.GetObject().LossyScale();
  // The mask keeps the layer within 0..31: 33 becomes 1.
  g.layer = c.GetObject().Layer() & 31;
  g.trigger = c.isTrigger;
  g.body = s.body;
  if (s.body) {
    g.bodyDynamic = !s.body->rb->isKinematic;
    g.bodyDetect = s.body->rb->detectCollisions;
  }
  return g;
}

// Works from s.sig for everything but the mesh data, so the signature must be refreshed first, as
// RebuildCollider does.
void BuildShape(ColliderState& s) {
  // The shape goes before the mesh array that it points into.
  s.shape.reset();
  s.meshArray.reset();
  const glm::vec3 sc = glm::abs(s.sig.scale);
  switch (s.sig.shape) {
    case ColliderShape::Box: s.shape = BoxShape(s.sig, sc); break;
    case ColliderShape::Sphere: s.shape = SphereShape(s.sig, sc); break;
    case ColliderShape::Capsule: s.shape = CapsuleShape(s.sig, sc); break;
    case ColliderShape::Mesh: BuildMeshShape(s); break;
  }
  // Since the shape points back to s, s must keep its address while the shape lives.
  if (s.shape) s.shape->setUserPointer(&s);
}

// ---- colliders ----

void PhysicsWorld::Impl::DestroyColliderObject(ColliderState& s) {
  if (s.object) {
    // The world holds a bare pointer, so the object must leave it before being freed.
    world.removeCollisionObject(s.object.get());
    s.object.reset();
  }
}

btTransform PhysicsWorld::Impl::ColliderWorldTransform(const ColliderState& s) const {
  const Object& o = s.c->GetObject();
  // A mesh has no centre field; any offset is already in its vertices. Scale is left out of the
  // transform because it is built into the shape.
  glm::vec3 center = s.sig.shape == ColliderShape::Mesh ? glm::vec3(0.0f) : s.sig.center;
  btTransform t;
  t.setOrigin(Bt(o.TransformPoint(center)));
  t.setRotation(Bt(glm::normalize(o.Rotation())));
  return t;
}

void PhysicsWorld::Impl::RebuildCollider(ColliderState& s) {
  // BuildShape below frees the old shape, so whatever still points at it must go first: the body's
  // compound when this collider is a child of it, then the collider's own object.
  if (s.body && s.childIndex >= 0) DestroyBodyObject(*s.body);
  DestroyColliderObject(s);
  s.sig = SignatureOf(s);
  s.dirty = false;
  BuildShape(s);
  // Triggers and meshes mark the body too, since a collider that has just changed into one must
  // drop out of the compound.
  if (s.body && s.body->rb->isKinematic == false) s.body->dirty = true;
  if (!s.shape) return;
  bool inCompound = s.body && s.sig.bodyDynamic && s.Solid();
  if (inCompound) {
    if (s.sig.shape == ColliderShape::Mesh) {
      log::Error("MeshCollider '{}' sits on a dynamic body; mesh colliders are static only, so it is left out",
                 s.c->GetObject().Name());
    }
    return;  // the body's compound picks it up
  }
  AddOwnObject(s);
}

// A collider that stands alone: static, or following its kinematic body (or its dynamic
// body, for a trigger).
void PhysicsWorld::Impl::AddOwnObject(ColliderState& s) {
  // The collider is set and the body left null, which tells this object from a body's compound;
  // RebuildBody fills the record the other way round.
  s.info = ObjInfo{&s, nullptr};
  btTransform t = ColliderWorldTransform(s);
  int flags = 0;
  // Bullet still finds contacts for such an object but applies no push.
  if (s.sig.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (s.body) {
    // Follows its transform; a rigid body so that Bullet derives its velocity for pushes.
    btRigidBody::btRigidBodyConstructionInfo ci(0.0f, nullptr, s.shape.get());
    ci.m_startWorldTransform = t;
    auto rb = std::make_unique<btRigidBody>(ci);
    rb->setCollisionFlags(rb->getCollisionFlags() | flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb->setActivationState(DISABLE_DEACTIVATION);
    rb->setUserPointer(&s.info);
    world.addRigidBody(rb.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    // The world was given the bare pointer; s.object is the owner, and DestroyColliderObject
    // undoes both.
    s.object = std::move(rb);
  } else {
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(s.shape.get());
    obj->setWorldTransform(t);
    obj->setCollisionFlags(obj->getCollisionFlags() | flags | btCollisionObject::CF_STATIC_OBJECT);
    obj->setActivationState(ISLAND_SLEEPING);
    obj->setUserPointer(&s.info);
    world.addCollisionObject(obj.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
    s.object = std::move(obj);
  }
  s.cachedWorld = s.c->GetObject().LocalToWorld();
}

// ---- bodies ----

void PhysicsWorld::Impl::DestroyBodyObject(BodyState& b) {
  if (b.body) {
    // Constraints refer to the body, so they go first, then the body leaves the world, and only
    // then are the shapes it used freed. The child shapes belong to their colliders and survive.
    joints.BodyGoing(b.body.get());
    world.removeRigidBody(b.body.get());
    b.body.reset();
  }
  // A childIndex of -1 means the collider is in no compound, which is what RebuildCollider tests.
  for (ColliderState* s : b.solids) s->childIndex = -1;
  b.solids.clear();
  b.compound.reset();
  b.placeholder.reset();
  b.dirty = true;
}

void PhysicsWorld::Impl::ChildPose(const ColliderState& s, const Object& bodyObj, glm::vec3& pos, glm::quat& rot) {
  const Object& o = s.c->GetObject();
  glm::quat inv = glm::inverse(glm::normalize(bodyObj.Rotation()));
  // The offset is turned into the body's frame without its scale, which the child shapes already
  // carry. For an unrotated body at (10, 0, 0), a collider centre at (10, 1, 0) gives (0, 1, 0).
  pos = inv * (o.TransformPoint(s.sig.center) - bodyObj.Position());
  rot = glm::normalize(inv * o.Rotation());
}

// The body's solid, non-mesh colliders become the children of its compound, in registration order.
void PhysicsWorld::Impl::FillCompound(BodyState& b) {
  const Object& obj = b.rb->GetObject();
  b.compound = std::make_unique<btCompoundShape>(true, 4);
  for (auto& cs : colliders) {
    ColliderState& s = *cs;
    if (s.body != &b || !s.shape || !s.Solid() || s.sig.shape == ColliderShape::Mesh) continue;
    ChildPose(s, obj, s.childPos, s.childRot);
    btTransform local(Bt(s.childRot), Bt(s.childPos));
    // Taken before the push_back, so the index matches the child's place in both the compound and
    // solids; the first child gets 0.
    s.childIndex = static_cast<int>(b.solids.size());
    b.compound->addChildShape(local, s.shape.get());
    b.solids.push_back(&s);
  }
}

// Fast bodies sweep rather than tunnel through thin floors.
void PhysicsWorld::Impl::SetUpCcd(BodyState& b) {
  btVector3 mn, mx;
  b.compound->getAabb(btTransform::getIdentity(), mn, mx);
  btVector3 extent = mx - mn;
  float smallest = extent[extent.minAxis()];
  // With a smallest extent of 1, sweeping starts once a step moves the body more than 0.5, using a
  // sphere of radius 0.4, a little under the half extent.
  b.body->setCcdMotionThreshold(smallest * 0.5f);
  b.body->setCcdSweptSphereRadius(smallest * 0.4f);
}

void PhysicsWorld::Impl::RebuildBody(BodyState& b) {
  DestroyBodyObject(b);
  // Must follow DestroyBodyObject, which sets the flag; the other way round the body would stay
  // dirty.
  b.dirty = false;
  Rigidbody& rb = *b.rb;
  b.builtKinematic = rb.isKinematic;
  if (rb.isKinematic) return;  // its colliders follow their transforms on their own
  const Object& obj = rb.GetObject();
  FillCompound(b);
  // Bullet treats a mass of 0 as static, so the floor keeps the body dynamic.
  float mass = std::max(rb.mass, 1e-4f);
  btVector3 inertia(0, 0, 0);
  btCollisionShape* shape = b.compound.get();
  if (b.solids.empty()) {
    // Only triggers (or nothing): still simulated, but it collides with nothing itself.
    b.placeholder = std::make_unique<btSphereShape>(0.05f);
    shape = b.placeholder.get();
    b.placeholder->calculateLocalInertia(mass, inertia);
  } else {
    b.compound->calculateLocalInertia(mass, inertia);
  }
  btTransform t(Bt(glm::normalize(obj.Rotation())), Bt(obj.Position()));
  btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
  ci.m_startWorldTransform = t;
  b.body = std::make_unique<btRigidBody>(ci);
  // Set before addRigidBody, which would otherwise give the body the world's gravity.
  b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  // Sleeping bodies stop reporting contacts, which would read as leaving and re-entering.
  b.body->setActivationState(DISABLE_DEACTIVATION);
  b.info = ObjInfo{nullptr, b.solids.empty() ? nullptr : &b};
  b.body->setUserPointer(&b.info);
  if (!b.solids.empty()) SetUpCcd(b);
  world.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter,
                     b.solids.empty() ? 0 : btBroadphaseProxy::AllFilter);
  b.written = obj.LocalToWorld();
}

}  // namespace engine

// The Bullet side of the physics world.
//
// Every collider is one Bullet collision object of its own, except the solid colliders of a
// dynamic body: those are the children of the body's compound shape. Static colliders are
// plain collision objects; colliders of kinematic bodies and the triggers of dynamic bodies are
// kinematic objects that follow their transforms. Component fields are polled before every
// step and query; a change of shape, layer, trigger flag or body rebuilds what it touches.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/scene/object.h"

namespace engine {
namespace {

btVector3 Bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
glm::vec3 Gl(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion Bt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
glm::quat Gl(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

bool SameMatrix(const glm::mat4& a, const glm::mat4& b) { return std::memcmp(&a, &b, sizeof(glm::mat4)) == 0; }

// Contacts closer than this count as touching for collision callbacks (resting contacts
// hover around zero; triggers use strict overlap).
constexpr float kContactOffset = 0.01f;
constexpr float kMaxQueryDistance = 1.0e5f;

std::vector<PhysicsWorld*>& Registry() {
  static std::vector<PhysicsWorld*> worlds;
  return worlds;
}

}  // namespace

struct BodyState;
struct ColliderState;

// The user pointer of every Bullet collision object.
struct ObjInfo {
  ColliderState* collider = nullptr;  // a collider's own object
  BodyState* body = nullptr;          // a dynamic body's compound (collider is null)
};

// What a collider looked like when its Bullet side was last built.
struct ColliderSignature {
  ColliderShape shape = ColliderShape::Box;
  glm::vec3 center{0.0f};
  glm::vec3 dims{0.0f};
  int axis = 0;
  uint64_t meshVersion = 0;
  glm::vec3 scale{1.0f};
  int layer = 0;
  bool trigger = false;
  BodyState* body = nullptr;
  bool bodyDynamic = false;
  bool bodyDetect = true;
  bool operator==(const ColliderSignature&) const = default;
};

struct ColliderState {
  PhysicsWorld::Impl* world = nullptr;
  Collider* c = nullptr;
  ColliderSignature sig;
  bool dirty = true;
  BodyState* body = nullptr;  // resolved attachment
  Object* cachedParent = nullptr;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::vector<float> meshVerts;
  std::vector<int> meshIndices;
  std::unique_ptr<btCollisionObject> object;  // own object (null when part of a compound)
  ObjInfo info;
  int childIndex = -1;  // in the body's compound
  glm::mat4 cachedWorld{0.0f};
  glm::vec3 childPos{0.0f};
  glm::quat childRot{1, 0, 0, 0};

  bool Solid() const { return !sig.trigger; }
  bool Dynamic() const { return sig.bodyDynamic; }
};

struct BodyState {
  Rigidbody* rb = nullptr;
  bool dirty = true;
  bool builtKinematic = true;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btSphereShape> placeholder;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderState*> solids;
  ObjInfo info;
  glm::mat4 written{0.0f};
  glm::vec3 preStepVelocity{0.0f};
};

namespace {

bool PairAllowed(const ColliderState& a, const ColliderState& b, const LayerCollisionMatrix& m) {
  if (a.body && a.body == b.body) return false;
  if (!a.sig.bodyDetect || !b.sig.bodyDetect) return false;
  if (!m.Collides(a.sig.layer, b.sig.layer)) return false;
  // Something has to move for a contact to matter; solid contacts need a simulated body.
  if (a.sig.trigger || b.sig.trigger) return a.body || b.body;
  return a.sig.bodyDynamic || b.sig.bodyDynamic;
}

bool InMask(const ColliderState& s, uint32_t mask, QueryTriggers triggers) {
  if (!((mask >> (s.sig.layer & 31)) & 1u)) return false;
  return !(s.sig.trigger && triggers == QueryTriggers::Ignore);
}

// Resolves which collider of a Bullet object a contact or query result refers to.
ColliderState* ResolveCollider(const btCollisionObject* obj, int childIndex) {
  auto* info = static_cast<ObjInfo*>(obj->getUserPointer());
  if (!info) return nullptr;
  if (info->collider) return info->collider;
  if (info->body && childIndex >= 0 && childIndex < static_cast<int>(info->body->solids.size()))
    return info->body->solids[childIndex];
  return nullptr;
}

bool CompoundChildPairCallback(const btCollisionShape* s0, const btCollisionShape* s1);

}  // namespace

struct PhysicsWorld::Impl : public btOverlapFilterCallback {
  PhysicsWorld& owner;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  LayerCollisionMatrix matrix;
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};

  std::vector<std::unique_ptr<ColliderState>> colliders;  // registration order
  std::vector<std::unique_ptr<BodyState>> bodies;
  std::unordered_map<const Collider*, ColliderState*> colliderIndex;
  std::unordered_map<const Rigidbody*, BodyState*> bodyIndex;
  bool structureDirty = true;
  bool everythingDirty = false;
  // Colliders of bodies with an object of their own: what queries keep in sync.
  std::vector<ColliderState*> movers;

  // Contacts of the previous step, as sorted pairs of collider handles.
  using PairKey = std::array<uint32_t, 4>;
  std::vector<PairKey> previousPairs;

  explicit Impl(PhysicsWorld& o) : owner(o) {
    world.setGravity(Bt(gravity));
    world.setForceUpdateAllAabbs(false);
    world.getPairCache()->setOverlapFilterCallback(this);
    gCompoundChildShapePairCallback = &CompoundChildPairCallback;
    gCompoundCompoundChildShapePairCallback = &CompoundChildPairCallback;
  }

  ~Impl() override {
    for (auto& b : bodies) DestroyBodyObject(*b);
    for (auto& c : colliders) DestroyColliderObject(*c);
  }

  // Broadphase filter: decides once per new overlapping pair.
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    auto* i0 = static_cast<ObjInfo*>(o0->getUserPointer());
    auto* i1 = static_cast<ObjInfo*>(o1->getUserPointer());
    if (!i0 || !i1) return true;  // not ours
    auto each = [](const ObjInfo& i, auto&& fn) {
      if (i.collider) return fn(*i.collider);
      if (i.body)
        for (ColliderState* s : i.body->solids)
          if (fn(*s)) return true;
      return false;
    };
    return each(*i0, [&](const ColliderState& a) {
      return each(*i1, [&](const ColliderState& b) { return PairAllowed(a, b, matrix); });
    });
  }

  // ---- registration ----

  void DestroyColliderObject(ColliderState& s) {
    if (s.object) {
      world.removeCollisionObject(s.object.get());
      s.object.reset();
    }
  }

  void DestroyBodyObject(BodyState& b) {
    if (b.body) {
      world.removeRigidBody(b.body.get());
      b.body.reset();
    }
    for (ColliderState* s : b.solids) s->childIndex = -1;
    b.solids.clear();
    b.compound.reset();
    b.placeholder.reset();
    b.dirty = true;
  }

  BodyState* FindBodyFor(const Collider& c) const {
    Rigidbody* rb = c.AttachedRigidbody();
    if (!rb) return nullptr;
    auto it = bodyIndex.find(rb);
    return it == bodyIndex.end() ? nullptr : it->second;
  }

  void RemoveCollider(ColliderState* s) {
    if (s->body && s->childIndex >= 0) DestroyBodyObject(*s->body);
    DestroyColliderObject(*s);
    std::erase(movers, s);
    colliderIndex.erase(s->c);
    std::erase_if(colliders, [s](auto& p) { return p.get() == s; });
  }

  void RemoveBody(BodyState* b) {
    DestroyBodyObject(*b);
    for (auto& c : colliders)
      if (c->body == b) {
        c->body = nullptr;
        c->dirty = true;
      }
    bodyIndex.erase(b->rb);
    std::erase_if(bodies, [b](auto& p) { return p.get() == b; });
    structureDirty = true;
  }

  // ---- building ----

  ColliderSignature SignatureOf(const ColliderState& s) const {
    ColliderSignature g;
    const Collider& c = *s.c;
    g.shape = c.Shape();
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
        g.axis = std::clamp(cp.direction, 0, 2);
        break;
      }
      case ColliderShape::Mesh: g.meshVersion = static_cast<const MeshCollider&>(c).MeshVersion(); break;
    }
    g.scale = c.GetObject().LossyScale();
    g.layer = c.GetObject().Layer() & 31;
    g.trigger = c.isTrigger;
    g.body = s.body;
    if (s.body) {
      g.bodyDynamic = !s.body->rb->isKinematic;
      g.bodyDetect = s.body->rb->detectCollisions;
    }
    return g;
  }

  void BuildShape(ColliderState& s) {
    s.shape.reset();
    s.meshArray.reset();
    const ColliderSignature& g = s.sig;
    glm::vec3 sc = glm::abs(g.scale);
    switch (g.shape) {
      case ColliderShape::Box: {
        glm::vec3 h = glm::max(glm::abs(g.dims) * sc * 0.5f, glm::vec3(1e-4f));
        auto box = std::make_unique<btBoxShape>(Bt(h));
        // Bullet keeps the margin inside the box; small boxes need a small one.
        box->setMargin(std::min(0.04f, 0.2f * std::min({h.x, h.y, h.z})));
        s.shape = std::move(box);
        break;
      }
      case ColliderShape::Sphere: {
        float r = std::fabs(g.dims.x) * std::max({sc.x, sc.y, sc.z});
        s.shape = std::make_unique<btSphereShape>(std::max(r, 1e-4f));
        break;
      }
      case ColliderShape::Capsule: {
        int a = g.axis;
        float across = a == 0 ? std::max(sc.y, sc.z) : a == 1 ? std::max(sc.x, sc.z) : std::max(sc.x, sc.y);
        float r = std::max(std::fabs(g.dims.x) * across, 1e-4f);
        float line = std::max(0.0f, std::fabs(g.dims.y) * sc[a] - 2.0f * r);
        if (a == 0) s.shape = std::make_unique<btCapsuleShapeX>(r, line);
        else if (a == 1) s.shape = std::make_unique<btCapsuleShape>(r, line);
        else s.shape = std::make_unique<btCapsuleShapeZ>(r, line);
        break;
      }
      case ColliderShape::Mesh: {
        auto& m = static_cast<const MeshCollider&>(*s.c);
        if (m.TriangleCount() == 0) break;
        s.meshVerts.clear();
        s.meshVerts.reserve(m.Positions().size() * 3);
        for (const glm::vec3& p : m.Positions()) {
          glm::vec3 q = p * g.scale;
          s.meshVerts.insert(s.meshVerts.end(), {q.x, q.y, q.z});
        }
        s.meshIndices.assign(m.Indices().begin(), m.Indices().end());
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(m.TriangleCount());
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(s.meshIndices.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = static_cast<int>(m.Positions().size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(s.meshVerts.data());
        part.m_vertexStride = 3 * sizeof(float);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        s.meshArray = std::make_unique<btTriangleIndexVertexArray>();
        s.meshArray->addIndexedMesh(part, PHY_INTEGER);
        s.shape = std::make_unique<btBvhTriangleMeshShape>(s.meshArray.get(), true, true);
        break;
      }
    }
    if (s.shape) s.shape->setUserPointer(&s);
  }

  btTransform ColliderWorldTransform(const ColliderState& s) const {
    const Object& o = s.c->GetObject();
    glm::vec3 center = s.sig.shape == ColliderShape::Mesh ? glm::vec3(0.0f) : s.sig.center;
    btTransform t;
    t.setOrigin(Bt(o.TransformPoint(center)));
    t.setRotation(Bt(glm::normalize(o.Rotation())));
    return t;
  }

  void RebuildCollider(ColliderState& s) {
    if (s.body && s.childIndex >= 0) DestroyBodyObject(*s.body);
    DestroyColliderObject(s);
    s.sig = SignatureOf(s);
    s.dirty = false;
    BuildShape(s);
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
    s.info = ObjInfo{&s, nullptr};
    btTransform t = ColliderWorldTransform(s);
    int flags = 0;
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

  // Pose of a collider relative to its body's object, for the compound.
  void ChildPose(const ColliderState& s, const Object& bodyObj, glm::vec3& pos, glm::quat& rot) const {
    const Object& o = s.c->GetObject();
    glm::quat inv = glm::inverse(glm::normalize(bodyObj.Rotation()));
    pos = inv * (o.TransformPoint(s.sig.center) - bodyObj.Position());
    rot = glm::normalize(inv * o.Rotation());
  }

  static float DampingFor(float drag, float dt) {
    // Bullet damps v by (1 - d)^dt; match v / (1 + drag * dt) for one step of dt.
    if (drag <= 0.0f || dt <= 0.0f) return 0.0f;
    return std::clamp(1.0f - std::pow(1.0f / (1.0f + drag * dt), 1.0f / dt), 0.0f, 1.0f);
  }

  void RebuildBody(BodyState& b) {
    DestroyBodyObject(b);
    b.dirty = false;
    Rigidbody& rb = *b.rb;
    b.builtKinematic = rb.isKinematic;
    if (rb.isKinematic) return;  // its colliders follow their transforms on their own
    const Object& obj = rb.GetObject();
    b.compound = std::make_unique<btCompoundShape>(true, 4);
    for (auto& cs : colliders) {
      ColliderState& s = *cs;
      if (s.body != &b || !s.shape || !s.Solid() || s.sig.shape == ColliderShape::Mesh) continue;
      ChildPose(s, obj, s.childPos, s.childRot);
      btTransform local(Bt(s.childRot), Bt(s.childPos));
      s.childIndex = static_cast<int>(b.solids.size());
      b.compound->addChildShape(local, s.shape.get());
      b.solids.push_back(&s);
    }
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
    b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // Sleeping bodies stop reporting contacts, which would read as leaving and re-entering.
    b.body->setActivationState(DISABLE_DEACTIVATION);
    b.info = ObjInfo{nullptr, b.solids.empty() ? nullptr : &b};
    b.body->setUserPointer(&b.info);
    if (!b.solids.empty()) {
      btVector3 mn, mx;
      b.compound->getAabb(btTransform::getIdentity(), mn, mx);
      btVector3 extent = mx - mn;
      float smallest = extent[extent.minAxis()];
      b.body->setCcdMotionThreshold(smallest * 0.5f);
      b.body->setCcdSweptSphereRadius(smallest * 0.4f);
    }
    world.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter,
                       b.solids.empty() ? 0 : btBroadphaseProxy::AllFilter);
    b.written = obj.LocalToWorld();
  }

  // ---- per step ----

  void Prepare() {
    // Things destroyed this frame are still in memory until its end; drop them now.
    std::vector<ColliderState*> goneColliders;
    for (auto& c : colliders)
      if (!c->c->IsActiveAndEnabled()) goneColliders.push_back(c.get());
    for (ColliderState* s : goneColliders) RemoveCollider(s);
    std::vector<BodyState*> goneBodies;
    for (auto& b : bodies)
      if (!b->rb->IsActiveAndEnabled()) goneBodies.push_back(b.get());
    for (BodyState* b : goneBodies) RemoveBody(b);

    bool resolveAll = structureDirty;
    structureDirty = false;
    for (auto& cs : colliders) {
      ColliderState& s = *cs;
      Object* parent = s.c->GetObject().Parent();
      if (resolveAll || parent != s.cachedParent) {
        s.cachedParent = parent;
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

    for (auto& cs : colliders)
      if (cs->dirty) RebuildCollider(*cs);
    for (auto& b : bodies)
      if (b->dirty) RebuildBody(*b);

    movers.clear();
    for (auto& cs : colliders) {
      if (cs->object && cs->body) movers.push_back(cs.get());
      SyncColliderTransform(*cs);
    }
    SyncBodies();
  }

  void SyncColliderTransform(ColliderState& s) {
    if (!s.object) return;
    const glm::mat4& m = s.c->GetObject().LocalToWorld();
    if (SameMatrix(m, s.cachedWorld)) return;
    s.cachedWorld = m;
    s.object->setWorldTransform(ColliderWorldTransform(s));
    if (s.object->isStaticObject()) world.updateSingleAabb(s.object.get());
  }

  void SyncBodies() {
    for (auto& bp : bodies) {
      BodyState& b = *bp;
      if (!b.body) continue;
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
  }

  void PushBodyState(float dt) {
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

  void WriteBack() {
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

  // ---- contacts ----

  struct ContactRecord {
    Ref<Collider> a, b;
    bool trigger = false;
    glm::vec3 velA{0.0f}, velB{0.0f};
    std::vector<ContactPoint> points;  // from a's point of view
  };

  static PairKey KeyOf(const Collider* a, const Collider* b) {
    PairKey ka{a->HandleIndex(), a->HandleGeneration(), b->HandleIndex(), b->HandleGeneration()};
    if (std::make_pair(ka[0], ka[1]) > std::make_pair(ka[2], ka[3])) {
      std::swap(ka[0], ka[2]);
      std::swap(ka[1], ka[3]);
    }
    return ka;
  }

  glm::vec3 VelocityOf(const ColliderState& s) const {
    return s.body && s.body->body ? s.body->preStepVelocity : glm::vec3(0.0f);
  }

  std::vector<ContactRecord> GatherNewContacts() {
    std::vector<ContactRecord> records;
    std::vector<PairKey> keys;
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* mf = dispatcher.getManifoldByIndexInternal(i);
      for (int p = 0; p < mf->getNumContacts(); ++p) {
        const btManifoldPoint& pt = mf->getContactPoint(p);
        ColliderState* sa = ResolveCollider(mf->getBody0(), pt.m_index0);
        ColliderState* sb = ResolveCollider(mf->getBody1(), pt.m_index1);
        if (!sa || !sb || sa == sb) continue;
        bool trigger = sa->sig.trigger || sb->sig.trigger;
        if (pt.getDistance() > (trigger ? 0.0f : kContactOffset)) continue;
        PairKey key = KeyOf(sa->c, sb->c);
        size_t idx = records.size();
        auto found = std::find(keys.begin(), keys.end(), key);
        if (found != keys.end()) {
          idx = static_cast<size_t>(found - keys.begin());
        } else {
          keys.push_back(key);
          ContactRecord r;
          r.a = sa->c;
          r.b = sb->c;
          r.trigger = trigger;
          r.velA = VelocityOf(*sa);
          r.velB = VelocityOf(*sb);
          records.push_back(std::move(r));
        }
        ContactRecord& r = records[idx];
        if (!r.trigger) {
          // Bullet's normal points from b to a.
          bool aFirst = r.a.SameAs(sa->c);
          glm::vec3 normal = Gl(pt.m_normalWorldOnB) * (aFirst ? 1.0f : -1.0f);
          glm::vec3 point = (Gl(pt.getPositionWorldOnA()) + Gl(pt.getPositionWorldOnB())) * 0.5f;
          r.points.push_back({point, normal, pt.getDistance(), r.a.Get(), r.b.Get()});
        }
      }
    }
    std::vector<PairKey> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    std::vector<ContactRecord> fresh;
    for (size_t i = 0; i < records.size(); ++i)
      if (!std::binary_search(previousPairs.begin(), previousPairs.end(), keys[i]))
        fresh.push_back(std::move(records[i]));
    previousPairs = std::move(sorted);
    return fresh;
  }

  // Every live component of the collider's object, then of its body's object when that is
  // another object. Destroyed receivers are skipped, including ones destroyed mid-way.
  template <class Fn>
  static void ForEachReceiver(Collider& c, Fn&& fn) {
    Object* objs[2] = {&c.GetObject(), nullptr};
    if (Rigidbody* rb = c.AttachedRigidbody())
      if (&rb->GetObject() != objs[0]) objs[1] = &rb->GetObject();
    for (Object* o : objs) {
      if (!o) continue;
      for (size_t i = 0; i < o->ComponentCount(); ++i) {
        if (o->IsDestroyed()) break;
        Component& comp = o->ComponentAt(i);
        if (!comp.IsDestroyed()) fn(comp);
      }
    }
  }

  static bool Live(const Ref<Collider>& r) {
    Collider* c = r.Get();
    return c && c->IsActiveAndEnabled();
  }

  void Dispatch(std::vector<ContactRecord>& fresh) {
    for (ContactRecord& r : fresh) {
      for (int side = 0; side < 2; ++side) {
        if (!Live(r.a) || !Live(r.b)) break;
        Collider& self = side == 0 ? *r.a.Get() : *r.b.Get();
        Collider& other = side == 0 ? *r.b.Get() : *r.a.Get();
        if (r.trigger) {
          Ref<Collider> otherRef(&other);
          ForEachReceiver(self, [&](Component& comp) {
            if (Collider* o = otherRef.Get()) comp.OnTriggerEnter(*o);
          });
        } else {
          Collision col;
          col.collider = &other;
          col.rigidbody = other.AttachedRigidbody();
          col.thisCollider = &self;
          col.relativeVelocity = side == 0 ? r.velB - r.velA : r.velA - r.velB;
          for (const ContactPoint& p : r.points) {
            ContactPoint q = p;
            if (side == 1) {
              q.normal = -q.normal;
              std::swap(q.thisCollider, q.otherCollider);
            }
            col.contacts.push_back(q);
          }
          Ref<Collider> otherRef(&other);
          ForEachReceiver(self, [&](Component& comp) {
            if (otherRef.Get()) comp.OnCollisionEnter(col);
          });
        }
      }
    }
  }

  void Step(float dt) {
    Prepare();
    PushBodyState(dt);
    world.stepSimulation(dt, 0, dt);
    WriteBack();
    std::vector<ContactRecord> fresh = GatherNewContacts();
    Dispatch(fresh);
  }

  // Queries see bodies where their transforms are now. Everything else (new or removed
  // components, static colliders moved, shape or layer edits) is polled fully only when
  // something registered or the matrix changed; otherwise it waits for the next step, which
  // keeps a query from walking every trigger of the level.
  void PrepareForQuery() {
    if (structureDirty || everythingDirty) {
      Prepare();
    } else {
      for (ColliderState* s : movers)
        if (s->c->IsActiveAndEnabled()) SyncColliderTransform(*s);
      SyncBodies();
    }
    world.updateAabbs();
  }
};

namespace {

bool CompoundChildPairCallback(const btCollisionShape* s0, const btCollisionShape* s1) {
  auto* a = static_cast<const ColliderState*>(s0->getUserPointer());
  auto* b = static_cast<const ColliderState*>(s1->getUserPointer());
  if (!a || !b) return true;  // query shapes and the like
  return PairAllowed(*a, *b, a->world->matrix);
}

}  // namespace

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene), impl_(std::make_unique<Impl>(*this)) {
  BR_ASSERT(!Of(scene), "a scene has one physics world; use PhysicsWorld::Of(scene) to reach it");
  Registry().push_back(this);
  scene.AddSystem(this);
  // Components enabled before the world existed.
  for (Rigidbody* b : scene.FindAll<Rigidbody>())
    if (b->IsActiveAndEnabled()) Register(*b);
  for (Collider* c : scene.FindAll<Collider>())
    if (c->IsActiveAndEnabled()) Register(*c);
}

PhysicsWorld::~PhysicsWorld() {
  scene_.RemoveSystem(this);
  std::erase(Registry(), this);
  impl_.reset();
}

PhysicsWorld* PhysicsWorld::Of(const Scene& scene) {
  for (PhysicsWorld* w : Registry())
    if (&w->scene_ == &scene) return w;
  return nullptr;
}

void PhysicsWorld::SetGravity(const glm::vec3& g) {
  impl_->gravity = g;
  impl_->world.setGravity(Bt(g));
}
glm::vec3 PhysicsWorld::Gravity() const { return impl_->gravity; }

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  impl_->matrix.Set(a, b, collide);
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
  m.colliderIndex[&c] = s.get();
  m.colliders.push_back(std::move(s));
  m.structureDirty = true;
}

void PhysicsWorld::Unregister(Collider& c) {
  Impl& m = *impl_;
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
}

void PhysicsWorld::Unregister(Rigidbody& b) {
  Impl& m = *impl_;
  auto it = m.bodyIndex.find(&b);
  if (it != m.bodyIndex.end()) m.RemoveBody(it->second);
}

size_t PhysicsWorld::ColliderCount() const { return impl_->colliders.size(); }
size_t PhysicsWorld::BodyCount() const { return impl_->bodies.size(); }


// ---- queries ----

namespace {

// Accepts a Bullet object for a query when at least one of its colliders passes the mask.
bool ProxyPasses(const btBroadphaseProxy* proxy, uint32_t mask, QueryTriggers triggers) {
  auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  auto* info = static_cast<const ObjInfo*>(obj->getUserPointer());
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

struct RayCallback : btCollisionWorld::RayResultCallback {
  uint32_t mask;
  QueryTriggers triggers;
  ColliderState* best = nullptr;
  btVector3 normal;
  RayCallback(uint32_t m, QueryTriggers t) : mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return ProxyPasses(proxy, mask, triggers); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderState* s = ResolveCollider(r.m_collisionObject, child);
    if (!s || !InMask(*s, mask, triggers) || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    best = s;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  uint32_t mask;
  QueryTriggers triggers;
  ColliderState* best = nullptr;
  btVector3 point, normal;
  SweepCallback(uint32_t m, QueryTriggers t) : mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return ProxyPasses(proxy, mask, triggers); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderState* s = ResolveCollider(r.m_hitCollisionObject, child);
    if (!s || !InMask(*s, mask, triggers) || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    best = s;
    point = r.m_hitPointLocal;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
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
    return !(stopAtFirst && !found.empty()) && ProxyPasses(proxy, mask, triggers);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > 0.0f) return 0;
    bool queryFirst = w0->getCollisionObject() == query;
    ColliderState* s =
        queryFirst ? ResolveCollider(w1->getCollisionObject(), index1) : ResolveCollider(w0->getCollisionObject(), index0);
    if (s && InMask(*s, mask, triggers) && std::find(found.begin(), found.end(), s) == found.end()) found.push_back(s);
    return 0;
  }
};

bool ValidDirection(const glm::vec3& d, const char* what) {
  float len = glm::length(d);
  if (!(len > 1e-8f) || !std::isfinite(len)) {
    log::Warning("{}: the direction has no length; nothing is hit", what);
    return false;
  }
  return true;
}

}  // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                                float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
  if (!ValidDirection(direction, "Raycast") || !(maxDistance > 0.0f)) return std::nullopt;
  impl_->PrepareForQuery();
  float dist = std::min(maxDistance, kMaxQueryDistance);
  glm::vec3 dir = glm::normalize(direction);
  btVector3 from = Bt(origin), to = Bt(origin + dir * dist);
  RayCallback cb(layerMask, triggers);
  impl_->world.rayTest(from, to, cb);
  if (!cb.best) return std::nullopt;
  float f = cb.m_closestHitFraction;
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
  btSphereShape sphere(std::max(radius, 1e-4f));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(center)));
  OverlapCallback cb(layerMask, triggers, &probe, false);
  impl_->world.contactTest(&probe, cb);
  for (ColliderState* s : cb.found) out.push_back(s->c);
  return out;
}

bool PhysicsWorld::CheckSphere(const glm::vec3& center, float radius, uint32_t layerMask, QueryTriggers triggers) {
  return !OverlapSphere(center, radius, layerMask, triggers).empty();
}

// ---- Physics (current scene) ----

PhysicsWorld* Physics::World() {
  Scene* scene = Scene::Current();
  PhysicsWorld* w = scene ? PhysicsWorld::Of(*scene) : nullptr;
  static bool warned = false;
  if (!w && !warned) {
    warned = true;
    log::Warning("Physics query without a physics world in the current scene; create a PhysicsWorld for it");
  }
  return w;
}

std::optional<RaycastHit> Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                           uint32_t layerMask, QueryTriggers triggers) {
  PhysicsWorld* w = World();
  return w ? w->Raycast(origin, direction, maxDistance, layerMask, triggers) : std::nullopt;
}

std::optional<RaycastHit> Physics::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                              float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
  PhysicsWorld* w = World();
  return w ? w->SphereCast(origin, radius, direction, maxDistance, layerMask, triggers) : std::nullopt;
}

std::vector<Collider*> Physics::OverlapSphere(const glm::vec3& center, float radius, uint32_t layerMask,
                                              QueryTriggers triggers) {
  PhysicsWorld* w = World();
  return w ? w->OverlapSphere(center, radius, layerMask, triggers) : std::vector<Collider*>{};
}

bool Physics::CheckSphere(const glm::vec3& center, float radius, uint32_t layerMask, QueryTriggers triggers) {
  PhysicsWorld* w = World();
  return w && w->CheckSphere(center, radius, layerMask, triggers);
}

}  // namespace engine

// The Bullet side of the physics world, private to src/engine/physics.
//
// Every collider is one Bullet collision object of its own, except the solid colliders of a
// dynamic body: those are the children of the body's compound shape. Static colliders are
// plain collision objects; colliders of kinematic bodies and the triggers of dynamic bodies are
// kinematic objects that follow their transforms. Component fields are polled before every
// step and query; a change of shape, layer, trigger flag or body rebuilds what it touches.
//
// Where things live:
//   world_impl.h      the per-collider and per-body state, and the world's parts (this file)
//   physics_world.cpp PhysicsWorld itself: registration, settings, the current-scene queries
//   bodies.cpp        building Bullet shapes, collision objects and compound bodies
//   stepping.cpp      one fixed step: polling components, pushing state, writing poses back
//   contacts.cpp      new contacts of a step and the trigger / collision callbacks
//   layers.cpp        which pairs may touch: the layer matrix as Bullet's filters
//   queries.cpp       ray cast, sphere cast, sphere overlap
//   joints.cpp        the joints' constraints (joint_set.h), kept in step with the bodies
// Bullet's headers stay inside these files; physics.h never sees them.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "engine/physics/joint_set.h"
#include "engine/physics/physics.h"

namespace engine {

inline btVector3 Bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 Gl(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion Bt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat Gl(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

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
  bool unresolved = true;  // its body not looked up yet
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

// ---- layers.cpp: which pairs may touch ----

inline bool PairAllowed(const ColliderState& a, const ColliderState& b, const LayerCollisionMatrix& m) {
  if (a.body && a.body == b.body) return false;
  if (!a.sig.bodyDetect || !b.sig.bodyDetect) return false;
  if (!m.Collides(a.sig.layer, b.sig.layer)) return false;
  // Something has to move for a contact to matter; solid contacts need a simulated body.
  if (a.sig.trigger || b.sig.trigger) return a.body || b.body;
  return a.sig.bodyDynamic || b.sig.bodyDynamic;
}

inline bool InMask(const ColliderState& s, uint32_t mask, QueryTriggers triggers) {
  if (!((mask >> (s.sig.layer & 31)) & 1u)) return false;
  return !(s.sig.trigger && triggers == QueryTriggers::Ignore);
}

// Resolves which collider of a Bullet object a contact or query result refers to.
inline ColliderState* ResolveCollider(const btCollisionObject* obj, int childIndex) {
  auto* info = static_cast<ObjInfo*>(obj->getUserPointer());
  if (!info) return nullptr;
  if (info->collider) return info->collider;
  if (info->body && childIndex >= 0 && childIndex < static_cast<int>(info->body->solids.size()))
    return info->body->solids[childIndex];
  return nullptr;
}

// Broadphase filter of one world: decides once per new overlapping pair. Also installs the
// compound-child filter, so colliders of one compound are tested against the matrix one by one.
class LayerFilter : public btOverlapFilterCallback {
 public:
  explicit LayerFilter(const LayerCollisionMatrix& matrix) : matrix_(matrix) {}
  void Install(btOverlappingPairCache& cache);
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;

 private:
  const LayerCollisionMatrix& matrix_;
};

// ---- bodies.cpp: shapes ----

// The collider's fields as they are now.
ColliderSignature SignatureOf(const ColliderState& s);
// Replaces the collider's Bullet shape from its signature; leaves none for an empty mesh.
void BuildShape(ColliderState& s);

// ---- contacts.cpp ----

// Contacts of the previous step, as sorted pairs of collider handles.
using PairKey = std::array<uint32_t, 4>;

struct ContactRecord {
  Ref<Collider> a, b;
  bool trigger = false;
  glm::vec3 velA{0.0f}, velB{0.0f};
  std::vector<ContactPoint> points;  // from a's point of view
};

// Finds the contacts that began in the last step and calls their receivers.
class ContactTracker {
 public:
  // Contacts of the dispatcher's manifolds that were not there after the previous step. The
  // records are the tracker's, valid until the next call; its buffers are kept from step to
  // step, so steps with contacts allocate nothing once warm.
  std::span<ContactRecord> GatherNew(btCollisionDispatcher& dispatcher);
  // OnTriggerEnter / OnCollisionEnter on both sides of each record, skipping the destroyed.
  static void Dispatch(std::span<ContactRecord> fresh);

 private:
  std::vector<PairKey> previousPairs_, keys_, sorted_;
  std::vector<ContactRecord> records_;  // reused; a step uses the first few
};

// ---- the world ----

struct PhysicsWorld::Impl {
  PhysicsWorld& owner;
  // Bullet's world and what it is made of (declared in construction order).
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  JointSet joints{world};  // after the world: its constraints leave before the world goes
  LayerCollisionMatrix matrix;
  LayerFilter filter{matrix};
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};

  // Registered components and their Bullet state.
  std::vector<std::unique_ptr<ColliderState>> colliders;  // registration order
  std::vector<std::unique_ptr<BodyState>> bodies;
  std::unordered_map<const Collider*, ColliderState*> colliderIndex;
  std::unordered_map<const Rigidbody*, BodyState*> bodyIndex;
  bool structureDirty = true;  // something registered: the next query polls everything
  bool bodiesChanged = true;   // a body came or went: every collider looks for its body again
  bool everythingDirty = false;
  // Colliders of bodies with an object of their own: what queries keep in sync.
  std::vector<ColliderState*> movers;
  // Scratch lists of DropGone, kept so a step that drops components allocates nothing.
  std::vector<ColliderState*> goneColliders;
  std::vector<BodyState*> goneBodies;

  ContactTracker contacts;

  explicit Impl(PhysicsWorld& o);
  ~Impl();

  // Registration (physics_world.cpp).
  void RemoveCollider(ColliderState* s);
  void RemoveBody(BodyState* b);
  BodyState* FindBodyFor(const Collider& c) const;

  // Building (bodies.cpp).
  void DestroyColliderObject(ColliderState& s);
  void DestroyBodyObject(BodyState& b);
  void RebuildCollider(ColliderState& s);
  void AddOwnObject(ColliderState& s);
  void RebuildBody(BodyState& b);
  void FillCompound(BodyState& b);
  void SetUpCcd(BodyState& b);
  btTransform ColliderWorldTransform(const ColliderState& s) const;
  // Pose of a collider relative to its body's object, for the compound.
  static void ChildPose(const ColliderState& s, const Object& bodyObj, glm::vec3& pos, glm::quat& rot);

  // Stepping (stepping.cpp).
  void Step(float dt);
  void PrepareForQuery();
  void Prepare();
  void DropGone();
  void ResolveAttachments();
  void RebuildDirty();
  void SyncColliderTransform(ColliderState& s);
  void SyncBodies();
  void SyncBody(BodyState& b);
  void PushBodyState(float dt);
  void WriteBack();
  // The joints' view of the bodies (joints.cpp): the Bullet body of a simulated one, or null.
  static btRigidBody* SimulatedBody(const void* self, const Rigidbody& rb);
};

}  // namespace engine

// Physics: collider and rigid-body components, the per-scene physics world (a SceneSystem on
// Bullet), layer collision matrix, trigger / collision callbacks and the scene queries
// (ray cast, sphere cast, sphere overlap) filtered by a 32-bit layer mask.
// May include the engine; never game/. Bullet stays inside the .cpp files.
// State: a PhysicsWorld lives as long as its scene (create it after the scene, destroy it before);
// colliders and bodies are scene components. Query results are valid for the frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/scene/component.h"
#include "engine/scene/scene.h"

namespace engine {

class Rigidbody;
class PhysicsWorld;
class JointSet;

// Axis-aligned box in world space.
struct Bounds {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  glm::vec3 Center() const { return (min + max) * 0.5f; }
  glm::vec3 Size() const { return max - min; }
  glm::vec3 Extents() const { return (max - min) * 0.5f; }
};

enum class ColliderShape : uint8_t { Box, Sphere, Capsule, Mesh };

// Base of every collider. The layer is the object's layer. Enabling / disabling the component
// (or its object) adds it to / removes it from the world; field changes are picked up at the
// next physics step or query.
class Collider : public Component {
 public:
  bool isTrigger = false;

  virtual ColliderShape Shape() const = 0;
  // World-space bounds computed from the shape and the transform.
  virtual Bounds GetBounds() const = 0;
  // The enabled rigid body on this object or its nearest ancestor that has one, if any.
  Rigidbody* AttachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  // Shape centre in world space (center is in the object's local, scaled space).
  glm::vec3 WorldCenter(const glm::vec3& center) const;
};

class BoxCollider : public Collider {
 public:
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};
  ColliderShape Shape() const override { return ColliderShape::Box; }
  Bounds GetBounds() const override;
};

class SphereCollider : public Collider {
 public:
  glm::vec3 center{0.0f};
  float radius = 0.5f;
  ColliderShape Shape() const override { return ColliderShape::Sphere; }
  Bounds GetBounds() const override;
};

// A capsule along one local axis (0 = x, 1 = y, 2 = z); height includes both caps.
class CapsuleCollider : public Collider {
 public:
  glm::vec3 center{0.0f};
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;
  ColliderShape Shape() const override { return ColliderShape::Capsule; }
  Bounds GetBounds() const override;
};

// A triangle mesh in the object's local space (a track floor). Static only: on a dynamic body
// it is left out of the simulation with an error line.
class MeshCollider : public Collider {
 public:
  // Replaces the mesh. Indices come in threes, each below positions.size(); a bad mesh is
  // refused with an error line and the previous mesh is kept.
  bool SetMesh(std::vector<glm::vec3> positions, std::vector<uint32_t> indices);
  const std::vector<glm::vec3>& Positions() const { return positions_; }
  const std::vector<uint32_t>& Indices() const { return indices_; }
  size_t TriangleCount() const { return indices_.size() / 3; }
  // Bumped by every accepted SetMesh, so the world knows to rebuild the shape.
  uint64_t MeshVersion() const { return version_; }
  ColliderShape Shape() const override { return ColliderShape::Mesh; }
  Bounds GetBounds() const override;

 private:
  std::vector<glm::vec3> positions_;
  std::vector<uint32_t> indices_;
  uint64_t version_ = 0;
};

enum class ForceMode : uint8_t {
  Force,           // mass * distance / s^2, spread over the next step
  Acceleration,    // distance / s^2, ignores mass, over the next step
  Impulse,         // mass * distance / s, at once
  VelocityChange,  // distance / s, ignores mass, at once
};

// A rigid body: the colliders on its object and on descendants without a body of their own
// belong to it. Kinematic bodies follow their transforms; dynamic ones are simulated and
// write their pose back after each step. The origin of the object is the centre of mass.
class Rigidbody : public Component {
 public:
  bool isKinematic = false;
  float mass = 1.0f;
  bool useGravity = true;
  bool freezeRotation = false;
  // Off: the body's colliders neither collide nor report contacts (the body still moves).
  bool detectCollisions = true;
  // Linear and angular drag per second (0 = none), applied as v /= 1 + drag * dt per step.
  float drag = 0.0f;
  float angularDrag = 0.05f;
  // World-space velocities of a dynamic body; read after a step, written to take effect at
  // the next one. A kinematic body's velocity comes from its transform and is not written here.
  glm::vec3 velocity{0.0f};
  glm::vec3 angularVelocity{0.0f};  // radians per second

  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  // Forces (mass * distance / s^2) and torques waiting for the next step.
  glm::vec3 pendingForce_{0.0f};
  glm::vec3 pendingTorque_{0.0f};
};

struct ContactPoint {
  glm::vec3 point{0.0f};
  // Points away from the other collider, towards the receiver.
  glm::vec3 normal{0.0f};
  float separation = 0.0f;  // negative when penetrating
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// What OnCollisionEnter receives. Pointers are valid for the current frame.
struct Collision {
  Collider* collider = nullptr;       // the other collider
  Rigidbody* rigidbody = nullptr;     // the other collider's body, if any
  Collider* thisCollider = nullptr;   // the receiver's collider
  std::vector<ContactPoint> contacts;
  // Velocity of the other body relative to the receiver's, just before the step.
  glm::vec3 relativeVelocity{0.0f};
  Object& GetOtherObject() const { return collider->GetObject(); }
};

enum class QueryTriggers : uint8_t { Ignore, Collide };

struct RaycastHit {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;
};

constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

// Which layers collide with which: bit b of rows[a] (kept symmetric). Default: all collide.
struct LayerCollisionMatrix {
  std::array<uint32_t, 32> rows;
  LayerCollisionMatrix() { rows.fill(kAllLayers); }
  bool Collides(int a, int b) const { return (rows[a & 31] >> (b & 31)) & 1u; }
  void Set(int a, int b, bool collide);
  // Reads {"ignore": [[a, b], ...]}: every listed pair stops colliding, the rest collide.
  // On bad data returns false, leaves `out` untouched and says why in `error`.
  static bool FromJson(const nlohmann::json& data, LayerCollisionMatrix& out, std::string& error);
};

// The physics service of one scene. Steps at the scene's fixed steps; trigger and collision
// callbacks are delivered after each step, once per new contact, on every component of the
// collider's object and of its body's object.
class PhysicsWorld : public SceneSystem {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The world of a scene, or null when the scene has none.
  static PhysicsWorld* Of(const Scene& scene);
  Scene& GetScene() const { return scene_; }

  void SetGravity(const glm::vec3& g);
  glm::vec3 Gravity() const;
  void SetLayerCollision(int a, int b, bool collide);
  bool GetLayerCollision(int a, int b) const;
  void SetLayerCollisionMatrix(const LayerCollisionMatrix& m);
  const LayerCollisionMatrix& GetLayerCollisionMatrix() const;

  // Nearest hit along a ray / a swept sphere; colliders whose layer is not in the mask are
  // not seen, nor triggers with QueryTriggers::Ignore.
  std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                    uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::Collide);
  std::optional<RaycastHit> SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                       float maxDistance, uint32_t layerMask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::Collide);
  // Every collider touching or inside the sphere, each once.
  std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius, uint32_t layerMask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::Collide);
  bool CheckSphere(const glm::vec3& center, float radius, uint32_t layerMask = kAllLayers,
                   QueryTriggers triggers = QueryTriggers::Collide);

  // Brings the simulation up to date with transforms and component fields (queries and steps
  // do this by themselves).
  void SyncTransforms();

  void OnFixedStep(float dt) override;
  void OnComponentRemoved(Component& c) override;

  // Called by the components.
  void Register(Collider& c);
  void Unregister(Collider& c);
  void Register(Rigidbody& b);
  void Unregister(Rigidbody& b);
  // The joints of this world (engine/physics/joint.h).
  JointSet& Joints();

  // Colliders and bodies in the simulation (tests, benchmarks).
  size_t ColliderCount() const;
  size_t BodyCount() const;

  struct Impl;

 private:
  Scene& scene_;
  std::unique_ptr<Impl> impl_;
};

// Queries on a scene's world (pass the asking component's GetScene(): with two scenes alive,
// "the newest scene" is not the asker's); without a world they find nothing (logged once).
struct Physics {
  static std::optional<RaycastHit> Raycast(const Scene& scene, const glm::vec3& origin, const glm::vec3& direction,
                                           float maxDistance, uint32_t layerMask = kAllLayers,
                                           QueryTriggers triggers = QueryTriggers::Collide);
  static std::optional<RaycastHit> SphereCast(const Scene& scene, const glm::vec3& origin, float radius,
                                              const glm::vec3& direction, float maxDistance,
                                              uint32_t layerMask = kAllLayers,
                                              QueryTriggers triggers = QueryTriggers::Collide);
  static std::vector<Collider*> OverlapSphere(const Scene& scene, const glm::vec3& center, float radius,
                                              uint32_t layerMask = kAllLayers,
                                              QueryTriggers triggers = QueryTriggers::Collide);
  static bool CheckSphere(const Scene& scene, const glm::vec3& center, float radius, uint32_t layerMask = kAllLayers,
                          QueryTriggers triggers = QueryTriggers::Collide);
  static PhysicsWorld* World(const Scene& scene);
};

}  // namespace engine

// Inside the physics library only: the Bullet constraints of the joints of one world.
// May include the engine; never game/.
// State: owned by the world's implementation; constraints are removed before any body they touch is
// destroyed.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/joint.h"

namespace engine {

class JointSet {
 public:
  // Finds the simulated Bullet body of a component, or null (kinematic, disabled, unknown).
  using BodyLookup = btRigidBody* (*)(const void* context, const Rigidbody& rb);

  explicit JointSet(btDiscreteDynamicsWorld& world) : world_(world) {}
  ~JointSet();
  JointSet(const JointSet&) = delete;
  JointSet& operator=(const JointSet&) = delete;

  void Register(Joint& j);
  void Unregister(Joint& j);
  // Before a step: builds the constraints whose two bodies are simulated, drops the others.
  void Sync(BodyLookup lookup, const void* context);
  // A Bullet body is about to be destroyed: its constraints go first.
  void BodyGoing(btRigidBody* body);
  size_t ActiveCount() const;

 private:
  struct Entry {
    Joint* joint = nullptr;
    std::unique_ptr<btConeTwistConstraint> constraint;
    btRigidBody* a = nullptr;
    btRigidBody* b = nullptr;
  };
  void Drop(Entry& e);
  void Build(Entry& e, btRigidBody* a, btRigidBody* b);

  btDiscreteDynamicsWorld& world_;
  std::vector<Entry> entries_;
};

}  // namespace engine

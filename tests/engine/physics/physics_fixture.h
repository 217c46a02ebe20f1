// A scene with a physics world and helpers to build small arrangements of bodies.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "engine/scene/scene.h"

namespace physics_test {

// Records every physics callback its object receives, by the other object's name.
struct Recorder : engine::Component {
  std::vector<std::string> triggers;
  std::vector<engine::Collision> collisions;
  // The name is taken during the callback, so it stays readable after the other object is
  // destroyed, unlike the collider pointer in the stored collision.
  std::vector<std::string> collisionNames;
  // Records the object that holds the collider, which for a child collider is not the object that
  // holds the body.
  void OnTriggerEnter(engine::Collider& other) override { triggers.push_back(other.GetObject().Name()); }
  void OnCollisionEnter(const engine::Collision& c) override {
    collisions.push_back(c);
    collisionNames.push_back(c.collider->GetObject().Name());
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  std::unique_ptr<engine::Scene> scene = std::make_unique<engine::Scene>();
  // Declared after the scene because its initialiser dereferences it.
  std::unique_ptr<engine::PhysicsWorld> world = std::make_unique<engine::PhysicsWorld>(*scene);

  // The world refers to the scene, so it is torn down first.
  ~PhysicsTest() override {
    world.reset();
    scene.reset();
  }

  // The parent is attached before the position is set, and pos is a world position, so a child is
  // not offset by its parent.
  engine::Object& Make(const std::string& name, glm::vec3 pos, int layer = 0, engine::Object* parent = nullptr) {
    engine::Object& o = scene->CreateObject(name, parent);
    o.SetPosition(pos);
    o.SetLayer(layer);
    return o;
  }
  // Size and trigger flag are set after the component is added, so the world has to read them
  // later than that.
  engine::BoxCollider& Box(engine::Object& o, glm::vec3 size, bool trigger = false) {
    auto& b = o.AddComponent<engine::BoxCollider>();
    b.size = size;
    b.isTrigger = trigger;
    return b;
  }
  engine::SphereCollider& Sphere(engine::Object& o, float r, bool trigger = false) {
    auto& s = o.AddComponent<engine::SphereCollider>();
    s.radius = r;
    s.isTrigger = trigger;
    return s;
  }
  engine::Rigidbody& Body(engine::Object& o, bool kinematic) {
    auto& b = o.AddComponent<engine::Rigidbody>();
    b.isKinematic = kinematic;
    return b;
  }
  // A static floor box whose top is at y = 0.
  engine::Object& Floor(int layer = 0) {
    engine::Object& f = Make("floor", {0, -0.5f, 0}, layer);
    Box(f, {40, 1, 40});
    return f;
  }
  // Each frame lasts exactly one fixed step, so n frames stand for n physics steps.
  void Steps(int n) { scene->RunFrames(n, scene->GetClock().fixedDeltaTime); }
};

}  // namespace physics_test

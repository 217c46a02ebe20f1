// A scene with a camera rig writing into a RenderSettings, and helpers to place cameras.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/camera/camera.h"
#include "engine/scene/scene.h"

namespace cameratest {

// The longest frame the clock passes on (its maxDeltaTime); blends in the tests last 4 frames.
inline constexpr float kDt = 0.1f;
inline constexpr float kBlend = 4 * kDt;

struct RigFixture : ::testing::Test {
  engine::Scene scene;
  engine::CameraRig rig{scene};
  engine::RenderSettings& settings = scene.CreateObject("RenderSettings").AddComponent<engine::RenderSettings>();

  RigFixture() { rig.SetOutput(&settings); }

  // A camera on its own object at `position`, looking along +z.
  template <class T = engine::VirtualCamera>
  T& Camera(const std::string& name, int priority, glm::vec3 position, engine::Object* parent = nullptr) {
    engine::Object& o = scene.CreateObject(name, parent);
    o.SetPosition(position);
    T& cam = o.AddComponent<T>();
    cam.priority = priority;
    return cam;
  }
  void Blend(engine::Ease ease, float seconds) { rig.SetBlends({{ease, seconds}, {}}); }
  glm::vec3 Shown() const { return settings.camera.position; }
  void Frame(float dt = kDt) { scene.Frame(dt); }
};

inline void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace cameratest

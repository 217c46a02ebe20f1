// Small scenes with paths for the spline tests.
#pragma once

#include <cmath>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "engine/scene/scene.h"
#include "engine/spline/spline.h"

namespace spline_test {

// Each axis within tol; what names the check in the failure message.
inline void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tol, const char* what = "") {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

inline std::vector<engine::SplinePoint> ToPoints(const std::vector<glm::vec3>& positions) {
  std::vector<engine::SplinePoint> points;
  for (const glm::vec3& p : positions) points.push_back(engine::SplinePoint{p, glm::vec3(0, 1, 0), 1.0f});
  return points;
}

inline engine::SplinePath& MakePath(engine::Scene& scene, const char* name, const std::vector<glm::vec3>& positions,
                                    engine::Object* parent = nullptr) {
  engine::Object& o = scene.CreateObject(name, parent);
  auto& path = o.AddComponent<engine::SplinePath>();
  path.SetPoints(ToPoints(positions));
  return path;
}

// A winding, climbing track of 20 points with uneven spacing.
inline std::vector<glm::vec3> WindingTrack() {
  std::vector<glm::vec3> p;
  float z = 0.0f;
  for (int i = 0; i < 20; ++i) {
    z += 3.0f + static_cast<float>(i % 3) * 2.0f;
    p.emplace_back(4.0f * std::sin(static_cast<float>(i) * 0.7f), 0.3f * static_cast<float>(i), z);
  }
  return p;
}

// A sharp turn with a short hop between two far points.
inline std::vector<glm::vec3> HairpinTrack() {
  return {{0, 0, 0}, {0, 0, 8}, {0.5f, 0, 9}, {6, 1, 9.5f}, {12, 1, 4}, {12, -2, -3}};
}

}  // namespace spline_test

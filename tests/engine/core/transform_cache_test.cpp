// An object keeps its world matrix, inverse, rotation and scale between changes: whatever was
// read before, a change anywhere above it shows at the next read.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <glm/gtc/epsilon.hpp>

#include "engine/scene/scene.h"

using namespace engine;

// Named: the test programs are unity builds, and scene_test.cpp has its own Near.
namespace transform_cache_test {

bool Near(const glm::vec3& a, const glm::vec3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }
bool Near(const glm::quat& a, const glm::quat& b) { return std::abs(std::abs(glm::dot(a, b)) - 1.0f) < 1e-5f; }

// The chain's values worked out from the locals alone.
void ExpectMatchesLocals(const Object& o, const char* what) {
  glm::quat r = o.LocalRotation();
  glm::vec3 s = o.LocalScale();
  glm::vec3 p = o.LocalPosition();
  for (const Object* a = o.Parent(); a; a = a->Parent()) {
    p = a->LocalPosition() + a->LocalRotation() * (a->LocalScale() * p);
    r = a->LocalRotation() * r;
    s *= a->LocalScale();
  }
  EXPECT_TRUE(Near(o.Position(), p)) << what;
  EXPECT_TRUE(Near(o.Rotation(), r)) << what;
  EXPECT_TRUE(Near(o.LossyScale(), s)) << what;
  EXPECT_TRUE(Near(o.InverseTransformPoint(p), glm::vec3(0.0f))) << what;
  EXPECT_TRUE(Near(glm::vec3(o.WorldToLocal() * o.LocalToWorld() * glm::vec4(1, 2, 3, 1)), {1, 2, 3})) << what;
}

}  // namespace transform_cache_test

using transform_cache_test::ExpectMatchesLocals;

TEST(TransformCacheTest, ReadsFollowEveryChangeAbove) {
  Scene scene;
  Object& top = scene.CreateObject("top");
  Object& mid = scene.CreateObject("mid", &top);
  Object& leaf = scene.CreateObject("leaf", &mid);
  Object& other = scene.CreateObject("other");
  leaf.SetLocalPose({0, 0, 2}, EulerToQuat({0, 30, 0}));
  mid.SetLocalPosition({1, 0, 0});
  other.SetLocalPose({5, 5, 5}, EulerToQuat({10, 0, 0}));
  other.SetLocalScale({3, 3, 3});
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Step> steps = {
      {"top turned", [&] { top.SetLocalRotation(EulerToQuat({0, 90, 0})); }},
      {"top scaled", [&] { top.SetLocalScale({2, 1, 0.5f}); }},
      {"mid moved", [&] { mid.SetLocalPosition({0, 4, 0}); }},
      // The parent is dirty already when it changes again: the leaf read in between must not
      // keep what it read.
      {"top turned twice", [&] {
         top.SetLocalRotation(EulerToQuat({20, 0, 0}));
         ExpectMatchesLocals(leaf, "between the turns");
         top.SetLocalRotation(EulerToQuat({0, 0, 45}));
       }},
      {"mid moved under other, local pose kept", [&] { mid.SetParent(&other, false); }},
      {"mid moved back, world pose kept", [&] { mid.SetParent(&top, true); }},
      {"leaf itself scaled", [&] { leaf.SetLocalScale({1, 2, 1}); }},
  };
  ExpectMatchesLocals(leaf, "at first");
  for (const Step& s : steps) {
    s.change();
    ExpectMatchesLocals(leaf, s.what);
    ExpectMatchesLocals(mid, s.what);
  }
}

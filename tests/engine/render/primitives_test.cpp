// The primitive meshes: the winding rule the renderer's culling relies on, unit normals and
// the unit sizes.
#include <gtest/gtest.h>

#include "engine/render/primitives.h"

namespace engine {
namespace {

TEST(PrimitiveMeshes, FacesPointTheirNormalsOutwardsAndFitTheirUnitSize) {
  for (Primitive p : {Primitive::Box, Primitive::Sphere, Primitive::Cylinder, Primitive::Capsule, Primitive::Plane,
                      Primitive::Cone}) {
    SCOPED_TRACE(int(p));
    MeshData m = BuildPrimitiveMesh(p);
    ASSERT_FALSE(m.Empty());
    ASSERT_EQ(m.normals.size(), m.positions.size());
    ASSERT_EQ(m.uvs.size(), m.positions.size());
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const glm::vec3& v : m.positions) {
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
    const glm::vec3 half = PrimitiveHalfExtents(p);
    EXPECT_NEAR(hi.x, half.x, 1e-3f);
    EXPECT_NEAR(hi.y, half.y, 1e-3f);
    EXPECT_NEAR(lo.y, -half.y, 1e-3f);
    EXPECT_NEAR(hi.z, half.z, 1e-3f);
    int wrong = 0, inward = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      const glm::vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], c = m.positions[m.indices[i + 2]];
      const glm::vec3 n = m.normals[m.indices[i]];
      EXPECT_NEAR(glm::length(n), 1.0f, 1e-3f);
      wrong += glm::dot(glm::cross(b - a, c - a), n) <= 0.0f;
      // Closed shapes: the face's normal points away from the centre.
      if (p != Primitive::Plane) inward += glm::dot((a + b + c) / 3.0f, n) <= 0.0f;
    }
    EXPECT_EQ(wrong, 0) << "triangles wound against their normals";
    EXPECT_EQ(inward, 0) << "faces turned inwards";
  }
}

}  // namespace
}  // namespace engine

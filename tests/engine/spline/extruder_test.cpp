/*
 * Sweeps small cross sections along spline paths and checks the resulting mesh: ring and triangle
 * counts, positions, texture coordinates, winding, and when it is rebuilt. Two hand-made sections
 * feed the tests, an open floor strip and a closed tube, and the geometric cross product of a
 * triangle is compared with its vertex normals or with the direction away from the path. A fixture
 * holds one scene with one extruder; each test adds a path, sets the extruder up and reads the
 * mesh, mostly without running a frame in between.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/scene/scene.h"
#include "engine/spline/spline.h"
#include "spline_fixture.h"

using namespace engine;
using spline_test::MakePath;

namespace {

// A flat floor 4 units wide, normals up, u from 0 to 1 across.
CrossSection Floor(bool rightToLeft = false) {
  CrossSection s;
  s.name = "floor";
  s.vertices = {{{-2, 0}, {0, 1}, 0.0f}, {{0, 0}, {0, 1}, 0.5f}, {{2, 0}, {0, 1}, 1.0f}};
  // Each vertex keeps its own normal and u, so only the running order flips; the faces must still
  // come out on the side the normals point to.
  if (rightToLeft) std::reverse(s.vertices.begin(), s.vertices.end());
  return s;
}

// A closed square tube with outward normals and hard corners (each corner twice).
CrossSection Tube() {
  CrossSection s;
  s.closed = true;
  const glm::vec2 corners[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  const glm::vec2 sides[] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  // Each side adds its two end corners with that side's normal, giving 8 vertices; the modulo
  // joins the last side back to corner 0. Neighbouring sides thus meet in two vertices at the same
  // place, a zero-length edge that must not produce faces.
  for (int i = 0; i < 4; ++i) {
    s.vertices.push_back({corners[i], sides[i], 0.0f});
    s.vertices.push_back({corners[(i + 1) % 4], sides[i], 1.0f});
  }
  return s;
}

// Not normalised: the length is twice the triangle's area, so zero means a degenerate face, and
// the sign follows the index order.
glm::vec3 FaceNormal(const MeshData& m, size_t tri) {
  const glm::vec3 a = m.positions[m.indices[tri * 3]], b = m.positions[m.indices[tri * 3 + 1]],
                  c = m.positions[m.indices[tri * 3 + 2]];
  return glm::cross(b - a, c - a);
}

class ExtruderTest : public ::testing::Test {
 protected:
  // Declared first because the two references below are initialised from it and point to things
  // created in it.
  Scene scene;
  Object& floorObject = scene.CreateObject("floor");
  PathExtruder& extruder = floorObject.AddComponent<PathExtruder>();
};

TEST_F(ExtruderTest, StraightFloorHasTheExpectedRingsFacesAndCoordinates) {
  SplinePath& path = MakePath(scene, "p", {{0, 0, 0}, {0, 0, 10}});
  floorObject.SetPosition({0, 5, 0});  // the mesh is in the extruder's own space
  extruder.SetPath(&path);
  extruder.SetSpacing(1.0f);
  extruder.SetVScale(0.5f);
  extruder.AddChannel().AddMesh(Floor());
  const MeshData& m = extruder.Mesh();
  ASSERT_EQ(m.VertexCount(), 11u * 3u);  // 11 rings of 3 vertices
  EXPECT_EQ(m.normals.size(), m.VertexCount());
  EXPECT_EQ(m.uvs.size(), m.VertexCount());
  // 10 gaps between rings, 2 strips across the floor, 2 triangles per quad: 40.
  EXPECT_EQ(m.TriangleCount(), 10u * 2u * 2u);
  for (uint32_t i : m.indices) EXPECT_LT(i, m.VertexCount());
  for (size_t v = 0; v < m.VertexCount(); ++v) {
    EXPECT_NEAR(m.positions[v].y, -5.0f, 1e-5f);
    EXPECT_NEAR(m.normals[v].y, 1.0f, 1e-5f);
  }
  EXPECT_NEAR(m.positions.front().x, -2.0f, 1e-5f);
  EXPECT_NEAR(m.positions.back().x, 2.0f, 1e-5f);
  EXPECT_NEAR(m.positions.back().z, 10.0f, 1e-5f);
  // v is the distance along the path times the v scale: 10 * 0.5 = 5.
  EXPECT_NEAR(m.uvs.back().y, 5.0f, 1e-5f);
  EXPECT_EQ(m.uvs[1].x, 0.5f);
  for (size_t t = 0; t < m.TriangleCount(); ++t) EXPECT_GT(FaceNormal(m, t).y, 0.0f) << t;
}

TEST_F(ExtruderTest, FacesAgreeWithNormalsOnCurvesWhicheverWayTheSectionRuns) {
  // Turns wider than the section, so the sweep cannot fold over itself.
  SplinePath& path = MakePath(scene, "p", {{0, 0, 0}, {0, 0, 10}, {5, 2, 18}, {14, 3, 20}, {22, 3, 14}});
  extruder.SetPath(&path);
  extruder.SetSpacing(0.5f);
  for (bool rightToLeft : {false, true}) {
    // The second pass reuses channel 0, so its old sections are cleared before the new ones go in.
    if (extruder.ChannelCount() == 0) extruder.AddChannel();
    extruder.Channel(0).ClearMeshes();
    extruder.Channel(0).AddMesh(Floor(rightToLeft));
    extruder.Channel(0).AddMesh(Tube());
    const MeshData& m = extruder.Mesh();
    ASSERT_FALSE(m.Empty());
    for (size_t t = 0; t < m.TriangleCount(); ++t) {
      const glm::vec3 face = FaceNormal(m, t);
      ASSERT_GT(glm::length(face), 0.0f) << "no degenerate faces, even at hard corners";
      for (int k = 0; k < 3; ++k)
        EXPECT_GT(glm::dot(face, m.normals[m.indices[t * 3 + k]]), 0.0f) << "triangle " << t;
    }
  }
}

TEST_F(ExtruderTest, TubeFacesPointOutward) {
  SplinePath& path = MakePath(scene, "p", spline_test::WindingTrack());
  extruder.SetPath(&path);
  extruder.AddChannel().AddMesh(Tube());
  const MeshData& m = extruder.Mesh();
  // The tube has 8 vertices per ring but only 4 sides with faces, the doubled corners adding none.
  const size_t rings = m.VertexCount() / 8;
  EXPECT_EQ(m.TriangleCount(), 4u * 2u * (rings - 1));
  for (size_t t = 0; t < m.TriangleCount(); ++t) {
    const glm::vec3 a = m.positions[m.indices[t * 3]];
    // The path runs through the middle of the tube, so the vector from the nearest path point to a
    // vertex points outward.
    const double percent = path.Project(a);
    EXPECT_GT(glm::dot(FaceNormal(m, t), a - path.EvaluatePosition(percent)), 0.0f) << t;
  }
}

TEST_F(ExtruderTest, OffsetAndSizeMoveTheSectionInThePathFrame) {
  SplinePath& path = MakePath(scene, "p", spline_test::WindingTrack());
  extruder.SetPath(&path);
  extruder.AddChannel().AddMesh(Floor());
  extruder.SetOffset({1.5f, 0.25f, 0.0f});
  // A copy, because it is compared with the mesh built after the path and offset change.
  const MeshData m = extruder.Mesh();
  const SplineSample s = path.Evaluate(0.0);
  // The floor's first vertex is at x = -2, so with the offset it lies 0.5 to the left of the path.
  const glm::vec3 left = s.position + s.right * (1.5f - 2.0f) + s.up * 0.25f;
  EXPECT_NEAR(glm::distance(m.positions[0], left), 0.0f, 1e-4f);

  // A mirrored segment negates the extruder's x offset; with its mirrored path the mesh mirrors.
  std::vector<SplinePoint> pts(path.Points().begin(), path.Points().end());
  for (SplinePoint& p : pts) p.position.x = -p.position.x;
  path.SetPoints(pts);
  extruder.SetOffset({-1.5f, 0.25f, 0.0f});
  const MeshData& mirrored = extruder.Mesh();
  ASSERT_EQ(mirrored.VertexCount(), m.VertexCount());
  // Vertex order across the section is the same, so left and right trade places.
  for (size_t ring = 0; ring < m.VertexCount() / 3; ++ring)
    for (size_t i = 0; i < 3; ++i) {
      // At the start, vertex 0 was at -2 + 1.5 = -0.5 across; its mirror is vertex 2 at 2 - 1.5 =
      // 0.5.
      const glm::vec3 o = m.positions[ring * 3 + i], r = mirrored.positions[ring * 3 + (2 - i)];
      EXPECT_NEAR(glm::distance(r, glm::vec3(-o.x, o.y, o.z)), 0.0f, 1e-3f) << ring << "/" << i;
    }

  // Point sizes scale the section.
  path.SetPoints({SplinePoint{{0, 0, 0}, {0, 1, 0}, 2.0f}, SplinePoint{{0, 0, 10}, {0, 1, 0}, 2.0f}});
  extruder.SetOffset({0, 0, 0});
  // Half width 2 times point size 2, with the offset cleared first so that it does not shift the
  // result.
  EXPECT_NEAR(extruder.Mesh().positions[0].x, -4.0f, 1e-5f);
}

TEST_F(ExtruderTest, RebuildsWhenThePathOrItsSectionsChange) {
  SplinePath& path = MakePath(scene, "p", {{0, 0, 0}, {0, 0, 10}});
  extruder.SetPath(&path);
  extruder.AddChannel().AddMesh(Tube());
  scene.Frame(0.02f);
  const uint64_t v = extruder.MeshVersion();
  scene.Frame(0.02f);
  EXPECT_EQ(extruder.MeshVersion(), v) << "nothing changed";

  path.GetObject().SetPosition({0, 0, 20});
  scene.Frame(0.02f);
  EXPECT_GT(extruder.MeshVersion(), v);
  EXPECT_NEAR(extruder.Mesh().positions[0].z, 20.0f, 1e-4f);

  // What a segment does on rebuild: swap the first section for the floor.
  extruder.Channel(0).RemoveMesh(0);
  extruder.Channel(0).AddMesh(Floor());
  extruder.RebuildImmediate();
  EXPECT_EQ(extruder.Mesh().VertexCount(), 11u * 3u);

  extruder.SetClipRange(0.5, 1.0);
  // The clipped half starts 5 along a path that now begins at z = 20, and its 5 remaining units
  // give 6 rings.
  EXPECT_NEAR(extruder.Mesh().positions[0].z, 25.0f, 1e-4f);
  EXPECT_EQ(extruder.Mesh().VertexCount(), 6u * 3u);

  extruder.SetPath(nullptr);
  EXPECT_TRUE(extruder.Mesh().Empty());
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/lines/line.h"
#include "engine/lines/line_mesh.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {
namespace {

constexpr glm::vec2 kViewport{400.0f, 400.0f};

// Identity view: world x, y in -1..1 land on the 400 x 400 screen (200 pixels a unit).
glm::vec3 Px(float x, float y) { return {x / 200.0f - 1.0f, y / 200.0f - 1.0f, 0.5f}; }

std::vector<glm::vec2> Pixels(const std::vector<LineVertex>& v) {
  std::vector<glm::vec2> out;
  for (const LineVertex& x : v) out.push_back(ClipToPixels(x.clip, kViewport));
  return out;
}

bool InTriangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  auto cross = [](glm::vec2 u, glm::vec2 v) { return u.x * v.y - u.y * v.x; };
  const float d1 = cross(b - a, p - a), d2 = cross(c - b, p - b), d3 = cross(a - c, p - c);
  const bool neg = d1 < -1e-3f || d2 < -1e-3f || d3 < -1e-3f, pos = d1 > 1e-3f || d2 > 1e-3f || d3 > 1e-3f;
  return !(neg && pos);
}

bool Covered(glm::vec2 p, const std::vector<glm::vec2>& tris) {
  for (size_t i = 0; i + 2 < tris.size(); i += 3)
    if (InTriangle(p, tris[i], tris[i + 1], tris[i + 2])) return true;
  return false;
}

float DistanceToPolyline(glm::vec2 p, const std::vector<glm::vec2>& line) {
  float best = 1e9f;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const glm::vec2 a = line[i], ab = line[i + 1] - a;
    const float t = glm::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    best = std::min(best, glm::distance(p, a + ab * t));
  }
  return best;
}

// Every turn from gentle to a full fold: the band along each segment is covered right up to
// the joins (no crack), and nothing reaches farther from the line than the mitre limit (no spike).
TEST(LineJoins, TurnsOfEverySharpnessLeaveNoCrackAndNoSpike) {
  const float width = 20.0f, half = width * 0.5f;
  for (float turn : {0.0f, 20.0f, 60.0f, 90.0f, 110.0f, 125.0f, 150.0f, 170.0f, 179.0f, -90.0f, -160.0f}) {
    SCOPED_TRACE(turn);
    const float r = glm::radians(180.0f - turn);
    const std::vector<glm::vec2> centre = {{60, 200}, {200, 200}, {200 + 120 * std::cos(r), 200 + 120 * std::sin(r)},
                                           {300, 330}};
    std::vector<glm::vec3> world;
    for (glm::vec2 c : centre) world.push_back(Px(c.x, c.y));
    LineTriangles tris;
    BuildLineTriangles({world, width, glm::vec4(1.0f), nullptr, glm::vec4(1.0f)}, glm::mat4(1.0f), kViewport, tris);
    ASSERT_FALSE(tris.body.empty());
    const std::vector<glm::vec2> px = Pixels(tris.body);
    for (glm::vec2 v : px) EXPECT_LE(DistanceToPolyline(v, centre), kMitreLimit * half + 0.01f) << "a spike at " << v.x << ", " << v.y;
    for (size_t s = 0; s + 1 < centre.size(); ++s) {
      const glm::vec2 a = centre[s], d = glm::normalize(centre[s + 1] - a), n{-d.y, d.x};
      const float len = glm::distance(a, centre[s + 1]);
      for (float t = 0.0f; t <= len; t += 1.0f)
        for (float o = -0.9f * half; o <= 0.9f * half; o += 0.9f * half / 4.0f)
          EXPECT_TRUE(Covered(a + d * t + n * o, px)) << "a crack on segment " << s << " at " << t << " across " << o;
    }
    // The outer corner of every turn is filled (mitre or bevel), not notched.
    for (size_t j = 1; j + 1 < centre.size(); ++j) {
      const glm::vec2 d0 = glm::normalize(centre[j] - centre[j - 1]), d1 = glm::normalize(centre[j + 1] - centre[j]);
      const float cross = d0.x * d1.y - d0.y * d1.x;
      if (std::abs(cross) < 1e-4f) continue;
      const glm::vec2 a{-d0.y, d0.x}, b{-d1.y, d1.x};
      const glm::vec2 outer = glm::normalize(cross > 0.0f ? -(a + b) : a + b);
      const float chord = half * std::abs(glm::dot(outer, a));
      EXPECT_TRUE(Covered(centre[j] + outer * (0.5f * chord), px)) << "a notch at the outer corner of join " << j;
    }
  }
}

// The width is in pixels: the same near and far, whatever the perspective.
TEST(LineJoins, WidthIsTheSameNumberOfPixelsNearAndFar) {
  const glm::mat4 viewProj = glm::perspectiveLH_NO(glm::radians(60.0f), 1.0f, 0.3f, 400.0f) *
                             glm::lookAtLH(glm::vec3(0, 0, -10), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
  for (float z : {0.0f, 60.0f}) {
    SCOPED_TRACE(z);
    const std::vector<glm::vec3> world = {{-2, 0, z}, {2, 0, z}};
    LineTriangles tris;
    BuildLineTriangles({world, 12.0f, glm::vec4(1.0f), nullptr, glm::vec4(1.0f)}, viewProj, kViewport, tris);
    ASSERT_EQ(tris.body.size(), 6u);
    float lo = 1e9f, hi = -1e9f;
    for (glm::vec2 p : Pixels(tris.body)) {
      lo = std::min(lo, p.y);
      hi = std::max(hi, p.y);
    }
    EXPECT_NEAR(hi - lo, 12.0f, 0.01f);
  }
}

// A cap at the back only: a square three widths across beyond the last point, in the cap's
// own colour, its texture running from base to tip; the front stays bare. Both ends: two caps.
TEST(LineCaps, CapsSitBeyondTheirEndsSizedAndColouredAsDefined) {
  const EndCap back{EndCapType::Back, 0.0f, 0.0f, 1.0f, 3.0f, "line", "", "arrow"};
  const std::vector<glm::vec3> world = {Px(100, 100), Px(200, 100), Px(200, 200)};  // ends going up
  const glm::vec4 red{1, 0, 0, 1}, white{1.0f};
  LineTriangles tris;
  BuildLineTriangles({world, 10.0f, red, &back, white}, glm::mat4(1.0f), kViewport, tris);
  EXPECT_TRUE(tris.front.empty());
  ASSERT_EQ(tris.back.size(), 6u);
  const std::vector<glm::vec2> cap = Pixels(tris.back);
  for (size_t i = 0; i < cap.size(); ++i) {
    EXPECT_EQ(tris.back[i].color, white);
    EXPECT_NEAR(std::abs(cap[i].x - 200.0f), 15.0f, 0.01f) << "30 pixels across, centred on the line";
    const float along = cap[i].y - 200.0f;
    EXPECT_NEAR(along, tris.back[i].uv.x * 30.0f, 0.01f) << "u runs from the end point to the tip 30 pixels on";
  }
  for (const LineVertex& v : tris.body) EXPECT_EQ(v.color, red);

  const EndCap both{EndCapType::Both, 0.5f, 0.0f, 2.0f, 1.0f, "", "dot", "dot"};
  tris.Clear();
  BuildLineTriangles({world, 10.0f, red, &both, white}, glm::mat4(1.0f), kViewport, tris);
  ASSERT_EQ(tris.front.size(), 6u);
  ASSERT_EQ(tris.back.size(), 6u);
  for (glm::vec2 p : Pixels(tris.front)) {
    EXPECT_LE(p.x, 100.0f - 10.0f + 0.01f) << "pushed out by half its 20-pixel length, before the first point";
    EXPECT_GE(p.x, 100.0f - 30.0f - 0.01f);
  }
}

// Points behind the eye cannot be drawn: the line splits there and draws the rest; a line of
// one point, or of one point repeated, draws nothing.
TEST(LineJoins, PointsBehindTheEyeSplitTheLineAndShortLinesDrawNothing) {
  const glm::mat4 viewProj = glm::perspectiveLH_NO(glm::radians(60.0f), 1.0f, 0.3f, 400.0f);
  const std::vector<glm::vec3> world = {{-1, 0, 5}, {0, 0, 5}, {0, 0, -5}, {0, 1, 5}, {1, 1, 5}};
  LineTriangles tris;
  BuildLineTriangles({world, 4.0f, glm::vec4(1.0f), nullptr, glm::vec4(1.0f)}, viewProj, kViewport, tris);
  EXPECT_EQ(tris.body.size(), 12u) << "two single-segment runs";
  for (const LineVertex& v : tris.body) EXPECT_GT(v.clip.w, 0.0f);

  for (const std::vector<glm::vec3>& few : {std::vector<glm::vec3>{{0, 0, 5}}, std::vector<glm::vec3>{{0, 0, 5}, {0, 0, 5}}}) {
    tris.Clear();
    BuildLineTriangles({few, 4.0f, glm::vec4(1.0f), nullptr, glm::vec4(1.0f)}, viewProj, kViewport, tris);
    EXPECT_TRUE(tris.body.empty());
  }
}

TEST(EndCapTable, DefinedOnceFoundByNameAndReplaced) {
  EXPECT_FALSE(EndCaps::Has("test-cap"));
  EndCaps::Define("test-cap", {EndCapType::Back, 0, 0, 1, 3, "a", "", "b"});
  ASSERT_TRUE(EndCaps::Has("test-cap"));
  EXPECT_EQ(EndCaps::Find("test-cap")->backTexture, "b");
  EndCaps::Define("test-cap", {EndCapType::Front, 0, 0, 1, 3, "a", "c", ""});
  EXPECT_EQ(EndCaps::Find("test-cap")->type, EndCapType::Front);
  EndCaps::Remove("test-cap");
  EXPECT_EQ(EndCaps::Find("test-cap"), nullptr);
}

// Draw takes the points through the draw transform as they are; automatic drawing follows the
// transform each frame until it is stopped; a line whose frame is gone draws nothing.
TEST(LineDrawing, DrawnInItsFrameFollowedWhileAutomaticAndKeptWhenStopped) {
  Scene scene;
  Object& frame = scene.CreateObject("frame");
  frame.SetPosition({10, 0, 0});
  const std::vector<glm::vec3> pts = {{0, 0, 0}, {1, 0, 0}};
  Line& line = Line::Create(scene, "LineGraph", pts, 12.0f);
  EXPECT_EQ(line.Name(), "LineGraph");
  EXPECT_FALSE(line.Drawn()) << "nothing shows before the first draw";
  line.SetDrawTransform(&frame);
  line.Draw();
  ASSERT_TRUE(line.Drawn());
  EXPECT_EQ(line.DrawnPoints()[1], glm::vec3(11, 0, 0));

  frame.SetPosition({20, 0, 0});
  scene.RunFrames(1);
  EXPECT_EQ(line.DrawnPoints()[1], glm::vec3(11, 0, 0)) << "not drawn again: it stays";
  line.DrawAuto();
  scene.RunFrames(1);
  EXPECT_EQ(line.DrawnPoints()[1], glm::vec3(21, 0, 0));
  line.StopDrawingAuto();
  frame.SetPosition({30, 0, 0});
  scene.RunFrames(1);
  EXPECT_EQ(line.DrawnPoints()[1], glm::vec3(21, 0, 0));

  scene.Destroy(&frame);
  line.Draw();
  EXPECT_FALSE(line.Drawn());

  Ref<Line> handle(&line);
  line.Destroy();
  scene.RunFrames(1);
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_EQ(scene.FindObject("LineGraph"), nullptr);
}

}  // namespace
}  // namespace engine

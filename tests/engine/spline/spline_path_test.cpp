/*
 * Checks the geometry a SplinePath gives back: positions, direction frames, lengths, travel,
 * projection and rebuilding after a change. The tests build paths in a fresh scene, query them by
 * percent or point index, and compare the answers with known shapes or with another query on the
 * same path. Percent means the share of the world length, not of the point count, and many checks
 * turn percents into lengths on that basis. Exact comparisons are kept for values that must not
 * drift, such as the two ends, while other results get a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/spline/spline.h"
#include "spline_fixture.h"

using namespace engine;
using spline_test::ExpectNear;
using spline_test::MakePath;

namespace {

// Reflects a vector across the plane x = 0. It serves positions and directions alike.
glm::vec3 MirrorX(glm::vec3 v) { return {-v.x, v.y, v.z}; }

// Copies the points, flips x and sends them back through SetPoints, so the path rebuilds as it
// would for a caller. Normals are left alone, which is a correct mirror only while they have no x
// part, as with the fixture's (0, 1, 0).
void MirrorPoints(SplinePath& path) {
  std::vector<SplinePoint> pts(path.Points().begin(), path.Points().end());
  for (SplinePoint& p : pts) p.position.x = -p.position.x;
  path.SetPoints(pts);
}

struct Shape {
  const char* name;
  std::vector<glm::vec3> points;
};

// Covers the smallest curve, uneven spacing, a tight turn and a repeated point, whose segment has
// no length.
std::vector<Shape> Shapes() {
  return {
      {"two points", {{1, 0, 0}, {3, 1, 10}}},
      {"winding", spline_test::WindingTrack()},
      {"hairpin", spline_test::HairpinTrack()},
      {"coincident points", {{0, 0, 0}, {0, 0, 5}, {0, 0, 5}, {2, 0, 9}}},
  };
}

class SplinePathTest : public ::testing::Test {
 protected:
  Scene scene;
};

TEST_F(SplinePathTest, PassesThroughEveryControlPointInWorldSpace) {
  for (const Shape& shape : Shapes()) {
    SCOPED_TRACE(shape.name);
    SplinePath& path = MakePath(scene, shape.name, shape.points);
    Object& o = path.GetObject();
    // Moves, turns and scales the object so that local and world positions differ. A query that
    // skipped the transform would fail.
    o.SetPosition({5, -1, 2});
    o.SetRotation(EulerToQuat({10, 35, 0}));
    o.SetLocalScale({2, 2, 2});
    // Starts below 0 so that the first percent passes. The comparison allows equal values because
    // coincident points share a percent.
    double previous = -1.0;
    for (size_t i = 0; i < shape.points.size(); ++i) {
      const glm::vec3 world = o.TransformPoint(shape.points[i]);
      const double percent = path.GetPointPercent(i);
      EXPECT_GE(percent, previous);
      previous = percent;
      ExpectNear(path.EvaluatePoint(i).position, world, 1e-4f, "sample at the point");
      EXPECT_DOUBLE_EQ(path.EvaluatePoint(i).percent, percent);
      // The point is also reached through its percent, which goes by way of the length, so the
      // tolerance is ten times wider than for the direct query.
      ExpectNear(path.Evaluate(percent).position, world, 1e-3f, "evaluate at the point's percent");
    }
    EXPECT_EQ(path.GetPointPercent(0), 0.0);
    EXPECT_EQ(path.GetPointPercent(shape.points.size() - 1), 1.0);
  }
}

TEST_F(SplinePathTest, MirroringOnceMirrorsEverySampleAndTwiceRestoresThePath) {
  for (const Shape& shape : Shapes()) {
    SCOPED_TRACE(shape.name);
    SplinePath& path = MakePath(scene, shape.name, shape.points);
    std::vector<SplineSample> original;
    // Samples are stored by value, since the path is about to be rebuilt under them.
    for (int i = 0; i <= 100; ++i) original.push_back(path.Evaluate(i / 100.0));
    const float length = path.Length();

    MirrorPoints(path);
    EXPECT_NEAR(path.Length(), length, 1e-4f * length);
    for (int i = 0; i <= 100; ++i) {
      const SplineSample s = path.Evaluate(i / 100.0);
      const SplineSample& o = original[static_cast<size_t>(i)];
      ExpectNear(s.position, MirrorX(o.position), 1e-4f, "position");
      ExpectNear(s.forward, MirrorX(o.forward), 1e-4f, "forward");
      ExpectNear(s.up, MirrorX(o.up), 1e-4f, "up");
      // Right stays on the right hand of the (mirrored) direction of travel.
      ExpectNear(s.right, -MirrorX(o.right), 1e-4f, "right");
    }

    MirrorPoints(path);
    // Negating a float twice is exact, so the points must match without a tolerance.
    for (size_t i = 0; i < shape.points.size(); ++i) EXPECT_EQ(path.GetPoint(i).position, shape.points[i]);
    for (int i = 0; i <= 100; ++i) {
      const SplineSample s = path.Evaluate(i / 100.0);
      // Equal points must give equal samples to the last bit, which shows that nothing of the
      // mirrored shape lingers after the rebuild.
      EXPECT_EQ(s.position, original[static_cast<size_t>(i)].position);
      EXPECT_EQ(s.forward, original[static_cast<size_t>(i)].forward);
    }
  }
}

TEST_F(SplinePathTest, SamplesHaveAnOrthonormalFrameAlongTheCurve) {
  SplinePath& path = MakePath(scene, "winding", spline_test::WindingTrack());
  const float length = path.Length();
  // Leaves out both ends so that the probes 0.01 units ahead and behind stay inside the path.
  for (int i = 1; i < 200; ++i) {
    const double p = i / 200.0;
    const SplineSample s = path.Evaluate(p);
    EXPECT_NEAR(glm::length(s.forward), 1.0f, 1e-4f);
    EXPECT_NEAR(glm::length(s.up), 1.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(s.forward, s.up), 0.0f, 1e-4f);
    ExpectNear(s.right, glm::cross(s.up, s.forward), 1e-4f, "right = up x forward");
    EXPECT_GT(s.up.y, 0.5f) << "points carry world-up normals";
    // Forward agrees with the direction the curve actually moves in.
    const glm::vec3 ahead = path.EvaluatePosition(p + 0.01 / length);
    const glm::vec3 behind = path.EvaluatePosition(p - 0.01 / length);
    // The chord between the two probes approximates the tangent. A dot product above 0.999 allows
    // an angle of about 2.5 degrees.
    EXPECT_GT(glm::dot(glm::normalize(ahead - behind), s.forward), 0.999f);
  }
}

TEST_F(SplinePathTest, NoLoopsOrCuspsWhereClosePointsMeetFarOnes) {
  // A short hop between long legs: a uniformly parameterised curve loops back here.
  SplinePath& path = MakePath(scene, "hop", {{0, 0, 0}, {0, 0, 10}, {0.3f, 0, 10.2f}, {10, 0, 10.5f}, {10, 0, 0}});
  for (size_t i = 0; i + 1 < path.PointCount(); ++i) {
    // The straight direction from one point to the next, against which the curve's heading is
    // measured.
    const glm::vec3 chord = glm::normalize(path.GetPoint(i + 1).position - path.GetPoint(i).position);
    const double a = path.GetPointPercent(i), b = path.GetPointPercent(i + 1);
    // Checks 51 headings per segment, both ends included. A dot product above 0.5 keeps each
    // within 60 degrees of the chord, which a curve doubling back would break.
    for (int k = 0; k <= 50; ++k)
      EXPECT_GT(glm::dot(path.Evaluate(a + (b - a) * k / 50.0).forward, chord), 0.5f) << "segment " << i << " step " << k;
  }
}

TEST_F(SplinePathTest, PercentIsUniformInLength) {
  // The middle point sits at 2 of 10 units. Sharing percent out by point would put 0.5 at z = 2,
  // while sharing it by length puts it at z = 5.
  SplinePath& straight = MakePath(scene, "straight", {{0, 0, 0}, {0, 0, 2}, {0, 0, 10}});
  EXPECT_NEAR(straight.Length(), 10.0f, 1e-4f);
  // Unevenly spaced points must not bend the speed along the path.
  for (double p : {0.1, 0.37, 0.5, 0.93}) EXPECT_NEAR(straight.EvaluatePosition(p).z, 10.0 * p, 1e-3) << p;

  SplinePath& curve = MakePath(scene, "hairpin", spline_test::HairpinTrack());
  // Equal percent steps should cover equal distances. The gap between samples is a chord, a little
  // shorter than the curve, so 2 percent of slack is allowed.
  const float step = curve.Length() / 400.0f;
  glm::vec3 last = curve.EvaluatePosition(0.0);
  for (int i = 1; i <= 400; ++i) {
    const glm::vec3 p = curve.EvaluatePosition(i / 400.0);
    EXPECT_NEAR(glm::length(p - last), step, 0.02f * step) << i;
    last = p;
  }
}

TEST_F(SplinePathTest, LengthsAddUpAndMatchTheGeometry) {
  // Points on a quarter circle of radius 10: the curve stays close to the arc.
  std::vector<glm::vec3> arc;
  // Nine points from 0 to 90 degrees on a circle centred at (10, 0, 0), starting at the origin and
  // heading along z.
  for (int i = 0; i <= 8; ++i) {
    const float a = glm::half_pi<float>() * static_cast<float>(i) / 8.0f;
    arc.emplace_back(10.0f - 10.0f * std::cos(a), 0.0f, 10.0f * std::sin(a));
  }
  SplinePath& path = MakePath(scene, "arc", arc);
  // A quarter of the circumference is 2 * pi * 10 / 4 = 5 * pi, about 15.7. The curve only
  // approximates the arc, so half a percent is allowed.
  EXPECT_NEAR(path.Length(), 5.0f * glm::pi<float>(), 0.005f * path.Length());
  EXPECT_FLOAT_EQ(path.CalculateLength(), path.Length());

  const double cuts[] = {0.0, 0.13, 0.5, 0.51, 0.9, 1.0};
  float sum = 0.0f;
  // Neighbouring pieces share a cut, so together they cover the path once without gaps, including
  // one piece of just a hundredth of it.
  for (size_t i = 0; i + 1 < std::size(cuts); ++i) sum += path.CalculateLength(cuts[i], cuts[i + 1]);
  EXPECT_NEAR(sum, path.Length(), 1e-4f);
  // The result is an unsigned length: swapping the two ends does not change it.
  EXPECT_FLOAT_EQ(path.CalculateLength(0.7, 0.2), path.CalculateLength(0.2, 0.7));

  // Scale of the object scales world lengths.
  path.GetObject().SetLocalScale({3, 3, 3});
  // Three times the quarter arc: 3 * 5 * pi = 15 * pi.
  EXPECT_NEAR(path.Length(), 15.0f * glm::pi<float>(), 0.005f * path.Length());
}

TEST_F(SplinePathTest, TravelCoversTheDistanceAndStopsAtTheEnds) {
  SplinePath& path = MakePath(scene, "winding", spline_test::WindingTrack());
  const float length = path.Length();
  struct Case {
    double from;
    float distance;
    TravelDirection direction;
    double expectPercent;  // < 0: somewhere inside, checked through the length
    float expectMoved;
  };
  // When the distance is longer than what is left, the expected move is just the remainder: from
  // 0.9 forward by the full length covers 0.1 of it and ends at 1.
  const Case cases[] = {
      {0.0, 10.0f, TravelDirection::Forward, -1, 10.0f},
      {0.5, 10.0f, TravelDirection::Backward, -1, 10.0f},
      {0.9, length, TravelDirection::Forward, 1.0, 0.1f * length},
      {0.1, length, TravelDirection::Backward, 0.0, 0.1f * length},
      {1.0, 5.0f, TravelDirection::Forward, 1.0, 0.0f},
      {0.0, 5.0f, TravelDirection::Backward, 0.0, 0.0f},
      {0.3, 0.0f, TravelDirection::Forward, 0.3, 0.0f},
      {1.7, 5.0f, TravelDirection::Backward, -1, 5.0f},  // percent past the end counts as the end
      {0.4, -6.0f, TravelDirection::Forward, -1, 6.0f},  // a negative distance runs the other way
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " by " << c.distance);
    const TravelResult r = path.Travel(c.from, c.distance, c.direction);
    EXPECT_NEAR(r.moved, c.expectMoved, 1e-3f);
    if (c.expectPercent >= 0.0) {
      EXPECT_NEAR(r.percent, c.expectPercent, 1e-9);
    }
    // Mirrors the clamping of the start, so that the row starting at 1.7 is measured from 1.
    const double from = std::min(c.from, 1.0);
    // Checks the reported distance against a separate length query between start and result, which
    // also covers the rows without an expected percent.
    EXPECT_NEAR(path.CalculateLength(from, r.percent), r.moved, 1e-3f);
    // The percent grows when direction and sign agree. Forward by -6 and Backward by 10 both lower
    // it.
    const bool forward = (c.direction == TravelDirection::Forward) == (c.distance >= 0.0f);
    if (r.moved > 0.0f) {
      EXPECT_EQ(r.percent > from, forward);
    }
  }
  EXPECT_NEAR(path.PercentAtDistance(length * 0.25f), 0.25, 1e-6);
}

TEST_F(SplinePathTest, ProjectFindsTheNearestPercent) {
  SplinePath& path = MakePath(scene, "winding", spline_test::WindingTrack());
  path.GetObject().SetPosition({3, 0, -4});
  const float length = path.Length();
  for (double p : {0.0, 0.02, 0.25, 0.5, 0.61, 0.8, 0.999}) {
    SCOPED_TRACE(p);
    const SplineSample s = path.Evaluate(p);
    // Beside the track, over it, and on it.
    for (const glm::vec3& off : {glm::vec3(0), s.right * 0.8f, s.up * 1.5f - s.right * 0.5f}) {
      const double found = path.Project(s.position + off);
      // Both percents are multiplied by the length, so the tolerance is 0.003 world units however
      // long the track is.
      EXPECT_NEAR(found * length, p * length, 0.003) << "offset " << off.x << "," << off.y << "," << off.z;
    }
  }
  // Beyond the ends.
  const SplineSample end = path.Evaluate(1.0);
  // Points past an end must give exactly 1 or 0, not a value close to it.
  EXPECT_EQ(path.Project(end.position + end.forward * 5.0f), 1.0);
  const SplineSample start = path.Evaluate(0.0);
  EXPECT_EQ(path.Project(start.position - start.forward * 5.0f), 0.0);
  // A restricted range returns its nearest end for a point outside it.
  EXPECT_NEAR(path.Project(path.EvaluatePosition(0.9), 0.2, 0.4), 0.4, 1e-6);
}

TEST_F(SplinePathTest, MovingTheObjectOrPointsRebuildsWithoutAskingFirst) {
  SplinePath& path = MakePath(scene, "p", {{0, 0, 0}, {0, 0, 10}});
  const uint64_t v1 = path.Version();
  ExpectNear(path.Evaluate(1.0).position, {0, 0, 10}, 1e-5f, "before");

  path.GetObject().SetPosition({1, 2, 3});
  // The path is not told about the move: the next query must notice it by itself. The end at z =
  // 10 shifts by 3 to 13.
  ExpectNear(path.Evaluate(1.0).position, {1, 2, 13}, 1e-5f, "after moving the object");
  const uint64_t v2 = path.Version();
  EXPECT_GT(v2, v1);
  // Reading the version twice without a change gives the same number, so callers can compare
  // versions to detect a rebuild.
  EXPECT_EQ(path.Version(), v2) << "no change, no rebuild";

  path.SetPoint(1, SplinePoint{{0, 0, 20}});
  EXPECT_NEAR(path.Length(), 20.0f, 1e-4f);
  EXPECT_GT(path.Version(), v2);

  Object& parent = scene.CreateObject("parent");
  path.GetObject().SetParent(&parent, false);
  parent.SetRotation(EulerToQuat({0, 90, 0}));
  // A quarter turn about y takes the path's z direction to x. The change sits on the parent, so
  // the path has to notice more than its own object's transform.
  ExpectNear(path.Evaluate(0.0).forward, {1, 0, 0}, 1e-5f, "turned with its parent");
}

TEST_F(SplinePathTest, DegenerateAndBadPointsGiveSaneAnswers) {
  SplinePath& empty = MakePath(scene, "empty", {});
  empty.GetObject().SetPosition({4, 0, 0});
  // Without points the path answers with its object's position, and length, travel and projection
  // come out as zero.
  EXPECT_EQ(empty.Evaluate(0.5).position, glm::vec3(4, 0, 0));
  EXPECT_EQ(empty.Length(), 0.0f);
  EXPECT_EQ(empty.Travel(0.5, 3.0f).moved, 0.0f);
  EXPECT_EQ(empty.Project({1, 1, 1}), 0.0);

  SplinePath& single = MakePath(scene, "single", {{1, 2, 3}});
  EXPECT_EQ(single.Evaluate(0.7).position, glm::vec3(1, 2, 3));
  EXPECT_EQ(single.EvaluatePoint(0).position, glm::vec3(1, 2, 3));

  SplinePath& same = MakePath(scene, "same", {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}});
  const SplineSample s = same.Evaluate(0.5);
  EXPECT_EQ(s.position, glm::vec3(1, 0, 0));
  EXPECT_TRUE(std::isfinite(s.forward.x) && std::isfinite(s.right.x) && std::isfinite(s.up.x));
  // The total length is 0, so percents cannot be shares of it. The middle of three points gets 1 /
  // 2 = 0.5 from its index instead.
  EXPECT_EQ(same.GetPointPercent(1), 0.5);

  // A vertical climb along the points' own normal still gets a usable frame.
  SplinePath& up = MakePath(scene, "up", {{0, 0, 0}, {0, 10, 0}});
  // Forward and the points' normal are parallel here, so their cross product is zero and right has
  // to come from another axis.
  const SplineSample u = up.Evaluate(0.5);
  EXPECT_NEAR(glm::dot(u.forward, glm::vec3(0, 1, 0)), 1.0f, 1e-5f);
  EXPECT_NEAR(glm::length(u.right), 1.0f, 1e-5f);
  EXPECT_NEAR(glm::dot(u.right, u.forward), 0.0f, 1e-5f);

  // Non-finite percents and points are refused instead of poisoning the path.
  SplinePath& path = MakePath(scene, "p", {{0, 0, 0}, {0, 0, 10}});
  // A NaN percent is answered as the start of the path.
  EXPECT_EQ(path.Evaluate(std::nan("")).position, glm::vec3(0, 0, 0));
  log::SetPrinting(false);
  int errors = 0;
  engine::Connection id = log::AddListener([&](LogLevel level, std::string_view) { errors += level == LogLevel::Error; });
  // One bad coordinate refuses the whole list. This call, the write to point 5 and the read of
  // point 9 log one error each, which makes the three counted below.
  path.SetPoints(spline_test::ToPoints({{0, 0, 0}, {NAN, 0, 1}}));
  path.SetPoint(5, SplinePoint{});
  EXPECT_EQ(path.GetPoint(9).position, glm::vec3(0));
  id.Disconnect();
  log::SetPrinting(true);
  EXPECT_EQ(errors, 3);
  // The earlier two points are still in place, so a refused update leaves the path usable.
  EXPECT_EQ(path.PointCount(), 2u);
  EXPECT_NEAR(path.Length(), 10.0f, 1e-5f);
}

TEST_F(SplinePathTest, SizeAndNormalsComeFromThePoints) {
  Object& o = scene.CreateObject("banked");
  auto& path = o.AddComponent<SplinePath>();
  // The second point leans 45 degrees towards x and is three times as large, so both size and up
  // must change along the way.
  path.SetPoints({SplinePoint{{0, 0, 0}, {0, 1, 0}, 1.0f}, SplinePoint{{0, 0, 10}, glm::normalize(glm::vec3(1, 1, 0)), 3.0f}});
  const SplineSample mid = path.Evaluate(0.5);
  // Halfway between sizes 1 and 3.
  EXPECT_NEAR(mid.size, 2.0f, 1e-4f);
  const SplineSample end = path.Evaluate(1.0);
  ExpectNear(end.up, glm::normalize(glm::vec3(1, 1, 0)), 1e-4f, "banked at the end");
  EXPECT_GT(mid.up.x, 0.0f);
  // The lean at the middle lies between none and the full lean at the end, so up turns gradually
  // instead of switching at a point.
  EXPECT_LT(mid.up.x, end.up.x);
}

}  // namespace

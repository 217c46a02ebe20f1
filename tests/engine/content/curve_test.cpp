/*
 * Evaluates keyframe curves at chosen times and compares them with values worked out from cubic
 * Hermite segments. Hand-made keys come first, then weighted tangents, then tangents that the
 * curve makes from plain points. The edges are covered too: no keys, one key, times outside the
 * keys, steps and a time that is not a number.
 */
#include <gtest/gtest.h>

#include "engine/content/curve.h"

namespace engine {
namespace {

struct CurveCase {
  const char* name;
  std::vector<CurveKey> keys;
  float time;
  float expected;
};

// Takes time, value, in tangent and out tangent in that order, and leaves weighting at its
// defaults.
CurveKey K(float t, float v, float in, float out) { return CurveKey{.time = t, .value = v, .inTangent = in, .outTangent = out}; }

TEST(Curve, EvaluatesLikeAnAnimationCurve) {
  // An infinite tangent marks a step. On either side of a segment, and with either sign, it holds
  // the left value until the right key's time.
  const float inf = Curve::kStep;
  // Half way, a segment is the mean of its two values plus an eighth of (out - in), each slope
  // times the interval. For slopes 1 and -1 over an interval of 2 that is 0 + (2 + 2) / 8 = 0.5.
  // For values 0 and 1 with slopes 0 and 2 over 1 it is 0.5 - 2 / 8 = 0.25.
  const std::vector<CurveCase> cases = {
      {"linear keys, midway", {K(0, 0, 2, 2), K(2, 4, 2, 2)}, 1.0f, 2.0f},
      {"linear keys, quarter", {K(0, 0, 2, 2), K(2, 4, 2, 2)}, 0.5f, 1.0f},
      {"flat tangents, midway", {K(0, 0, 0, 0), K(1, 1, 0, 0)}, 0.5f, 0.5f},
      {"flat tangents, quarter (3s^2 - 2s^3)", {K(0, 0, 0, 0), K(1, 1, 0, 0)}, 0.25f, 0.15625f},
      // Tangents are slopes per unit time: over an interval of 2 they count twice.
      {"tangents scaled by the interval", {K(0, 0, 0, 1), K(2, 0, -1, 0)}, 1.0f, 0.5f},
      // The left key's out and the right key's in tangent shape a segment, not the others.
      {"in tangent of the right key", {K(0, 0, 5, 0), K(1, 1, 2, 7), K(2, 1, 0, 0)}, 0.5f, 0.25f},
      {"out tangent of the left key", {K(0, 0, 5, 0), K(1, 1, 2, 0), K(2, 1, 0, 0)}, 1.5f, 1.0f},
      {"third segment of three", {K(0, 0, 10, 10), K(1, 10, 0, 0), K(3, 10, 0, 0)}, 2.0f, 10.0f},
      {"clamped before the first key", {K(1, 3, 4, 4), K(2, 7, 4, 4)}, -5.0f, 3.0f},
      {"clamped after the last key", {K(1, 3, 4, 4), K(2, 7, 4, 4)}, 9.0f, 7.0f},
      {"exactly on an inner key", {K(0, 0, 1, 1), K(1, 5, 0, 0), K(2, 0, 1, 1)}, 1.0f, 5.0f},
      {"step: infinite out tangent holds the left value", {K(0, 1, 0, inf), K(1, 3, 0, 0)}, 0.99f, 1.0f},
      {"step: infinite in tangent holds the left value", {K(0, 1, 0, 0), K(1, 3, -inf, 0)}, 0.5f, 1.0f},
      {"step: the right key's value from its time on", {K(0, 1, 0, inf), K(1, 3, 0, 0)}, 1.0f, 3.0f},
      {"a single key is constant", {K(4, 2.5f, 9, 9)}, -100.0f, 2.5f},
      {"a single key is constant after it", {K(4, 2.5f, 9, 9)}, 100.0f, 2.5f},
      {"no keys give 0", {}, 1.0f, 0.0f},
  };
  for (const CurveCase& c : cases) {
    Curve curve(c.keys);
    EXPECT_NEAR(curve.Evaluate(c.time), c.expected, 1e-5f) << c.name;
  }
}

TEST(Curve, KeysAreSortedAndTimesReported) {
  // The keys are given out of order on purpose. Segments can be found by time only once they are
  // sorted, and the duration runs from the first key, 3 - 0.5 = 2.5.
  Curve c({K(3, 1, 0, 0), K(0.5f, 0, 0, 0), K(1, 2, 0, 0)});
  EXPECT_FLOAT_EQ(c.GetMinTime(), 0.5f);
  EXPECT_FLOAT_EQ(c.GetMaxTime(), 3.0f);
  EXPECT_FLOAT_EQ(c.GetDuration(), 2.5f);
  EXPECT_FLOAT_EQ(c.Evaluate(1.0f), 2.0f);
  Curve empty;
  EXPECT_EQ(empty.GetMaxTime(), 0.0f);
  EXPECT_EQ(empty.GetDuration(), 0.0f);
}

TEST(Curve, NanTimeReadsTheFirstKey) {
  Curve c = Curve::Linear(0, 2, 1, 4);
  // Comparisons with NaN are false, so the clamps at either end cannot be relied on to catch it.
  // The result must still be a plain number.
  EXPECT_FLOAT_EQ(c.Evaluate(std::nanf("")), 2.0f);
}

TEST(Curve, WeightsOfOneThirdAreThePlainHermiteCurve) {
  CurveKey a = K(0, 0, 0, 3), b = K(2, 1, -2, 0);
  Curve plain({a, b});
  // With handles a third of the interval long, time runs evenly along the segment, so the weighted
  // path has to agree with the plain one.
  a.outWeighted = b.inWeighted = true;  // weights stay 1/3
  Curve weighted({a, b});
  for (float t = 0.0f; t <= 2.0f; t += 0.125f) EXPECT_NEAR(weighted(t), plain(t), 1e-4f) << t;
}

TEST(Curve, WeightedHandlesOnTheLineKeepItStraight) {
  // Both handles lie on the line v = 2t, whatever their length, so the segment is that line.
  CurveKey a = K(0, 0, 2, 2), b = K(1, 2, 2, 2);
  a.outWeighted = b.inWeighted = true;
  // Uneven handles make time run unevenly along the segment. Half way along it, time is 0.75 * 0.9
  // + 0.125 = 0.8, so the curve must first find the place that belongs to a time. Taking 0.8
  // itself as the place would give about 1.89 in place of 1.6.
  a.outWeight = 0.9f;
  b.inWeight = 0.1f;
  Curve c({a, b});
  EXPECT_NEAR(c(0.3f), 0.6f, 1e-4f);
  EXPECT_NEAR(c(0.8f), 1.6f, 1e-4f);
}

TEST(Curve, MadeTangents) {
  Curve linear = Curve::FromPoints({{0, 0}, {1, 10}, {3, 10}}, CurveTangents::Linear);
  // Slopes come from the neighbours: 10 per unit on the first segment and 0 on the second, which
  // stays at 10.
  EXPECT_NEAR(linear(0.5f), 5.0f, 1e-5f);
  EXPECT_NEAR(linear(2.0f), 10.0f, 1e-5f);
  Curve flat = Curve::FromPoints({{0, 0}, {1, 1}}, CurveTangents::Flat);
  EXPECT_NEAR(flat(0.25f), 0.15625f, 1e-5f);
}

TEST(Curve, SmoothTangentsNeverSwingPastMonotoneData) {
  // Uneven steps are where ordinary smooth tangents overshoot.
  Curve c = Curve::FromPoints({{0, 0}, {1, 10}, {2, 11}, {5, 100}, {6, 100}}, CurveTangents::Smooth);
  // The value is walked in small steps, and it may neither fall back nor pass the last key's 100,
  // apart from rounding.
  float previous = c(0.0f);
  for (float t = 0.0f; t <= 6.0f; t += 0.01f) {
    const float v = c(t);
    EXPECT_GE(v, previous - 1e-4f) << t;
    EXPECT_LE(v, 100.0f + 1e-4f) << t;
    previous = v;
  }
  // A key where the data turns gets a flat slope, so the peak is the key itself.
  Curve peak = Curve::FromPoints({{0, 0}, {1, 1}, {2, 0}}, CurveTangents::Smooth);
  // The slopes on either side are 1 and -1. The tangent is compared exactly, since even a small
  // slope would lift the curve above the key.
  EXPECT_EQ(peak.Keys()[1].outTangent, 0.0f);
  for (float t = 0.0f; t <= 2.0f; t += 0.05f) EXPECT_LE(peak(t), 1.0f + 1e-5f);
}

}  // namespace
}  // namespace engine

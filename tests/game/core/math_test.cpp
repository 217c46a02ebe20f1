/*
 * Checks the small maths helpers against worked values: short angles, rounding to a step, MinMax
 * ranges, and vector and colour helpers. Most tests are plain tables or single calls; the one for
 * random values swaps in a recording source to see which draws are made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/core/misc_math.h"
#include "game/core/min_max.h"
#include "game/core/random.h"
#include "recording_random.h"

using namespace KovraBase;

TEST(MiscMathTest, GetShortAngle) {
  struct Case { float in, out; };
  // Angles above 180 come back a full turn lower: 180.5 - 360 = -179.5 and 359 - 360 = -1. Exactly
  // 180 stays as it is.
  for (Case c : {Case{0, 0}, Case{180, 180}, Case{180.5f, -179.5f}, Case{359, -1}, Case{90, 90}})
    EXPECT_FLOAT_EQ(MiscMath::GetShortAngle(c.in), c.out) << c.in;
}

TEST(MiscMathTest, RoundingSendsExactHalvesToTheEvenNeighbour) {
  struct Case { float f, step; int32_t round; float floor, ceil; };
  // The value is divided by the step, rounded and multiplied back, so the tie is judged in steps:
  // 25 / 10 = 2.5 goes to 2 and gives 20, while 35 / 10 = 3.5 goes to 4 and gives 40. Floor and
  // ceil follow the sign: -7 in steps of 5 is -1.4 steps, giving -10 and -5.
  const Case cases[] = {
      {2.5f, 1, 2, 2, 3},     {3.5f, 1, 4, 3, 4},      {-2.5f, 1, -2, -3, -2},
      {0.5f, 1, 0, 0, 1},     {1.49f, 1, 1, 1, 2},     {25, 10, 20, 20, 30},
      {35, 10, 40, 30, 40},   {-7, 5, -5, -10, -5},    {7.5f, 5, 10, 5, 10},
      // 0.7f is just below 0.7: ten steps of it are still 7, not 6.99999988 cut down to 6.
      {7, 0.7f, 7, 7, 7},     {6.9f, 0.7f, 7, 6.3f, 7}, {-7, 0.7f, -7, -7, -7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MiscMath::RoundToInt(c.f, c.step), c.round) << c.f << " step " << c.step;
    EXPECT_FLOAT_EQ(MiscMath::RoundTo(c.f, c.step), static_cast<float>(c.round)) << c.f;
    // The integer form drops the fraction of the stepped result: 6.9 in steps of 0.7 floors to
    // 6.3, and so to 6.
    EXPECT_EQ(MiscMath::FloorToInt(c.f, c.step), static_cast<int32_t>(c.floor)) << c.f;
    EXPECT_FLOAT_EQ(MiscMath::FloorTo(c.f, c.step), c.floor) << c.f;
    EXPECT_EQ(MiscMath::CeilToInt(c.f, c.step), static_cast<int32_t>(c.ceil)) << c.f;
    EXPECT_FLOAT_EQ(MiscMath::CeilTo(c.f, c.step), c.ceil) << c.f;
  }
  EXPECT_EQ(MiscMath::RoundToEvenInt(4.5), 4);
  EXPECT_EQ(MiscMath::RoundToEvenInt(-0.5), 0);
  EXPECT_EQ(MiscMath::RoundToEvenInt(1234567.5), 1234568);
}

TEST(MiscMathTest, OutOfRangeAndBadStepsDoNotMisbehave) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 3e10 is beyond the 32-bit range, where a plain cast would be undefined behaviour. Results are
  // held at the nearest limit instead, and NaN becomes 0.
  EXPECT_EQ(MiscMath::RoundToInt(3e10f, 1), INT32_MAX);
  EXPECT_EQ(MiscMath::FloorToInt(-3e10f, 1), INT32_MIN);
  EXPECT_EQ(MiscMath::RoundToInt(nan, 1), 0);
  EXPECT_EQ(MiscMath::RoundToEvenInt(std::numeric_limits<double>::infinity()), INT32_MAX);
  // A zero step leaves the value unstepped instead of dividing by zero.
  EXPECT_EQ(MiscMath::RoundToInt(2.5f, 0), 2);
  EXPECT_FLOAT_EQ(MiscMath::FloorTo(2.7f, 0), 2.0f);
}

TEST(MinMaxTest, ArithmeticAndEdges) {
  MinMax m(2, 6);
  EXPECT_FLOAT_EQ(m.Lerp(0.5f), 4);
  // 2 + 1.5 * 4 = 8, past the upper end. InverseLerp does clamp: 5 gives 3 / 4 = 0.75, but 100
  // gives 1.
  EXPECT_FLOAT_EQ(m.Lerp(1.5f), 8) << "not clamped";
  EXPECT_FLOAT_EQ(m.InverseLerp(5), 0.75f);
  EXPECT_FLOAT_EQ(m.InverseLerp(100), 1);
  EXPECT_FLOAT_EQ(m.InverseLerp(-100), 0);
  EXPECT_FLOAT_EQ(MinMax(3, 3).InverseLerp(3), 0) << "no division by zero";
  EXPECT_FLOAT_EQ(m.Clamp(7), 6);
  EXPECT_FLOAT_EQ(m.Clamp(1), 2);
  EXPECT_TRUE(m.Contains(2) && m.Contains(6));
  EXPECT_FALSE(m.Contains(6.01f));
  EXPECT_EQ(MinMax(2, 6).Offset(1), MinMax(3, 7));
  // The amount is the total growth, half at each end: 2 - 1 = 1 and 6 + 1 = 7.
  EXPECT_EQ(MinMax(2, 6).Expand(2), MinMax(1, 7));
  EXPECT_EQ(MinMax(-40, 25.5f).ToString(), "-40 - 25.5");
}

TEST(MinMaxTest, FromArrayWidensFromTheInvertedLargestFloat) {
  const std::vector<float> values{3, -1, 8};
  EXPECT_EQ(MinMax(values), MinMax(-1, 8));
  // With no values the starting pair remains, its min above its max, so callers can't treat the
  // result as a normal range.
  MinMax empty{std::span<const float>()};
  EXPECT_EQ(empty.min, std::numeric_limits<float>::max());
  EXPECT_EQ(empty.max, -std::numeric_limits<float>::max());
}

TEST(MinMaxTest, GetRandomValueIsOneSharedFloatDraw) {
  testing_random::RecordingSource source;
  Random::ScopedSource scope(source);
  // A draw of 1 gives -40 + 1 * 65 = 25. The recorded calls then show that exactly one float was
  // drawn, so the sequence for other users of the source moves on by one.
  source.floats = {1.0f};
  EXPECT_FLOAT_EQ(MinMax(-40, 25).GetRandomValue(), 25) << "the upper end is included";
  EXPECT_EQ(source.calls, (std::vector<std::string>{"float"}));
}

TEST(ExtensionsTest, VectorsAndColours) {
  using namespace VectorExtensions;
  glm::vec3 v(3, 4, 12);
  EXPECT_EQ(WithX(v, 1), glm::vec3(1, 4, 12));
  EXPECT_EQ(WithY(v, 1), glm::vec3(3, 1, 12));
  EXPECT_EQ(WithZ(v, 1), glm::vec3(3, 4, 1));
  // Only x and y count: the root of 9 + 16 is 5. With z included it would be 13.
  EXPECT_FLOAT_EQ(MagnitudeXY(v), 5);
  EXPECT_EQ(Vector2XZ(v), glm::vec2(3, 12));
  EXPECT_EQ(Vector3XZ(glm::vec2(3, 12), 7), glm::vec3(3, 7, 12));
  glm::vec4 c(0.1f, 0.2f, 0.3f, 0.4f);
  // The colour comes from the first argument and only the alpha from the second, whose white is
  // ignored.
  EXPECT_EQ(ColorExtensions::MixWithAlpha(c, glm::vec4(1, 1, 1, 0.9f)), glm::vec4(0.1f, 0.2f, 0.3f, 0.9f));
  EXPECT_EQ(ColorExtensions::MixWithAlpha(c, 0.0f), glm::vec4(0.1f, 0.2f, 0.3f, 0.0f));
}

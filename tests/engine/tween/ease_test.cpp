/*
 * Checks easing curves through the call that maps progress to a value, and the lookup from a name
 * back to an ease. One test walks a table of expected values at the quarter points. The other two
 * count from 0 up to kEaseCount and cast the index to Ease, so they rely on the enum running from
 * 0 without gaps. Failures carry the name from EaseName, since a loop would otherwise hide which
 * ease broke.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

#include "engine/tween/ease.h"

using namespace engine;

namespace {
// One row of expectations. Progress 0 and 1 need no column, as the test demands exactly those
// values at the ends. Inside, a value may leave that range: InBack is -0.087698 at half time,
// OutBack 1.087698.
struct EaseCase {
  Ease ease;
  float quarter, half, threeQuarters;
};

// Reference values computed by hand from the textbook formulas (Back overshoot 1.70158,
// Elastic period 0.3, or 0.45 for InOut).
const EaseCase kCases[] = {
    {Ease::Linear, 0.25f, 0.5f, 0.75f},
    {Ease::InSine, 0.076120f, 0.292893f, 0.617317f},
    {Ease::OutSine, 0.382683f, 0.707107f, 0.923880f},
    {Ease::InOutSine, 0.146447f, 0.5f, 0.853553f},
    {Ease::InQuad, 0.0625f, 0.25f, 0.5625f},
    {Ease::OutQuad, 0.4375f, 0.75f, 0.9375f},
    {Ease::InOutQuad, 0.125f, 0.5f, 0.875f},
    {Ease::InCubic, 0.015625f, 0.125f, 0.421875f},
    {Ease::OutCubic, 0.578125f, 0.875f, 0.984375f},
    {Ease::InOutCubic, 0.0625f, 0.5f, 0.9375f},
    {Ease::InQuart, 0.003906f, 0.0625f, 0.316406f},
    {Ease::OutQuart, 0.683594f, 0.9375f, 0.996094f},
    {Ease::InOutQuart, 0.03125f, 0.5f, 0.96875f},
    {Ease::InQuint, 0.000977f, 0.03125f, 0.237305f},
    {Ease::OutQuint, 0.762695f, 0.96875f, 0.999023f},
    {Ease::InOutQuint, 0.015625f, 0.5f, 0.984375f},
    {Ease::InExpo, 0.005524f, 0.03125f, 0.176777f},
    {Ease::OutExpo, 0.823223f, 0.96875f, 0.994476f},
    {Ease::InOutExpo, 0.015625f, 0.5f, 0.984375f},
    {Ease::InCirc, 0.031754f, 0.133975f, 0.338562f},
    {Ease::OutCirc, 0.661438f, 0.866025f, 0.968246f},
    {Ease::InBack, -0.064137f, -0.087698f, 0.182590f},
    {Ease::OutBack, 0.817410f, 1.087698f, 1.064137f},
    {Ease::InOutBack, -0.099682f, 0.5f, 1.099682f},
    {Ease::InElastic, -0.005524f, -0.015625f, 0.088388f},
    {Ease::OutElastic, 0.911612f, 1.015625f, 1.005524f},
    {Ease::InOutElastic, 0.011969f, 0.5f, 0.988031f},
    {Ease::InBounce, 0.027344f, 0.234375f, 0.527344f},
    {Ease::OutBounce, 0.472656f, 0.765625f, 0.972656f},
    {Ease::InOutBounce, 0.117188f, 0.5f, 0.882813f},
};
}  // namespace

TEST(Ease, MatchesHandValuesAtEndsAndInside) {
  for (const EaseCase& c : kCases) {
    SCOPED_TRACE(std::string(EaseName(c.ease)));
    EXPECT_FLOAT_EQ(EaseValue(c.ease, 0.0f), 0.0f);
    // The table is rounded to six decimals, so the inside points get an absolute tolerance.
    EXPECT_NEAR(EaseValue(c.ease, 0.25f), c.quarter, 2e-5f);
    EXPECT_NEAR(EaseValue(c.ease, 0.5f), c.half, 2e-5f);
    EXPECT_NEAR(EaseValue(c.ease, 0.75f), c.threeQuarters, 2e-5f);
    EXPECT_FLOAT_EQ(EaseValue(c.ease, 1.0f), 1.0f);
  }
}

TEST(Ease, ClampsProgressOutsideTheUnitRange) {
  for (int i = 0; i < kEaseCount; ++i) {
    Ease e = static_cast<Ease>(i);
    EXPECT_EQ(EaseValue(e, -0.5f), 0.0f) << EaseName(e);
    EXPECT_EQ(EaseValue(e, 1.5f), 1.0f) << EaseName(e);
    // NaN compares false with everything, so a clamp made of plain comparisons can let it through.
    // It has to count as progress 0.
    EXPECT_EQ(EaseValue(e, std::nanf("")), 0.0f) << EaseName(e);
  }
}

TEST(Ease, LooksUpEveryEaseByItsNameIgnoringCase) {
  for (int i = 0; i < kEaseCount; ++i) {
    Ease e = static_cast<Ease>(i);
    std::string name(EaseName(e));
    EXPECT_EQ(EaseByName(name), e);
    std::string upper;
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
    // first.
    for (char ch : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(EaseByName(upper), e) << upper;
  }
  // Near misses: an extra letter, an inner space, a family without its direction. The whole name
  // must match, not a prefix.
  for (const char* bad : {"", "OutQuadd", "Out Quad", "Elastic", "?"}) EXPECT_FALSE(EaseByName(bad)) << bad;
}

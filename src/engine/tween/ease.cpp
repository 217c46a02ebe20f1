/*
 * Maps linear progress to eased progress and converts eases to and from their names. EaseValue
 * settles both ends first, then picks a formula, sharing helpers for the power and bounce
 * families. Most In-Out eases run a half-height In curve up to t = 0.5 and a half-height Out curve
 * after it. The name functions both rely on kNames being in enum order.
 */
#include "engine/tween/ease.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {
namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;           // overshoot of the Back eases (about 10 %)
// Halving the curve's height would halve its overshoot too; the larger factor (about 2.595) brings
// it back to about 10 %.
constexpr float kBackInOut = kBack * 1.525f;
constexpr float kElasticPeriod = 0.3f;
constexpr float kElasticInOutPeriod = 0.45f;

// Four parabolas of equal steepness, 7.5625 being 2.75 squared, so neighbouring arcs meet at 1.
// For t = 0.5 the second applies: t becomes about -0.045 and the result is 0.0156 + 0.75 = 0.7656.
float OutBounce(float t) {
  if (t < 1.0f / 2.75f) return 7.5625f * t * t;
  if (t < 2.0f / 2.75f) { t -= 1.5f / 2.75f; return 7.5625f * t * t + 0.75f; }
  if (t < 2.5f / 2.75f) { t -= 2.25f / 2.75f; return 7.5625f * t * t + 0.9375f; }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}

float InPower(float t, int n) {
  float r = 1.0f;
  for (int i = 0; i < n; ++i) r *= t;
  return r;
}
// The In curve turned half around: for t = 0.5 and n = 3, 1 - 0.125 = 0.875.
float OutPower(float t, int n) { return 1.0f - InPower(1.0f - t, n); }
// With n = 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875; both halves meet at 0.5.
float InOutPower(float t, int n) {
  return t < 0.5f ? InPower(2.0f * t, n) * 0.5f : 1.0f - InPower(2.0f - 2.0f * t, n) * 0.5f;
}

// Must follow the order of Ease, because enum values index it directly. Too few names would still
// compile and leave empty entries at the end.
constexpr std::array<std::string_view, kEaseCount> kNames = {
    "Linear",
    "InSine", "OutSine", "InOutSine",
    "InQuad", "OutQuad", "InOutQuad",
    "InCubic", "OutCubic", "InOutCubic",
    "InQuart", "OutQuart", "InOutQuart",
    "InQuint", "OutQuint", "InOutQuint",
    "InExpo", "OutExpo", "InOutExpo",
    "InCirc", "OutCirc", "InOutCirc",
    "InBack", "OutBack", "InOutBack",
    "InElastic", "OutElastic", "InOutElastic",
    "InBounce", "OutBounce", "InOutBounce",
};
}  // namespace

float EaseValue(Ease ease, float t) {
  if (!(t > 0.0f)) return 0.0f;  // also catches NaN
  // Several formulas miss their exact ends (InExpo at 0 would give 2^-10, about 0.001), and the
  // square roots of the Circ eases need t within 0..1.
  if (t >= 1.0f) return 1.0f;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1.0f - std::cos(t * kPi * 0.5f);
    case Ease::OutSine: return std::sin(t * kPi * 0.5f);
    case Ease::InOutSine: return -0.5f * (std::cos(kPi * t) - 1.0f);
    case Ease::InQuad: return InPower(t, 2);
    case Ease::OutQuad: return OutPower(t, 2);
    case Ease::InOutQuad: return InOutPower(t, 2);
    case Ease::InCubic: return InPower(t, 3);
    case Ease::OutCubic: return OutPower(t, 3);
    case Ease::InOutCubic: return InOutPower(t, 3);
    case Ease::InQuart: return InPower(t, 4);
    case Ease::OutQuart: return OutPower(t, 4);
    case Ease::InOutQuart: return InOutPower(t, 4);
    case Ease::InQuint: return InPower(t, 5);
    case Ease::OutQuint: return OutPower(t, 5);
    case Ease::InOutQuint: return InOutPower(t, 5);
    case Ease::InExpo: return std::exp2(10.0f * (t - 1.0f));
    case Ease::OutExpo: return 1.0f - std::exp2(-10.0f * t);
    case Ease::InOutExpo:
      return t < 0.5f ? 0.5f * std::exp2(20.0f * t - 10.0f) : 1.0f - 0.5f * std::exp2(10.0f - 20.0f * t);
    case Ease::InCirc: return 1.0f - std::sqrt(1.0f - t * t);
    case Ease::OutCirc: { float u = t - 1.0f; return std::sqrt(1.0f - u * u); }
    case Ease::InOutCirc: {
      float u = 2.0f * t;
      if (u < 1.0f) return -0.5f * (std::sqrt(1.0f - u * u) - 1.0f);
      // Shifts the second half to -1..0: t = 0.75 gives u = -0.5 and a result of about 0.933.
      u -= 2.0f;
      return 0.5f * (std::sqrt(1.0f - u * u) + 1.0f);
    }
    // Dips below zero before rising: t = 0.5 gives about -0.088.
    case Ease::InBack: return t * t * ((kBack + 1.0f) * t - kBack);
    case Ease::OutBack: { float u = t - 1.0f; return u * u * ((kBack + 1.0f) * u + kBack) + 1.0f; }
    case Ease::InOutBack: {
      float u = 2.0f * t;
      if (u < 1.0f) return 0.5f * (u * u * ((kBackInOut + 1.0f) * u - kBackInOut));
      u -= 2.0f;
      return 0.5f * (u * u * ((kBackInOut + 1.0f) * u + kBackInOut) + 2.0f);
    }
    case Ease::InElastic: {
      // The quarter-period shift s puts the sine at -1 when u = 0, so the curve arrives at exactly
      // 1 as t reaches 1.
      const float p = kElasticPeriod, s = p / 4.0f, u = t - 1.0f;
      return -(std::exp2(10.0f * u) * std::sin((u - s) * 2.0f * kPi / p));
    }
    case Ease::OutElastic: {
      const float p = kElasticPeriod, s = p / 4.0f;
      return std::exp2(-10.0f * t) * std::sin((t - s) * 2.0f * kPi / p) + 1.0f;
    }
    case Ease::InOutElastic: {
      const float p = kElasticInOutPeriod, s = p / 4.0f, u = 2.0f * t - 1.0f;
      float wave = std::sin((u - s) * 2.0f * kPi / p);
      // At u = 0 the wave is -1, so both branches give 0.5 and join without a jump.
      if (u < 0.0f) return -0.5f * std::exp2(10.0f * u) * wave;
      return 0.5f * std::exp2(-10.0f * u) * wave + 1.0f;
    }
    case Ease::InBounce: return 1.0f - OutBounce(1.0f - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce:
      // Each half replays a full bounce at double speed: t = 0.25 gives 0.5 * (1 -
      // OutBounce(0.5)), about 0.117.
      return t < 0.5f ? 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t)) : 0.5f * OutBounce(2.0f * t - 1.0f) + 0.5f;
  }
  // A value outside the enum behaves as Linear.
  return t;
}

std::string_view EaseName(Ease ease) {
  auto i = static_cast<size_t>(ease);
  return i < kNames.size() ? kNames[i] : std::string_view("?");
}

std::optional<Ease> EaseByName(std::string_view name) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < kNames.size(); ++i) {
    std::string_view n = kNames[i];
    // The sizes must match first, since std::equal reads as many characters from name as n has.
    // Only ASCII letters are folded, independent of locale.
    if (n.size() == name.size() &&
        std::equal(n.begin(), n.end(), name.begin(), [&](char a, char b) { return lower(a) == lower(b); }))
      return static_cast<Ease>(i);
  }
  return std::nullopt;
}

}  // namespace engine

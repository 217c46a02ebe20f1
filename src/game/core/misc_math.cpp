#include "game/core/misc_math.h"

#include <cmath>
#include <limits>

#include "game/core/random.h"

namespace KovraBase {

namespace {
bool UsableStep(float step) { return step != 0.0f && std::isfinite(step); }

// Halves to even regardless of the current rounding mode.
double RoundHalfEven(double x) {
  double r = std::round(x);  // halves away from zero
  if (std::fabs(x - std::trunc(x)) == 0.5) r = 2.0 * std::round(x / 2.0);
  return r;
}

template <class Op>
double Stepped(float f, float step, Op op) {
  if (!UsableStep(step)) return op(static_cast<double>(f));
  // Float division and a float product, as the studio library does it, so 0.3 / 0.1 steps
  // match the designers' data. A wider product would keep 0.7f x 10 at 6.99999988, which the
  // conversion to int then truncates to 6.
  const float q = f / step;
  return static_cast<double>(step * static_cast<float>(op(static_cast<double>(q))));
}
}  // namespace

int32_t MiscMath::SaturatingInt(double f) {
  if (std::isnan(f)) return 0;
  if (f >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (f <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(f);
}

int32_t MiscMath::RoundToEvenInt(double f) {
  if (std::isnan(f)) return 0;
  return SaturatingInt(RoundHalfEven(f));
}

float MiscMath::FloorTo(float f, float step) { return static_cast<float>(Stepped(f, step, [](double x) { return std::floor(x); })); }
float MiscMath::CeilTo(float f, float step) { return static_cast<float>(Stepped(f, step, [](double x) { return std::ceil(x); })); }
float MiscMath::RoundTo(float f, float step) { return static_cast<float>(Stepped(f, step, RoundHalfEven)); }
int32_t MiscMath::FloorToInt(float f, float step) { return SaturatingInt(Stepped(f, step, [](double x) { return std::floor(x); })); }
int32_t MiscMath::CeilToInt(float f, float step) { return SaturatingInt(Stepped(f, step, [](double x) { return std::ceil(x); })); }
int32_t MiscMath::RoundToInt(float f, float step) { return RoundToEvenInt(Stepped(f, step, RoundHalfEven)); }

float GlobalRandomHelper::Sign() { return Random::Value() - 0.5f >= 0.0f ? 1.0f : -1.0f; }
int GlobalRandomHelper::SignAsInt() { return Random::Value() - 0.5f >= 0.0f ? 1 : -1; }

float GlobalRandomHelper::SignedRange(float min, float max) {
  float sign = Sign();  // first, so the order of draws is sign then magnitude
  return sign * Random::Range(min, max);
}

bool GlobalRandomHelper::Bool() { return Random::Value() > 0.5f; }

glm::vec3 GlobalRandomHelper::Range(const glm::vec3& min, const glm::vec3& max) {
  float x = Random::Range(min.x, max.x);
  float y = Random::Range(min.y, max.y);
  float z = Random::Range(min.z, max.z);
  return {x, y, z};
}

float VectorExtensions::MagnitudeXY(const glm::vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

}  // namespace KovraBase

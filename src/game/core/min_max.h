// KovraBase::MinMax: a float range used by tuning data (stock changes, wheel ranges, wealth
// sizes). May include the engine; never game/ above core. Plain value, no state.
#pragma once

#include <span>
#include <string>

namespace KovraBase {

struct MinMax {
  float min = 0.0f;
  float max = 0.0f;

  constexpr MinMax() = default;
  constexpr MinMax(float minimum, float maximum) : min(minimum), max(maximum) {}
  // Starts inverted at (largest float, -largest float) and widens over every element, so an
  // empty array leaves it inverted.
  explicit MinMax(std::span<const float> values);

  // A shared-generator float draw in [min, max], both ends included.
  float GetRandomValue() const;
  // Not clamped.
  float Lerp(float t) const { return min + (max - min) * t; }
  // Clamped to 0..1; 0 when min equals max.
  float InverseLerp(float value) const;
  float Clamp(float value) const;
  bool Contains(float value) const { return min <= value && value <= max; }
  // Both change this value and return the result.
  MinMax& Offset(float amount);
  MinMax& Expand(float amount);
  // "min - max".
  std::string ToString() const;

  bool operator==(const MinMax&) const = default;
};

}  // namespace KovraBase

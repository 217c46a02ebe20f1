/*
 * Implements a float range: building it from values, drawing from it, mapping values into it and
 * changing its bounds.
 */
#include "game/core/min_max.h"

#include <algorithm>
#include <limits>
#include <sstream>

#include "game/core/random.h"

namespace KovraBase {

// The lower start for max is the negated largest float, because numeric_limits min() is the
// smallest positive normal float and would beat negative values.
MinMax::MinMax(std::span<const float> values)
    : min(std::numeric_limits<float>::max()), max(-std::numeric_limits<float>::max()) {
  for (float v : values) {
    min = std::min(min, v);
    max = std::max(max, v);
  }
}

float MinMax::GetRandomValue() const { return Random::Range(min, max); }

float MinMax::InverseLerp(float value) const {
  // Avoids dividing by zero below. In a range of 10 to 20, the value 15 gives 0.5.
  if (min == max) return 0.0f;
  return std::clamp((value - min) / (max - min), 0.0f, 1.0f);
}

float MinMax::Clamp(float value) const {
  // Not std::clamp: an inverted range (min > max) is legal data here and must not be UB.
  if (value < min) return min;
  // For an inverted range of 5 to 1, the value 3 already returned 5 above, so the min test wins.
  if (value > max) return max;
  return value;
}

MinMax& MinMax::Offset(float amount) {
  min += amount;
  max += amount;
  return *this;
}

MinMax& MinMax::Expand(float amount) {
  // Half goes to each side, so the width grows by the whole amount: 2 to 6 expanded by 2 becomes 1
  // to 7.
  min -= amount * 0.5f;
  max += amount * 0.5f;
  return *this;
}

std::string MinMax::ToString() const {
  std::ostringstream os;
  os << min << " - " << max;
  return os.str();
}

}  // namespace KovraBase

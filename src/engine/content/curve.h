// Designer curves: keyed float-to-float curves evaluated like a game engine's animation curve
// (cubic Hermite between keys, clamped outside the keys, infinite tangents give steps).
// May include the engine; never game/. Stateless values: copy them freely.
#pragma once

#include <cmath>
#include <limits>
#include <vector>

namespace engine {

struct CurveKey {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;   // slope arriving at this key (value per unit of time)
  float outTangent = 0.0f;  // slope leaving this key
  // Bezier handle lengths as a share of the neighbouring interval; 1/3 is the plain Hermite
  // curve. Only read when the matching `weighted` flag is set.
  float inWeight = 1.0f / 3.0f;
  float outWeight = 1.0f / 3.0f;
  bool inWeighted = false;
  bool outWeighted = false;
};

// How tangents are made for keys that are given as plain (time, value) points.
enum class CurveTangents {
  Linear,  // straight lines between keys
  Flat,    // zero slope at every key: eases in and out of each key
  Smooth,  // slopes that keep monotone data monotone (no overshoot between keys)
};

class Curve {
 public:
  static constexpr float kStep = std::numeric_limits<float>::infinity();

  Curve() = default;
  // Keys are sorted by time; two keys at the same time are a broken contract.
  explicit Curve(std::vector<CurveKey> keys);

  // Keys from (time, value) points with tangents made by `mode`.
  static Curve FromPoints(const std::vector<std::pair<float, float>>& points, CurveTangents mode);
  static Curve Constant(float value);
  static Curve Linear(float t0, float v0, float t1, float v1);

  // The value at `time`: the first key's value before it, the last key's after it, 0 when
  // the curve has no keys. A NaN time evaluates as the first key's time.
  float Evaluate(float time) const;
  float operator()(float time) const { return Evaluate(time); }

  const std::vector<CurveKey>& Keys() const { return keys_; }
  bool Empty() const { return keys_.empty(); }
  size_t KeyCount() const { return keys_.size(); }

  // Time of the last key, of the first key, and their difference (0 for an empty curve).
  float GetMaxTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }
  float GetMinTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
  float GetDuration() const { return GetMaxTime() - GetMinTime(); }

  // Recomputes the tangents of every key (weights are cleared).
  void SetTangents(CurveTangents mode);

 private:
  std::vector<CurveKey> keys_;
};

}  // namespace engine

/*
 * Keeps a list of keys in rising time order and turns a time into a value. The constructor sorts
 * the keys, and FromPoints goes through it before SetTangents fills in the slopes, since those are
 * worked out from neighbouring keys. Evaluate clamps outside the keys, finds the two keys around
 * the time and blends them with the Hermite formula, or with the slower Bezier search when either
 * facing handle is weighted. Both the slopes and the blend divide by the gap between neighbouring
 * times, so they rely on no two keys sharing one.
 */
#include "engine/content/curve.h"

#include <algorithm>

#include "engine/log/log.h"

namespace engine {

Curve::Curve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
  for (size_t i = 1; i < keys_.size(); ++i)
    BR_ASSERT(keys_[i].time > keys_[i - 1].time,
              "Give every key of a curve its own time; two keys share one (a step is made with an infinite tangent).");
}

Curve Curve::FromPoints(const std::vector<std::pair<float, float>>& points, CurveTangents mode) {
  std::vector<CurveKey> keys;
  keys.reserve(points.size());
  for (const auto& [t, v] : points) keys.push_back(CurveKey{.time = t, .value = v});
  Curve c(std::move(keys));
  c.SetTangents(mode);
  return c;
}

Curve Curve::Constant(float value) { return Curve({CurveKey{.time = 0.0f, .value = value}}); }

Curve Curve::Linear(float t0, float v0, float t1, float v1) {
  return FromPoints({{t0, v0}, {t1, v1}}, CurveTangents::Linear);
}

void Curve::SetTangents(CurveTangents mode) {
  const size_t n = keys_.size();
  // Reads key i + 1, so i may be at most n - 2. The single-key case leaves the loop body before
  // any call, and the last key falls back to secant(n - 2).
  auto secant = [&](size_t i) {  // slope from key i to key i + 1
    return (keys_[i + 1].value - keys_[i].value) / (keys_[i + 1].time - keys_[i].time);
  };
  for (size_t i = 0; i < n; ++i) {
    CurveKey& k = keys_[i];
    k.inWeighted = k.outWeighted = false;
    k.inWeight = k.outWeight = 1.0f / 3.0f;
    if (mode == CurveTangents::Flat || n == 1) {
      k.inTangent = k.outTangent = 0.0f;
      continue;
    }
    const bool first = i == 0, last = i + 1 == n;
    if (mode == CurveTangents::Linear) {
      k.inTangent = first ? secant(0) : secant(i - 1);
      k.outTangent = last ? secant(n - 2) : secant(i);
      continue;
    }
    // Smooth: the shape-preserving slopes of monotone cubic interpolation. A key where the
    // data turns gets a flat slope, so the curve never swings past its keys.
    float m;
    if (first) {
      m = secant(0);
    } else if (last) {
      m = secant(n - 2);
    } else {
      const float d0 = secant(i - 1), d1 = secant(i);
      const float h0 = k.time - keys_[i - 1].time, h1 = keys_[i + 1].time - k.time;
      // A zero slope must also land here, because the mean below divides by both slopes.
      if (d0 * d1 <= 0.0f) {
        m = 0.0f;
      } else {
        // A harmonic mean of the two slopes, weighted by the interval lengths, which stays near
        // the gentler one. With both intervals 1 and slopes 1 and 3, both weights are 3 and m = 6
        // / (3 + 1) = 1.5, not the plain average of 2.
        const float w1 = 2.0f * h1 + h0, w2 = h1 + 2.0f * h0;
        m = (w1 + w2) / (w1 / d0 + w2 / d1);
      }
    }
    k.inTangent = k.outTangent = m;
  }
}

namespace {

float Hermite(const CurveKey& a, const CurveKey& b, float s) {
  const float dt = b.time - a.time;
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  const float h10 = s3 - 2.0f * s2 + s;
  const float h01 = -2.0f * s3 + 3.0f * s2;
  const float h11 = s3 - s2;
  // Tangents are per unit of time while s runs from 0 to 1 over the segment, hence the factor dt.
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

// A weighted segment is a 2D cubic Bezier in (time, value); find the curve parameter whose
// time matches, then read the value there.
float WeightedBezier(const CurveKey& a, const CurveKey& b, float u) {
  const float dt = b.time - a.time;
  const float w1 = a.outWeighted ? a.outWeight : 1.0f / 3.0f;
  const float w2 = b.inWeighted ? b.inWeight : 1.0f / 3.0f;
  auto bez = [](float p0, float p1, float p2, float p3, float s) {
    const float r = 1.0f - s;
    return r * r * r * p0 + 3.0f * r * r * s * p1 + 3.0f * r * s * s * p2 + s * s * s * p3;
  };
  // Normalised time of the control points: 0, w1, 1 - w2, 1. With weights in 0..1 this is
  // non-decreasing in s, so bisection finds the parameter.
  float lo = 0.0f, hi = 1.0f;
  for (int i = 0; i < 40; ++i) {
    const float mid = 0.5f * (lo + hi);
    if (bez(0.0f, w1, 1.0f - w2, 1.0f, mid) < u) lo = mid;
    else hi = mid;
  }
  const float s = 0.5f * (lo + hi);
  const float p1 = a.value + w1 * dt * a.outTangent;
  const float p2 = b.value - w2 * dt * b.inTangent;
  return bez(a.value, p1, p2, b.value, s);
}

}  // namespace

float Curve::Evaluate(float time) const {
  if (keys_.empty()) return 0.0f;
  // Written as a negated comparison so that a NaN time takes this branch too.
  if (keys_.size() == 1 || !(time > keys_.front().time)) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // Finds the first key strictly later than the time. The checks above ensure it is neither the
  // first key nor the end, so it - 1 is valid. With keys at 0, 1 and 2, time 1 gives the pair (1,
  // 2) and s = 0.
  auto it = std::upper_bound(keys_.begin(), keys_.end(), time,
                             [](float t, const CurveKey& k) { return t < k.time; });
  const CurveKey& b = *it;
  const CurveKey& a = *(it - 1);
  // Must come before the blend, where an infinite slope times a zero factor would give NaN. The
  // step holds a's value right up to b's time.
  if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
  const float s = (time - a.time) / (b.time - a.time);
  if (!a.outWeighted && !b.inWeighted) return Hermite(a, b, s);
  return WeightedBezier(a, b, s);
}

}  // namespace engine

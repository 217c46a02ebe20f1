// Smooth damping: the critically damped approach of a value towards a target over a smooth
// time, with a velocity the caller keeps between frames (camera mixes, follow offsets).
// It never overshoots the target and reaches it in roughly `smoothTime` seconds.
// May include the engine; never game/. State: none beyond the caller's velocity.
#pragma once

#include <algorithm>
#include <limits>

#include <glm/glm.hpp>

namespace engine {

// One step of `dt` seconds. A dt of 0 leaves value and velocity as they are.
inline float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                        float maxSpeed = std::numeric_limits<float>::infinity()) {
  if (dt <= 0.0f) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * dt;
  // A close fit of exp(-x) that stays stable for large steps.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float maxChange = maxSpeed * smoothTime;
  const float change = std::clamp(current - target, -maxChange, maxChange);
  const float limitedTarget = current - change;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  float out = limitedTarget + (change + temp) * decay;
  // Never past the target.
  if ((target - current > 0.0f) == (out > target)) {
    out = target;
    velocity = 0.0f;
  }
  return out;
}

}  // namespace engine

// Game and real clocks, sampled once per frame by the scene.
// May include the engine; never game/. State: one per scene, advanced by Scene::Frame.
#pragma once

#include <cstdint>

namespace engine {

struct Clock {
  // Game time: scaled by timeScale.
  double time = 0.0;
  float deltaTime = 0.0f;
  // Real time: unscaled.
  double realTime = 0.0;
  float realDeltaTime = 0.0f;
  float timeScale = 1.0f;
  // Physics step length and the longest frame the game is allowed to see (a hitch is clamped).
  float fixedDeltaTime = 0.02f;
  float maxDeltaTime = 0.1f;
  uint64_t frameCount = 0;

  float Time() const { return static_cast<float>(time); }
  float RealTime() const { return static_cast<float>(realTime); }
};

}  // namespace engine

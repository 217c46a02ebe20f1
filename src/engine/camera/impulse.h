// Impulses: short camera shakes. An emitter fires an impulse at a point with a velocity; every
// listening virtual camera is displaced by the sum of the impulses in flight. The shape of a
// shake is a signal from content (keyed displacement curves), scaled by the emitter's
// amplitude and the velocity's length, played at the emitter's frequency and faded in and out
// by its envelope.
// May include the engine; never game/.
// State: emitters live with their objects; the impulses in flight live in the scene's camera rig,
// in a fixed pool, so firing and sampling never allocate.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/content/curve.h"
#include "engine/scene/component.h"

namespace engine {

// A shake's shape: displacement over time along three axes of the impulse's own frame, whose
// +y is the direction of the fired velocity (a positive y pushes along the velocity). Missing
// axes stay at 0. Time is in signal seconds (real seconds times the emitter's frequency).
struct ImpulseSignal {
  std::string name;
  Curve x, y, z;
  bool loop = false;  // repeats over its length instead of holding its last keys

  float Length() const;
  glm::vec3 Evaluate(float time) const;
};

// How an emitter plays its signal.
struct ImpulseDefinition {
  std::shared_ptr<const ImpulseSignal> signal;
  float amplitude = 1.0f;  // world units per unit of signal, times the velocity's length
  float frequency = 1.0f;  // signal seconds per second
  float duration = 0.5f;   // seconds until the impulse is gone
  float attack = 0.0f;     // seconds of fade-in
  float decay = 0.3f;      // seconds of fade-out, ending at `duration`

  // 0..1: rises over the attack, holds, falls smoothly to 0 over the decay, 0 from `duration`.
  float Envelope(float age) const;
};

// The impulses in flight. Full pool: the impulse closest to its end makes room.
class ImpulseField {
 public:
  static constexpr size_t kCapacity = 32;

  void Add(const ImpulseDefinition& definition, const glm::vec3& velocity, double now);
  // The summed world displacement at `now`; impulses that have ended are dropped.
  glm::vec3 Sample(double now);
  size_t ActiveCount() const;
  void Clear();

 private:
  struct Impulse {
    ImpulseDefinition definition;
    glm::mat3 frame{1.0f};  // columns: the impulse's x, y (velocity direction), z in world space
    float scale = 0.0f;     // amplitude times the velocity's length
    double start = 0.0;
    bool live = false;
  };
  std::array<Impulse, kCapacity> impulses_{};
};

// Fires impulses into the camera rig of its scene.
class ImpulseEmitter : public Component {
 public:
  ImpulseDefinition definition;

  // Every listener shakes by the signal, pushed along `velocity` (its length scales the shake).
  // Impulses reach every listener whatever its distance: `position` is where the shake comes
  // from, kept for callers that think in places. Without a camera rig in the scene it logs a
  // warning and does nothing.
  void GenerateImpulseAt(const glm::vec3& position, const glm::vec3& velocity);
  // At the emitter's own position, pushing down.
  void GenerateImpulse();
};

}  // namespace engine

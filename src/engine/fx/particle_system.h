// Particle effects: a ParticleSystem component emits particles (a steady rate and timed
// bursts), moves them under gravity and drag, ages and removes them, and hands the live ones
// to the renderer as world-space points with a size and a colour. Simulation runs in Update
// on game time and draws its randomness from a per-system seed, so a run is reproducible.
// May include the engine; never game/.
// State: owned by its object; particles live for their lifetime (seconds), the system until its
// object is destroyed.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/component.h"

namespace engine {

// A uniform random pick between two values (equal values: a constant).
struct FloatRange {
  float min = 0.0f;
  float max = 0.0f;
  FloatRange() = default;
  FloatRange(float v) : min(v), max(v) {}  // NOLINT: a constant is the common case
  FloatRange(float a, float b) : min(a), max(b) {}
};

struct ColorRange {
  glm::vec4 a{1.0f};
  glm::vec4 b{1.0f};
};

struct Burst {
  float time = 0.0f;      // seconds into each cycle
  int count = 10;
  int cycles = 1;         // how many times, `interval` apart
  float interval = 0.1f;
};

enum class SimulationSpace : uint8_t {
  Local,  // particles move with the system's object
  World,  // particles stay where they were emitted
};

enum class EmitShape : uint8_t {
  Point,   // from the origin along +z, spread by `coneAngle`
  Cone,    // from a disc of `radius` along +z, spread by `coneAngle`
  Sphere,  // from a ball of `radius`, in every direction
};

struct ParticleSettings {
  float duration = 1.0f;  // one cycle, seconds
  bool looping = false;
  bool playOnEnable = true;
  float startDelay = 0.0f;

  FloatRange startLifetime{1.0f};
  FloatRange startSpeed{2.0f};
  FloatRange startSize{0.2f};
  ColorRange startColor;
  // Multipliers reached at the end of a particle's life (straight line from 1).
  float endSizeFactor = 1.0f;
  float endAlphaFactor = 1.0f;

  glm::vec3 gravity{0.0f};  // world units per second squared, in world space
  float drag = 0.0f;        // fraction of velocity lost per second

  float rateOverTime = 10.0f;  // particles per second while emitting
  std::vector<Burst> bursts;
  int maxParticles = 500;

  SimulationSpace space = SimulationSpace::Local;
  EmitShape shape = EmitShape::Cone;
  float coneAngle = 25.0f;  // degrees from +z
  float radius = 0.0f;

  uint32_t seed = 1;
};

// A one-shot burst: `count` particles at once from a ball of `radius`, in world space, fading
// out over their life. Callers add their lifetimes, speeds, sizes, colours and gravity.
inline ParticleSettings BurstSettings(int count, float duration, float radius) {
  ParticleSettings s;
  s.duration = duration;
  s.rateOverTime = 0.0f;
  s.bursts = {Burst{0.0f, count, 1, 0.1f}};
  s.endAlphaFactor = 0.0f;
  s.space = SimulationSpace::World;
  s.shape = EmitShape::Sphere;
  s.radius = radius;
  return s;
}

struct Particle {
  glm::vec3 position{0.0f};  // in the system's space (see SimulationSpace)
  glm::vec3 velocity{0.0f};
  glm::vec4 color{1.0f};     // start colour
  float size = 1.0f;         // start size
  float age = 0.0f;
  float lifetime = 1.0f;
};

// What the renderer draws: a camera-facing quad per particle.
struct ParticleVertex {
  glm::vec3 position;  // world space
  float size;
  glm::vec4 color;
};

class ParticleSystem : public Component {
 public:
  ParticleSystem() = default;
  explicit ParticleSystem(ParticleSettings s) : settings(std::move(s)) {}

  ParticleSettings settings;

  // Starts the cycle from its beginning and the seed; particles still alive stay. A system
  // that is already emitting carries on (calling Play every frame must not re-fire bursts).
  void Play(bool withChildren = true);
  // Stops emitting; particles already out live on (and the system stays alive until they end).
  void Stop(bool withChildren = true);
  // Removes every particle now.
  void Clear(bool withChildren = true);
  // Emits `count` particles at once, playing or not.
  void Emit(int count);

  // Emitting, or with particles left (or, withChildren, any system below that is).
  bool IsAlive(bool withChildren = true) const;
  bool IsEmitting() const { return emitting_; }
  // Seconds into the current cycle.
  float PlaybackTime() const { return time_; }

  const std::vector<Particle>& Particles() const { return particles_; }
  size_t ParticleCount() const { return particles_.size(); }
  // Appends the live particles, with their size and colour over life applied, in world space.
  void CollectVertices(std::vector<ParticleVertex>& out) const;

  // Advances by dt seconds (Update calls it with the game delta; tests may call it directly).
  void Simulate(float dt);

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  template <class Fn>
  void ForSelfAndChildren(bool withChildren, Fn&& fn);
  void EmitOne();
  float Random01();
  float Pick(const FloatRange& r) { return r.min + (r.max - r.min) * Random01(); }
  void EmitUntil(float fromTime, float toTime);

  std::vector<Particle> particles_;
  uint64_t rng_ = 1;
  float time_ = 0.0f;        // into the current cycle
  float delayLeft_ = 0.0f;
  float rateCarry_ = 0.0f;   // fractional particles owed by the rate
  bool emitting_ = false;
};

}  // namespace engine

/*
 * Simulates one emitter's particles on the CPU. Each Update passes the frame time to Simulate,
 * which first moves and ages the live particles, then walks the emission clock through the start
 * delay and the cycles, creating particles through EmitUntil, Emit and EmitOne. CollectVertices
 * reads the result without changing it. Randomness comes from one generator that Play resets to
 * the seed, so the same settings and the same sequence of steps give the same particles.
 */
#include "engine/fx/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;

uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

// Keeps the top 24 bits, which a float holds exactly, and scales by 2^-24. The result can be 0 but
// never reaches 1.
float ParticleSystem::Random01() { return static_cast<float>(SplitMix(rng_) >> 40) * (1.0f / 16777216.0f); }

template <class Fn>
void ParticleSystem::ForSelfAndChildren(bool withChildren, Fn&& fn) {
  if (!withChildren) {
    fn(*this);
    return;
  }
  for (ParticleSystem* p : GetObject().GetComponentsInChildren<ParticleSystem>(true)) fn(*p);
}

void ParticleSystem::Play(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& p) {
    if (p.emitting_) return;
    p.emitting_ = true;
    p.time_ = 0.0f;
    p.delayLeft_ = std::max(0.0f, p.settings.startDelay);
    p.rateCarry_ = 0.0f;
    p.rng_ = p.settings.seed;
  });
}

void ParticleSystem::Stop(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& p) { p.emitting_ = false; });
}

void ParticleSystem::Clear(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& p) { p.particles_.clear(); });
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) EmitOne();
}

bool ParticleSystem::IsAlive(bool withChildren) const {
  if (emitting_ || !particles_.empty()) return true;
  if (!withChildren) return false;
  for (const ParticleSystem* p : GetObject().GetComponentsInChildren<ParticleSystem>(true))
    if (p->emitting_ || !p->particles_.empty()) return true;
  return false;
}

void ParticleSystem::EmitOne() {
  const ParticleSettings& s = settings;
  if (static_cast<int>(particles_.size()) >= s.maxParticles) return;
  Particle p;
  // Each pick draws from the generator even when its range is a constant, so adding, removing or
  // reordering draws in this method changes what a given seed produces.
  p.lifetime = Pick(s.startLifetime);
  if (!(p.lifetime > 0.0f)) return;  // would never be seen
  const float speed = Pick(s.startSpeed);
  p.size = std::max(0.0f, Pick(s.startSize));
  p.color = glm::mix(s.startColor.a, s.startColor.b, Random01());

  glm::vec3 origin(0.0f), dir(0.0f, 0.0f, 1.0f);
  if (s.shape == EmitShape::Sphere) {
    // A uniform height z with a uniform angle around the axis spreads directions evenly over the
    // sphere; picking two uniform angles would crowd them at the poles.
    const float z = 1.0f - 2.0f * Random01();
    const float phi = 2.0f * kPi * Random01();
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    dir = glm::vec3(r * std::cos(phi), r * std::sin(phi), z);
    origin = dir * (s.radius * Random01());
  } else {
    const float maxAngle = glm::radians(std::clamp(s.coneAngle, 0.0f, 180.0f));
    // Picks the cosine evenly, not the angle, so directions cover the cap without bunching around
    // +z. For a 90 degree cone, a draw of 0.5 gives cosTheta 0.5, which is 60 degrees off the
    // axis.
    const float cosTheta = 1.0f - Random01() * (1.0f - std::cos(maxAngle));
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = 2.0f * kPi * Random01();
    dir = glm::vec3(sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta);
    if (s.shape == EmitShape::Cone && s.radius > 0.0f) {
      // The square root evens out the density over the disc: a quarter of the area lies within
      // half the radius, so a draw of 0.25 maps to 0.5 * radius.
      const float rr = s.radius * std::sqrt(Random01());
      const float a = 2.0f * kPi * Random01();
      origin = glm::vec3(rr * std::cos(a), rr * std::sin(a), 0.0f);
    }
  }
  if (s.space == SimulationSpace::World) {
    const Object& o = GetObject();
    p.position = o.TransformPoint(origin);
    p.velocity = o.TransformDirection(dir) * speed;
  } else {
    p.position = origin;
    p.velocity = dir * speed;
  }
  particles_.push_back(p);
}

void ParticleSystem::EmitUntil(float from, float to) {
  const ParticleSettings& s = settings;
  // Carries the fraction over so that the rate holds at any frame length. At 10 per second, a step
  // of 0.25 s owes 2.5: 2 are emitted and 0.5 is kept, and the next such step emits 3.
  rateCarry_ += std::max(0.0f, s.rateOverTime) * (to - from);
  const int n = static_cast<int>(rateCarry_);
  rateCarry_ -= static_cast<float>(n);
  Emit(n);
  for (const Burst& b : s.bursts)
    for (int c = 0; c < std::max(1, b.cycles); ++c) {
      const float t = b.time + static_cast<float>(c) * b.interval;
      // Half-open, so a burst on the border between two steps fires once, in the later one. A
      // burst timed at or past the cycle's duration does not fire.
      if (t >= from && t < to) Emit(b.count);
    }
}

void ParticleSystem::Simulate(float dt) {
  if (!(dt > 0.0f)) return;
  const ParticleSettings& s = settings;

  // Move and age what is out first, so new particles start at the emitter this frame.
  glm::vec3 gravity = s.gravity;
  // Local particles store their velocity in the object's space, so world gravity has to be turned
  // into it.
  if (s.space == SimulationSpace::Local) gravity = GetObject().InverseTransformDirection(gravity);
  // Clamped at 0 so that strong drag in a long frame stops a particle instead of reversing it:
  // drag 4 with dt 0.5 would otherwise give -1.
  const float keep = std::max(0.0f, 1.0f - s.drag * dt);
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // The last particle fills the gap and i stays put so that it is processed too. Removal is
      // cheap, but particle order is not kept.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    p.velocity = (p.velocity + gravity * dt) * keep;
    p.position += p.velocity * dt;
    ++i;
  }

  if (!emitting_) return;
  float left = dt;
  if (delayLeft_ > 0.0f) {
    const float used = std::min(delayLeft_, left);
    delayLeft_ -= used;
    left -= used;
  }
  // The floor makes every completed cycle use up some time, even when the duration is set to 0.
  const float duration = std::max(s.duration, 1e-3f);
  // A long frame may cross several cycles of a short looping effect; a few are plenty.
  for (int guard = 0; left > 0.0f && emitting_ && guard < 16; ++guard) {
    const float end = time_ + left;
    if (end < duration) {
      EmitUntil(time_, end);
      time_ = end;
      left = 0.0f;
    } else {
      EmitUntil(time_, duration);
      // Carries the rest of the frame into the next cycle. With duration 1, time_ 0.8 and 0.5 s
      // left, this emits for 0.8 to 1 and goes on with 0.3 s from the start.
      left = end - duration;
      time_ = 0.0f;
      if (!s.looping) {
        time_ = duration;
        emitting_ = false;
      }
    }
  }
}

void ParticleSystem::CollectVertices(std::vector<ParticleVertex>& out) const {
  const bool local = settings.space == SimulationSpace::Local;
  const glm::mat4& toWorld = GetObject().LocalToWorld();
  out.reserve(out.size() + particles_.size());
  for (const Particle& p : particles_) {
    // The division is sound because EmitOne rejects lifetimes that are not above 0.
    const float f = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    ParticleVertex v;
    v.position = local ? glm::vec3(toWorld * glm::vec4(p.position, 1.0f)) : p.position;
    v.size = p.size * glm::mix(1.0f, settings.endSizeFactor, f);
    v.color = p.color;
    v.color.a *= glm::mix(1.0f, settings.endAlphaFactor, f);
    out.push_back(v);
  }
}

void ParticleSystem::OnEnable() {
  if (settings.playOnEnable) Play(false);
}

void ParticleSystem::OnDisable() {
  // An effect switched off vanishes; switched on again it starts over.
  emitting_ = false;
  particles_.clear();
}

void ParticleSystem::Update() { Simulate(GetScene().GetClock().deltaTime); }

}  // namespace engine

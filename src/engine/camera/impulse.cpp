/*
 * Produces camera shake as a sum of short displacement signals. An emitter hands its definition
 * and a velocity to the scene rig's ImpulseField, which keeps it in one of its slots; each Sample
 * then adds up the live ones, shaped by their envelopes, and frees those that have run out.
 */
#include "engine/camera/impulse.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/camera_rig.h"
#include "engine/log/log.h"
#include "engine/scene/object.h"

namespace engine {
namespace {
float SmoothStep(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// A right-handed frame whose y is `dir` (unit); x and z are any perpendicular pair.
glm::mat3 FrameAlong(const glm::vec3& dir) {
  glm::vec3 side = glm::cross(dir, glm::vec3(0, 0, 1));
  // A direction along z makes the first product vanish, and normalizing that would divide by zero,
  // so the x axis steps in.
  if (glm::dot(side, side) < 1e-6f) side = glm::cross(dir, glm::vec3(1, 0, 0));
  const glm::vec3 x = glm::normalize(side);
  return glm::mat3(x, dir, glm::cross(x, dir));
}
}  // namespace

float ImpulseSignal::Length() const { return std::max({x.GetMaxTime(), y.GetMaxTime(), z.GetMaxTime()}); }

glm::vec3 ImpulseSignal::Evaluate(float time) const {
  const float length = Length();
  // All three axes wrap at the longest curve, which keeps them in step: with length 0.5, time 1.2
  // reads 0.2.
  if (loop && length > 0.0f) time = std::fmod(std::max(time, 0.0f), length);
  return {x.Evaluate(time), y.Evaluate(time), z.Evaluate(time)};
}

float ImpulseDefinition::Envelope(float age) const {
  if (age < 0.0f || age >= duration) return 0.0f;
  float e = 1.0f;
  if (attack > 0.0f && age < attack) e = SmoothStep(age / attack);
  const float left = duration - age;
  // With duration 1, attack 0.2 and decay 0.5, age 0.1 gives 0.5, age 0.4 gives 1 and age 0.75
  // gives 0.5.
  if (decay > 0.0f && left < decay) e = std::min(e, SmoothStep(left / decay));
  return e;
}

void ImpulseField::Add(const ImpulseDefinition& definition, const glm::vec3& velocity, double now) {
  const float speed = glm::length(velocity);
  // The negated comparisons reject NaN as well as zero, and a zero speed would give no direction
  // to divide out below.
  if (!definition.signal || !(speed > 0.0f) || !(definition.duration > 0.0f)) return;
  Impulse* slot = nullptr;
  double soonestEnd = 0.0;
  for (Impulse& imp : impulses_) {
    if (!imp.live) {
      slot = &imp;
      break;
    }
    const double end = imp.start + imp.definition.duration;
    // With no free slot the impulse that ends first is overwritten: for ends at 5.0, 3.2 and 4.1,
    // the second.
    if (!slot || end < soonestEnd) {
      slot = &imp;
      soonestEnd = end;
    }
  }
  slot->definition = definition;
  slot->frame = FrameAlong(velocity / speed);
  slot->scale = definition.amplitude * speed;
  slot->start = now;
  slot->live = true;
}

glm::vec3 ImpulseField::Sample(double now) {
  glm::vec3 sum(0.0f);
  for (Impulse& imp : impulses_) {
    if (!imp.live) continue;
    const float age = static_cast<float>(now - imp.start);
    const ImpulseDefinition& d = imp.definition;
    if (age >= d.duration) {
      imp.live = false;
      imp.definition.signal.reset();
      continue;
    }
    // Frequency speeds up the signal but not the envelope: at 2, age 0.25 reads the signal at 0.5
    // and the envelope at 0.25.
    sum += imp.frame * d.signal->Evaluate(age * d.frequency) * (imp.scale * d.Envelope(age));
  }
  return sum;
}

size_t ImpulseField::ActiveCount() const {
  // Only Sample retires impulses, so one that has run out still counts until the next call.
  return static_cast<size_t>(std::count_if(impulses_.begin(), impulses_.end(), [](const Impulse& i) { return i.live; }));
}

void ImpulseField::Clear() {
  for (Impulse& imp : impulses_) imp = Impulse{};
}

// The position does not affect the result; direction and strength come from the velocity alone.
void ImpulseEmitter::GenerateImpulseAt(const glm::vec3& /*position*/, const glm::vec3& velocity) {
  CameraRig* rig = CameraRig::Find(GetScene());
  if (!rig) {
    log::Warning("Impulse emitter '{}' fired with no camera rig in the scene", GetObject().Name());
    return;
  }
  rig->Impulses().Add(definition, velocity, GetScene().GetClock().time);
}

// Unit speed downward: the scale equals the amplitude, and the signal's y curve pushes along world
// down.
void ImpulseEmitter::GenerateImpulse() { GenerateImpulseAt(GetObject().Position(), glm::vec3(0, -1, 0)); }

}  // namespace engine

/*
 * Computes where a camera stands and looks at each update, then adds the shake on top.
 * ComputeRawState derives a pose from the follow and look-at targets, damped from the previous
 * one, and Finish stores it twice: raw_ as the base of the next damping step, state_ with the
 * impulse added. A mixer updates its active children first and blends their finished states.
 * Awoken cameras sit as plain pointers in one shared list, which the destructor takes them out of.
 */
#include "engine/camera/virtual_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene.h"

namespace engine {
namespace {
// The share of a gap left when the damping time is over: 1 %.
const float kLogResidual = std::log(0.01f);
// Shared by the cameras of all scenes; the pre-increment in OnEnable leaves serial 0 to a camera
// that was never enabled.
uint64_t g_activationCounter = 0;

std::vector<VirtualCamera*>& Registry() {
  static std::vector<VirtualCamera*> cameras;
  return cameras;
}

glm::vec3 DampVector(const glm::vec3& gap, const glm::vec3& seconds, float dt) {
  return {DampRemainder(gap.x, seconds.x, dt), DampRemainder(gap.y, seconds.y, dt), DampRemainder(gap.z, seconds.z, dt)};
}
}  // namespace

namespace detail {
const std::vector<VirtualCamera*>& AllVirtualCameras() { return Registry(); }
}  // namespace detail

// Exponential decay, so cutting the time into smaller steps gives the same result: with gap 10 and
// seconds 2, a step of 1 s leaves 10 * exp(ln 0.01 / 2) = 1 and another leaves 0.1, just as one
// step of 2 s does. A dt of 0 keeps the whole gap, even when seconds is 0.
float DampRemainder(float gap, float seconds, float dt) {
  if (!(seconds > 0.0f) || dt <= 0.0f) return dt <= 0.0f ? gap : 0.0f;
  return gap * std::exp(kLogResidual * dt / seconds);
}

CameraState BlendStates(const CameraState& a, const CameraState& b, float t) {
  CameraState out;
  out.position = a.position + (b.position - a.position) * t;
  // slerp is undefined outside 0..1; an overshooting ease keeps the rotation at its end.
  out.rotation = glm::normalize(glm::slerp(a.rotation, b.rotation, std::clamp(t, 0.0f, 1.0f)));
  out.fovYDegrees = a.fovYDegrees + (b.fovYDegrees - a.fovYDegrees) * t;
  out.nearPlane = a.nearPlane + (b.nearPlane - a.nearPlane) * t;
  out.farPlane = a.farPlane + (b.farPlane - a.farPlane) * t;
  return out;
}

RenderCamera ToRenderCamera(const CameraState& s) {
  RenderCamera c;
  c.position = s.position;
  c.target = s.position + s.Forward();
  c.up = s.Up();
  c.fovYDegrees = s.fovYDegrees;
  c.nearPlane = s.nearPlane;
  c.farPlane = s.farPlane;
  return c;
}

VirtualCamera::~VirtualCamera() { std::erase(Registry(), this); }

void VirtualCamera::Awake() {
  // The search keeps a repeated Awake from listing the camera twice.
  if (std::find(Registry().begin(), Registry().end(), this) == Registry().end()) Registry().push_back(this);
  if (const Object* parent = GetObject().Parent())
    if (MixingCamera* mixer = parent->GetComponent<MixingCamera>(); mixer && mixer != this) mixer->Adopt(*this);
}

void VirtualCamera::OnEnable() { activationSerial_ = ++g_activationCounter; }

CameraState VirtualCamera::ComputeRawState(float dt) {
  const bool damp = previousStateValid_;
  CameraState s = raw_;
  s.fovYDegrees = fovYDegrees;
  s.nearPlane = nearPlane;
  s.farPlane = farPlane;

  const Object* follow = follow_.Get();
  if (follow) {
    const glm::quat frame = follow->Rotation();
    const glm::vec3 wanted = follow->Position() + frame * followOffset;
    // The gap is turned into the target's frame so that each followDamping axis acts along the
    // target's own axes; the result is turned back into world space below.
    const glm::vec3 gap = glm::inverse(frame) * (wanted - raw_.position);
    s.position = damp ? wanted - frame * DampVector(gap, followDamping, dt) : wanted;
  } else {
    s.position = GetObject().Position();
  }

  if (const Object* target = lookAt_.Get()) {
    const glm::vec3 wanted = target->Position() + target->Rotation() * lookAtOffset;
    aimPoint_ = damp ? wanted - (wanted - aimPoint_) * DampRemainder(1.0f, lookAtDamping, dt) : wanted;
    const glm::vec3 dir = aimPoint_ - s.position;
    // Within 0.0001 units of the aim point there is no usable direction, so the rotation copied
    // from raw_ stays.
    if (glm::dot(dir, dir) > 1e-8f) s.rotation = LookRotation(dir);
  } else {
    s.rotation = follow ? follow->Rotation() : GetObject().Rotation();
  }
  return s;
}

void VirtualCamera::Finish(const CameraState& raw, const glm::vec3& impulse) {
  raw_ = raw;
  state_ = raw;
  state_.position += impulse * impulseGain;
  previousStateValid_ = true;
}

void VirtualCamera::UpdateCamera(float dt, const glm::vec3& impulse) { Finish(ComputeRawState(dt), impulse); }

void MixingCamera::SetChildren(VirtualCamera* child0, VirtualCamera* child1) {
  // Old links are cut before new ones are made: a camera in both pairs, as when the two are
  // swapped, would otherwise end with a null mixer_.
  for (int i = 0; i < 2; ++i)
    if (VirtualCamera* old = children_[i].Get()) old->mixer_ = nullptr;
  children_[0] = child0;
  children_[1] = child1;
  for (VirtualCamera* c : {child0, child1})
    if (c) c->mixer_ = this;
}

void MixingCamera::Adopt(VirtualCamera& child) {
  if (children_[0].SameAs(&child) || children_[1].SameAs(&child)) return;
  for (auto& slot : children_)
    if (!slot) {
      slot = &child;
      child.mixer_ = this;
      return;
    }
}

void MixingCamera::Awake() {
  VirtualCamera::Awake();
  // Children already set or adopted win over the search below.
  if (children_[0] || children_[1]) return;
  VirtualCamera* found[2] = {nullptr, nullptr};
  int n = 0;
  for (size_t i = 0; i < GetObject().ChildCount() && n < 2; ++i)
    if (VirtualCamera* c = GetObject().Child(i).GetComponent<VirtualCamera>()) found[n++] = c;
  SetChildren(found[0], found[1]);
}

void MixingCamera::InvalidatePreviousState() {
  VirtualCamera::InvalidatePreviousState();
  for (auto& c : children_)
    if (VirtualCamera* child = c.Get()) child->InvalidatePreviousState();
}

void MixingCamera::UpdateCamera(float dt, const glm::vec3& impulse) {
  const CameraState* states[2] = {nullptr, nullptr};
  float weights[2] = {std::max(0.0f, weight0), std::max(0.0f, weight1)};
  for (int i = 0; i < 2; ++i) {
    VirtualCamera* child = children_[i].Get();
    if (!child || !child->IsActiveAndEnabled()) continue;
    // Children shake by their own gain; the mixer adds nothing of its own.
    child->UpdateCamera(dt, impulse);
    states[i] = &child->State();
  }
  previousStateValid_ = true;
  if (!states[0] && !states[1]) {
    Finish(ComputeRawState(dt), impulse);
    return;
  }
  if (!states[0] || !states[1]) {
    // A lone active child is shown in full, whatever its weight.
    state_ = raw_ = states[0] ? *states[0] : *states[1];
    return;
  }
  const float sum = weights[0] + weights[1];
  // Weights 1 and 3 give t = 3 / 4 = 0.75, three quarters of the way to child 1.
  state_ = raw_ = BlendStates(*states[0], *states[1], sum > 0.0f ? weights[1] / sum : 0.0f);
}

}  // namespace engine

/*
 * Chooses which virtual camera a scene shows and writes its view to the renderer's camera. Each
 * step samples the impulses, updates the cameras with that offset, switches if the winner changed,
 * then mixes and writes the view. SwitchTo records where a blend starts, and BlendSource supplies
 * that start on the steps that follow. A process-wide list of rigs lets Find reach the one for a
 * scene.
 */
#include "engine/camera/camera_rig.h"

#include <algorithm>

#include "engine/log/log.h"

namespace engine {
namespace {
std::vector<CameraRig*>& Rigs() {
  static std::vector<CameraRig*> rigs;
  return rigs;
}

// Higher priority first; on a tie, the one enabled last.
bool Outranks(const VirtualCamera& a, const VirtualCamera* b) {
  if (!b) return true;
  if (a.priority != b->priority) return a.priority > b->priority;
  return a.ActivationSerial() > b->ActivationSerial();
}
}  // namespace

const CameraBlend& CameraBlendTable::Find(std::string_view from, std::string_view to) const {
  auto find = [&](std::string_view f, std::string_view t) -> const CameraBlend* {
    for (const CameraBlendRule& r : rules)
      if (r.from == f && r.to == t) return &r.blend;
    return nullptr;
  };
  // The destination outranks the origin: going from A to B, a rule (*, B) beats (A, *). Among
  // duplicate rules the first listed wins.
  if (const CameraBlend* b = find(from, to)) return *b;
  if (const CameraBlend* b = find("*", to)) return *b;
  if (const CameraBlend* b = find(from, "*")) return *b;
  return defaultBlend;
}

CameraRig::CameraRig(Scene& scene) : scene_(scene) {
  // Tested before registering, since afterwards Find would return this very rig.
  BR_ASSERT(!Find(scene), "a second camera rig for one scene; keep one rig per scene and reach it with CameraRig::Find");
  Rigs().push_back(this);
  scene_.AddSystem(this);
}

CameraRig::~CameraRig() {
  scene_.RemoveSystem(this);
  std::erase(Rigs(), this);
}

CameraRig* CameraRig::Find(const Scene& scene) {
  for (CameraRig* r : Rigs())
    if (&r->scene_ == &scene) return r;
  return nullptr;
}

float CameraRig::BlendProgress() const {
  if (!blending_) return 1.0f;
  // The duration is above 0 here, because SwitchTo starts a blend only after ruling out a cut.
  return std::clamp(blendElapsed_ / blend_.duration, 0.0f, 1.0f);
}

void CameraRig::OnCameraRig() {
  const Clock& clock = scene_.GetClock();
  Step(clock.deltaTime, clock.time);
}

VirtualCamera* CameraRig::UpdateCameras(float dt, const glm::vec3& impulse) {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* cam : detail::AllVirtualCameras()) {
    if (&cam->GetScene() != &scene_ || cam->IsChildCamera() || !cam->IsActiveAndEnabled()) continue;
    cam->UpdateCamera(dt, impulse);
    if (Outranks(*cam, best)) best = cam;
  }
  return best;
}

void CameraRig::Step(float dt, double now) {
  const glm::vec3 impulse = impulses_.Sample(now);
  VirtualCamera* next = UpdateCameras(dt, impulse);
  if (!live_.SameAs(next)) SwitchTo(next);
  if (!next) return;
  if (blending_) {
    // Also runs on the step that switched, so a 0.5 second blend with dt 0.25 shows progress 0.5
    // at once and ends on the second step.
    blendElapsed_ += dt;
    if (blendElapsed_ >= blend_.duration) blending_ = false;
  }
  view_ = blending_ ? BlendStates(BlendSource(), next->State(), EaseValue(blend_.ease, BlendProgress()))
                    : next->State();
  hasView_ = true;
  WriteOutput();
}

void CameraRig::SwitchTo(VirtualCamera* next) {
  VirtualCamera* previous = live_.Get();
  live_ = next;
  if (!next || !hasView_) {
    blending_ = false;
    return;
  }
  // After a stretch without cameras there is no previous one, so only rules from "*" or the
  // default apply, and the blend starts from the last view shown.
  const CameraBlend& blend = blends_.Find(previous ? previous->GetObject().Name() : std::string_view("*"),
                                          next->GetObject().Name());
  if (blend.IsCut()) {
    blending_ = false;
    return;
  }
  // From the view on screen: mid-blend that is the mix itself, frozen; otherwise the old
  // camera, which the blend keeps following while it stays active.
  sourceCamera_ = blending_ ? nullptr : previous;
  sourceState_ = view_;
  blend_ = blend;
  blendElapsed_ = 0.0f;
  blending_ = true;
}

const CameraState& CameraRig::BlendSource() {
  // Storing the state while the source is active keeps its last one ready for when it is switched
  // off mid-blend.
  if (VirtualCamera* cam = sourceCamera_.Get())
    if (cam->IsActiveAndEnabled()) sourceState_ = cam->State();
  return sourceState_;
}

void CameraRig::WriteOutput() {
  RenderSettings* out = output_.Get();
  // The search result is remembered, so later steps skip the search while that output stays
  // active.
  if (!out || !out->IsActiveAndEnabled()) {
    out = scene_.FindFirst<RenderSettings>();
    output_ = out;
  }
  if (out) out->camera = ToRenderCamera(view_);
}

}  // namespace engine

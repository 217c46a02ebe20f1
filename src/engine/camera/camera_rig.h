// The camera rig ("brain"): a scene system that, in the camera-rig phase of every frame (after
// LateUpdate, before render), updates every active virtual camera of its scene, picks the live
// one (highest priority; on a tie the one enabled last), blends from the previous view when
// the live camera changes, and writes the result into the scene's RenderSettings camera.
//
// Rules a caller relies on:
// - A change of live camera blends with the blend the table gives for (from, to), by camera
//   object name: exact pair first, then ("*", to), then (from, "*"), then the default. A cut
//   blend (or a duration of 0) switches at once; so does the very first live camera.
// - The blend starts from the old live camera and keeps following it while it stays active;
//   once it is inactive, from its last state. A blend interrupted by another change starts the
//   new one from the view shown at that moment.
// - With no active camera the renderer's camera keeps its last pose.
// - Time is game time (a hit-stop freezes blends and shakes alike).
// May include the engine; never game/.
// State: one rig per scene, created after the scene and destroyed before it; a steady frame
// allocates nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/camera/impulse.h"
#include "engine/camera/virtual_camera.h"
#include "engine/render/renderable.h"
#include "engine/scene/scene.h"
#include "engine/tween/ease.h"

namespace engine {

struct CameraBlend {
  Ease ease = Ease::InOutSine;
  float duration = 0.0f;  // seconds; 0 is a cut
  bool IsCut() const { return !(duration > 0.0f); }
};

struct CameraBlendRule {
  std::string from, to;  // camera names, or "*" for any
  CameraBlend blend;
};

class CameraBlendTable {
 public:
  CameraBlend defaultBlend;
  std::vector<CameraBlendRule> rules;

  const CameraBlend& Find(std::string_view from, std::string_view to) const;
};

class CameraRig : public SceneSystem {
 public:
  explicit CameraRig(Scene& scene);
  ~CameraRig() override;
  CameraRig(const CameraRig&) = delete;
  CameraRig& operator=(const CameraRig&) = delete;

  // The rig of a scene, or null.
  static CameraRig* Find(const Scene& scene);

  Scene& GetScene() const { return scene_; }
  void SetBlends(CameraBlendTable table) { blends_ = std::move(table); }
  const CameraBlendTable& Blends() const { return blends_; }
  // Where the view goes. Unset (or gone): the scene's first active RenderSettings.
  void SetOutput(RenderSettings* settings) { output_ = settings; }

  ImpulseField& Impulses() { return impulses_; }

  void OnCameraRig() override;
  // One rig step of dt game seconds at game time `now` (the frame calls it; benches too).
  void Step(float dt, double now);

  VirtualCamera* LiveCamera() const { return live_.Get(); }
  bool IsBlending() const { return blending_; }
  // Raw progress 0..1 of the current blend (1 when none).
  float BlendProgress() const;
  // The view of the last step; meaningful once HasView().
  const CameraState& View() const { return view_; }
  bool HasView() const { return hasView_; }

 private:
  VirtualCamera* UpdateCameras(float dt, const glm::vec3& impulse);
  void SwitchTo(VirtualCamera* next);
  const CameraState& BlendSource();
  void WriteOutput();

  Scene& scene_;
  CameraBlendTable blends_;
  ImpulseField impulses_;
  Ref<RenderSettings> output_;
  Ref<VirtualCamera> live_;
  // The blend in progress: from sourceCamera_ while it stays active, else from sourceState_.
  Ref<VirtualCamera> sourceCamera_;
  CameraState sourceState_;
  CameraBlend blend_;
  float blendElapsed_ = 0.0f;
  bool blending_ = false;
  CameraState view_;
  bool hasView_ = false;
};

}  // namespace engine

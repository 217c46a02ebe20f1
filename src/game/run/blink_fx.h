// The invincibility blink: swaps every mesh of the character to a blink material and back,
// phase by phase, for a number of loops (the window after a revive).
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: lives with the character.
#pragma once

#include <vector>

#include "engine/render/renderable.h"
#include "engine/scene/component.h"
#include "engine/scene/entity.h"

class BlinkFx : public engine::Component {
 public:
  engine::Material material;  // the blink look
  float duration = 0.125f;    // seconds per phase

  void Awake() override;
  void Update() override;

  void Trigger(float seconds);
  void Trigger();
  void TriggerWithLoops(int loops);
  void SetBlinkMat();
  void SetStdMat();
  float Duration() const { return duration; }
  bool Active() const { return active_; }

 private:
  std::vector<engine::Ref<engine::MeshRenderer>> renderers_;
  std::vector<engine::Material> stdMaterials_;
  double startTime_ = 0.0;
  bool active_ = false;
  float totalDuration_ = 0.0f;
  int currentLoop_ = 0;
  int loops_ = 0;
  bool looping_ = false;
};

// The first scene's loader: waits a moment, starts building the next scene in the background
// with its activation held back, and counts a progress text and bar up to 100 % at most one
// percent a frame, so the bar never jumps; then lets the built scene take over.
// May include the engine, sdk/, channel/ and the game layers below it (docs/layers.md).
// State: lives with the loading scene; the load it started is its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/entity.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

// A scene being built in the background.
class AsyncSceneLoad {
 public:
  virtual ~AsyncSceneLoad() = default;
  // 0 to 0.9 while building; 0.9 means built and waiting for AllowSceneActivation.
  virtual float progress() const = 0;
  virtual void AllowSceneActivation() = 0;
};

// Starts building the scene of that build index; null when there is none.
using SceneLoader = std::function<std::unique_ptr<AsyncSceneLoad>(int32_t buildIndex)>;

class VeskLoadingScene : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> txt;
  engine::Ref<engine::ui::Image> fillImg;
  int32_t currentProgress = 0;
  int32_t targetProgress = 0;
  // Wiring: what builds the next scene, and the real seconds waited before and after.
  SceneLoader loadScene;
  float waitBeforeSeconds = 0.5f;
  float waitAfterSeconds = 0.5f;

  void Awake() override;

 private:
  engine::Routine Load();
  engine::Routine CountUp();
  void Show();
  std::unique_ptr<AsyncSceneLoad> load_;
};

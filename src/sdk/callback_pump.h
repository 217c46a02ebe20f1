// The main loop's pump for the SDK's completion callbacks: a component that moves the simulated
// channel's clock on by the frame's real time and runs CallbackQueue::RunPending once per frame,
// in the input phase (the callbacks are outside events, like touches), so they are handled
// before that frame's physics and updates.
// One pump per process, in the scene that lives longest (the game's main scene today; the
// channel bridge's loading scene once it exists): two would drain the queue twice a frame.
// May include the engine; never game/. State: lives with its scene.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/scene.h"

namespace sdk {

class CallbackPump : public engine::Component, public engine::SceneSystem {
 public:
  ~CallbackPump() override;
  void Awake() override;
  void OnDestroy() override;
  void OnInput() override;

 private:
  bool registered_ = false;
};

}  // namespace sdk

// Tweens: floats, vectors, rotations and colours over game or real time with named eases,
// delays, loops, sequences with timed callbacks, and kill. Every tween is bound to an owner
// and ends silently with it. State: tweens live in the scene's runner.
#pragma once

namespace engine {

class Scene;

class TweenRunner {
 public:
  explicit TweenRunner(Scene& scene);
  ~TweenRunner();
  // Advances every tween by this frame's game or real delta.
  void Tick();

 private:
  Scene& scene_;
};

}  // namespace engine

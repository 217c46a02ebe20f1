// What plays a run: a driver that, once per frame before the frame runs, moves a finger on the
// touch service as a player would. Steering scripts (run_script.h) and the autopilot
// (autopilot.h) are drivers; the run session and the level mode's autoplay take either. A
// driver never moves the player itself: everything it does arrives as finger events, so the
// recorder at the touch service's injection point sees it all.
// May include the engine and the run's own files; never higher layers.
// State: one driver per run (the autopilot may carry on across levels).
#pragma once

#include <glm/vec2.hpp>

namespace engine {
class TouchInput;
}
class Player;

class RunDriver {
 public:
  virtual ~RunDriver() = default;
  // Called once per frame before the frame runs; `t` is the game time since the run began.
  virtual void Drive(Player& player, engine::TouchInput& touch, double t) = 0;
};

// The one finger a driver uses (the mouse's id 0): pressed, lifted, and moved by the pixels
// that carry the player's lateral offset to a wanted one, using the steering rule the player
// applies (offset change = inches of finger travel x touchToMove x time scale).
class SteeringFinger {
 public:
  // Where a finger goes down when it starts steering (mid-width, low on the screen).
  static constexpr glm::vec2 kRest{540.0f, 600.0f};

  bool IsDown() const { return down_; }
  glm::vec2 Position() const { return at_; }
  void Press(engine::TouchInput& touch, glm::vec2 at = kRest);
  void Release(engine::TouchInput& touch);
  // Moves the finger so the player aims for `wanted`, by at most `maxPixels` this frame
  // (a finger has a speed). A finger that would leave the screen is lifted and put down
  // again mid-screen first, as a thumb regrips; the player ignores that press while running.
  // Returns false when no move was needed or steering cannot act (no tuning, time stopped).
  bool AimFor(const Player& player, engine::TouchInput& touch, float wanted, float maxPixels = 1e9f);

 private:
  glm::vec2 at_ = kRest;
  bool down_ = false;
};

/*
 * Turns a wanted sideways offset into down, move and up events for finger 0 on the touch service.
 * The position is kept between calls, so a move or lift continues from where the finger last was,
 * and the down flag keeps presses and lifts paired.
 */
#include "game/run/run_driver.h"

#include <algorithm>
#include <cmath>

#include "engine/input/touch_input.h"
#include "engine/scene/scene.h"
#include "engine/spline/spline_tracer.h"
#include "game/core/variables.h"
#include "game/run/player.h"

void SteeringFinger::Press(engine::TouchInput& touch, glm::vec2 at) {
  if (down_) return;
  at_ = at;
  touch.InjectDown(0, at_);
  down_ = true;
}

void SteeringFinger::Release(engine::TouchInput& touch) {
  if (!down_) return;
  touch.InjectUp(0, at_);
  down_ = false;
}

bool SteeringFinger::AimFor(const Player& player, engine::TouchInput& touch, float wanted, float maxPixels) {
  if (!down_ || !player.variables || !player.Follower()) return false;
  const float gain = player.variables->input.touchToMove;
  const float timeScale = player.GetScene().GetClock().timeScale;
  if (gain == 0.0f || timeScale <= 0.0f) return false;
  const float current = player.Follower()->MotionOffset().x;
  // Inches of finger travel that carry the offset to the wanted one.
  const float inches = (wanted - current) / (gain * timeScale);
  // From offset 1 to a wanted 3 with gain 2 and time scale 1 the finger needs 1 inch, which is 160
  // pixels at 160 dpi.
  const float pixels = std::clamp(inches * touch.Dpi(), -maxPixels, maxPixels);
  if (std::fabs(pixels) < 0.5f) return false;
  const float width = touch.ScreenSize().x;
  if (at_.x + pixels < 0.0f || at_.x + pixels > width) {
    touch.InjectUp(0, at_);
    at_.x = width * 0.5f;
    touch.InjectDown(0, at_);
  }
  at_.x += pixels;
  touch.InjectMove(0, at_);
  return true;
}

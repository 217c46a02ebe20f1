// The floating counters over the player: every money change shows its amount rising over the
// character as a number followed by "k" ("+3k", "-5k"). Changes less than 0.4 s apart add up in
// one counter. Two counters live on the player's template, one for gains and one for losses,
// and are reused for every change, so showing an amount builds nothing.
// May include the engine and game/core; never higher layers. State: one pair per player.
#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/scene/component.h"
#include "engine/scene/entity.h"
#include "engine/tween/tween.h"

namespace engine {
class TextRenderer3D;
}

class PickupFeedbackAnimator : public engine::Component {
 public:
  // Changes closer than this (game seconds) add up in one counter.
  static constexpr float kJoinTime = 0.4f;
  // The text rises this far over this long, then fades.
  static constexpr float kRise = 0.8f;
  static constexpr float kShowTime = 0.7f;

  engine::Ref<engine::TextRenderer3D> text;  // found among its children when not wired
  float lastPickupTime = -100.0f;
  int32_t count = 0;

  void Awake() override;
  // Adds `value` to the counter (a new counter after a pause) and shows it rising.
  void Play(int32_t value);
  // "+3k" for a positive count, "-5k" otherwise (a count of 0 reads "-0k").
  static void Format(int32_t count, char (&out)[16]);

 private:
  glm::vec3 restPosition_{0.0f};
  glm::vec4 baseColor_{1.0f};
  engine::Tween rise_;
};

class MoneyPickupFeedback : public engine::Component {
 public:
  engine::Ref<PickupFeedbackAnimator> addAnimator, subtractAnimator;
  // A gain to the add counter; a loss or nothing to the subtract counter.
  void Play(int32_t value);
};

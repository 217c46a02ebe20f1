// Easing functions: the standard curves by enum and by name, as content data names them.
// May include the engine; never game/. State: none (pure functions).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

enum class Ease : uint8_t {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};
inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// The ease a tween gets when its maker names none: gentle, decelerating.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Eased progress for t in 0..1 (t is clamped). Every ease maps 0 to 0 and 1 to 1; Back and
// Elastic overshoot in between.
float EaseValue(Ease ease, float t);

// The ease's own name ("OutQuad"); "?" for a value outside the enum.
std::string_view EaseName(Ease ease);
// Looks an ease up by name, ignoring case ("outquad" finds OutQuad). Empty for unknown names,
// so content loading can report the field.
std::optional<Ease> EaseByName(std::string_view name);

}  // namespace engine

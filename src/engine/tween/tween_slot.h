// A tween's slot in its runner's pool, private to src/engine/tween.
//
// Where things live:
//   tween_slot.h        the slot, the pool and the kinds of tweens (this file)
//   tween.cpp           handles, and the pool: making, finding and freeing slots
//   tween_values.cpp    values and transform properties: makers, first reads, every step's write
//   tween_sequence.cpp  composing a sequence and playing its timeline loop by loop
//   tween_stepping.cpp  the frame's tick, the playhead, completion and kills
//   ease.cpp            the easing curves (ease.h)
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <variant>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/object.h"
#include "engine/tween/tween.h"

namespace engine {

// The entry of a sequence that is a callback, not a tween.
inline constexpr uint32_t kNoTweenChild = std::numeric_limits<uint32_t>::max();

enum TweenKind : uint8_t { kKindCall, kKindFloat, kKindInt, kKindVec2, kKindVec3, kKindVec4, kKindQuat, kKindSequence };
// The transform properties a tween can drive; each indexes its row in kTransformProps
// (tween_values.cpp).
enum TweenProp : uint8_t { kPropCustom, kPropPosition, kPropLocalPosition, kPropLocalPositionAxis, kPropRotation,
                           kPropLocalRotation, kPropLocalScale, kPropLocalScaleAxis, kPropCount };

using TweenSetter = std::variant<std::monostate, std::function<void(float)>, std::function<void(int)>,
                                 std::function<void(const glm::vec2&)>, std::function<void(const glm::vec3&)>,
                                 std::function<void(const glm::vec4&)>, std::function<void(const glm::quat&)>>;

// A duration, delay or time that is negative, NaN or infinite counts as 0, with a warning.
double SanitizeTweenSeconds(float seconds, const char* what);

struct SeqEntry {
  double at = 0.0;                 // start on the sequence timeline
  uint32_t child = kNoTweenChild;  // slot of a tween, or kNoTweenChild for a callback
  std::function<void()> callback;
  bool done = false;               // callback fired / child completed in the current loop
};

struct TweenRunner::Slot {
  uint32_t serial = 0;  // 0 while the slot is free
  TweenKind kind = kKindCall;
  TweenProp prop = kPropCustom;
  uint8_t axis = 0;
  Ease ease = kDefaultEase;
  LoopType loopType = LoopType::Restart;
  bool realTime = false;
  bool paused = false;
  bool started = false;
  bool killed = false;
  bool nested = false;
  int loops = 1;
  double delay = 0.0;
  double duration = 0.0;
  double elapsed = 0.0;    // seconds advanced, delay included (top level only)
  double rendered = -1.0;  // playhead last rendered, past the delay; -1 before the first
  uint64_t bornFrame = 0;
  Ref<Entity> owner;
  Ref<Object> object;
  glm::dvec4 from{0.0};
  glm::dvec4 to{0.0};
  TweenSetter setter;
  EaseCurve curve;
  std::function<void()> onUpdate;
  std::function<void()> onComplete;
  // Sequences.
  std::vector<SeqEntry> entries;
  double length = 0.0;     // timeline length of one loop
  double lastStart = 0.0;  // where Join places the next tween
  int seqLoop = -1;        // loop being played; -1 before the first step

  double OneLoop() const { return kind == kKindSequence ? length : duration; }
  bool Infinite() const { return loops < 0; }
  double Total() const { return Infinite() ? std::numeric_limits<double>::infinity() : OneLoop() * loops; }
  bool Forward(int loop) const { return loopType == LoopType::Restart || loop % 2 == 0; }
  float Eased(double f) const {
    return curve ? curve(static_cast<float>(f)) : EaseValue(ease, static_cast<float>(f));
  }
  // Loop index and raw progress in it for a playhead t in 0..Total().
  void Locate(double t, bool done, int& loop, double& f) const {
    double one = OneLoop();
    if (one <= 0.0) {
      loop = done ? std::max(loops - 1, 0) : 0;
      f = 1.0;
      return;
    }
    double l = std::floor(t / one);
    if (l > 1e9) l = 1e9;
    loop = static_cast<int>(l);
    f = (t - l * one) / one;
    if (done && loop >= loops) { loop = loops - 1; f = 1.0; }
  }
};

struct TweenRunner::Impl {
  uint32_t id = 0;
  std::deque<Slot> slots;          // a deque keeps slot references valid while it grows
  std::vector<uint32_t> free;
  std::vector<uint32_t> active;    // top-level tweens in creation order
  std::vector<uint32_t> dying;     // ended; freed once no callback is running
  int depth = 0;                   // > 0 while stepping or inside a callback
};

}  // namespace engine

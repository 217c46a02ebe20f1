// Tweens: floats, integers, vectors, rotations and colours driven over game or real time with
// named eases, delays, loops (restart, yoyo), delayed calls, and sequences that compose tweens
// and callbacks on one timeline. Every tween is bound to an owner (an object or component) and
// ends silently, with no further callback, once its owner is destroyed.
// May include the engine; never game/.
// State: tweens live in their scene's runner and step once per frame after routines; storage is
// pooled, so running tweens cost no heap allocation per frame. A Tween is a small handle that turns
// inert once its tween has ended.
//
// A tween created during a frame takes its first step in the next frame, so it never jumps by
// time that passed before it existed. OnUpdate runs after every step that moved the playhead,
// OnComplete once at the end; a kill without completion calls neither.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/entity.h"
#include "engine/tween/ease.h"

namespace engine {

class Object;
class Scene;
class TweenRunner;

enum class LoopType : uint8_t {
  Restart,  // every loop plays from the start value to the end value
  Yoyo,     // loops alternate forwards and backwards
};

// A designer curve used as an ease: maps progress 0..1 to eased progress.
using EaseCurve = std::function<float(float)>;

class Tween {
 public:
  Tween() = default;

  // True from creation until the tween completes, is killed or loses its owner (or target).
  bool IsActive() const;
  // Active and not paused.
  bool IsPlaying() const;
  // Ends the tween now. With complete, it first jumps to its end state (for a sequence: plays
  // every step not yet reached) and calls OnComplete. A tween inside a sequence is killed with
  // its sequence only.
  void Kill(bool complete = false);
  void Pause();
  void Play();

  // Setters return this handle, so a tween can be configured in one expression. They do
  // nothing on an inert handle. Configure a tween before adding it to a sequence.
  Tween& SetEase(Ease ease);
  Tween& SetEase(EaseCurve curve);
  // Seconds before the first step; not repeated by loops.
  Tween& SetDelay(float seconds);
  // loops: number of plays; -1 (any negative) repeats forever; 0 counts as 1.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // Real time ignores the global time scale (pauses, hit-stops). Tweens inside a sequence follow
  // the sequence's clock.
  Tween& SetRealTime(bool realTime = true);
  // Binds the tween to another owner; it then ends with that owner (and still with its target).
  Tween& SetOwner(Entity& owner);
  Tween& OnUpdate(std::function<void()> fn);
  Tween& OnComplete(std::function<void()> fn);

  // Length of one loop in seconds, without the delay (for a sequence: its timeline).
  float Duration() const;
  // Seconds played past the delay, over all loops so far.
  float Elapsed() const;

  bool operator==(const Tween&) const = default;

 protected:
  friend class TweenRunner;
  Tween(uint32_t runner, uint32_t index, uint32_t serial) : runner_(runner), index_(index), serial_(serial) {}
  TweenRunner* Runner() const;

  uint32_t runner_ = 0;
  uint32_t index_ = 0;
  uint32_t serial_ = 0;
};

// Tweens and callbacks placed on one timeline that plays as a single tween: its ease, delay and
// loops apply to the whole timeline. Compose it before its first step; afterwards it is fixed.
// Callbacks fire as the playhead passes them in forward-playing loops.
class Sequence : public Tween {
 public:
  Sequence() = default;
  // Places a tween (created for this purpose, not yet stepped) at the end of the timeline.
  Sequence& Append(Tween tween);
  // Places a tween at the start of the previously appended or inserted one.
  Sequence& Join(Tween tween);
  Sequence& Insert(float at, Tween tween);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& InsertCallback(float at, std::function<void()> fn);

 private:
  friend class TweenRunner;
  using Tween::Tween;
};

class TweenRunner {
 public:
  explicit TweenRunner(Scene& scene);
  ~TweenRunner();
  TweenRunner(const TweenRunner&) = delete;
  TweenRunner& operator=(const TweenRunner&) = delete;

  // Advances every tween by this frame's game or real delta (called by Scene::Frame).
  void Tick();

  // Value tweens: `set` receives the value on every step. The default ease is kDefaultEase.
  // An owner already destroyed gets an inert handle and a warning.
  Tween Float(Entity& owner, float from, float to, float duration, std::function<void(float)> set);
  // Rounds to the nearest integer, halves to even.
  Tween Int(Entity& owner, int from, int to, float duration, std::function<void(int)> set);
  Tween Vector2(Entity& owner, const glm::vec2& from, const glm::vec2& to, float duration,
                std::function<void(const glm::vec2&)> set);
  Tween Vector3(Entity& owner, const glm::vec3& from, const glm::vec3& to, float duration,
                std::function<void(const glm::vec3&)> set);
  // Colours (r, g, b, a) and other four-component values.
  Tween Color(Entity& owner, const glm::vec4& from, const glm::vec4& to, float duration,
              std::function<void(const glm::vec4&)> set);
  // Spherical interpolation along the shorter arc; overshooting eases carry on past the end.
  Tween Rotation(Entity& owner, const glm::quat& from, const glm::quat& to, float duration,
                 std::function<void(const glm::quat&)> set);
  // Calls fn after `delay` seconds (game time unless SetRealTime).
  Tween DelayedCall(Entity& owner, float delay, std::function<void()> fn);
  Sequence NewSequence(Entity& owner);

  // Transform tweens, bound to the target object (SetOwner adds a component owner). They start
  // from the object's value at their first step, after any delay.
  Tween MoveTo(Object& target, const glm::vec3& worldPosition, float duration);
  Tween MoveLocalTo(Object& target, const glm::vec3& localPosition, float duration);
  // One axis (0 x, 1 y, 2 z) of the local position.
  Tween MoveLocalAxisTo(Object& target, int axis, float value, float duration);
  Tween RotateTo(Object& target, const glm::quat& worldRotation, float duration);
  Tween RotateLocalTo(Object& target, const glm::quat& localRotation, float duration);
  Tween ScaleTo(Object& target, const glm::vec3& localScale, float duration);
  Tween ScaleTo(Object& target, float uniformScale, float duration);
  Tween ScaleAxisTo(Object& target, int axis, float value, float duration);

  // Kills every tween owned by `owner` or targeting it; returns how many.
  int KillAll(const Entity& owner, bool complete = false);
  // Tweens alive and not inside a sequence.
  size_t ActiveCount() const;

 private:
  friend class Tween;
  friend class Sequence;
  struct Impl;
  struct Slot;

  Slot* Live(const Tween& t);
  const Slot* Live(const Tween& t) const;
  Tween Make(Entity& owner, uint8_t kind, float duration);
  Slot* MakeValue(Entity& owner, uint8_t kind, const glm::dvec4& from, const glm::dvec4& to, float duration, Tween& out);
  Tween MakeTransform(Object& target, uint8_t prop, int axis, const glm::vec4& to, float duration);
  bool OwnersAlive(const Slot& s) const;
  void Step(uint32_t index, double dt);
  bool Goto(uint32_t index, double t);
  void SeqGoto(uint32_t index, double t, double length, bool done);
  void SeqStep(uint32_t index, double pos, bool forward);
  void Render(Slot& s, float eased);
  void Begin(Slot& s);
  void Finish(uint32_t index);
  void CompleteNow(uint32_t index);
  void End(uint32_t index);
  void Call(std::function<void()>& fn);
  void Flush();
  void KillHandle(const Tween& t, bool complete);
  bool AddToSequence(const Sequence& seq, const Tween& child, int mode, float at);
  void AddCallback(const Sequence& seq, std::function<void()> fn, bool append, float at);

  Scene& scene_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine

// Routines: C++20 coroutines owned by a component, resumed by the scene at fixed points of the
// frame. A routine runs at once until its first wait when started, and stops when its owner is
// destroyed, its owner's object becomes inactive in the hierarchy, or on StopAllRoutines.
// Awaitables: NextFrame, EndOfFrame, WaitSeconds (game time), WaitRealSeconds, WaitUntil,
// WaitWhile, another Routine (runs as a child) and a RoutineHandle (waits for it to end).
// May include the engine; never game/. State: routines live in the scene's scheduler.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "engine/scene/entity.h"

namespace engine {

class Component;
class Scene;
struct Clock;

enum class WaitKind : uint8_t { None, NextFrame, EndOfFrame, GameTime, RealTime, Until, While, Routine };

struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double until = 0.0;          // GameTime / RealTime target
    uint64_t frame = 0;          // NextFrame: resume in a frame after this one
    uint64_t waitFor = 0;        // Routine: id to wait for
    std::function<bool()> pred;  // Until / While

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) { Reset(); h_ = std::exchange(o.h_, {}); }
    return *this;
  }
  ~Routine() { Reset(); }

  // Awaiting a routine inside another runs it as a child owned by the same component.
  struct ChildAwaiter;
  ChildAwaiter operator co_await() &&;

  Handle Release() { return std::exchange(h_, {}); }
  bool Valid() const { return static_cast<bool>(h_); }

 private:
  void Reset() { if (h_) { h_.destroy(); h_ = {}; } }
  Handle h_;
};

// The scheduler of one scene.
class RoutineScheduler {
 public:
  explicit RoutineScheduler(Scene& scene);
  ~RoutineScheduler();

  RoutineHandle Start(Component& owner, Routine routine);
  void Stop(RoutineHandle h);
  void StopOwnedBy(const Component& owner);
  bool IsRunning(RoutineHandle h) const;
  size_t Count() const { return entries_.size(); }

  // Resumes every routine whose wait is over. endOfFrame selects the EndOfFrame phase.
  void Tick(bool endOfFrame);

  // The routine being resumed right now (used by child awaiting).
  static RoutineScheduler* CurrentScheduler();
  uint64_t CurrentId() const { return current_; }
  // The scene this scheduler belongs to: waits take their clock from it.
  Scene& GetScene() const { return scene_; }
  Ref<Component> CurrentOwner() const;

 private:
  struct Entry {
    uint64_t id;
    Ref<Component> owner;
    Routine::Handle h;
    bool dead = false;
    bool running = false;  // on the call stack: resumed and not yet suspended again
  };
  bool Ready(const Routine::promise_type& p, bool endOfFrame) const;
  void Resume(size_t index);
  void Finish(size_t index);
  void Compact();

  Scene& scene_;
  std::vector<Entry> entries_;
  uint64_t nextId_ = 1;
  uint64_t current_ = 0;
  Ref<Component> currentOwner_;
  int ticking_ = 0;
};

// Awaitables. Each stores its wait in the awaiting routine's promise; the scheduler checks it.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
struct WaitSeconds {
  float seconds;
  explicit WaitSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
struct WaitRealSeconds {
  float seconds;
  explicit WaitRealSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
struct WaitUntil {
  std::function<bool()> pred;
  explicit WaitUntil(std::function<bool()> p) : pred(std::move(p)) {}
  bool await_ready() const { return pred(); }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};
struct WaitWhile {
  std::function<bool()> pred;
  explicit WaitWhile(std::function<bool()> p) : pred(std::move(p)) {}
  bool await_ready() const { return !pred(); }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};
// Waits until a routine started elsewhere has ended (at once if it already has).
struct WaitRoutine {
  RoutineHandle target;
  explicit WaitRoutine(RoutineHandle t) : target(t) {}
  bool await_ready() const noexcept;
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct Routine::ChildAwaiter {
  Routine child;
  RoutineHandle started;
  bool await_ready();
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

}  // namespace engine

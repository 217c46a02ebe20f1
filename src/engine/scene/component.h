// Components: behaviour attached to an object, with the lifecycle
// Awake -> OnEnable -> Start -> Update / LateUpdate ... -> OnDisable -> OnDestroy.
// May include the engine; never game/.
// State: owned by its object; lives until the end of the frame in which it was destroyed.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/scene/entity.h"

namespace engine {

class Object;
class Scene;
class Collider;
struct Collision;
class Routine;
struct RoutineHandle;

class Component : public Entity {
 public:
  Component() = default;
  ~Component() override = default;

  Object& GetObject() const { return *object_; }
  Scene& GetScene() const;

  bool Enabled() const { return enabled_; }
  // Calls OnEnable / OnDisable when the effective state changes.
  void SetEnabled(bool on);
  // Enabled, on an object active in the hierarchy, and not destroyed.
  bool IsActiveAndEnabled() const;
  bool Started() const { return started_; }

  // Starts a routine owned by this component; it stops when the component is destroyed or its
  // object becomes inactive in the hierarchy. Returns a handle for StopRoutine / WaitRoutine.
  // (Include engine/routine/routine.h to call these.)
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle routine);
  void StopAllRoutines();

  // Lifecycle hooks, in the order the scene calls them.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Physics callbacks; `other` is the collider of the other object.
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  // Application notifications (broadcast to every live component).
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}

  // Type name for logs; the scene fills it from the concrete type when the component is added.
  const std::string& TypeName() const { return typeName_; }

 private:
  friend class Object;
  friend class Scene;
  // Started, enabled, active and not going away: the frame's Update and LateUpdate run.
  // (OnEnable without OnDisable means enabled on an active object, so the object is not read.)
  bool Runs() const { return started_ && enabledCalled_ && !IsDestroyed(); }

  // The flags the frame loops read come first, on the component's first cache line.
  Object* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
  bool startQueued_ = false;    // in the scene's list of components waiting for Start
  uint64_t serial_ = 0;         // creation order within the scene
  std::string typeName_;
};

// Which per-frame hooks a concrete component type has, read when it is added, so the frame
// visits only components with work in a phase. A hook the type declares where it cannot be
// named from outside (private, or hidden by an overload) counts as work.
struct ComponentPhases {
  bool update = true;
  bool lateUpdate = true;
};
template <class T>
constexpr ComponentPhases PhasesOf() {
  ComponentPhases p;
  if constexpr (requires { &T::Update; })
    p.update = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
  if constexpr (requires { &T::LateUpdate; })
    p.lateUpdate = !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
  return p;
}

}  // namespace engine

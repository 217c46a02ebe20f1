// Components: behaviour attached to an object, with the lifecycle
// Awake -> OnEnable -> Start -> Update / LateUpdate ... -> OnDisable -> OnDestroy.
// May include the engine; never game/.
// State: owned by its object; lives until the end of the frame in which it was destroyed.
#pragma once

#include <string>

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
  Object* object_ = nullptr;
  std::string typeName_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
};

}  // namespace engine

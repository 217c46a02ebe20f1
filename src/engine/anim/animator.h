// The animator: plays a controller's layered state machines on a rig of child transforms.
// The game talks to it through parameters by name (SetTrigger, SetBool, SetInteger,
// SetFloat), Play(state), layer weights and the state behaviours of its states.
// May include the engine; never game/.
// State: a scene component; evaluated once a frame by the scene's AnimationSystem, after Update,
// routines and tweens and before LateUpdate. Steady evaluation does not touch the heap.
//
// Rules a caller relies on:
//  - A trigger stays set until a transition that tests it fires (that consumes it) or
//    ResetTrigger; a transition consumes every trigger among its conditions.
//  - Transitions are tried while the layer is not cross-fading: "any state" ones first, then
//    those of the current state, in content order; the first whose conditions hold (and whose
//    exit time has come) fires. An "any state" transition never fires to the state already
//    playing.
//  - Layers pose in order; layer 0 always has weight 1, a later layer blends its masked bones
//    over the result below it by its weight.
//  - A name the controller lacks logs an error and changes nothing.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/anim/controller.h"
#include "engine/anim/state_behaviour.h"
#include "engine/scene/component.h"
#include "engine/scene/entity.h"
#include "engine/scene/scene.h"

namespace engine {

class Animator : public Component {
 public:
  // Multiplies the game time the animator advances by.
  float speed = 1.0f;

  // Takes a controller: finds the rig's bones among this object and its descendants by name,
  // resets parameters to their defaults and layers to their default states, and makes the
  // state behaviours. Not from inside a state-behaviour callback.
  void SetController(std::shared_ptr<const ControllerDef> controller);
  const ControllerDef* Controller() const { return controller_.get(); }
  // Finds the bones again (after the rig's objects were rebuilt).
  void Rebind();
  // Bones of the rig that were not found under this object at the last bind.
  int MissingBoneCount() const { return missingBones_; }

  // Parameters.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  void SetBool(std::string_view name, bool value);
  void SetInteger(std::string_view name, int value);
  void SetFloat(std::string_view name, float value);
  bool GetBool(std::string_view name) const;  // bools and triggers (true while set)
  int GetInteger(std::string_view name) const;
  float GetFloat(std::string_view name) const;
  bool HasParameter(std::string_view name, ParamKind kind) const;
  bool HasState(std::string_view name) const;

  // Starts `state` at once (no cross-fade) at `normalizedTime`, on `layer` or, with -1, on
  // the first layer that has it. False (and an error line) when no such state exists.
  bool Play(std::string_view state, int layer = -1, float normalizedTime = 0.0f);

  int LayerCount() const { return static_cast<int>(layers_.size()); }
  int GetLayerIndex(std::string_view name) const;
  float GetLayerWeight(int layer) const;
  // Clamped to 0..1; the weight of layer 0 stays 1.
  void SetLayerWeight(int layer, float weight);

  bool IsInTransition(int layer) const;
  AnimatorStateInfo GetCurrentStateInfo(int layer) const;
  // The state being faded to; state -1 when the layer is not cross-fading.
  AnimatorStateInfo GetNextStateInfo(int layer) const;

  // Advances by dt seconds (times speed), fires transitions and callbacks, poses the rig.
  void Evaluate(float dt);
  // Poses the rig for the current states without advancing (ragdoll off, tools).
  void WritePose();

  // The state behaviours made for this animator's states, in layer and state order.
  size_t BehaviourCount() const { return behaviours_.size(); }
  StateBehaviour& BehaviourAt(size_t i) const { return *behaviours_[i].behaviour; }
  template <class T, class Fn>
  void ForEachBehaviour(Fn&& fn) const {
    for (const auto& b : behaviours_)
      if (auto* t = dynamic_cast<T*>(b.behaviour.get())) fn(*t);
  }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct ParamValue {
    float number = 0.0f;  // floats, ints (whole), bools and triggers (0 or 1)
  };
  struct LayerState {
    int current = 0;
    float time = 0.0f;  // seconds into the current state (speed applied)
    int next = -1;
    float nextTime = 0.0f;
    float fadeElapsed = 0.0f;
    float fadeDuration = 0.0f;
    float weight = 1.0f;
    bool started = false;  // the current state has had its OnStateEnter
    int entered = -1;      // the state entered during the running evaluation
  };
  struct BehaviourSlot {
    int layer = 0;
    int state = 0;
    std::unique_ptr<StateBehaviour> behaviour;
  };
  enum class Callback { Enter, Update, Exit };

  int Param(std::string_view name, ParamKind kind, const char* action) const;
  float StateLength(int layer, int state) const;
  // The state's speed times its speed parameter, if it has one.
  float StateSpeed(int layer, int state) const;
  AnimatorStateInfo Info(int layer, int state, float time) const;
  void Call(Callback which, int layer, int state, float time);
  void AdvanceLayer(int layer, float dt);
  bool ConditionsHold(const TransitionDef& t) const;
  bool ExitTimeReached(const TransitionDef& t, int layer, float prevTime) const;
  void TryTransitions(int layer, float prevTime);
  void StartTransition(int layer, const TransitionDef& t);
  void FinishFade(int layer);
  void SampleState(int layer, int state, float time, BonePose* pose) const;
  void PoseLayer(int layer);
  void ApplyPose();

  std::shared_ptr<const ControllerDef> controller_;
  std::vector<ParamValue> params_;
  std::vector<LayerState> layers_;
  std::vector<BehaviourSlot> behaviours_;
  std::vector<Ref<Object>> bones_;
  std::vector<BonePose> pose_, sampleA_, sampleB_;
  int missingBones_ = 0;
  int callbackDepth_ = 0;
};

// The animation service of one scene: evaluates every enabled animator once a frame with the
// scene's game delta time. Create it after the scene and destroy it before, like the physics
// world.
class AnimationSystem : public SceneSystem {
 public:
  explicit AnimationSystem(Scene& scene);
  ~AnimationSystem() override;
  AnimationSystem(const AnimationSystem&) = delete;
  AnimationSystem& operator=(const AnimationSystem&) = delete;

  static AnimationSystem* Of(const Scene& scene);

  void Register(Animator& a);
  void Unregister(Animator& a);
  size_t AnimatorCount() const;

  void OnAnimate() override;
  void OnComponentRemoved(Component& c) override;

 private:
  Scene& scene_;
  std::vector<Animator*> animators_;  // registration order; null where one left mid-frame
  bool animating_ = false;
};

}  // namespace engine

// State behaviours that report to a scene component: SceneLinkedSMB<T> turns the animator's
// entered / updated / exited callbacks into the finer moments of a state (entered, the first
// frame after entering, each frame without a transition, the start of its exit, the fade from
// and to it, exited) and hands them to subclasses with the component T they report to.
// May include the engine only. State: instances belong to the animator that made them; the
// owner is a handle, set by Initialise, and resolves to null once the owner is gone.
//
// The animator calls each behaviour through one form (animator, state, layer). SealedSMB seals
// that form and forwards to the form that also carries the controller, so a subclass overrides
// the moments below, never the raw callbacks. Each moment is called in its plain form first,
// then in the form with the controller.
//
// Order within one update of a state (only while the animator's object is active):
//  1. fading in and this is the next state:      OnSLTransitionToStateUpdate
//  2. not fading and the first frame has passed: OnSLStateNoTransitionUpdate
//  3. fading, first frame passed, not yet told:  OnSLStatePreExit (once per stay)
//  4. not fading and first frame not yet passed: OnSLStatePostEnter (once per stay)
//  5. fading and this is the current state:      OnSLTransitionFromStateUpdate
#pragma once

#include "engine/anim/animator.h"
#include "engine/anim/controller.h"
#include "engine/anim/state_behaviour.h"
#include "engine/scene/entity.h"
#include "engine/scene/object.h"

class SealedSMB : public engine::StateBehaviour {
 public:
  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& info, int layer) final {
    OnStateEnter(animator, info, layer, *animator.Controller());
  }
  void OnStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo& info, int layer) final {
    OnStateUpdate(animator, info, layer, *animator.Controller());
  }
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& info, int layer) final {
    OnStateExit(animator, info, layer, *animator.Controller());
  }

 protected:
  virtual void OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo&, int, const engine::ControllerDef&) {}
  virtual void OnStateUpdate(engine::Animator&, const engine::AnimatorStateInfo&, int, const engine::ControllerDef&) {}
  virtual void OnStateExit(engine::Animator&, const engine::AnimatorStateInfo&, int, const engine::ControllerDef&) {}
};

template <class T>
class SceneLinkedSMB : public SealedSMB {
 public:
  using Info = engine::AnimatorStateInfo;
  using ControllerDef = engine::ControllerDef;

  // Hands every SceneLinkedSMB<T> of the animator its owner, then calls its OnStart.
  static void Initialise(engine::Animator& animator, T& owner) {
    animator.ForEachBehaviour<SceneLinkedSMB<T>>([&](SceneLinkedSMB<T>& b) {
      b.m_Owner = &owner;
      b.OnStart(animator);
    });
  }

  T* Owner() const { return m_Owner.Get(); }

  virtual void OnStart(engine::Animator&) {}
  virtual void OnSLStateEnter(engine::Animator&, const Info&, int) {}
  virtual void OnSLTransitionToStateUpdate(engine::Animator&, const Info&, int) {}
  virtual void OnSLStatePostEnter(engine::Animator&, const Info&, int) {}
  virtual void OnSLStateNoTransitionUpdate(engine::Animator&, const Info&, int) {}
  virtual void OnSLStatePreExit(engine::Animator&, const Info&, int) {}
  virtual void OnSLTransitionFromStateUpdate(engine::Animator&, const Info&, int) {}
  virtual void OnSLStateExit(engine::Animator&, const Info&, int) {}
  virtual void OnSLStateEnter(engine::Animator&, const Info&, int, const ControllerDef&) {}
  virtual void OnSLTransitionToStateUpdate(engine::Animator&, const Info&, int, const ControllerDef&) {}
  virtual void OnSLStatePostEnter(engine::Animator&, const Info&, int, const ControllerDef&) {}
  virtual void OnSLStateNoTransitionUpdate(engine::Animator&, const Info&, int, const ControllerDef&) {}
  virtual void OnSLStatePreExit(engine::Animator&, const Info&, int, const ControllerDef&) {}
  virtual void OnSLTransitionFromStateUpdate(engine::Animator&, const Info&, int, const ControllerDef&) {}
  virtual void OnSLStateExit(engine::Animator&, const Info&, int, const ControllerDef&) {}

 protected:
  engine::Ref<T> m_Owner;
  bool m_FirstFrameHappened = false;
  bool m_LastFrameHappened = false;

  void OnStateEnter(engine::Animator& a, const Info& info, int layer, const ControllerDef& c) final {
    m_FirstFrameHappened = false;
    OnSLStateEnter(a, info, layer);
    OnSLStateEnter(a, info, layer, c);
  }

  void OnStateUpdate(engine::Animator& a, const Info& info, int layer, const ControllerDef& c) final {
    if (!a.GetObject().ActiveInHierarchy()) return;
    const bool fading = a.IsInTransition(layer);
    if (fading && a.GetNextStateInfo(layer).state == info.state) {
      OnSLTransitionToStateUpdate(a, info, layer);
      OnSLTransitionToStateUpdate(a, info, layer, c);
    }
    if (!fading && m_FirstFrameHappened) {
      OnSLStateNoTransitionUpdate(a, info, layer);
      OnSLStateNoTransitionUpdate(a, info, layer, c);
    }
    if (fading && !m_LastFrameHappened && m_FirstFrameHappened) {
      m_LastFrameHappened = true;
      OnSLStatePreExit(a, info, layer);
      OnSLStatePreExit(a, info, layer, c);
    }
    if (!fading && !m_FirstFrameHappened) {
      m_FirstFrameHappened = true;
      OnSLStatePostEnter(a, info, layer);
      OnSLStatePostEnter(a, info, layer, c);
    }
    if (fading && a.GetCurrentStateInfo(layer).state == info.state) {
      OnSLTransitionFromStateUpdate(a, info, layer);
      OnSLTransitionFromStateUpdate(a, info, layer, c);
    }
  }

  void OnStateExit(engine::Animator& a, const Info& info, int layer, const ControllerDef& c) final {
    m_LastFrameHappened = false;
    OnSLStateExit(a, info, layer);
    OnSLStateExit(a, info, layer, c);
  }
};

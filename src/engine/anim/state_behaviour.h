// State behaviours: code attached by name to animator states, told when its state is entered,
// updated and exited. The game registers its behaviour classes at start-up, before content
// is read (a controller naming an unknown behaviour is bad content).
// May include the engine; never game/.
// State: the registry is process-wide; each animator makes its own instances when it gets a
// controller and keeps them as long as it keeps the controller.
//
// Callback rules, per layer and per evaluation:
//  - a transition that starts calls OnStateEnter on the destination; one without a cross-fade
//    first calls OnStateExit on the source;
//  - a cross-fade that ends calls OnStateExit on the state it leaves;
//  - then OnStateUpdate runs on the current state and, during a cross-fade, on the next one,
//    except on a state entered in this same evaluation.
// Play(state) exits what the layer plays (the next state first) and enters `state`.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Animator;

struct AnimatorStateInfo {
  int layer = 0;
  int state = -1;                // index in the layer; -1 when there is none
  const std::string* name = nullptr;
  float normalizedTime = 0.0f;   // loops count up: 2.5 is half-way through the third loop
  float length = 1.0f;           // seconds of the clip (1 for an empty state)
  float speed = 1.0f;
  bool loop = true;
  bool IsName(std::string_view n) const { return name && *name == n; }
};

class StateBehaviour {
 public:
  virtual ~StateBehaviour() = default;
  virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*info*/, int /*layer*/) {}
  virtual void OnStateUpdate(Animator& /*animator*/, const AnimatorStateInfo& /*info*/, int /*layer*/) {}
  virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*info*/, int /*layer*/) {}
};

using StateBehaviourFactory = std::function<std::unique_ptr<StateBehaviour>()>;

class StateBehaviours {
 public:
  static void Register(std::string name, StateBehaviourFactory factory);
  static bool Has(std::string_view name);
  // A new instance, or null for an unknown name.
  static std::unique_ptr<StateBehaviour> Create(std::string_view name);
};

}  // namespace engine

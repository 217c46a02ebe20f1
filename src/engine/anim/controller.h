// Animator controllers: parameters, layers with weights and bone masks, states with a clip,
// speed and looping, transitions on conditions with exit times and cross-fades, "any state"
// transitions, and the names of the state behaviours each state carries. Content, shared.
// May include the engine; never game/. State: immutable after reading.
//
// Format:
// {"parameters": [{"name": "walking", "type": "trigger"|"bool"|"int"|"float", "default": v}],
//  "layers": [{"name": "base", "weight": 1, "mask": ["spine"] (bones with everything below
//      them; optional, all bones otherwise), "default": "idle",
//    "states": [{"name": "idle", "clip": "idle" (optional: an empty state poses nothing),
//      "speed": 1, "speedParameter": "lean" (optional: a float parameter the speed is
//      multiplied by), "loop": true, "behaviours": ["PlayerSMB"]}],
//    "transitions": [{"from": "idle" | "any", "to": "run", "duration": 0.2 (seconds),
//      "exitTime": 0.9 (optional, normalized), "offset": 0 (optional, normalized),
//      "conditions": [{"parameter": "walking", "mode": "if"|"ifNot"|"equals"|"notEqual"|
//                      "greater"|"less", "value": 2}]}]}]}
// Triggers and bools take "if" / "ifNot" (a trigger only "if"); ints every mode but
// "if" / "ifNot"; floats "greater" / "less". A transition needs a condition or an exit time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/clip.h"

namespace engine {

enum class ParamKind : uint8_t { Trigger, Bool, Int, Float };
enum class ConditionMode : uint8_t { If, IfNot, Equals, NotEqual, Greater, Less };

struct ParamDef {
  std::string name;
  ParamKind kind = ParamKind::Bool;
  float defaultValue = 0.0f;  // bools and triggers: 0 or 1; ints: whole
};

struct ConditionDef {
  int parameter = 0;
  ConditionMode mode = ConditionMode::If;
  float value = 0.0f;
};

struct TransitionDef {
  static constexpr int kAnyState = -1;
  int from = kAnyState;
  int to = 0;
  std::vector<ConditionDef> conditions;
  bool hasExitTime = false;
  float exitTime = 0.0f;  // normalized time of the source state
  float duration = 0.0f;  // seconds of cross-fade; 0 switches at once
  float offset = 0.0f;    // normalized time the destination starts at
};

struct StateDef {
  std::string name;
  std::shared_ptr<const ClipDef> clip;  // null: an empty state
  float speed = 1.0f;
  int speedParameter = -1;  // a float parameter that multiplies `speed`, or -1
  bool loop = true;
  std::vector<std::string> behaviours;
};

struct LayerDef {
  std::string name;
  float weight = 1.0f;
  std::vector<uint8_t> mask;  // one flag per rig bone: 1 where this layer may pose
  int defaultState = 0;
  std::vector<StateDef> states;
  std::vector<TransitionDef> transitions;  // "any state" ones first, then in file order

  int FindState(std::string_view name) const;
};

struct ControllerDef {
  std::shared_ptr<const RigDef> rig;
  std::vector<ParamDef> parameters;
  std::vector<LayerDef> layers;

  int FindParameter(std::string_view name) const;
  // What the game checks at load: every name its code uses exists with the kind it uses.
  bool HasParameter(std::string_view name, ParamKind kind) const;
  bool HasState(std::string_view name) const;
};

// The clip of a name, or null when there is none.
using ClipLookup = std::function<std::shared_ptr<const ClipDef>(std::string_view name)>;

// Reads a controller over `rig`; clips are looked up by name and every state behaviour name
// must be registered (StateBehaviours in animator.h). Errors name the file and the field.
std::shared_ptr<const ControllerDef> ReadController(ContentReader& r, std::shared_ptr<const RigDef> rig,
                                                    const ClipLookup& clips);

const char* ParamKindName(ParamKind kind);

}  // namespace engine

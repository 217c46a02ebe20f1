/*
 * Reads a controller from JSON, turning the names of parameters, states and clips into indices and
 * pointers and reporting bad fields through the reader. Order matters: parameters come before
 * layers, and inside a layer the states come before the default state and the transitions, because
 * each step looks names up in what is already stored. After an error, reading goes on with a
 * fallback value, so one pass can report several errors.
 */
#include "engine/anim/controller.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/anim/state_behaviour.h"

namespace engine {
namespace {

struct ModeName {
  const char* name;
  ConditionMode mode;
};
constexpr ModeName kModes[] = {{"if", ConditionMode::If},           {"ifNot", ConditionMode::IfNot},
                               {"equals", ConditionMode::Equals},   {"notEqual", ConditionMode::NotEqual},
                               {"greater", ConditionMode::Greater}, {"less", ConditionMode::Less}};

// The Int case is written as an exclusion, so a mode added to ConditionMode is accepted for ints
// until it is ruled out here.
bool ModeFits(ParamKind kind, ConditionMode mode) {
  switch (kind) {
    case ParamKind::Trigger: return mode == ConditionMode::If;
    case ParamKind::Bool: return mode == ConditionMode::If || mode == ConditionMode::IfNot;
    case ParamKind::Int: return mode != ConditionMode::If && mode != ConditionMode::IfNot;
    case ParamKind::Float: return mode == ConditionMode::Greater || mode == ConditionMode::Less;
  }
  return false;
}

ParamDef ReadParameter(ContentReader& r, const ControllerDef& c) {
  ParamDef p;
  p.name = r.String("name");
  if (c.FindParameter(p.name) >= 0) r.Error("name", "the parameter \"" + p.name + "\" is listed twice");
  std::string type = r.String("type");
  if (type == "trigger") p.kind = ParamKind::Trigger;
  else if (type == "bool") p.kind = ParamKind::Bool;
  else if (type == "int") p.kind = ParamKind::Int;
  else if (type == "float") p.kind = ParamKind::Float;
  else if (!type.empty()) r.Error("type", "expected \"trigger\", \"bool\", \"int\" or \"float\", found \"" + type + "\"");
  if (!r.Has("default")) return p;
  // All kinds share one float: true is stored as 1, an int default of 3 as 3.0. A type that was
  // not recognised leaves the kind at Bool, so its default is read as a bool.
  if (p.kind == ParamKind::Bool || p.kind == ParamKind::Trigger) p.defaultValue = r.Bool("default") ? 1.0f : 0.0f;
  else if (p.kind == ParamKind::Int) p.defaultValue = static_cast<float>(r.Int("default"));
  else p.defaultValue = r.Float("default");
  return p;
}

ConditionDef ReadCondition(ContentReader& r, const ControllerDef& c) {
  ConditionDef cond;
  std::string name = r.String("parameter");
  cond.parameter = c.FindParameter(name);
  if (cond.parameter < 0 && !name.empty()) r.Error("parameter", "the controller has no parameter \"" + name + "\"");
  std::string mode = r.String("mode");
  bool known = false;
  for (const ModeName& m : kModes)
    if (mode == m.name) cond.mode = m.mode, known = true;
  if (!known && !mode.empty()) r.Error("mode", "expected if, ifNot, equals, notEqual, greater or less, found \"" + mode + "\"");
  // Without a known parameter and mode there is no kind to check the condition against, so its
  // value is left unread.
  if (cond.parameter < 0 || !known) return cond;
  const ParamDef& p = c.parameters[cond.parameter];
  if (!ModeFits(p.kind, cond.mode))
    r.Error("mode", "\"" + mode + "\" does not apply to the " + ParamKindName(p.kind) + " \"" + p.name + "\"");
  bool needsValue = cond.mode != ConditionMode::If && cond.mode != ConditionMode::IfNot;
  // For an int parameter the value goes through r.Int before it is stored as a float, so 2 becomes
  // 2.0.
  if (needsValue) cond.value = p.kind == ParamKind::Int ? static_cast<float>(r.Int("value")) : r.Float("value");
  return cond;
}

// Resolves a state name to its index in the layer. With allowAny, "any" is tested before the
// states, so it gives kAnyState even if a state has that name. An unknown name is reported and
// gives 0, since -1 would read as kAnyState.
int ReadStateName(ContentReader& r, std::string_view key, const LayerDef& layer, bool allowAny) {
  std::string name = r.String(key);
  if (allowAny && name == "any") return TransitionDef::kAnyState;
  int s = layer.FindState(name);
  if (s < 0 && !name.empty()) r.Error(key, "the layer \"" + layer.name + "\" has no state \"" + name + "\"");
  return s < 0 ? 0 : s;
}

TransitionDef ReadTransition(ContentReader& r, const ControllerDef& c, const LayerDef& layer) {
  TransitionDef t;
  t.from = ReadStateName(r, "from", layer, true);
  t.to = ReadStateName(r, "to", layer, false);
  t.duration = r.Float("duration", NonNegative);
  if (r.Has("exitTime")) {
    t.hasExitTime = true;
    t.exitTime = r.Float("exitTime", NonNegative);
  }
  if (r.Has("offset")) t.offset = r.Float("offset", Between(0, 1));
  if (r.Has("conditions"))
    r.Items("conditions", 0, [&](ContentReader& cr, size_t) { t.conditions.push_back(ReadCondition(cr, c)); });
  if (t.conditions.empty() && !t.hasExitTime) r.ErrorHere("a transition needs \"conditions\" or an \"exitTime\"");
  return t;
}

StateDef ReadState(ContentReader& r, const ControllerDef& c, const LayerDef& layer, const ClipLookup& clips) {
  StateDef s;
  s.name = r.String("name");
  if (layer.FindState(s.name) >= 0) r.Error("name", "the state \"" + s.name + "\" is listed twice in its layer");
  if (r.Has("clip")) {
    std::string clip = r.String("clip");
    s.clip = clips(clip);
    if (!s.clip && !clip.empty()) r.Error("clip", "there is no clip \"" + clip + "\"");
  }
  if (r.Has("speed")) s.speed = r.Float("speed");
  if (r.Has("speedParameter")) {
    std::string name = r.String("speedParameter");
    s.speedParameter = c.FindParameter(name);
    // The index is tested first because -1 must not reach the parameters array. The reset to -1
    // also drops a parameter that exists but has another kind, leaving the speed without a
    // multiplier.
    if (s.speedParameter < 0 || c.parameters[s.speedParameter].kind != ParamKind::Float) {
      r.Error("speedParameter", "expected a float parameter of the controller, found \"" + name + "\"");
      s.speedParameter = -1;
    }
  }
  if (r.Has("loop")) s.loop = r.Bool("loop");
  if (!r.Has("behaviours")) return s;
  r.Accept("behaviours");
  const nlohmann::json& list = r.Node()["behaviours"];
  if (!list.is_array()) return r.Error("behaviours", "expected an array of names"), s;
  // A bad entry is reported under its own index, such as behaviours[1], and left out while the
  // loop goes on. Factories must be registered before this runs, since a name missing from the
  // registry is an error.
  for (size_t i = 0; i < list.size(); ++i) {
    std::string key = "behaviours[" + std::to_string(i) + "]";
    if (!list[i].is_string()) r.Error(key, "expected a name, found " + DescribeJson(list[i]));
    else if (!StateBehaviours::Has(list[i].get<std::string>()))
      r.Error(key, "no state behaviour is called \"" + list[i].get<std::string>() + "\"");
    else s.behaviours.push_back(list[i].get<std::string>());
  }
  return s;
}

// Builds one flag per bone: all 1 without a mask, otherwise all 0 with the subtree of each listed
// bone switched on. With hips, spine under hips, arm under spine and leg under hips, a mask of
// spine gives 0, 1, 1, 0. Listed bones may overlap, as a flag is just set to 1 again.
std::vector<uint8_t> ReadMask(ContentReader& r, const RigDef& rig) {
  std::vector<uint8_t> mask(rig.bones.size(), r.Has("mask") ? 0 : 1);
  if (!r.Has("mask")) return mask;
  r.Accept("mask");
  const nlohmann::json& list = r.Node()["mask"];
  if (!list.is_array() || list.empty()) return r.Error("mask", "expected a non-empty array of bone names"), mask;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string key = "mask[" + std::to_string(i) + "]";
    int root = list[i].is_string() ? rig.Find(list[i].get<std::string>()) : -1;
    if (root < 0) {
      r.Error(key, "expected a bone of the rig, found " + DescribeJson(list[i]));
      continue;
    }
    for (size_t b = 0; b < rig.bones.size(); ++b)
      if (rig.IsUnder(static_cast<int>(b), root)) mask[b] = 1;
  }
  return mask;
}

LayerDef ReadLayer(ContentReader& r, const ControllerDef& c, const ClipLookup& clips) {
  LayerDef layer;
  layer.name = r.String("name");
  layer.weight = r.Float("weight", Between(0, 1));
  // c.rig must not be null here, as the mask is sized from its bones.
  layer.mask = ReadMask(r, *c.rig);
  // ReadState gets the layer with just the states read so far, which is how it spots a name listed
  // twice.
  r.Items("states", 1, [&](ContentReader& sr, size_t) { layer.states.push_back(ReadState(sr, c, layer, clips)); });
  layer.defaultState = ReadStateName(r, "default", layer, false);
  // Transitions from named states wait here so that the any-state ones go first while both groups
  // keep file order: A from idle, B from any, C from run and D from any end up as B, D, A, C.
  std::vector<TransitionDef> fromStates;
  if (r.Has("transitions"))
    r.Items("transitions", 0, [&](ContentReader& tr, size_t) {
      TransitionDef t = ReadTransition(tr, c, layer);
      (t.from == TransitionDef::kAnyState ? layer.transitions : fromStates).push_back(std::move(t));
    });
  for (TransitionDef& t : fromStates) layer.transitions.push_back(std::move(t));
  return layer;
}

}  // namespace

int LayerDef::FindState(std::string_view n) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == n) return static_cast<int>(i);
  return -1;
}

int ControllerDef::FindParameter(std::string_view n) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == n) return static_cast<int>(i);
  return -1;
}

// Name and kind must both match: asking for an Int under the name of a Float parameter gives
// false.
bool ControllerDef::HasParameter(std::string_view n, ParamKind kind) const {
  int p = FindParameter(n);
  return p >= 0 && parameters[p].kind == kind;
}

// Searches the layers in turn, so true does not tell which layer has the state.
bool ControllerDef::HasState(std::string_view n) const {
  for (const LayerDef& l : layers)
    if (l.FindState(n) >= 0) return true;
  return false;
}

const char* ParamKindName(ParamKind kind) {
  switch (kind) {
    case ParamKind::Trigger: return "trigger";
    case ParamKind::Bool: return "bool";
    case ParamKind::Int: return "int";
    case ParamKind::Float: return "float";
  }
  return "?";
}

std::shared_ptr<const ControllerDef> ReadController(ContentReader& r, std::shared_ptr<const RigDef> rig,
                                                    const ClipLookup& clips) {
  // Changed only while it is being filled; the returned pointer is to const, so those who share
  // the controller cannot change it through that pointer.
  auto c = std::make_shared<ControllerDef>();
  c->rig = std::move(rig);
  if (r.Has("parameters"))
    r.Items("parameters", 0, [&](ContentReader& pr, size_t) { c->parameters.push_back(ReadParameter(pr, *c)); });
  r.Items("layers", 1, [&](ContentReader& lr, size_t) { c->layers.push_back(ReadLayer(lr, *c, clips)); });
  return c;
}

}  // namespace engine

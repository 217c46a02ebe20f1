/*
 * Turns the rig's JSON into checked definitions, and those definitions into scene objects. Reading
 * goes entry by entry and checks each value on its own; names that point at other entries are
 * checked only after all lists are filled, and the shakes are then bound to their signals. Loading
 * works on a private copy that replaces the caller's content only on success. The builders rely on
 * these checks having passed: they look children up by name and do not report a missing one.
 */
#include "engine/camera/camera_content.h"

#include <set>

#include <nlohmann/json.hpp>

#include "engine/log/log.h"
#include "engine/scene/scene.h"

namespace engine {
namespace {

// Optional fields: the defaults are part of the format (docs/camera.md).
float OptionalFloat(ContentReader& r, std::string_view key, float fallback, NumberRule rule = AnyNumber) {
  // The rule covers only a value present in the file. The fallback is returned unchecked, so it
  // has to satisfy the rule by itself.
  return r.Has(key) ? r.Float(key, rule) : fallback;
}
glm::vec3 OptionalVec3(ContentReader& r, std::string_view key) { return r.Has(key) ? r.Vec3(key) : glm::vec3(0.0f); }
std::string OptionalString(ContentReader& r, std::string_view key) { return r.Has(key) ? r.String(key) : std::string(); }

// Names shared by cameras and mixing cameras must be unique across both lists.
struct NameBook {
  std::set<std::string, std::less<>> names;
  // Records a name and reports its second use. Empty names are not recorded, so two nameless
  // entries do not count as duplicates of each other.
  void Take(ContentReader& r, const std::string& name) {
    if (!name.empty() && !names.insert(name).second)
      r.Error("name", fmt::format("\"{}\" is the name of another camera; names must be unique", name));
  }
};

void ReadCamera(ContentReader& r, VirtualCameraDef& c) {
  c.name = r.String("name");
  c.priority = r.Int("priority");
  c.fovYDegrees = r.Float("fov", Between(1.0, 170.0));
  c.nearPlane = OptionalFloat(r, "near", 0.3f, Positive);
  c.farPlane = OptionalFloat(r, "far", 400.0f, Positive);
  // Compares the values after defaults are filled in, so a camera that gives only a near of 500
  // fails against the default far of 400.
  if (c.farPlane <= c.nearPlane) r.Error("far", fmt::format("expected more than near ({}), got {}", c.nearPlane, c.farPlane));
  c.follow = OptionalString(r, "follow");
  c.lookAt = OptionalString(r, "lookAt");
  c.followOffset = OptionalVec3(r, "followOffset");
  c.followDamping = OptionalVec3(r, "followDamping");
  // Zero is allowed on an axis; a single negative component is enough to reject the whole vector.
  if (c.followDamping.x < 0 || c.followDamping.y < 0 || c.followDamping.z < 0)
    r.Error("followDamping", "expected seconds of 0 or more on each axis");
  c.lookAtOffset = OptionalVec3(r, "lookAtOffset");
  c.lookAtDamping = OptionalFloat(r, "lookAtDamping", 0.0f, NonNegative);
  c.impulseGain = OptionalFloat(r, "impulseGain", 1.0f, NonNegative);
}

// Each early return leaves both child names empty. CheckMixChildren skips empty names, so a
// malformed list is not reported a second time as unknown cameras.
void ReadMixChildren(ContentReader& r, MixingCameraDef& m) {
  r.Accept("children");
  if (!r.Has("children")) {
    r.Error("children", "missing, expected the names of two cameras");
    return;
  }
  const nlohmann::json& v = r.Node()["children"];
  // The order of the tests matters: the size must be known to be 2 before the elements are
  // indexed, and both must be strings before get<std::string>, which throws on another type.
  if (!v.is_array() || v.size() != 2 || !v[0].is_string() || !v[1].is_string()) {
    r.Error("children", "expected the names of two cameras, got " + DescribeJson(v));
    return;
  }
  m.children = {v[0].get<std::string>(), v[1].get<std::string>()};
}

void ReadMixWeights(ContentReader& r, MixingCameraDef& m) {
  r.Accept("weights");
  // Without the field the definition keeps its weights of 1 and 0, which is the first child alone.
  if (!r.Has("weights")) return;
  const nlohmann::json& v = r.Node()["weights"];
  // The type tests come before get<double>, which throws on a value that is not a number. The
  // weights need not add up to 1 here.
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() || v[0].get<double>() < 0 ||
      v[1].get<double>() < 0) {
    r.Error("weights", "expected two weights of 0 or more, got " + DescribeJson(v));
    return;
  }
  m.weights = {v[0].get<float>(), v[1].get<float>()};
}

void ReadMix(ContentReader& r, MixingCameraDef& m) {
  m.name = r.String("name");
  m.priority = r.Int("priority");
  ReadMixChildren(r, m);
  ReadMixWeights(r, m);
  m.smoothTime = OptionalFloat(r, "smoothTime", 0.3f, NonNegative);
}

CameraBlend ReadBlend(ContentReader& r) {
  CameraBlend b;
  // Only a true "cut" ends the reading here. With "cut" set to false, the ease and duration are
  // read as if the field were absent.
  if (r.Has("cut") && r.Bool("cut")) return b;  // duration 0: a cut
  const std::string ease = r.String("ease");
  if (auto e = EaseByName(ease)) b.ease = *e;
  else if (!ease.empty()) r.Error("ease", fmt::format("expected an ease name such as InOutSine or OutQuad, got \"{}\"", ease));
  b.duration = r.Float("duration", Positive);
  return b;
}

// Axes without a curve keep the signal's default one, so a signal may move along a single axis;
// one with no curve at all is an error.
void ReadSignal(ContentReader& r, ImpulseSignal& s) {
  s.name = r.String("name");
  if (r.Has("loop")) s.loop = r.Bool("loop");
  if (r.Has("x")) s.x = r.ReadCurve("x");
  if (r.Has("y")) s.y = r.ReadCurve("y");
  if (r.Has("z")) s.z = r.ReadCurve("z");
  if (!r.Has("x") && !r.Has("y") && !r.Has("z")) r.ErrorHere("expected at least one displacement curve: x, y or z");
}

// Fills all of the definition except its signal pointer. That is bound at the end of
// ReadCameraRigContent, when the signal list is complete.
void ReadShake(ContentReader& r, ImpulseEmitterDef& e) {
  e.name = r.String("name");
  e.signal = r.String("signal");
  ImpulseDefinition& d = e.definition;
  d.amplitude = r.Float("amplitude", Positive);
  d.frequency = OptionalFloat(r, "frequency", 1.0f, Positive);
  d.duration = r.Float("duration", Positive);
  d.attack = OptionalFloat(r, "attack", 0.0f, NonNegative);
  d.decay = r.Float("decay", NonNegative);
  // If the two ramps overlapped, the envelope would never reach full strength. Attack 0.2 and
  // decay 0.5 need 0.7 seconds, so a duration of 0.6 is refused; exactly filling the duration is
  // accepted.
  if (d.attack + d.decay > d.duration)
    r.Error("decay", fmt::format("attack ({}) and decay ({}) must fit in the duration ({})", d.attack, d.decay, d.duration));
}

// Cross references, once everything is read.
void CheckMixChildren(ContentReader& r, const CameraRigContent& c) {
  // One set serves all mixing cameras, so a camera can be a child only once, whether the repeat is
  // in another mixer or in the same one.
  std::set<std::string, std::less<>> taken;
  for (size_t i = 0; i < c.mixingCameras.size(); ++i)
    for (size_t k = 0; k < 2; ++k) {
      const std::string& child = c.mixingCameras[i].children[k];
      const std::string field = fmt::format("mixingCameras[{}].children[{}]", i, k);
      if (child.empty()) continue;
      // Looks only among the plain cameras, so a mixing camera cannot be the child of another.
      if (!c.FindCamera(child)) r.Error(field, fmt::format("no camera named \"{}\" in cameras", child));
      else if (!taken.insert(child).second) r.Error(field, fmt::format("\"{}\" is already a child of a mixing camera", child));
    }
}

// Shared by the blend check and by BuildVirtualCameras, which must agree on which cameras stand on
// their own.
bool IsMixChild(const CameraRigContent& c, std::string_view name) {
  for (const MixingCameraDef& m : c.mixingCameras)
    if (m.children[0] == name || m.children[1] == name) return true;
  return false;
}

// Checks one end of a blend rule; `end` is "from" or "to" and only forms the field path, such as
// blends[2].to. A mixer's child is refused because the rig never picks it as the live camera, so
// such a rule could not match.
void CheckBlendEnd(ContentReader& r, const CameraRigContent& c, size_t i, const char* end, const std::string& name) {
  if (name == "*" || name.empty()) return;
  const std::string field = fmt::format("blends[{}].{}", i, end);
  if (!c.FindCamera(name) && !c.FindMixingCamera(name))
    r.Error(field, fmt::format("no camera named \"{}\" (cameras and mixingCameras give the names; \"*\" is any)", name));
  else if (IsMixChild(c, name))
    r.Error(field, fmt::format("\"{}\" is a child of a mixing camera and never live on its own", name));
}

void CheckShakes(ContentReader& r, const CameraRigContent& c) {
  // Shakes have a set of their own, so a shake may carry the same name as a camera.
  std::set<std::string, std::less<>> names;
  for (size_t i = 0; i < c.shakes.size(); ++i) {
    const ImpulseEmitterDef& s = c.shakes[i];
    if (!s.name.empty() && !names.insert(s.name).second)
      r.Error(fmt::format("shakes[{}].name", i), fmt::format("\"{}\" is the name of another shake; names must be unique", s.name));
    if (!s.signal.empty() && !c.FindSignal(s.signal))
      r.Error(fmt::format("shakes[{}].signal", i), fmt::format("no signal named \"{}\" in signals", s.signal));
  }
}

// A linear search where the first match wins. The pointer leads into the vector, so it is good
// only until the list is changed or destroyed.
template <class T>
const T* FindByName(const std::vector<T>& list, std::string_view name) {
  for (const T& t : list)
    if (t.name == name) return &t;
  return nullptr;
}

}  // namespace

const VirtualCameraDef* CameraRigContent::FindCamera(std::string_view name) const { return FindByName(cameras, name); }
const MixingCameraDef* CameraRigContent::FindMixingCamera(std::string_view name) const {
  return FindByName(mixingCameras, name);
}
const ImpulseEmitterDef* CameraRigContent::FindShake(std::string_view name) const { return FindByName(shakes, name); }
// Hands out shared ownership rather than a pointer into the list, so a signal outlives the content
// while an impulse or emitter still holds it.
std::shared_ptr<const ImpulseSignal> CameraRigContent::FindSignal(std::string_view name) const {
  for (const auto& s : signals)
    if (s->name == name) return s;
  return nullptr;
}

void ReadCameraRigContent(ContentReader& r, CameraRigContent& out) {
  NameBook names;
  r.Items("cameras", 1, [&](ContentReader& c, size_t) {
    // The entry is added before it is read, so a faulty one still takes up its place in the list
    // and the indexes in later messages keep matching.
    ReadCamera(c, out.cameras.emplace_back());
    names.Take(c, out.cameras.back().name);
  });
  if (r.Has("mixingCameras"))
    r.Items("mixingCameras", 0, [&](ContentReader& m, size_t) {
      ReadMix(m, out.mixingCameras.emplace_back());
      names.Take(m, out.mixingCameras.back().name);
    });
  r.Child("defaultBlend", [&](ContentReader& b) { out.blends.defaultBlend = ReadBlend(b); });
  if (r.Has("blends"))
    r.Items("blends", 0, [&](ContentReader& b, size_t) {
      CameraBlendRule& rule = out.blends.rules.emplace_back();
      rule.from = b.String("from");
      rule.to = b.String("to");
      rule.blend = ReadBlend(b);
    });
  std::set<std::string, std::less<>> signalNames;
  r.Items("signals", 1, [&](ContentReader& s, size_t) {
    // Filled while still mutable, then stored as a pointer to const, so nobody who shares it
    // through the content can change it.
    auto signal = std::make_shared<ImpulseSignal>();
    ReadSignal(s, *signal);
    if (!signal->name.empty() && !signalNames.insert(signal->name).second)
      s.Error("name", fmt::format("\"{}\" is the name of another signal; names must be unique", signal->name));
    out.signals.push_back(std::move(signal));
  });
  r.Items("shakes", 0, [&](ContentReader& s, size_t) { ReadShake(s, out.shakes.emplace_back()); });
  // From here on every list is complete, so entries may refer to one another whatever their order
  // in the file.
  CheckMixChildren(r, out);
  for (size_t i = 0; i < out.blends.rules.size(); ++i) {
    CheckBlendEnd(r, out, i, "from", out.blends.rules[i].from);
    CheckBlendEnd(r, out, i, "to", out.blends.rules[i].to);
  }
  CheckShakes(r, out);
  // An unknown signal, already reported by CheckShakes, leaves the pointer null, and
  // ImpulseField::Add ignores such a definition.
  for (ImpulseEmitterDef& s : out.shakes) s.definition.signal = out.FindSignal(s.signal);
}

bool LoadCameraRigContent(const std::filesystem::path& assetsDir, CameraRigContent& out, ContentErrors& errors) {
  const std::filesystem::path path = assetsDir / kCameraRigFile;
  // A failed read can leave this partly filled; it is then dropped and `out` stays untouched.
  CameraRigContent loaded;
  if (!ReadContentFile(path, ContentDisplayName(assetsDir, path), errors,
                       [&](ContentReader& r) { ReadCameraRigContent(r, loaded); }))
    return false;
  out = std::move(loaded);
  return true;
}

namespace {
// An empty name means no target and is silent. An empty lookup function is tested first because
// calling one throws, so without a lookup each named target is logged as unknown.
Object* FindTarget(const VirtualCameraDef& d, const std::string& name, const CameraTargetLookup& targets) {
  if (name.empty()) return nullptr;
  Object* found = targets ? targets(name) : nullptr;
  if (!found) log::Error("Camera '{}' has no target named '{}'; it stays where its object is", d.name, name);
  return found;
}

VirtualCamera& AddCamera(Object& parent, const VirtualCameraDef& d, const CameraTargetLookup& targets) {
  Object& o = parent.GetScene().CreateObject(d.name, &parent);
  // Switched off before the component is added, so the rig passes over the camera until someone
  // activates its object.
  o.SetActive(false);
  VirtualCamera& cam = o.AddComponent<VirtualCamera>();
  cam.priority = d.priority;
  cam.fovYDegrees = d.fovYDegrees;
  cam.nearPlane = d.nearPlane;
  cam.farPlane = d.farPlane;
  cam.followOffset = d.followOffset;
  cam.followDamping = d.followDamping;
  cam.lookAtOffset = d.lookAtOffset;
  cam.lookAtDamping = d.lookAtDamping;
  cam.impulseGain = d.impulseGain;
  cam.SetFollow(FindTarget(d, d.follow, targets));
  cam.SetLookAt(FindTarget(d, d.lookAt, targets));
  return cam;
}
}  // namespace

std::vector<VirtualCamera*> BuildVirtualCameras(Object& parent, const CameraRigContent& content,
                                                const CameraTargetLookup& targets) {
  std::vector<VirtualCamera*> built;
  // Children of mixers are left out here and made below under their mixer's object; otherwise they
  // would exist twice.
  for (const VirtualCameraDef& d : content.cameras)
    if (!IsMixChild(content, d.name)) built.push_back(&AddCamera(parent, d, targets));
  for (const MixingCameraDef& m : content.mixingCameras) {
    Object& o = parent.GetScene().CreateObject(m.name, &parent);
    o.SetActive(false);
    MixingCamera& mix = o.AddComponent<MixingCamera>();
    // smoothTime is not passed on to the component; code that steers the weights takes it from the
    // definition.
    mix.priority = m.priority;
    mix.weight0 = m.weights[0];
    mix.weight1 = m.weights[1];
    // A slot stays null only when its name is not among the cameras, which a successful load rules
    // out.
    VirtualCamera* children[2] = {nullptr, nullptr};
    for (int k = 0; k < 2; ++k)
      if (const VirtualCameraDef* d = content.FindCamera(m.children[k])) {
        children[k] = &AddCamera(o, *d, targets);
        children[k]->GetObject().SetActive(true);  // shown whenever the mixer is
      }
    mix.SetChildren(children[0], children[1]);
    // Only the mixer is returned; its children are reached through it.
    built.push_back(&mix);
  }
  return built;
}

void BuildImpulseEmitters(Object& parent, const CameraRigContent& content) {
  for (const ImpulseEmitterDef& s : content.shakes) {
    Object& o = parent.GetScene().CreateObject(s.name, &parent);
    // Copies the definition, including its share in the signal, so the emitter does not depend on
    // the content staying loaded.
    o.AddComponent<ImpulseEmitter>().definition = s.definition;
  }
}

}  // namespace engine

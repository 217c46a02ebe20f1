/*
 * Moves the look of track objects in code: a steady idle bob with breathing, plus short reactions
 * started by name. The motions are read from a tuning file and made current through
 * SetTrackMotions; Add then gives an object an animator that points into them. Each Update builds
 * the pose from a stored rest pose, the idle wave and the running reaction, so nothing adds up
 * from frame to frame. The motions must be set before animators are added and must outlive them.
 */
#include "game/run/track_animator.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/content/content.h"
#include "engine/log/log.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace {

// Returns a reference to the one stored pointer, so SetTrackMotions can assign through it. The
// pointer is null until then and does not own the motions.
const TrackMotions*& ActiveMotions() {
  static const TrackMotions* motions = nullptr;
  return motions;
}

// The triggers the track objects' code sets: the content must give each a motion.
struct NeededTriggers {
  const char* object;
  std::array<const char*, 3> names;
};
constexpr NeededTriggers kNeeded[] = {
    {"SlotMachine", {"win", "loose", nullptr}},   {"Checkpoint", {"check", nullptr, nullptr}},
    {"CrashCheckpoint", {"crash", nullptr, nullptr}}, {"JumpPad", {"activate", nullptr, nullptr}},
    {"BonusStartGate", {"enter", nullptr, nullptr}},  {"MoneyBag", {"roll", nullptr, nullptr}},
};

TrackIdle ReadIdle(engine::ContentReader& r, std::string_view key) {
  TrackIdle idle;
  r.Child(key, [&](engine::ContentReader& c) {
    idle.height = c.Float("height", engine::Between(0.0, 5.0));
    idle.breathe = c.Float("breathe", engine::Between(0.0, 0.5));
    idle.period = c.Float("period", engine::Between(0.05, 20.0));
  });
  return idle;
}

TrackMotion ReadMotion(engine::ContentReader& r) {
  TrackMotion m;
  r.Accept("kind");
  const nlohmann::json& kind = r.Node()["kind"];
  const std::string k = kind.is_string() ? kind.get<std::string>() : "";
  // An unknown kind is reported, but reading goes on so that errors in the other two fields show
  // up as well. The kind decides the unit of amount: a height factor for spring, a lift for hop,
  // degrees for shake.
  if (k == "spring") m.kind = TrackMotion::Kind::Spring;
  else if (k == "hop") m.kind = TrackMotion::Kind::Hop;
  else if (k == "shake") m.kind = TrackMotion::Kind::Shake;
  else r.Error("kind", "expected spring, hop or shake, got " + engine::DescribeJson(kind));
  m.amount = r.Float("amount", engine::Between(-90.0, 90.0));
  m.seconds = r.Float("seconds", engine::Between(0.05, 5.0));
  return m;
}

void ReadMotions(engine::ContentReader& r, TrackMotions& out) {
  r.Child("idle", [&](engine::ContentReader& idle) {
    out.pickup = ReadIdle(idle, "pickup");
    out.multiplier = ReadIdle(idle, "multiplier");
  });
  r.Child("objects", [&](engine::ContentReader& o) {
    for (const NeededTriggers& need : kNeeded)
      o.Child(need.object, [&](engine::ContentReader& t) {
        for (const char* name : need.names)
          if (name) t.Child(name, [&](engine::ContentReader& m) { out.objects[need.object][name] = ReadMotion(m); });
      });
  });
}

void CheckTrackMotions(const std::filesystem::path& assetsDir, engine::ContentErrors& errors) {
  TrackMotions m;
  LoadTrackMotions(assetsDir, m, errors);
}
BR_CONTENT_CHECK("track motions", CheckTrackMotions);

// The reaction at share `u` (0..1) of its time: (height factor, lift, yaw in degrees).
glm::vec3 ReactionAt(const TrackMotion& m, float u) {
  // Each kind ends at (1, 0, 0), the rest pose, when u reaches 1. A spring of 0.6 starts at 0.6 of
  // the height, overshoots to about 1.27 at u = 1/3 and settles at 1. A hop peaks halfway; a shake
  // makes three full swings that die out.
  const float fade = 1.0f - u;
  switch (m.kind) {
    case TrackMotion::Kind::Spring: return glm::vec3(1.0f + (m.amount - 1.0f) * fade * std::cos(3.0f * glm::pi<float>() * u), 0, 0);
    case TrackMotion::Kind::Hop: return glm::vec3(1.0f, m.amount * std::sin(glm::pi<float>() * u), 0.0f);
    case TrackMotion::Kind::Shake: return glm::vec3(1.0f, 0.0f, m.amount * fade * std::sin(6.0f * glm::pi<float>() * u));
  }
  return glm::vec3(1.0f, 0.0f, 0.0f);
}

}  // namespace

const TrackTriggers* TrackMotions::Of(std::string_view object) const {
  const auto it = objects.find(object);
  return it == objects.end() ? nullptr : &it->second;
}

bool LoadTrackMotions(const std::filesystem::path& assetsDir, TrackMotions& out, engine::ContentErrors& errors) {
  const std::filesystem::path path = assetsDir / "tuning" / "track_motion.json";
  // Read into a local first, so a failed load leaves the caller's motions as they were. A
  // successful load replaces them, and pointers handed out by Of no longer hold.
  TrackMotions loaded;
  if (!engine::ReadContentFile(path, engine::ContentDisplayName(assetsDir, path), errors,
                               [&](engine::ContentReader& r) { ReadMotions(r, loaded); }))
    return false;
  out = std::move(loaded);
  return true;
}

void SetTrackMotions(const TrackMotions* motions) { ActiveMotions() = motions; }
const TrackMotions* CurrentTrackMotions() { return ActiveMotions(); }

TrackAnimator* TrackAnimator::Add(engine::Object& target, engine::Object* look, std::string_view object,
                                  const TrackIdle* idleOf) {
  const TrackMotions* motions = CurrentTrackMotions();
  // Without current motions no component is added, so callers must expect null. An object name
  // without motions still gets an animator, which can idle but has no triggers.
  if (!motions) return nullptr;
  auto& a = target.AddComponent<TrackAnimator>();
  if (look) a.look = engine::Ref<engine::Object>(look);
  a.triggers = motions->Of(object);
  if (idleOf) a.idle = *idleOf;
  // Neighbours start their idle at different points, from where they stand.
  const glm::vec3 p = target.LocalPosition();
  // The result lies in [0, 1), a share of one idle period: x = 2 and z = 10 give 0.74 + 1.1 =
  // 1.84, so 0.84.
  a.phase = std::fmod(std::fabs(p.x * 0.37f + p.z * 0.11f), 1.0f);
  return &a;
}

void TrackAnimator::Rest() {
  if (engine::Object* o = look.Get()) Rest(*o);
}

void TrackAnimator::Rest(const engine::Object& o) {
  // The pose is taken once per look. Taking it again during a motion would make the current lift
  // and stretch part of the rest pose.
  if (rested_) return;
  restPosition_ = o.LocalPosition();
  restScale_ = o.LocalScale();
  restRotation_ = o.LocalRotation();
  rested_ = true;
}

void TrackAnimator::Start() { Rest(); }

void TrackAnimator::SetLook(engine::Object& next) {
  look = engine::Ref<engine::Object>(&next);
  rested_ = false;
  Rest();
}

void TrackAnimator::SetTrigger(std::string_view name) {
  const auto it = triggers ? triggers->find(name) : TrackTriggers::const_iterator();
  // The null test comes first, so the empty iterator is never compared. One warning is given per
  // animator, whatever the trigger's name.
  if (!triggers || it == triggers->end()) {
    if (!warned_) engine::log::Warning("Track animator on {} has no motion for trigger {}", GetObject().Name(), name);
    warned_ = true;
    return;
  }
  Rest();
  // A trigger that comes during a motion replaces it and starts from time 0.
  motion_ = it->second;
  motionTime_ = 0.0f;
  playing_ = true;
}

void TrackAnimator::Update() {
  engine::Object* o = look.Get();
  if (!o) return;
  Rest(*o);
  const float dt = GetScene().GetClock().deltaTime;
  // Speed affects the idle motion alone; reactions run on plain frame time.
  idleTime_ += dt * speed;
  glm::vec3 reaction(1.0f, 0.0f, 0.0f);
  const bool shaking = playing_ && motion_.kind == TrackMotion::Kind::Shake;  // its last frame sets the rest turn
  if (playing_) {
    motionTime_ += dt;
    const float u = std::min(1.0f, motionTime_ / std::max(motion_.seconds, 1e-3f));
    reaction = ReactionAt(motion_, u);
    playing_ = u < 1.0f;
  }
  const float wave = std::sin(2.0f * glm::pi<float>() * (idleTime_ / std::max(idle.period, 1e-3f) + phase));
  // The bob stays above the rest pose: a pickup never sinks into the floor.
  const float lift = idle.height * 0.5f * (1.0f + wave) + reaction.y;
  glm::vec3 scale = restScale_;
  scale.y *= (1.0f + idle.breathe * wave) * reaction.x;
  // A spin of its own (a pickup's Spin) keeps turning the look: only a shake sets the turn.
  if (shaking)
    o->SetLocalRotation(glm::angleAxis(glm::radians(reaction.z), glm::vec3(0, 1, 0)) * restRotation_);
  // A look already in its pose (an object without an idle motion, at rest) is left alone:
  // marking it moved would redo its parts' transforms every frame.
  const glm::vec3 position = restPosition_ + glm::vec3(0.0f, lift, 0.0f);
  if (o->LocalPosition() != position) o->SetLocalPosition(position);
  if (o->LocalScale() != scale) o->SetLocalScale(scale);
}

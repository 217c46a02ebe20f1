#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <variant>
#include <vector>

#include "engine/log/log.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {
namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
// A long real-time gap (the app was paused) may span many loops of a short looping sequence;
// beyond this many, the middle loops are skipped rather than replayed one by one.
constexpr int kMaxLoopsPerStep = 16;

enum Kind : uint8_t { kCall, kFloat, kInt, kVec2, kVec3, kVec4, kQuat, kSequence };
// The transform properties a tween can drive; each indexes its row in kTransformProps below.
enum Prop : uint8_t { kCustom, kPosition, kLocalPosition, kLocalPositionAxis, kRotation, kLocalRotation, kLocalScale,
                      kLocalScaleAxis, kPropCount };

using Setter = std::variant<std::monostate, std::function<void(float)>, std::function<void(int)>,
                            std::function<void(const glm::vec2&)>, std::function<void(const glm::vec3&)>,
                            std::function<void(const glm::vec4&)>, std::function<void(const glm::quat&)>>;

struct RunnerEntry {
  uint32_t id;
  TweenRunner* runner;
};
std::vector<RunnerEntry>& Runners() {
  static std::vector<RunnerEntry> r;
  return r;
}
uint32_t g_nextRunnerId = 1;
uint32_t g_nextSerial = 1;

uint32_t NextSerial() {
  if (g_nextSerial == 0) g_nextSerial = 1;
  return g_nextSerial++;
}

// Halves to even, like every other money and count rounding in the game.
int RoundHalfEven(double v) {
  double r = std::nearbyint(v);  // default rounding mode: to nearest, ties to even
  if (r > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (r < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

// Slerp that keeps going past 0..1, so Back and Elastic eases overshoot rotations too.
glm::quat SlerpUnclamped(glm::quat a, glm::quat b, float t) {
  float d = glm::dot(a, b);
  if (d < 0.0f) { b = -b; d = -d; }
  if (d > 0.9995f) return glm::normalize(a + (b - a) * t);
  float theta = std::acos(std::min(d, 1.0f));
  float s = std::sin(theta);
  return glm::normalize(a * (std::sin((1.0f - t) * theta) / s) + b * (std::sin(t * theta) / s));
}

glm::dvec4 FromQuat(const glm::quat& q) { return glm::dvec4(q.x, q.y, q.z, q.w); }
glm::quat ToQuat(const glm::dvec4& v) {
  return glm::quat(static_cast<float>(v.w), static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

// One row per transform property: its name, what it interpolates (kVec3, kFloat for one axis,
// kQuat), how its start is read at the first step and how each step is written. Rotations are
// handed to `set` already slerped. Adding a property is one enum value and one row.
struct TransformProp {
  const char* name;
  Kind kind;
  glm::dvec4 (*get)(const Object& o, int axis);
  void (*set)(Object& o, int axis, const glm::dvec4& v);
};

glm::vec3 WithAxis(glm::vec3 v, int axis, double value) {
  v[axis] = static_cast<float>(value);
  return v;
}

constexpr TransformProp kTransformProps[kPropCount] = {
    {"custom", kCall, nullptr, nullptr},
    {"position", kVec3, [](const Object& o, int) { return glm::dvec4(o.Position(), 0.0); },
     [](Object& o, int, const glm::dvec4& v) { o.SetPosition(glm::vec3(v)); }},
    {"local position", kVec3, [](const Object& o, int) { return glm::dvec4(o.LocalPosition(), 0.0); },
     [](Object& o, int, const glm::dvec4& v) { o.SetLocalPosition(glm::vec3(v)); }},
    {"local position axis", kFloat,
     [](const Object& o, int axis) { return glm::dvec4(o.LocalPosition()[axis], 0.0, 0.0, 0.0); },
     [](Object& o, int axis, const glm::dvec4& v) { o.SetLocalPosition(WithAxis(o.LocalPosition(), axis, v.x)); }},
    {"rotation", kQuat, [](const Object& o, int) { return FromQuat(o.Rotation()); },
     [](Object& o, int, const glm::dvec4& v) { o.SetRotation(ToQuat(v)); }},
    {"local rotation", kQuat, [](const Object& o, int) { return FromQuat(o.LocalRotation()); },
     [](Object& o, int, const glm::dvec4& v) { o.SetLocalRotation(ToQuat(v)); }},
    {"local scale", kVec3, [](const Object& o, int) { return glm::dvec4(o.LocalScale(), 0.0); },
     [](Object& o, int, const glm::dvec4& v) { o.SetLocalScale(glm::vec3(v)); }},
    {"local scale axis", kFloat,
     [](const Object& o, int axis) { return glm::dvec4(o.LocalScale()[axis], 0.0, 0.0, 0.0); },
     [](Object& o, int axis, const glm::dvec4& v) { o.SetLocalScale(WithAxis(o.LocalScale(), axis, v.x)); }},
};

// A value tween's setter receives the interpolated value in its own type: integers rounded,
// rotations slerped. The setter's type picks the overload, so there is nothing to keep in step.
void Deliver(const std::monostate&, const glm::dvec4&, const glm::dvec4&, const glm::dvec4&, float) {}
void Deliver(const std::function<void(float)>& f, const glm::dvec4& v, const glm::dvec4&, const glm::dvec4&, float) {
  if (f) f(static_cast<float>(v.x));
}
void Deliver(const std::function<void(int)>& f, const glm::dvec4& v, const glm::dvec4&, const glm::dvec4&, float) {
  if (f) f(RoundHalfEven(v.x));
}
// Vectors and colours: the first components of the value.
template <class Vec>
void Deliver(const std::function<void(const Vec&)>& f, const glm::dvec4& v, const glm::dvec4&, const glm::dvec4&,
             float) {
  if (f) f(Vec(v));
}
void Deliver(const std::function<void(const glm::quat&)>& f, const glm::dvec4&, const glm::dvec4& from,
             const glm::dvec4& to, float e) {
  if (f) f(SlerpUnclamped(ToQuat(from), ToQuat(to), e));
}

double SanitizeSeconds(float s, const char* what) {
  if (!(s >= 0.0f) || std::isinf(s)) {
    log::Warning("Tween {} of {} seconds is not usable; 0 is used", what, s);
    return 0.0;
  }
  return s;
}

}  // namespace

struct SeqEntry {
  double at = 0.0;           // start on the sequence timeline
  uint32_t child = kNone;    // slot of a tween, or kNone for a callback
  std::function<void()> callback;
  bool done = false;         // callback fired / child completed in the current loop
};

struct TweenRunner::Slot {
  uint32_t serial = 0;  // 0 while the slot is free
  Kind kind = kCall;
  Prop prop = kCustom;
  uint8_t axis = 0;
  Ease ease = kDefaultEase;
  LoopType loopType = LoopType::Restart;
  bool realTime = false;
  bool paused = false;
  bool started = false;
  bool killed = false;
  bool nested = false;
  int loops = 1;
  double delay = 0.0;
  double duration = 0.0;
  double elapsed = 0.0;    // seconds advanced, delay included (top level only)
  double rendered = -1.0;  // playhead last rendered, past the delay; -1 before the first
  uint64_t bornFrame = 0;
  Ref<Entity> owner;
  Ref<Object> object;
  glm::dvec4 from{0.0};
  glm::dvec4 to{0.0};
  Setter setter;
  EaseCurve curve;
  std::function<void()> onUpdate;
  std::function<void()> onComplete;
  // Sequences.
  std::vector<SeqEntry> entries;
  double length = 0.0;     // timeline length of one loop
  double lastStart = 0.0;  // where Join places the next tween
  int seqLoop = -1;        // loop being played; -1 before the first step

  double OneLoop() const { return kind == kSequence ? length : duration; }
  bool Infinite() const { return loops < 0; }
  double Total() const { return Infinite() ? std::numeric_limits<double>::infinity() : OneLoop() * loops; }
  bool Forward(int loop) const { return loopType == LoopType::Restart || loop % 2 == 0; }
  float Eased(double f) const {
    return curve ? curve(static_cast<float>(f)) : EaseValue(ease, static_cast<float>(f));
  }
  // Loop index and raw progress in it for a playhead t in 0..Total().
  void Locate(double t, bool done, int& loop, double& f) const {
    double one = OneLoop();
    if (one <= 0.0) {
      loop = done ? std::max(loops - 1, 0) : 0;
      f = 1.0;
      return;
    }
    double l = std::floor(t / one);
    if (l > 1e9) l = 1e9;
    loop = static_cast<int>(l);
    f = (t - l * one) / one;
    if (done && loop >= loops) { loop = loops - 1; f = 1.0; }
  }
};

struct TweenRunner::Impl {
  uint32_t id = 0;
  std::deque<Slot> slots;          // a deque keeps slot references valid while it grows
  std::vector<uint32_t> free;
  std::vector<uint32_t> active;    // top-level tweens in creation order
  std::vector<uint32_t> dying;     // ended; freed once no callback is running
  int depth = 0;                   // > 0 while stepping or inside a callback
};

// ---------------------------------------------------------------------------------------------
// Handles

TweenRunner* Tween::Runner() const {
  if (!serial_) return nullptr;
  for (const RunnerEntry& e : Runners())
    if (e.id == runner_) return e.runner;
  return nullptr;
}

bool Tween::IsActive() const {
  TweenRunner* r = Runner();
  const TweenRunner::Slot* s = r ? static_cast<const TweenRunner*>(r)->Live(*this) : nullptr;
  return s && r->OwnersAlive(*s);
}

bool Tween::IsPlaying() const {
  if (!IsActive()) return false;
  return !Runner()->Live(*this)->paused;
}

void Tween::Kill(bool complete) {
  if (TweenRunner* r = Runner()) r->KillHandle(*this, complete);
}

void Tween::Pause() {
  if (TweenRunner* r = Runner())
    if (auto* s = r->Live(*this)) s->paused = true;
}

void Tween::Play() {
  if (TweenRunner* r = Runner())
    if (auto* s = r->Live(*this)) s->paused = false;
}

Tween& Tween::SetEase(Ease ease) {
  if (TweenRunner* r = Runner())
    if (auto* s = r->Live(*this)) { s->ease = ease; s->curve = nullptr; }
  return *this;
}

Tween& Tween::SetEase(EaseCurve curve) {
  if (TweenRunner* r = Runner())
    if (auto* s = r->Live(*this)) s->curve = std::move(curve);
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  if (TweenRunner* r = Runner())
    if (auto* s = r->Live(*this)) s->delay = SanitizeSeconds(seconds, "delay");
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  if (TweenRunner* r = Runner())
    if (auto* s = r->Live(*this)) {
      s->loops = loops < 0 ? -1 : std::max(loops, 1);
      s->loopType = type;
    }
  return *this;
}

Tween& Tween::SetRealTime(bool realTime) {
  if (TweenRunner* r = Runner())
    if (auto* s = r->Live(*this)) s->realTime = realTime;
  return *this;
}

Tween& Tween::SetOwner(Entity& owner) {
  if (TweenRunner* r = Runner())
    if (auto* s = r->Live(*this)) s->owner = Ref<Entity>(&owner);
  return *this;
}

Tween& Tween::OnUpdate(std::function<void()> fn) {
  if (TweenRunner* r = Runner())
    if (auto* s = r->Live(*this)) s->onUpdate = std::move(fn);
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
  if (TweenRunner* r = Runner())
    if (auto* s = r->Live(*this)) s->onComplete = std::move(fn);
  return *this;
}

float Tween::Duration() const {
  TweenRunner* r = Runner();
  const TweenRunner::Slot* s = r ? static_cast<const TweenRunner*>(r)->Live(*this) : nullptr;
  return s ? static_cast<float>(s->OneLoop()) : 0.0f;
}

float Tween::Elapsed() const {
  TweenRunner* r = Runner();
  const TweenRunner::Slot* s = r ? static_cast<const TweenRunner*>(r)->Live(*this) : nullptr;
  return s ? static_cast<float>(std::max(0.0, s->rendered)) : 0.0f;
}

Sequence& Sequence::Append(Tween tween) {
  if (TweenRunner* r = Runner()) r->AddToSequence(*this, tween, 0, 0.0f);
  return *this;
}
Sequence& Sequence::Join(Tween tween) {
  if (TweenRunner* r = Runner()) r->AddToSequence(*this, tween, 1, 0.0f);
  return *this;
}
Sequence& Sequence::Insert(float at, Tween tween) {
  if (TweenRunner* r = Runner()) r->AddToSequence(*this, tween, 2, at);
  return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
  if (TweenRunner* r = Runner())
    if (auto* s = r->Live(*this)) {
      if (s->started) log::Warning("AppendInterval on a sequence that already plays; compose it before its first step");
      else s->length += SanitizeSeconds(seconds, "interval");
    }
  return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  if (TweenRunner* r = Runner()) r->AddCallback(*this, std::move(fn), true, 0.0f);
  return *this;
}
Sequence& Sequence::InsertCallback(float at, std::function<void()> fn) {
  if (TweenRunner* r = Runner()) r->AddCallback(*this, std::move(fn), false, at);
  return *this;
}

// ---------------------------------------------------------------------------------------------
// Runner

TweenRunner::TweenRunner(Scene& scene) : scene_(scene), impl_(std::make_unique<Impl>()) {
  impl_->id = g_nextRunnerId++;
  Runners().push_back({impl_->id, this});
}

TweenRunner::~TweenRunner() {
  std::erase_if(Runners(), [this](const RunnerEntry& e) { return e.runner == this; });
}

TweenRunner::Slot* TweenRunner::Live(const Tween& t) {
  if (t.runner_ != impl_->id || t.index_ >= impl_->slots.size()) return nullptr;
  Slot& s = impl_->slots[t.index_];
  return (s.serial == t.serial_ && !s.killed) ? &s : nullptr;
}

const TweenRunner::Slot* TweenRunner::Live(const Tween& t) const {
  return const_cast<TweenRunner*>(this)->Live(t);
}

bool TweenRunner::OwnersAlive(const Slot& s) const {
  if (!s.owner.Get()) return false;
  return s.prop == kCustom || s.object.Get() != nullptr;
}

size_t TweenRunner::ActiveCount() const {
  size_t n = 0;
  for (uint32_t i : impl_->active) {
    const Slot& s = impl_->slots[i];
    n += s.serial && !s.killed && !s.nested && OwnersAlive(s);
  }
  return n;
}

Tween TweenRunner::Make(Entity& owner, uint8_t kind, float duration) {
  if (owner.IsDestroyed()) {
    log::Warning("Tween not started: its owner is already destroyed");
    return {};
  }
  Impl& m = *impl_;
  uint32_t index;
  if (!m.free.empty()) {
    index = m.free.back();
    m.free.pop_back();
  } else {
    index = static_cast<uint32_t>(m.slots.size());
    m.slots.emplace_back();
    // Reserve here, at creation, so ending tweens never allocates inside a frame.
    if (m.free.capacity() < m.slots.size()) {
      m.free.reserve(m.slots.size() * 2);
      m.dying.reserve(m.slots.size() * 2);
    }
  }
  Slot& s = m.slots[index];
  // Reset field by field: the entries vector keeps its capacity for reuse.
  s.serial = NextSerial();
  s.kind = static_cast<Kind>(kind);
  s.prop = kCustom;
  s.axis = 0;
  s.ease = kind == kSequence ? Ease::Linear : kDefaultEase;
  s.loopType = LoopType::Restart;
  s.realTime = s.paused = s.started = s.killed = s.nested = false;
  s.loops = 1;
  s.delay = 0.0;
  s.duration = SanitizeSeconds(duration, "duration");
  s.elapsed = 0.0;
  s.rendered = -1.0;
  s.bornFrame = scene_.GetClock().frameCount;
  s.owner = Ref<Entity>(&owner);
  s.object = nullptr;
  s.from = s.to = glm::dvec4(0.0);
  s.entries.clear();
  s.length = s.lastStart = 0.0;
  s.seqLoop = -1;
  m.active.push_back(index);
  return Tween(m.id, index, s.serial);
}

TweenRunner::Slot* TweenRunner::MakeValue(Entity& owner, uint8_t kind, const glm::dvec4& from, const glm::dvec4& to,
                                          float duration, Tween& out) {
  out = Make(owner, kind, duration);
  Slot* s = Live(out);
  if (s) {
    s->from = from;
    s->to = to;
  }
  return s;
}

Tween TweenRunner::Float(Entity& owner, float from, float to, float duration, std::function<void(float)> set) {
  Tween t;
  if (Slot* s = MakeValue(owner, kFloat, glm::dvec4(from, 0, 0, 0), glm::dvec4(to, 0, 0, 0), duration, t))
    s->setter.emplace<std::function<void(float)>>(std::move(set));
  return t;
}

Tween TweenRunner::Int(Entity& owner, int from, int to, float duration, std::function<void(int)> set) {
  Tween t;
  if (Slot* s = MakeValue(owner, kInt, glm::dvec4(from, 0, 0, 0), glm::dvec4(to, 0, 0, 0), duration, t))
    s->setter.emplace<std::function<void(int)>>(std::move(set));
  return t;
}

Tween TweenRunner::Vector2(Entity& owner, const glm::vec2& from, const glm::vec2& to, float duration,
                           std::function<void(const glm::vec2&)> set) {
  Tween t;
  if (Slot* s = MakeValue(owner, kVec2, glm::dvec4(from, 0, 0), glm::dvec4(to, 0, 0), duration, t))
    s->setter.emplace<std::function<void(const glm::vec2&)>>(std::move(set));
  return t;
}

Tween TweenRunner::Vector3(Entity& owner, const glm::vec3& from, const glm::vec3& to, float duration,
                           std::function<void(const glm::vec3&)> set) {
  Tween t;
  if (Slot* s = MakeValue(owner, kVec3, glm::dvec4(from, 0), glm::dvec4(to, 0), duration, t))
    s->setter.emplace<std::function<void(const glm::vec3&)>>(std::move(set));
  return t;
}

Tween TweenRunner::Color(Entity& owner, const glm::vec4& from, const glm::vec4& to, float duration,
                         std::function<void(const glm::vec4&)> set) {
  Tween t;
  if (Slot* s = MakeValue(owner, kVec4, glm::dvec4(from), glm::dvec4(to), duration, t))
    s->setter.emplace<std::function<void(const glm::vec4&)>>(std::move(set));
  return t;
}

Tween TweenRunner::Rotation(Entity& owner, const glm::quat& from, const glm::quat& to, float duration,
                            std::function<void(const glm::quat&)> set) {
  Tween t;
  if (Slot* s = MakeValue(owner, kQuat, FromQuat(from), FromQuat(to), duration, t))
    s->setter.emplace<std::function<void(const glm::quat&)>>(std::move(set));
  return t;
}

Tween TweenRunner::DelayedCall(Entity& owner, float delay, std::function<void()> fn) {
  Tween t = Make(owner, kCall, 0.0f);
  if (Slot* s = Live(t)) {
    s->delay = SanitizeSeconds(delay, "delay");
    s->onComplete = std::move(fn);
  }
  return t;
}

Sequence TweenRunner::NewSequence(Entity& owner) {
  Tween t = Make(owner, kSequence, 0.0f);
  return Sequence(t.runner_, t.index_, t.serial_);
}

Tween TweenRunner::MakeTransform(Object& target, uint8_t prop, int axis, const glm::vec4& to, float duration) {
  BR_ASSERT(prop > kCustom && prop < kPropCount, "a transform tween needs a row in kTransformProps; add one there");
  const TransformProp& row = kTransformProps[prop];
  if (row.kind == kFloat && (axis < 0 || axis > 2)) {
    log::Warning("Tween of the {}: axis {} does not exist; use 0 (x), 1 (y) or 2 (z)", row.name, axis);
    return {};
  }
  Tween t = Make(target, row.kind, duration);
  if (Slot* s = Live(t)) {
    s->prop = static_cast<Prop>(prop);
    s->axis = static_cast<uint8_t>(axis);
    s->object = Ref<Object>(&target);
    s->to = glm::dvec4(to);
    s->setter = std::monostate{};
  }
  return t;
}

Tween TweenRunner::MoveTo(Object& target, const glm::vec3& p, float d) {
  return MakeTransform(target, kPosition, 0, glm::vec4(p, 0.0f), d);
}
Tween TweenRunner::MoveLocalTo(Object& target, const glm::vec3& p, float d) {
  return MakeTransform(target, kLocalPosition, 0, glm::vec4(p, 0.0f), d);
}
Tween TweenRunner::MoveLocalAxisTo(Object& target, int axis, float v, float d) {
  return MakeTransform(target, kLocalPositionAxis, axis, glm::vec4(v, 0.0f, 0.0f, 0.0f), d);
}
Tween TweenRunner::RotateTo(Object& target, const glm::quat& q, float d) {
  return MakeTransform(target, kRotation, 0, glm::vec4(FromQuat(q)), d);
}
Tween TweenRunner::RotateLocalTo(Object& target, const glm::quat& q, float d) {
  return MakeTransform(target, kLocalRotation, 0, glm::vec4(FromQuat(q)), d);
}
Tween TweenRunner::ScaleTo(Object& target, const glm::vec3& s, float d) {
  return MakeTransform(target, kLocalScale, 0, glm::vec4(s, 0.0f), d);
}
Tween TweenRunner::ScaleTo(Object& target, float s, float d) { return ScaleTo(target, glm::vec3(s), d); }
Tween TweenRunner::ScaleAxisTo(Object& target, int axis, float v, float d) {
  return MakeTransform(target, kLocalScaleAxis, axis, glm::vec4(v, 0.0f, 0.0f, 0.0f), d);
}

// ---------------------------------------------------------------------------------------------
// Sequence composition

bool TweenRunner::AddToSequence(const Sequence& seq, const Tween& child, int mode, float at) {
  Slot* s = Live(seq);
  if (!s) return false;
  if (s->started) {
    log::Warning("Tween not added: the sequence already plays; compose a sequence before its first step");
    return false;
  }
  Slot* c = Live(child);
  if (!c) {
    log::Warning("Tween not added to the sequence: it has already ended or belongs to another scene");
    return false;
  }
  if (c == s || c->kind == kSequence) {
    log::Warning("A sequence cannot hold a sequence; add the inner tweens directly");
    return false;
  }
  if (c->nested || c->started || c->elapsed > 0.0) {
    log::Warning("Tween not added: it already plays or belongs to a sequence; add fresh tweens only");
    return false;
  }
  if (c->Infinite()) {
    log::Warning("A tween that loops forever inside a sequence plays once; loop the sequence instead");
    c->loops = 1;
  }
  double start = 0.0;
  if (mode == 0) start = s->length;
  else if (mode == 1) start = s->lastStart;
  else start = SanitizeSeconds(at, "insert time");
  c->nested = true;
  SeqEntry e;
  e.at = start;
  e.child = child.index_;
  s->entries.push_back(std::move(e));
  s->lastStart = start;
  s->length = std::max(s->length, start + c->delay + c->Total());
  return true;
}

void TweenRunner::AddCallback(const Sequence& seq, std::function<void()> fn, bool append, float at) {
  Slot* s = Live(seq);
  if (!s) return;
  if (s->started) {
    log::Warning("Callback not added: the sequence already plays; compose a sequence before its first step");
    return;
  }
  SeqEntry e;
  e.at = append ? s->length : SanitizeSeconds(at, "callback time");
  e.callback = std::move(fn);
  s->length = std::max(s->length, e.at);
  s->entries.push_back(std::move(e));
}

// ---------------------------------------------------------------------------------------------
// Stepping

void TweenRunner::Call(std::function<void()>& fn) {
  if (!fn) return;
  ++impl_->depth;
  fn();
  --impl_->depth;
}

void TweenRunner::Tick() {
  Impl& m = *impl_;
  const Clock& clock = scene_.GetClock();
  ++m.depth;
  // Tweens created during this tick wait for the next frame.
  size_t n = m.active.size();
  for (size_t i = 0; i < n; ++i) {
    uint32_t index = m.active[i];
    Slot& s = m.slots[index];
    if (!s.serial || s.killed || s.nested) continue;
    if (!OwnersAlive(s)) {
      End(index);
      continue;
    }
    if (s.paused || s.bornFrame == clock.frameCount) continue;
    Step(index, s.realTime ? clock.realDeltaTime : clock.deltaTime);
  }
  --m.depth;
  Flush();
}

void TweenRunner::Step(uint32_t index, double dt) {
  Slot& s = impl_->slots[index];
  if (!(dt > 0.0)) return;  // game tweens stand still at time scale 0
  s.elapsed += dt;
  double t = s.elapsed - s.delay;
  if (t < 0.0 || (t == 0.0 && s.OneLoop() > 0.0)) return;
  uint32_t serial = s.serial;
  bool done = Goto(index, t);
  if (done && s.serial == serial && !s.killed) Finish(index);
}

void TweenRunner::Begin(Slot& s) {
  s.started = true;
  if (s.prop == kCustom) return;
  if (Object* o = s.object.Get()) s.from = kTransformProps[s.prop].get(*o, s.axis);
}

// Renders the tween at playhead t (seconds past its delay) and reports whether it reached its end.
bool TweenRunner::Goto(uint32_t index, double t) {
  Slot& s = impl_->slots[index];
  if (!s.started) Begin(s);
  double total = s.Total();
  bool done = !s.Infinite() && t >= total;
  if (done) t = total;
  if (t == s.rendered) return done;
  s.rendered = t;
  uint32_t serial = s.serial;
  if (s.kind == kSequence) {
    SeqGoto(index, t, s.length, done);
  } else {
    int loop;
    double f;
    s.Locate(t, done, loop, f);
    if (!s.Forward(loop)) f = 1.0 - f;
    Render(s, s.Eased(f));
  }
  if (s.serial != serial || s.killed) return false;
  Call(s.onUpdate);
  return done && s.serial == serial && !s.killed;
}

void TweenRunner::Render(Slot& s, float e) {
  if (s.kind == kCall || s.kind == kSequence) return;
  glm::dvec4 v = s.from + (s.to - s.from) * static_cast<double>(e);
  if (s.prop != kCustom) {
    Object* o = s.object.Get();
    if (!o) return;
    if (s.kind == kQuat) v = FromQuat(SlerpUnclamped(ToQuat(s.from), ToQuat(s.to), e));
    kTransformProps[s.prop].set(*o, s.axis, v);
    return;
  }
  ++impl_->depth;
  std::visit([&](const auto& fn) { Deliver(fn, v, s.from, s.to, e); }, s.setter);
  --impl_->depth;
}

void TweenRunner::SeqGoto(uint32_t index, double t, double length, bool done) {
  Slot& s = impl_->slots[index];
  uint32_t serial = s.serial;
  int loop;
  double f;
  s.Locate(t, done, loop, f);
  if (s.seqLoop < 0) s.seqLoop = 0;
  if (loop - s.seqLoop > kMaxLoopsPerStep) s.seqLoop = loop - 1;
  // Finish every loop the playhead has left, so each loop's callbacks and completions run.
  while (s.seqLoop < loop) {
    bool fw = s.Forward(s.seqLoop);
    SeqStep(index, fw ? s.Eased(1.0) * length : s.Eased(0.0) * length, fw);
    if (s.serial != serial || s.killed) return;
    ++s.seqLoop;
    for (SeqEntry& e : s.entries) e.done = false;
  }
  bool fw = s.Forward(loop);
  double raw = fw ? f : 1.0 - f;
  SeqStep(index, s.Eased(raw) * length, fw);
}

// Brings every entry of the sequence to the timeline position pos of the current loop.
void TweenRunner::SeqStep(uint32_t index, double pos, bool forward) {
  Slot& s = impl_->slots[index];
  uint32_t serial = s.serial;
  for (size_t k = 0; k < s.entries.size(); ++k) {
    SeqEntry& e = s.entries[k];
    if (e.child == kNone) {
      if (forward && !e.done && pos >= e.at) {
        e.done = true;
        Call(e.callback);
        if (s.serial != serial || s.killed) return;
      }
      continue;
    }
    Slot& c = impl_->slots[e.child];
    if (c.killed || (!c.started && pos < e.at)) continue;
    if (!OwnersAlive(c)) {
      c.killed = true;  // silently out; freed with its sequence
      continue;
    }
    double local = std::clamp(pos - e.at, 0.0, c.delay + c.Total());
    double ct = local - c.delay;
    if (ct < 0.0) {
      if (!c.started) continue;
      ct = 0.0;
    }
    uint32_t childSerial = c.serial;
    bool childDone = Goto(e.child, ct);
    if (s.serial != serial || s.killed) return;
    if (childDone && forward && !e.done && c.serial == childSerial && !c.killed) {
      e.done = true;
      if (OwnersAlive(c)) Call(c.onComplete);
      if (s.serial != serial || s.killed) return;
    }
  }
}

void TweenRunner::Finish(uint32_t index) {
  Slot& s = impl_->slots[index];
  uint32_t serial = s.serial;
  if (OwnersAlive(s)) Call(s.onComplete);
  if (s.serial == serial && !s.killed) End(index);
}

void TweenRunner::CompleteNow(uint32_t index) {
  Slot& s = impl_->slots[index];
  uint32_t serial = s.serial;
  if (!s.Infinite()) {
    Goto(index, s.Total());
  } else {
    // Endless: the end of the loop under way, played forwards.
    if (!s.started) Begin(s);
    if (s.kind == kSequence) SeqStep(index, s.length, true);
    else Render(s, 1.0f);
  }
  if (s.serial == serial && !s.killed) Finish(index);
}

void TweenRunner::End(uint32_t index) {
  Slot& s = impl_->slots[index];
  if (s.killed) return;
  s.killed = true;
  impl_->dying.push_back(index);
  for (const SeqEntry& e : s.entries)
    if (e.child != kNone) {
      Slot& c = impl_->slots[e.child];
      c.killed = true;
      impl_->dying.push_back(e.child);
    }
}

void TweenRunner::KillHandle(const Tween& t, bool complete) {
  Slot* s = Live(t);
  if (!s) return;
  if (s->nested) {
    log::Warning("Kill of a tween inside a sequence ignored; kill the sequence instead");
    return;
  }
  ++impl_->depth;
  if (complete && OwnersAlive(*s)) CompleteNow(t.index_);
  else End(t.index_);
  --impl_->depth;
  Flush();
}

int TweenRunner::KillAll(const Entity& owner, bool complete) {
  Impl& m = *impl_;
  int killed = 0;
  ++m.depth;
  size_t n = m.active.size();
  for (size_t i = 0; i < n; ++i) {
    uint32_t index = m.active[i];
    Slot& s = m.slots[index];
    if (!s.serial || s.killed || s.nested) continue;
    if (!s.owner.SameAs(&owner) && !s.object.SameAs(&owner)) continue;
    ++killed;
    if (complete && OwnersAlive(s)) CompleteNow(index);
    else End(index);
  }
  --m.depth;
  Flush();
  return killed;
}

void TweenRunner::Flush() {
  Impl& m = *impl_;
  if (m.depth > 0) return;
  std::erase_if(m.active, [&](uint32_t i) {
    const Slot& s = m.slots[i];
    return !s.serial || s.killed || s.nested;
  });
  for (uint32_t i : m.dying) {
    Slot& s = m.slots[i];
    if (!s.serial) continue;
    s.serial = 0;
    s.setter = std::monostate{};
    s.curve = nullptr;
    s.onUpdate = nullptr;
    s.onComplete = nullptr;
    s.entries.clear();
    s.owner = nullptr;
    s.object = nullptr;
    m.free.push_back(i);
  }
  m.dying.clear();
}

}  // namespace engine

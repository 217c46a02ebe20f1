// Handles and the runner's pool of slots: making, finding and freeing tweens (tween_slot.h lists
// where the rest lives).
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween_slot.h"

namespace engine {

namespace {

// Turns small tween handles into pooled slots, and makes and recycles those slots. A handle stores
// a runner id, a slot index and a serial: Runner finds the runner in a process-wide registry, then
// Live checks index and serial, so a handle can outlive both its tween and its runner. Make takes
// a slot and lists it in active; End only marks it and queues it in dying; Flush, once no step or
// callback is running, clears it and returns it to free. The registry and both counters are shared
// by all runners without a lock.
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
  // Serial 0 marks a free slot and an inert handle, so it is skipped when the counter wraps after
  // 4294967295.
  if (g_nextSerial == 0) g_nextSerial = 1;
  return g_nextSerial++;
}

}  // namespace

double SanitizeTweenSeconds(float s, const char* what) {
  // Written as a negated comparison so that NaN, which fails every comparison, also ends up as 0.
  if (!(s >= 0.0f) || std::isinf(s)) {
    log::Warning("Tween {} of {} seconds is not usable; 0 is used", what, s);
    return 0.0;
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// Handles

TweenRunner* Tween::Runner() const {
  if (!serial_) return nullptr;
  // Matching by id rather than by address keeps an old handle from reaching a new runner built
  // where a destroyed one stood.
  for (const RunnerEntry& e : Runners())
    if (e.id == runner_) return e.runner;
  return nullptr;
}

bool Tween::IsActive() const {
  TweenRunner* r = Runner();
  const TweenRunner::Slot* s = r ? static_cast<const TweenRunner*>(r)->Live(*this) : nullptr;
  // A lost owner makes the tween inactive at once, although its slot may stay live until a later
  // tick ends it.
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
  // The curve must be cleared, because Eased prefers a set curve over the named ease.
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
  // The playhead is elapsed minus delay, so changing the delay of a running tween moves it: at 3 s
  // elapsed, going from delay 0 to 1 puts it back from 3 to 2.
  if (TweenRunner* r = Runner())
    if (auto* s = r->Live(*this)) s->delay = SanitizeTweenSeconds(seconds, "delay");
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
  // Before the first render `rendered` is -1, which is reported as 0.
  return s ? static_cast<float>(std::max(0.0, s->rendered)) : 0.0f;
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
  // The index is checked before the slot is touched, and the serial rejects a reused slot: a
  // handle with serial 5 finds nothing once its slot carries serial 9. A killed tween counts as
  // gone even before Flush frees it.
  if (t.runner_ != impl_->id || t.index_ >= impl_->slots.size()) return nullptr;
  Slot& s = impl_->slots[t.index_];
  return (s.serial == t.serial_ && !s.killed) ? &s : nullptr;
}

const TweenRunner::Slot* TweenRunner::Live(const Tween& t) const {
  return const_cast<TweenRunner*>(this)->Live(t);
}

bool TweenRunner::OwnersAlive(const Slot& s) const {
  if (!s.owner.Get()) return false;
  return s.prop == kPropCustom || s.object.Get() != nullptr;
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
  // Setter, curve and callbacks are not reset below: they start empty in a new slot, and Flush
  // empties them before a slot returns to free.
  Slot& s = m.slots[index];
  // Reset field by field: the entries vector keeps its capacity for reuse.
  s.serial = NextSerial();
  s.kind = static_cast<TweenKind>(kind);
  s.prop = kPropCustom;
  s.axis = 0;
  s.ease = kind == kKindSequence ? Ease::Linear : kDefaultEase;
  s.loopType = LoopType::Restart;
  s.realTime = s.paused = s.started = s.killed = s.nested = false;
  s.loops = 1;
  s.delay = 0.0;
  s.duration = SanitizeTweenSeconds(duration, "duration");
  s.elapsed = 0.0;
  // No playhead is negative, so the first Goto never mistakes its position for one already
  // rendered, even at 0.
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


void TweenRunner::End(uint32_t index) {
  Slot& s = impl_->slots[index];
  // Keeps a tween that is ended twice from being queued twice.
  if (s.killed) return;
  s.killed = true;
  impl_->dying.push_back(index);
  for (const SeqEntry& e : s.entries)
    if (e.child != kNoTweenChild) {
      Slot& c = impl_->slots[e.child];
      c.killed = true;
      // Children that SeqStep has already marked killed are queued here too, since it leaves their
      // freeing to the sequence.
      impl_->dying.push_back(e.child);
    }
}

void TweenRunner::Flush() {
  Impl& m = *impl_;
  // With depth above 0 a function stored in one of these slots may still be running, and clearing
  // the slot would destroy it mid-call. The outermost caller flushes later.
  if (m.depth > 0) return;
  // Ended tweens leave active in the same pass that frees their slots; an index left behind would
  // be listed twice once Make reuses it, and its tween would step twice a frame.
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

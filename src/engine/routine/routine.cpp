#include "engine/routine/routine.h"

#include <algorithm>

#include "engine/log/log.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {
namespace {
RoutineScheduler* g_current = nullptr;
}  // namespace

RoutineScheduler::RoutineScheduler(Scene& scene) : scene_(scene) {}

RoutineScheduler::~RoutineScheduler() {
  for (auto& e : entries_)
    if (e.h) e.h.destroy();
}

RoutineScheduler* RoutineScheduler::CurrentScheduler() { return g_current; }
Ref<Component> RoutineScheduler::CurrentOwner() const { return currentOwner_; }

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
  if (!routine.Valid()) return {};
  if (owner.IsDestroyed() || !owner.GetObject().ActiveInHierarchy()) {
    log::Warning("Routine not started: its owner {} on '{}' is inactive or destroyed", owner.TypeName(),
                 owner.GetObject().Name());
    return {};
  }
  Entry e{nextId_++, Ref<Component>(&owner), routine.Release()};
  uint64_t id = e.id;
  entries_.push_back(std::move(e));
  // Runs at once until its first wait, like a plain call.
  Resume(entries_.size() - 1);
  if (ticking_ == 0) Compact();
  return {id};
}

void RoutineScheduler::Stop(RoutineHandle h) {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].id == h.id && !entries_[i].dead) Finish(i);
  if (ticking_ == 0) Compact();
}

void RoutineScheduler::StopOwnedBy(const Component& owner) {
  // Matched by index and generation, so an owner already marked destroyed still matches.
  for (size_t i = 0; i < entries_.size(); ++i)
    if (!entries_[i].dead && entries_[i].owner.SameAs(&owner)) Finish(i);
  if (ticking_ == 0) Compact();
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
  for (auto& e : entries_)
    if (e.id == h.id) return !e.dead;
  return false;
}

bool RoutineScheduler::Ready(const Routine::promise_type& p, bool endOfFrame) const {
  const Clock& c = scene_.GetClock();
  switch (p.wait) {
    case WaitKind::None: return !endOfFrame;
    case WaitKind::NextFrame: return !endOfFrame && c.frameCount > p.frame;
    case WaitKind::EndOfFrame: return endOfFrame;
    case WaitKind::GameTime: return !endOfFrame && c.time >= p.until;
    case WaitKind::RealTime: return !endOfFrame && c.realTime >= p.until;
    case WaitKind::Until: return !endOfFrame && p.pred();
    case WaitKind::While: return !endOfFrame && !p.pred();
    case WaitKind::Routine: return !IsRunning({p.waitFor});
  }
  return false;
}

void RoutineScheduler::Resume(size_t index) {
  RoutineScheduler* prevSched = g_current;
  uint64_t prevId = current_;
  Ref<Component> prevOwner = currentOwner_;
  g_current = this;
  current_ = entries_[index].id;
  currentOwner_ = entries_[index].owner;
  Routine::Handle h = entries_[index].h;
  h.promise().wait = WaitKind::None;
  entries_[index].running = true;
  ++ticking_;
  h.resume();
  --ticking_;
  g_current = prevSched;
  current_ = prevId;
  currentOwner_ = prevOwner;
  // entries_ may have grown during the resume, but nothing is compacted while ticking_ > 0, so
  // the entry is normally still at `index`; searching every entry after every resume made a
  // frame quadratic in the number of running routines.
  size_t at = index;
  if (at >= entries_.size() || entries_[at].h != h) {
    at = entries_.size();
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].h == h) { at = i; break; }
  }
  if (at == entries_.size()) return;
  entries_[at].running = false;
  if (h.done() && !entries_[at].dead) Finish(at);
}

void RoutineScheduler::Finish(size_t index) {
  Entry& e = entries_[index];
  e.dead = true;
  if (e.h) {
    Routine::Handle h = e.h;
    e.h = {};
    // A routine on the call stack (the one running, or one that started or awaits it) cannot
    // be destroyed under its own feet; it is destroyed once it suspends.
    if (e.running) {
      e.h = h;  // destroyed in Compact after it suspended
      return;
    }
    h.destroy();
  }
}

void RoutineScheduler::Compact() {
  std::erase_if(entries_, [](Entry& e) {
    if (!e.dead) return false;
    if (e.h) { e.h.destroy(); e.h = {}; }
    return true;
  });
}

void RoutineScheduler::Tick(bool endOfFrame) {
  ++ticking_;
  // Routines started during this tick wait for the next one (they already ran once).
  size_t n = entries_.size();
  for (size_t i = 0; i < n && i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (e.dead) continue;
    Component* owner = e.owner.Get();
    if (!owner || !owner->GetObject().ActiveInHierarchy()) {
      Finish(i);
      continue;
    }
    if (Ready(e.h.promise(), endOfFrame)) Resume(i);
  }
  --ticking_;
  if (ticking_ == 0) Compact();
}

namespace {
Routine::promise_type& P(Routine::Handle h) { return h.promise(); }
// The clock of the scene that is resuming the routine (its owner's scene), never another one
// that happens to be alive.
const Clock& OwnClock() {
  RoutineScheduler* s = RoutineScheduler::CurrentScheduler();
  BR_ASSERT(s, "a routine awaited outside its scheduler; start it with StartRoutine on its owner");
  return s->GetScene().GetClock();
}
}  // namespace

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
  P(h).wait = WaitKind::NextFrame;
  P(h).frame = OwnClock().frameCount;
}
void EndOfFrame::await_suspend(Routine::Handle h) const noexcept { P(h).wait = WaitKind::EndOfFrame; }
void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
  P(h).wait = WaitKind::GameTime;
  P(h).until = OwnClock().time + seconds;
}
void WaitRealSeconds::await_suspend(Routine::Handle h) const noexcept {
  P(h).wait = WaitKind::RealTime;
  P(h).until = OwnClock().realTime + seconds;
}
void WaitUntil::await_suspend(Routine::Handle h) {
  P(h).wait = WaitKind::Until;
  P(h).pred = std::move(pred);
}
void WaitWhile::await_suspend(Routine::Handle h) {
  P(h).wait = WaitKind::While;
  P(h).pred = std::move(pred);
}
bool WaitRoutine::await_ready() const noexcept {
  RoutineScheduler* s = RoutineScheduler::CurrentScheduler();
  return !s || !s->IsRunning(target);
}
void WaitRoutine::await_suspend(Routine::Handle h) const noexcept {
  P(h).wait = WaitKind::Routine;
  P(h).waitFor = target.id;
}

Routine::ChildAwaiter Routine::operator co_await() && { return ChildAwaiter{std::move(*this), {}}; }

bool Routine::ChildAwaiter::await_ready() {
  RoutineScheduler* s = RoutineScheduler::CurrentScheduler();
  BR_ASSERT(s, "co_await of a routine outside a running routine; start it with StartRoutine instead");
  Component* owner = s->CurrentOwner().Get();
  if (!owner) return true;
  started = s->Start(*owner, std::move(child));
  // Stopped meanwhile (the child deactivated the object): suspend, so it ends here.
  if (!s->IsRunning({s->CurrentId()})) return false;
  return !s->IsRunning(started);
}
void Routine::ChildAwaiter::await_suspend(Routine::Handle h) const noexcept {
  P(h).wait = WaitKind::Routine;
  P(h).waitFor = started.id;
}

}  // namespace engine

// Stepping: every frame's tick, a tween's playhead, completion and kills.
#include <functional>

#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_slot.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Stepping

namespace {

// Calls fn(index, slot) for every live top-level tween of the walk's start: tweens made during
// the walk wait for the next one. The runner's depth is raised meanwhile, so what ends is only
// recycled by the caller's Flush afterwards.
template <class RunnerImpl, class Fn>
void ForEachTopLevelTween(RunnerImpl& m, Fn&& fn) {
  ++m.depth;
  const size_t n = m.active.size();
  for (size_t i = 0; i < n; ++i) {
    const uint32_t index = m.active[i];
    auto& s = m.slots[index];
    if (!s.serial || s.killed || s.nested) continue;
    fn(index, s);
  }
  --m.depth;
}

}  // namespace

void TweenRunner::Call(std::function<void()>& fn) {
  if (!fn) return;
  ++impl_->depth;
  fn();
  --impl_->depth;
}

void TweenRunner::Tick() {
  const Clock& clock = scene_.GetClock();
  ForEachTopLevelTween(*impl_, [&](uint32_t index, auto& s) {
    if (!OwnersAlive(s)) return End(index);
    if (s.paused || s.bornFrame == clock.frameCount) return;
    Step(index, s.realTime ? clock.realDeltaTime : clock.deltaTime);
  });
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
  if (s.kind == kKindSequence) {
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
    if (s.kind == kKindSequence) SeqStep(index, s.length, true);
    else Render(s, 1.0f);
  }
  if (s.serial == serial && !s.killed) Finish(index);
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
  int killed = 0;
  ForEachTopLevelTween(*impl_, [&](uint32_t index, auto& s) {
    if (!s.owner.SameAs(&owner) && !s.object.SameAs(&owner)) return;
    ++killed;
    if (complete && OwnersAlive(s)) CompleteNow(index);
    else End(index);
  });
  Flush();
  return killed;
}

}  // namespace engine

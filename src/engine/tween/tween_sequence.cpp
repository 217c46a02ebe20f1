// Sequences: composing tweens and callbacks on one timeline, and playing that timeline loop by
// loop.
#include <algorithm>
#include <functional>
#include <utility>

#include "engine/log/log.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_slot.h"

namespace engine {

namespace {

// A long real-time gap (the app was paused) may span many loops of a short looping sequence;
// beyond this many, the middle loops are skipped rather than replayed one by one.
constexpr int kMaxLoopsPerStep = 16;

}  // namespace

// The third argument is the placement mode: 0 at the end of the timeline, 1 at the start of the
// last added tween, 2 at the given time. The time is read in mode 2 only.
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
// An interval just lengthens the timeline and adds no entry: after a 2 s tween and a 1 s interval
// the next Append starts at 3, while Join still starts with that first tween at 0.
Sequence& Sequence::AppendInterval(float seconds) {
  if (TweenRunner* r = Runner())
    if (auto* s = r->Live(*this)) {
      if (s->started) log::Warning("AppendInterval on a sequence that already plays; compose it before its first step");
      else s->length += SanitizeTweenSeconds(seconds, "interval");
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
// Sequence composition

Sequence TweenRunner::NewSequence(Entity& owner) {
  // The duration stays 0 because a sequence measures its loop by `length`. If Make refuses the
  // owner, the ids copied below are all 0 and the sequence is inert.
  Tween t = Make(owner, kKindSequence, 0.0f);
  return Sequence(t.runner_, t.index_, t.serial_);
}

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
  // End marks only the direct children of a sequence, so the tweens of an inner sequence would
  // never be freed.
  if (c == s || c->kind == kKindSequence) {
    log::Warning("A sequence cannot hold a sequence; add the inner tweens directly");
    return false;
  }
  // The elapsed test also catches a tween that is still waiting in its delay and has not started.
  if (c->nested || c->started || c->elapsed > 0.0) {
    log::Warning("Tween not added: it already plays or belongs to a sequence; add fresh tweens only");
    return false;
  }
  // An endless child would make the timeline length infinite.
  if (c->Infinite()) {
    log::Warning("A tween that loops forever inside a sequence plays once; loop the sequence instead");
    c->loops = 1;
  }
  double start = 0.0;
  if (mode == 0) start = s->length;
  else if (mode == 1) start = s->lastStart;
  else start = SanitizeTweenSeconds(at, "insert time");
  // From here on the tick skips the child and only SeqStep moves it; Flush drops it from active.
  c->nested = true;
  SeqEntry e;
  e.at = start;
  e.child = child.index_;
  s->entries.push_back(std::move(e));
  s->lastStart = start;
  // The child's end is fixed now: added at 1 with delay 0.5 and two loops of 1 s it ends at 3.5,
  // and later changes to its delay or loops do not lengthen the timeline.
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
  e.at = append ? s->length : SanitizeTweenSeconds(at, "callback time");
  e.callback = std::move(fn);
  // A callback inserted past the end extends the timeline so that the playhead can reach it.
  // lastStart is untouched, so Join still refers to the last tween.
  s->length = std::max(s->length, e.at);
  s->entries.push_back(std::move(e));
}

void TweenRunner::SeqGoto(uint32_t index, double t, double length, bool done) {
  Slot& s = impl_->slots[index];
  uint32_t serial = s.serial;
  int loop;
  double f;
  s.Locate(t, done, loop, f);
  if (s.seqLoop < 0) s.seqLoop = 0;
  // With seqLoop 2 and the playhead in loop 40, seqLoop jumps to 39, so just that loop is finished
  // before loop 40 is played.
  if (loop - s.seqLoop > kMaxLoopsPerStep) s.seqLoop = loop - 1;
  // Finish every loop the playhead has left, so each loop's callbacks and completions run.
  while (s.seqLoop < loop) {
    bool fw = s.Forward(s.seqLoop);
    // A forward loop ends at eased 1 and a backward one at eased 0; with a linear ease and a
    // length of 10 that is position 10 or 0.
    SeqStep(index, fw ? s.Eased(1.0) * length : s.Eased(0.0) * length, fw);
    if (s.serial != serial || s.killed) return;
    ++s.seqLoop;
    // The flags count per loop; without this reset callbacks and child completions would run in
    // the first loop only.
    for (SeqEntry& e : s.entries) e.done = false;
  }
  bool fw = s.Forward(loop);
  // Example: a yoyo of length 4 at t = 5 is in loop 1 with f = 0.25. That loop runs backwards, so
  // raw is 0.75 and a linear ease gives position 3.
  double raw = fw ? f : 1.0 - f;
  SeqStep(index, s.Eased(raw) * length, fw);
}

// Brings every entry of the sequence to the timeline position pos of the current loop.
void TweenRunner::SeqStep(uint32_t index, double pos, bool forward) {
  Slot& s = impl_->slots[index];
  uint32_t serial = s.serial;
  for (size_t k = 0; k < s.entries.size(); ++k) {
    SeqEntry& e = s.entries[k];
    if (e.child == kNoTweenChild) {
      if (forward && !e.done && pos >= e.at) {
        e.done = true;
        Call(e.callback);
        if (s.serial != serial || s.killed) return;
      }
      continue;
    }
    Slot& c = impl_->slots[e.child];
    // A child ahead of the playhead stays unstarted, so it reads its start value when its turn
    // comes. One that has started is still moved when pos falls before it, which lets backward
    // loops rewind it.
    if (c.killed || (!c.started && pos < e.at)) continue;
    if (!OwnersAlive(c)) {
      c.killed = true;  // silently out; freed with its sequence
      continue;
    }
    // Example: for a child at 2 with delay 0.5 and total 1, pos 3 gives local 1 and ct 0.5, while
    // pos 9 is clamped to local 1.5 and ct 1, its end.
    double local = std::clamp(pos - e.at, 0.0, c.delay + c.Total());
    double ct = local - c.delay;
    if (ct < 0.0) {
      if (!c.started) continue;
      ct = 0.0;
    }
    uint32_t childSerial = c.serial;
    bool childDone = Goto(e.child, ct);
    // Goto runs setters and OnUpdate, which may have killed the sequence.
    if (s.serial != serial || s.killed) return;
    if (childDone && forward && !e.done && c.serial == childSerial && !c.killed) {
      e.done = true;
      if (OwnersAlive(c)) Call(c.onComplete);
      if (s.serial != serial || s.killed) return;
    }
  }
}

}  // namespace engine

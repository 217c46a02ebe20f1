#include "engine/input/touch_input.h"

#include <cmath>

#include "engine/log/log.h"
#include "engine/scene/object.h"

namespace engine {

TouchInput* TouchInput::Find(Scene& scene) { return scene.FindFirst<TouchInput>(true); }

void TouchInput::Queue(TouchPhase phase, int id, glm::vec2 position) {
  injected_.Invoke(InjectedTouch{phase, id, position});
  queue_.push_back({phase, id, position});
}

void TouchInput::InjectDown(int id, glm::vec2 position) { Queue(TouchPhase::Down, id, position); }
void TouchInput::InjectMove(int id, glm::vec2 position) { Queue(TouchPhase::Move, id, position); }
void TouchInput::InjectUp(int id, glm::vec2 position) { Queue(TouchPhase::Up, id, position); }
void TouchInput::InjectBack() { Queue(TouchPhase::Back, 0, glm::vec2(0.0f)); }

void TouchInput::InjectReleaseAll() {
  // Every finger known now or put down by an event still queued.
  std::vector<int> ids;
  for (const Finger& f : fingers_) ids.push_back(f.id);
  for (const RawEvent& e : queue_) {
    if (e.phase == TouchPhase::Down) ids.push_back(e.id);
    if (e.phase == TouchPhase::Up) std::erase(ids, e.id);
  }
  for (int id : ids) {
    // Up at the finger's latest position: the last queued position, else the current one.
    glm::vec2 at(0.0f);
    bool found = false;
    for (auto it = queue_.rbegin(); it != queue_.rend() && !found; ++it)
      if (it->id == id && it->phase != TouchPhase::Back) { at = it->position; found = true; }
    if (!found)
      if (Finger* f = FindFinger(id)) at = f->screenPosition;
    Queue(TouchPhase::Up, id, at);
  }
}

void TouchInput::SetScreen(glm::vec2 sizePixels, float dpi) {
  screenSize_ = sizePixels;
  dpi_ = dpi;
}

bool TouchInput::DpiKnown() const { return std::isfinite(dpi_) && dpi_ > 0.0f; }
float TouchInput::Dpi() const { return DpiKnown() ? dpi_ : kFallbackDpi; }

glm::vec2 TouchInput::ScreenSize() const {
  const bool known = std::isfinite(screenSize_.x) && std::isfinite(screenSize_.y) && screenSize_.x > 0.0f &&
                     screenSize_.y > 0.0f;
  return known ? screenSize_ : kFallbackScreenSize;
}

void TouchInput::Awake() {
  GetScene().AddSystem(this);
  registered_ = true;
}

void TouchInput::OnDisable() {
  // Touches held while the service is off are not owed an up.
  fingers_.clear();
  held_.clear();
  claimed_.clear();
}

void TouchInput::OnDestroy() {
  if (registered_) GetScene().RemoveSystem(this);
  registered_ = false;
}

Finger* TouchInput::FindFinger(int id) {
  for (Finger& f : fingers_)
    if (f.id == id) return &f;
  return nullptr;
}

template <class Receiver>
void TouchInput::NotifyReceivers(const Finger& f) {
  if (Receiver::instances_ == 0) return;
  // The receivers in tree order, collected before any handler runs (handlers may change the
  // tree). Each call keeps its own range of the scratch list, should a handler deliver again.
  const size_t from = receivers_.size();
  Scene& scene = GetScene();
  for (size_t i = 0; i < scene.RootCount(); ++i)
    scene.Root(i).WalkPreOrder(false, [this](const Object& o) {
      for (size_t c = 0; c < o.ComponentCount(); ++c)
        if (auto* r = dynamic_cast<Receiver*>(&o.ComponentAt(c)); r && !r->IsDestroyed()) receivers_.push_back(r);
      return true;
    });
  for (size_t i = from; i < receivers_.size(); ++i) {
    auto* r = static_cast<Receiver*>(receivers_[i]);
    if (r->IsActiveAndEnabled()) r->onFinger_.Invoke(f);
  }
  receivers_.resize(from);
}

bool TouchInput::IsClaimed(int id) const {
  for (int c : claimed_)
    if (c == id) return true;
  return false;
}

// True when the event belonged to the claimer (delivered to it, or dropped once it is gone).
bool TouchInput::DeliverClaimed(TouchPhase phase, const Finger& f) {
  if (phase == TouchPhase::Down) {
    if (!claimer_ || !claimer_->ClaimFinger(f)) return false;
    claimed_.push_back(f.id);
    return true;
  }
  if (!IsClaimed(f.id)) return false;
  if (phase == TouchPhase::Up) std::erase(claimed_, f.id);
  if (!claimer_) return true;
  if (phase == TouchPhase::Move) claimer_->ClaimedFingerMoved(f);
  if (phase == TouchPhase::Up) claimer_->ClaimedFingerUp(f);
  return true;
}

void TouchInput::Deliver(TouchPhase phase, const Finger& finger) {
  // Copy: a handler may end this finger (or all of them) while others still listen.
  const Finger f = finger;
  if (DeliverClaimed(phase, f)) return;
  // Receivers are looked up per event: a handler may have added or removed some.
  switch (phase) {
    case TouchPhase::Down:
      down_.Invoke(f);
      NotifyReceivers<FingerDownReceiver>(f);
      break;
    case TouchPhase::Move:
      update_.Invoke(f);
      NotifyReceivers<FingerUpdateReceiver>(f);
      break;
    case TouchPhase::Up:
      up_.Invoke(f);
      NotifyReceivers<FingerUpReceiver>(f);
      break;
    case TouchPhase::Back:
      break;
  }
}

void TouchInput::FlushUpdate(size_t i) {
  if (i >= fingers_.size() || !held_[i].moved) return;
  held_[i].moved = false;
  Deliver(TouchPhase::Move, fingers_[i]);
  // The next update measures from here.
  if (i < fingers_.size()) fingers_[i].lastScreenPosition = fingers_[i].screenPosition;
}

void TouchInput::Process(const RawEvent& e) {
  auto indexOf = [this](int id) -> size_t {
    for (size_t i = 0; i < fingers_.size(); ++i)
      if (fingers_[i].id == id) return i;
    return fingers_.size();
  };
  switch (e.phase) {
    case TouchPhase::Back:
      back_.Invoke();
      return;
    case TouchPhase::Down: {
      if (indexOf(e.id) < fingers_.size()) {
        // The platform lost an up (focus change, driver hiccup): end the old touch first.
        log::Warning("Finger {} went down while already down; ending the earlier touch", e.id);
        Process({TouchPhase::Up, e.id, fingers_[indexOf(e.id)].screenPosition});
      }
      Finger f;
      f.id = e.id;
      f.screenPosition = f.lastScreenPosition = f.startScreenPosition = e.position;
      f.downRealTime = GetScene().GetClock().realTime;
      fingers_.push_back(f);
      held_.push_back({});
      Deliver(TouchPhase::Down, f);
      return;
    }
    case TouchPhase::Move: {
      size_t i = indexOf(e.id);
      if (i == fingers_.size()) return;  // its down was not seen (service was off)
      if (fingers_[i].screenPosition != e.position) {
        fingers_[i].screenPosition = e.position;
        held_[i].moved = true;
      }
      return;
    }
    case TouchPhase::Up: {
      size_t i = indexOf(e.id);
      if (i == fingers_.size()) return;
      if (fingers_[i].screenPosition != e.position) {
        fingers_[i].screenPosition = e.position;
        held_[i].moved = true;
      }
      FlushUpdate(i);
      // The update's handlers may have switched the service off, which forgets every finger.
      i = indexOf(e.id);
      if (i == fingers_.size()) return;
      Finger f = fingers_[i];
      fingers_.erase(fingers_.begin() + static_cast<std::ptrdiff_t>(i));
      held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
      Deliver(TouchPhase::Up, f);
      return;
    }
  }
}

const std::vector<TouchInput::RawEvent>& TouchInput::TakeQueue() {
  // Swapping the two buffers keeps both capacities, so a frame with touches allocates nothing.
  processing_.clear();
  processing_.swap(queue_);
  return processing_;
}

void TouchInput::OnInput() {
  if (!IsActiveAndEnabled()) {
    // Touches meant for a switched-off service are dropped; the back key still counts.
    const std::vector<RawEvent>& events = TakeQueue();
    for (const RawEvent& e : events)
      if (e.phase == TouchPhase::Back) back_.Invoke();
    return;
  }
  // Events injected by handlers wait for the next frame.
  const std::vector<RawEvent>& events = TakeQueue();
  for (size_t k = 0; k < events.size(); ++k) {
    if (!IsActiveAndEnabled()) {
      // A handler switched input off: the rest of this frame's touches are dropped too.
      for (size_t j = k; j < events.size(); ++j)
        if (events[j].phase == TouchPhase::Back) back_.Invoke();
      return;
    }
    Process(events[k]);
  }
  for (size_t i = 0; i < fingers_.size() && IsActiveAndEnabled(); ++i) FlushUpdate(i);
}

}  // namespace engine

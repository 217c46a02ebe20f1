// The touch-input service: fingers going down, moving and going up, with screen positions in
// pixels (origin at the bottom-left corner, y up), the back key, and the screen's size and
// dots per inch. The platform layer (or a test, or the autopilot) injects raw events; they are
// delivered in the input phase, the first phase of the next frame.
// Includes the scene headers and glm. State: one service per scene, events live one frame.
//
// Delivery rules:
// - Events are delivered in the order they were injected. Several moves of one finger within a
//   frame become one update (from where the previous update left the finger to the latest
//   position), so steering code that rebuilds its target from each update sees all motion.
// - A finger's up at a new position first delivers the update to that position.
// - An update is delivered only when the finger moved.
// - While the service is disabled (or its object inactive) touches are dropped and fingers held
//   are forgotten without an up: a finger that was down then must be lifted and put down
//   again to be seen. The back key is delivered regardless: it belongs to the channel bridge.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/scene/component.h"
#include "engine/scene/scene.h"

namespace engine {

struct Finger {
  int id = 0;                          // 0 is the mouse; touches get 1, 2, ...
  glm::vec2 screenPosition{0.0f};      // now
  glm::vec2 lastScreenPosition{0.0f};  // at the previous event of this finger
  glm::vec2 startScreenPosition{0.0f}; // where it went down
  double downRealTime = 0.0;           // real time of the down

  glm::vec2 ScreenDelta() const { return screenPosition - lastScreenPosition; }
};

using FingerHandler = std::function<void(const Finger&)>;

// An ordered list of handlers. Add returns an id for Remove; handlers added or removed while
// the list is being invoked take effect from the next invocation.
template <class... Args>
class HandlerList {
 public:
  using Handler = std::function<void(Args...)>;
  int Add(Handler h) {
    if (!h) return 0;
    entries_.push_back({++lastId_, std::move(h)});
    return lastId_;
  }
  void Remove(int id) {
    for (auto& e : entries_)
      if (e.id == id) e.id = 0;  // compacted by the next Invoke
  }
  void Invoke(Args... args) {
    // Compact only at the outermost call, so indices stay valid for a nested one.
    if (depth_ == 0) std::erase_if(entries_, [](const Entry& e) { return e.id == 0; });
    ++depth_;
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
      if (entries_[i].id == 0) continue;  // removed by an earlier handler
      Handler h = entries_[i].handler;    // copy: a handler may add to the list
      h(args...);
    }
    --depth_;
  }
  size_t Count() const {
    size_t n = 0;
    for (auto& e : entries_) n += e.id != 0;
    return n;
  }

 private:
  struct Entry {
    int id;
    Handler handler;
  };
  std::vector<Entry> entries_;
  int lastId_ = 0;
  int depth_ = 0;
};

using FingerEvent = HandlerList<const Finger&>;
using BackEvent = HandlerList<>;

enum class TouchPhase : uint8_t { Down, Move, Up, Back };

class TouchInput : public Component, public SceneSystem {
 public:
  // Dots per inch assumed when the device reports none (or nonsense): a medium-density phone.
  static constexpr float kFallbackDpi = 160.0f;
  // Screen size assumed before the platform reports one: the game's portrait canvas.
  static constexpr glm::vec2 kFallbackScreenSize{1080.0f, 1920.0f};

  // The scene's service (inactive or disabled ones too), or null.
  static TouchInput* Find(Scene& scene);

  // Raw events from the platform layer, queued for the next input phase.
  void InjectDown(int id, glm::vec2 position);
  void InjectMove(int id, glm::vec2 position);
  void InjectUp(int id, glm::vec2 position);
  void InjectBack();
  // Lifts every finger at its current position (focus lost, window closed).
  void InjectReleaseAll();

  // Screen metrics from the platform. A dpi that is not a positive finite number means
  // "unknown"; so does a size with a side that is not positive.
  void SetScreen(glm::vec2 sizePixels, float dpi);
  float Dpi() const;
  bool DpiKnown() const;
  glm::vec2 ScreenSize() const;

  // Subscriptions. Handlers run in the input phase.
  FingerEvent& OnFingerDown() { return down_; }
  FingerEvent& OnFingerUpdate() { return update_; }
  FingerEvent& OnFingerUp() { return up_; }
  BackEvent& OnBack() { return back_; }

  // Fingers currently held, in the order they went down.
  const std::vector<Finger>& Fingers() const { return fingers_; }
  size_t QueuedEventCount() const { return queue_.size(); }

  // Component / system hooks.
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnInput() override;

 private:
  struct RawEvent {
    TouchPhase phase;
    int id;
    glm::vec2 position;
  };
  struct Held {
    bool moved = false;  // an update is owed
  };

  Finger* FindFinger(int id);
  void FlushUpdate(size_t index);
  void Deliver(TouchPhase phase, const Finger& f);
  void Process(const RawEvent& e);

  std::vector<RawEvent> queue_;
  std::vector<Finger> fingers_;
  std::vector<Held> held_;  // parallel to fingers_
  FingerEvent down_, update_, up_;
  BackEvent back_;
  glm::vec2 screenSize_{0.0f};
  float dpi_ = 0.0f;
  bool registered_ = false;
};

// Per-object receivers: a component adds one to its object and registers handlers with it;
// every active receiver in the scene hears every finger event after the service's own
// subscribers.
class FingerDownReceiver : public Component {
 public:
  FingerEvent onFinger;
};
class FingerUpdateReceiver : public Component {
 public:
  FingerEvent onFinger;
};
class FingerUpReceiver : public Component {
 public:
  FingerEvent onFinger;
};

}  // namespace engine

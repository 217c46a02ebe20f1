// The touch-input service: fingers going down, moving and going up, with screen positions in
// pixels (origin at the bottom-left corner, y up), the back key, and the screen's size and
// dots per inch. The platform layer (or a test, or the autopilot) injects raw events; they are
// delivered in the input phase, the first phase of the next frame.
// May include the engine; never game/. State: one service per scene, events live one frame.
//
// Delivery rules:
// - Events are delivered in the order they were injected. Several moves of one finger within a
//   frame become one update (from where the previous update left the finger to the latest
//   position), so steering code that rebuilds its target from each update sees all motion.
// - A finger's up at a new position first delivers the update to that position.
// - An update is delivered only when the finger moved.
// - Every injected event is first shown to the OnInjected subscribers, in injection order:
//   the one place all input passes (platform, scripts, the autopilot), where replays record.
// - While the service is disabled (or its object inactive) touches are dropped and fingers held
//   are forgotten without an up: a finger that was down then must be lifted and put down
//   again to be seen. The back key is delivered regardless: it belongs to the channel bridge.
// - The claimer (one at most, the UI) sees every finger-down before any subscriber. A finger it
//   claims goes to it alone, down to up: no subscriber or receiver ever hears of it. This is
//   the one place where touches are routed between the UI and gameplay.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/scene/component.h"
#include "engine/scene/scene.h"
#include "engine/value/event.h"

namespace engine {

struct Finger {
  int id = 0;                          // 0 is the mouse; touches get 1, 2, ...
  glm::vec2 screenPosition{0.0f};      // now
  glm::vec2 lastScreenPosition{0.0f};  // at the previous event of this finger
  glm::vec2 startScreenPosition{0.0f}; // where it went down
  double downRealTime = 0.0;           // real time of the down

  glm::vec2 ScreenDelta() const { return screenPosition - lastScreenPosition; }
};

// Subscribers hold the Connection that Connect returns (or add a receiver's method); handlers
// added or removed while an event is delivered take effect from the next one.
using FingerEvent = Event<const Finger&>;
using FingerSink = Sink<const Finger&>;
using BackEvent = Event<>;
using BackSink = Sink<>;

enum class TouchPhase : uint8_t { Down, Move, Up, Back };

// Takes fingers before gameplay does (see the delivery rules above).
class TouchClaimer {
 public:
  virtual ~TouchClaimer() = default;
  // True to take the finger; its later events then come to the two calls below only.
  virtual bool ClaimFinger(const Finger& finger) = 0;
  virtual void ClaimedFingerMoved(const Finger& finger) = 0;
  virtual void ClaimedFingerUp(const Finger& finger) = 0;
};
// A raw event as it was injected (the back key has id 0 and no position).
struct InjectedTouch {
  TouchPhase phase = TouchPhase::Down;
  int id = 0;
  glm::vec2 position{0.0f};
};
using InjectedSink = Sink<const InjectedTouch&>;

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

  // While held, the platform layer leaves the service alone: it injects no events and sets no
  // screen metrics (a replay drives the service).
  void HoldPlatform(bool held) { platformHeld_ = held; }
  bool PlatformHeld() const { return platformHeld_; }

  // Screen metrics from the platform. A dpi that is not a positive finite number means
  // "unknown"; so does a size with a side that is not positive.
  void SetScreen(glm::vec2 sizePixels, float dpi);
  float Dpi() const;
  bool DpiKnown() const;
  glm::vec2 ScreenSize() const;

  // Subscriptions. Handlers run in the input phase.
  FingerSink& OnFingerDown() { return down_; }
  FingerSink& OnFingerUpdate() { return update_; }
  FingerSink& OnFingerUp() { return up_; }
  BackSink& OnBack() { return back_; }
  // Every raw event at injection, before it is queued (recorders).
  InjectedSink& OnInjected() { return injected_; }

  // The claimer, or null to have none. A claimer must remove itself before it dies. Fingers
  // claimed earlier stay away from the subscribers until they are lifted.
  void SetClaimer(TouchClaimer* claimer) { claimer_ = claimer; }
  TouchClaimer* Claimer() const { return claimer_; }
  bool IsClaimed(int fingerId) const;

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

  void Queue(TouchPhase phase, int id, glm::vec2 position);
  Finger* FindFinger(int id);
  void FlushUpdate(size_t index);
  void Deliver(TouchPhase phase, const Finger& f);
  bool DeliverClaimed(TouchPhase phase, const Finger& f);
  void Process(const RawEvent& e);
  template <class Receiver>
  void NotifyReceivers(const Finger& f);

  std::vector<RawEvent> queue_;
  std::vector<RawEvent> processing_;  // this frame's events, taken from queue_
  const std::vector<RawEvent>& TakeQueue();
  std::vector<Finger> fingers_;
  std::vector<Held> held_;  // parallel to fingers_
  FingerEvent down_, update_, up_;
  BackEvent back_;
  Event<const InjectedTouch&> injected_;
  glm::vec2 screenSize_{0.0f};
  float dpi_ = 0.0f;
  bool registered_ = false;
  TouchClaimer* claimer_ = nullptr;
  std::vector<int> claimed_;  // ids of held fingers the claimer took
  std::vector<Component*> receivers_;  // scratch of NotifyReceivers, kept so events allocate nothing
  bool platformHeld_ = false;
};

// Per-object receivers: a component adds one to its object and registers handlers with it;
// every active receiver in the scene hears every finger event after the service's own
// subscribers.
template <TouchPhase Phase>
class FingerReceiver : public Component {
 public:
  FingerReceiver() { ++instances_; }
  ~FingerReceiver() override { --instances_; }
  FingerSink& OnFinger() { return onFinger_; }

 private:
  friend class TouchInput;
  FingerEvent onFinger_;
  // Receivers of this phase alive in any scene: with none (the usual case) an event skips the
  // walk of the scene that looks for them.
  static inline int instances_ = 0;
};
using FingerDownReceiver = FingerReceiver<TouchPhase::Down>;
using FingerUpdateReceiver = FingerReceiver<TouchPhase::Move>;
using FingerUpReceiver = FingerReceiver<TouchPhase::Up>;

}  // namespace engine

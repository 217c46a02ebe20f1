// An observable value: Set stores silently, SetAndInvoke stores and then calls every listener
// with the new value (no equality test), in order of adding. Listeners are receiver + handler
// pairs (see event.h); the list is created on first use by AddListener, RemoveListener or
// SetAndInvoke, so a value nobody listens to costs nothing.
// Includes engine/value/event.h. State: lives as long as its owner (the game's values live
// for the process). Set and SetAndInvoke never allocate for trivially copyable T.
#pragma once

#include <memory>
#include <utility>

#include "engine/value/event.h"

namespace engine {

template <class T>
class Observable {
 public:
  using EventType = Event<const T&>;
  using HandlerType = Handler<const T&>;

  Observable() = default;
  explicit Observable(T initial) : value_(std::move(initial)) {}
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;
  virtual ~Observable() = default;

  const T& Value() const { return value_; }
  void Set(T v) { value_ = std::move(v); }
  // Listeners get the value passed here even if one of them writes the value again meanwhile.
  void SetAndInvoke(T v) {
    EventType& e = List();
    value_ = v;
    e.Invoke(v);
  }

  void AddListener(HandlerType h) { List().AddListener(std::move(h)); }
  template <class R, class C, class M>
  void AddListener(R* receiver, M C::*method) { List().AddListener(receiver, method); }
  void RemoveListener(const HandlerType& h) { List().RemoveListener(h); }
  template <class R, class C, class M>
  void RemoveListener(R* receiver, M C::*method) { List().RemoveListener(receiver, method); }

  size_t ListenerCount() const { return listeners_ ? listeners_->ListenerCount() : 0; }
  bool HasListenerList() const { return listeners_ != nullptr; }

 private:
  EventType& List() {
    if (!listeners_) listeners_ = std::make_unique<EventType>();
    return *listeners_;
  }

  T value_{};
  std::unique_ptr<EventType> listeners_;
};

}  // namespace engine

// An observable value: Set stores silently, SetAndInvoke stores and then calls every listener
// with the new value (no equality test), in order of adding. Listeners are receiver + handler
// pairs (see event.h); the list is created on first use by AddListener, RemoveListener or
// SetAndInvoke, so a value nobody listens to costs nothing.
// May include the engine; never game/.
// State: lives as long as its owner (the game's values live for the process). Set and SetAndInvoke
// never allocate for trivially copyable T.
#pragma once

#include <memory>
#include <string>
#include <string_view>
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

  // A member handler without a receiver is a broken contract (asserted, naming the value).
  void AddListener(HandlerType h) {
    if (h.LacksReceiver()) NullReceiverAdded();
    List().AddListener(std::move(h));
  }
  template <class R, class C, class M>
  void AddListener(R* receiver, M C::*method) { AddListener(HandlerType::Member(receiver, method)); }
  // Registers fn until the returned connection is dropped.
  Connection Connect(std::function<void(const T&)> fn) { return List().Connect(std::move(fn)); }
  void RemoveListener(const HandlerType& h) { List().RemoveListener(h); }
  template <class R, class C, class M>
  void RemoveListener(R* receiver, M C::*method) { List().RemoveListener(receiver, method); }

  // The value's name in logs and asserts (the game's values name their asset).
  virtual std::string_view Name() const { return "an unnamed value"; }

  size_t ListenerCount() const { return listeners_ ? listeners_->ListenerCount() : 0; }
  bool HasListenerList() const { return listeners_ != nullptr; }

 private:
  [[noreturn]] void NullReceiverAdded() const {
    const std::string how = "AddListener on " + std::string(Name()) +
                            " was given a null receiver; pass the component whose method handles the change";
    ContractFailed("receiver != nullptr", how.c_str(), __FILE__, __LINE__);
  }

  EventType& List() {
    if (!listeners_) listeners_ = std::make_unique<EventType>();
    return *listeners_;
  }

  T value_{};
  std::unique_ptr<EventType> listeners_;
};

}  // namespace engine

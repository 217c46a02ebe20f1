// Events with listeners made of a receiver plus a handler, and the observable value built on
// them. A listener is matched on removal by its receiver and handler (member function pointers
// compared by value, or an explicit key for free functions and lambdas), never by the identity
// of a listener object. A listener whose receiver is a scene entity that has been destroyed is
// skipped. Calls go in the order of adding; an Invoke from inside a listener runs at once.
// Publishing and subscribing are different types: an owner keeps an Event (Invoke) and hands
// out its Sink (AddListener, RemoveListener, Connect). Connect returns a Connection, a
// move-only token that removes its registration when dropped.
// May include the engine; never game/.
// State: each event lives as long as its owner; listeners live until removed or their receiver
// dies.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/log/assert.h"
#include "engine/scene/entity.h"

namespace engine {

namespace detail {
// One distinct address per handler kind, so handlers of different receiver types never match.
template <class R, class M>
struct HandlerTag {
  static constexpr char id = 0;
};
struct PmfProbe {
  void F();
};
constexpr size_t kMethodBytes = sizeof(&PmfProbe::F);
}  // namespace detail

// A receiver plus a handler, callable with Args. Copyable and comparable by value.
template <class... Args>
class Handler {
 public:
  Handler() = default;

  // A member function of a receiver. Entity receivers are held by handle (skipped once
  // destroyed); any other receiver must remove its handlers before it dies.
  template <class R, class C, class M>
  static Handler Member(R* receiver, M C::*method) {
    static_assert(std::is_member_function_pointer_v<M C::*>, "Handler::Member takes a member function");
    static_assert(std::is_base_of_v<C, R>, "the method must belong to the receiver's class or a base of it");
    static_assert(sizeof(method) <= detail::kMethodBytes, "member function pointer larger than expected");
    Handler h;
    h.template SetReceiver<R, C>(receiver);
    h.nullReceiver_ = receiver == nullptr;
    h.tag_ = &detail::HandlerTag<C, M>::id;
    std::memcpy(h.method_, &method, sizeof(method));
    h.call_ = [](const Handler& self, void* target, Args... args) {
      M C::*m;
      std::memcpy(&m, self.method_, sizeof(m));
      std::invoke(m, *static_cast<C*>(target), std::forward<Args>(args)...);
    };
    return h;
  }

  // A free function; the function itself is the key.
  static Handler Function(void (*fn)(Args...)) {
    Handler h;
    h.tag_ = &detail::HandlerTag<void, void(Args...)>::id;
    std::memcpy(h.method_, &fn, sizeof(fn));
    h.call_ = [](const Handler& self, void*, Args... args) {
      void (*f)(Args...);
      std::memcpy(&f, self.method_, sizeof(f));
      f(std::forward<Args>(args)...);
    };
    return h;
  }

  // Any callable, identified by (receiver, key). Use the same key to remove it later.
  template <class R>
  static Handler Keyed(R* receiver, const void* key, std::function<void(Args...)> fn) {
    Handler h;
    h.template SetReceiver<R, R>(receiver);
    h.SetKeyed(key, std::move(fn));
    return h;
  }
  static Handler Keyed(const void* key, std::function<void(Args...)> fn) {
    Handler h;
    h.SetKeyed(key, std::move(fn));
    return h;
  }

  bool IsNull() const { return call_ == nullptr; }
  // A member handler made without a receiver: calling it would dereference null.
  bool LacksReceiver() const { return nullReceiver_; }
  // False once an entity receiver was destroyed (other receivers are always alive).
  bool Alive() const { return Target() != nullptr || (!entity_ && !receiver_ && call_); }

  // Calls the handler unless its receiver is gone; returns whether it was called.
  bool operator()(Args... args) const {
    if (!call_) return false;
    void* target = Target();
    if (!target && (entity_ || receiver_)) return false;
    call_(*this, target, std::forward<Args>(args)...);
    return true;
  }

  // Same receiver and same handler.
  bool operator==(const Handler& o) const {
    return entity_ == o.entity_ && receiver_ == o.receiver_ && index_ == o.index_ &&
           generation_ == o.generation_ && tag_ == o.tag_ &&
           std::memcmp(method_, o.method_, sizeof(method_)) == 0;
  }

 private:
  using Call = void (*)(const Handler&, void*, Args...);

  // The target is kept as a C* (the class that declares the method).
  template <class R, class C>
  void SetReceiver(R* receiver) {
    if (!receiver) return;
    if constexpr (std::is_base_of_v<Entity, R>) {
      entity_ = true;
      index_ = receiver->HandleIndex();
      generation_ = receiver->HandleGeneration();
      castFromEntity_ = &CastFromEntity<R, C>;
    } else {
      receiver_ = static_cast<void*>(static_cast<C*>(receiver));
    }
  }
  template <class R, class C>
  static void* CastFromEntity(Entity* e) {
    return static_cast<void*>(static_cast<C*>(static_cast<R*>(e)));
  }

  void SetKeyed(const void* key, std::function<void(Args...)> fn) {
    tag_ = &detail::HandlerTag<std::function<void(Args...)>, void>::id;
    std::memcpy(method_, &key, sizeof(key));
    // Held on the heap so the callable stays put while the listener list grows under it.
    fn_ = std::make_shared<std::function<void(Args...)>>(std::move(fn));
    call_ = [](const Handler& self, void*, Args... args) {
      std::function<void(Args...)>* f = self.fn_.get();
      if (*f) (*f)(std::forward<Args>(args)...);
    };
  }

  void* Target() const {
    if (entity_) {
      Entity* e = HandleTable::Lookup(index_, generation_);
      return e && !e->IsDestroyed() ? castFromEntity_(e) : nullptr;
    }
    return receiver_;
  }

  bool entity_ = false;
  bool nullReceiver_ = false;
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
  void* receiver_ = nullptr;
  void* (*castFromEntity_)(Entity*) = nullptr;
  const void* tag_ = nullptr;
  unsigned char method_[detail::kMethodBytes] = {};
  Call call_ = nullptr;
  std::shared_ptr<std::function<void(Args...)>> fn_;
};

class Connection;

namespace detail {
// What a Connection reaches its sink through; the sink drops it when it dies, so a connection
// that outlives its event does nothing.
struct SinkAnchor {
  void* sink;
  void (*disconnect)(void* sink, uint64_t id);
};
}  // namespace detail

// A registration made by Connect: removes it when dropped (or on Disconnect). Move-only.
class [[nodiscard]] Connection {
 public:
  Connection() = default;
  Connection(std::weak_ptr<detail::SinkAnchor> anchor, uint64_t id) : anchor_(std::move(anchor)), id_(id) {}
  Connection(Connection&& o) noexcept : anchor_(std::move(o.anchor_)), id_(std::exchange(o.id_, 0)) {}
  Connection& operator=(Connection&& o) noexcept {
    if (this != &o) {
      Disconnect();
      anchor_ = std::move(o.anchor_);
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { Disconnect(); }

  void Disconnect() {
    if (auto a = anchor_.lock()) a->disconnect(a->sink, id_);
    anchor_.reset();
    id_ = 0;
  }
  // Holds a registration of an event that still exists.
  explicit operator bool() const { return id_ != 0 && !anchor_.expired(); }

 private:
  std::weak_ptr<detail::SinkAnchor> anchor_;
  uint64_t id_ = 0;
};

// The subscribing side of an event: a list of handlers. Not copyable or movable (listeners
// and connections refer to it by address).
template <class... Args>
class Sink {
 public:
  using HandlerType = Handler<Args...>;

  Sink() = default;
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  ~Sink() { if (anchor_) anchor_->sink = nullptr; }

  // Appends; adding the same handler twice registers it twice. A member handler without a
  // receiver is a broken contract.
  void AddListener(HandlerType h) {
    BR_ASSERT(!h.LacksReceiver(),
              "AddListener was given a null receiver; pass the object whose method handles the event");
    Append(std::move(h));
  }
  template <class R, class C, class M>
  void AddListener(R* receiver, M C::*method) { AddListener(HandlerType::Member(receiver, method)); }

  // Registers fn until the returned connection is dropped.
  Connection Connect(std::function<void(Args...)> fn) {
    if (!fn) return {};
    const uint64_t id = Append(HandlerType::Keyed(&anchor_, std::move(fn)));
    return Connection(Anchor(), id);
  }
  template <class R, class C, class M>
  Connection Connect(R* receiver, M C::*method) {
    BR_ASSERT(receiver, "Connect was given a null receiver; pass the object whose method handles the event");
    const uint64_t id = Append(HandlerType::Member(receiver, method));
    return Connection(Anchor(), id);
  }

  // Removes every registration of the same receiver and handler; unknown handlers are ignored.
  void RemoveListener(const HandlerType& h) {
    for (Slot& s : slots_)
      if (!s.removed && s.handler == h) MarkRemoved(s);
    if (depth_ == 0) Compact();
  }
  template <class R, class C, class M>
  void RemoveListener(R* receiver, M C::*method) { RemoveListener(HandlerType::Member(receiver, method)); }

  void RemoveAllListeners() {
    for (Slot& s : slots_) MarkRemoved(s);
    if (depth_ == 0) Compact();
  }

  // Registrations that are still callable (receiver alive, not removed).
  size_t ListenerCount() const {
    size_t c = 0;
    for (const Slot& s : slots_) c += (!s.removed && s.handler.Alive()) ? 1 : 0;
    return c;
  }
  bool Has(const HandlerType& h) const {
    for (const Slot& s : slots_)
      if (!s.removed && s.handler == h) return true;
    return false;
  }

 protected:
  // Calls every handler registered when the call began, in order of adding. Handlers removed
  // meanwhile are not called; handlers added meanwhile wait for the next call. No allocation.
  void Publish(Args... args) {
    const size_t n = slots_.size();
    ++depth_;
    for (size_t i = 0; i < n; ++i) {
      if (slots_[i].removed) continue;
      if (!slots_[i].handler.Alive()) continue;
      // The handler copies its parts before the call: the list may grow (and move) inside it.
      slots_[i].handler(args...);
    }
    --depth_;
    if (depth_ == 0) Compact();
  }

 private:
  struct Slot {
    HandlerType handler;
    uint64_t id;
    bool removed;
  };
  uint64_t Append(HandlerType h) {
    if (h.IsNull()) return 0;
    if (depth_ == 0) PruneDead();
    slots_.push_back(Slot{std::move(h), ++lastId_, false});
    return lastId_;
  }
  void MarkRemoved(Slot& s) {
    s.removed = true;
    dirty_ = true;
  }
  void Disconnect(uint64_t id) {
    for (Slot& s : slots_)
      if (s.id == id && !s.removed) MarkRemoved(s);
    if (depth_ == 0) Compact();
  }
  std::weak_ptr<detail::SinkAnchor> Anchor() {
    if (!anchor_) {
      anchor_ = std::make_shared<detail::SinkAnchor>(detail::SinkAnchor{this, [](void* sink, uint64_t id) {
        if (sink) static_cast<Sink*>(sink)->Disconnect(id);
      }});
    }
    return anchor_;
  }
  // A destroyed entity never comes back (handles are generation-checked), so its entries can go.
  void PruneDead() {
    for (Slot& s : slots_)
      if (!s.removed && !s.handler.Alive()) MarkRemoved(s);
    Compact();
  }
  void Compact() {
    if (!dirty_) return;
    std::erase_if(slots_, [](const Slot& s) { return s.removed; });
    dirty_ = false;
  }

  std::vector<Slot> slots_;
  std::shared_ptr<detail::SinkAnchor> anchor_;
  uint64_t lastId_ = 0;
  int depth_ = 0;
  bool dirty_ = false;
};

// The publishing side: an owner keeps the Event and hands out Listeners() to subscribers.
template <class... Args>
class Event : public Sink<Args...> {
 public:
  void Invoke(Args... args) { this->Publish(std::forward<Args>(args)...); }
  Sink<Args...>& Listeners() { return *this; }
};

}  // namespace engine

// Entities (objects and components) and the generation-checked handles that refer to them.
// May include the engine; never game/.
// State: the handle table lives for the process; an entity's slot is recycled with a new generation
// once the entity is deleted.
#pragma once

#include <cstdint>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace engine {

// Base of everything a handle can point at. Registered in the handle table for its lifetime.
class Entity {
 public:
  Entity();
  virtual ~Entity();
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;

  uint32_t HandleIndex() const { return index_; }
  uint32_t HandleGeneration() const { return generation_; }
  // True once Destroy was asked for; handles then resolve to null and no callbacks run.
  bool IsDestroyed() const { return destroyed_; }

 protected:
  void MarkDestroyed() { destroyed_ = true; }

 private:
  friend class HandleTable;
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
  bool destroyed_ = false;
};

// Process-wide slot table. Index 0 is never used, so a default handle is null.
class HandleTable {
 public:
  // Inline: every handle resolves through here, many times a frame.
  static Entity* Lookup(uint32_t index, uint32_t generation) {
    if (index >= slotCount_) return nullptr;
    const Slot& s = slots_[index];
    if (s.generation != generation || !s.entity || s.entity->IsDestroyed()) return nullptr;
    return s.entity;
  }
  static uint32_t LiveCount();

  struct Slot {
    Entity* entity = nullptr;
    uint32_t generation = 1;
  };

 private:
  friend class Entity;
  static void Register(Entity* e);
  static void Unregister(Entity* e);
  // The table's storage as Lookup reads it; zero until the first entity, so there is no
  // order-of-initialisation question.
  static inline const Slot* slots_ = nullptr;
  static inline uint32_t slotCount_ = 0;
};

// A non-owning reference that resolves to null once its target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) {  // NOLINT: implicit on purpose, handles are taken from pointers everywhere
    if (p) { index_ = p->HandleIndex(); generation_ = p->HandleGeneration(); }
  }
  template <class U>
  Ref(const Ref<U>& other) : index_(other.RawIndex()), generation_(other.RawGeneration()) {
    static_assert(std::is_base_of_v<T, U>, "Ref<T> converts only from handles to types derived from T");
  }

  T* Get() const {
    if (!index_) return nullptr;
    Entity* e = HandleTable::Lookup(index_, generation_);
    return e ? static_cast<T*>(e) : nullptr;
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  // Same target (even if it is gone now).
  bool operator==(const Ref& o) const { return index_ == o.index_ && generation_ == o.generation_; }
  bool SameAs(const Entity* e) const {
    return e && index_ == e->HandleIndex() && generation_ == e->HandleGeneration();
  }
  bool IsNull() const { return index_ == 0; }
  uint32_t RawIndex() const { return index_; }
  uint32_t RawGeneration() const { return generation_; }

 private:
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

}  // namespace engine

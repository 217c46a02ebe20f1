/*
 * Keeps the process-wide slot table behind handles: constructing an entity claims a slot and
 * copies that slot's generation into it, and destruction raises the generation so that older
 * handles stop matching.
 */
#include "engine/scene/entity.h"

#include "engine/log/log.h"

namespace engine {
namespace {
struct Table {
  std::vector<HandleTable::Slot> slots{1};  // slot 0 reserved for null
  std::vector<uint32_t> free;
  uint32_t live = 0;
};
Table& T() { static Table t; return t; }
}  // namespace

Entity::Entity() { HandleTable::Register(this); }
Entity::~Entity() { HandleTable::Unregister(this); }

void HandleTable::Register(Entity* e) {
  Table& t = T();
  uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.emplace_back();
    // The free list never holds more than the slots: sized with them, a delete allocates nothing.
    if (t.free.capacity() < t.slots.capacity()) t.free.reserve(t.slots.capacity());
  }
  // The vector may just have reallocated, so the pointer and count that Lookup reads are refreshed
  // on each registration.
  slots_ = t.slots.data();
  slotCount_ = static_cast<uint32_t>(t.slots.size());
  t.slots[index].entity = e;
  e->index_ = index;
  e->generation_ = t.slots[index].generation;
  ++t.live;
}

void HandleTable::Unregister(Entity* e) {
  Table& t = T();
  Slot& s = t.slots[e->index_];
  BR_ASSERT(s.entity == e, "an entity was unregistered twice; delete scene things only through Destroy");
  s.entity = nullptr;
  // A handle that holds generation 1 fails the comparison once the slot has moved on to generation
  // 2.
  ++s.generation;
  t.free.push_back(e->index_);
  --t.live;
}

uint32_t HandleTable::LiveCount() { return T().live; }

}  // namespace engine

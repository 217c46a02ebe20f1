/*
 * Keeps the owned items as a list of slots matched by item id, and converts it to and from the
 * save form. Slots point into the catalogue, so it must be filled before LoadFromSave and must
 * outlive them.
 */
#include "game/catalogue/player_inventory.h"

#include <algorithm>
#include <limits>

std::optional<PlayerInventory::Slot> PlayerInventory::Slot::FromItemSave(const MetaData& metaData, const ItemSave& save) {
  BuyableItem* item = metaData.GetBuyableItemByID(save.itemId);
  if (!item) return std::nullopt;
  return Slot{item, save.quantity};
}

void PlayerInventory::AddItem(BuyableItem& item, int32_t quantity) {
  Slot* slot = nullptr;
  if (TryGetItem(item, slot)) {
    // Added in 64 bits so the sum cannot overflow: 2147483647 plus 1 stays at 2147483647.
    int64_t sum = static_cast<int64_t>(slot->quantity) + quantity;
    slot->quantity = static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
    return;
  }
  slots.push_back(Slot{&item, quantity});
}

// A slot counts as owned whatever its quantity, even 0.
bool PlayerInventory::HasItem(std::string_view itemId) const {
  for (const Slot& s : slots)
    if (s.item->InternalID() == itemId) return true;
  return false;
}

bool PlayerInventory::TryGetItem(std::string_view itemId, Slot*& slot) {
  for (Slot& s : slots) {
    if (s.item->InternalID() == itemId) {
      slot = &s;
      return true;
    }
  }
  slot = nullptr;
  return false;
}

void PlayerInventory::LoadFromSave(const MetaData& metaData, const std::vector<ItemSave>& save) {
  slots.clear();
  for (const ItemSave& entry : save)
    if (std::optional<Slot> slot = Slot::FromItemSave(metaData, entry)) slots.push_back(*slot);
}

std::vector<ItemSave> PlayerInventory::ToItemSave() const {
  std::vector<ItemSave> out;
  out.reserve(slots.size());
  for (const Slot& s : slots) out.push_back({s.item->InternalID(), s.quantity});
  return out;
}

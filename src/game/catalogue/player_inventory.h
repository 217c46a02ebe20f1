// The player's inventory of catalogue items and its save form (a list of ItemSave).
// May include the engine, catalogue/ and the game layers below it (docs/layers.md).
// State: owned by the save manager for the process.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "game/catalogue/item_save.h"
#include "game/catalogue/meta_data.h"

class PlayerInventory {
 public:
  class Slot {
   public:
    // A slot for the catalogue item with the saved id, or none when the catalogue lacks it.
    static std::optional<Slot> FromItemSave(const MetaData& metaData, const ItemSave& save);

    BuyableItem* item = nullptr;
    int32_t quantity = 0;
  };

  // In order of acquisition.
  const std::vector<Slot>& Slots() const { return slots; }

  // Adds to the item's first slot, or appends a slot.
  void AddItem(BuyableItem& item, int32_t quantity);
  bool HasItem(const BuyableItem& item) const { return HasItem(item.InternalID()); }
  bool HasItem(std::string_view itemId) const;
  bool TryGetItem(const BuyableItem& item, Slot*& slot) { return TryGetItem(item.InternalID(), slot); }
  bool TryGetItem(std::string_view itemId, Slot*& slot);
  // Rebuilds the slots from the save: ids unknown to the catalogue are dropped, entries are
  // not merged.
  void LoadFromSave(const MetaData& metaData, const std::vector<ItemSave>& save);
  std::vector<ItemSave> ToItemSave() const;

 private:
  std::vector<Slot> slots;
};

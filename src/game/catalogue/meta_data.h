// The item catalogue of the home island: GameItem, BuyableItem (with its chest prize),
// MetaData with the queries for what can be offered next, purchase and free unlock, and the
// player's inventory (player_inventory.h). Items are loaded from assets/catalogue/items.json
// (catalogue_loader.h).
// May include the engine, catalogue/ and the game layers below it (docs/layers.md).
// State: the catalogue is loaded once and read-only for the process, except its ItemUnlocked event.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/content_types.h"
#include "engine/scene/entity.h"
#include "engine/value/event.h"
#include "game/catalogue/chest_reward.h"

struct MetaData;
class PlayerInventory;

// What the catalogue needs from the holder of the player's items and cash (the save manager),
// as functions set at start-up: the catalogue sits below the save record, so the manager binds
// itself when it loads the inventory (MetaData::SetOwner) instead of being looked up.
struct ItemOwner {
  std::function<PlayerInventory&()> heldItems;
  std::function<int32_t()> heldCash;
  std::function<void(int32_t price)> spendCash;  // cash -= price; callers check the balance
};

class GameItem {
 public:
  virtual ~GameItem() = default;
  // The persistent id: the inventory and the save refer to items by it alone.
  const std::string& InternalID() const { return internalId; }
  const std::string& ItemName() const { return itemName; }
  const engine::TemplateRef& Icon() const { return icon; }
  float IconScaleFactor() const { return iconScaleFactor; }

  std::string internalId;
  std::string itemName;
  engine::TemplateRef icon;
  float iconScaleFactor = 1.0f;
};

class BuyableItem : public GameItem {
 public:
  int32_t Price() const { return price; }
  const std::string& RvAddPlacement() const { return rvPlacement; }
  const ChestRewardData& ChestReward() const { return chestReward_; }
  // Owned by the player (asks the owner's inventory; false without an owner).
  bool IsBought() const;
  // Every required item owned (true when none is required).
  bool HasBoughtRequiredItems() const;
  // Builds the chest prize from the icon; the loader calls it once the fields are set.
  void OnEnable();
  MetaData* Catalogue() const { return catalogue_; }

  int32_t price = 0;
  std::string rvPlacement;                 // placement name; empty when unset
  std::vector<BuyableItem*> requiredItems;  // items of the same catalogue

 private:
  friend struct MetaData;
  ChestRewardData chestReward_;
  MetaData* catalogue_ = nullptr;
};

// A filtered view of the catalogue, tested item by item while it is walked, so walking it
// again after a purchase gives the new answer.
class ItemSequence {
 public:
  using Items = std::vector<std::unique_ptr<BuyableItem>>;
  using Filter = std::function<bool(const BuyableItem&)>;

  class iterator {
   public:
    using value_type = BuyableItem*;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const ItemSequence* seq, size_t i) : seq_(seq), i_(i) { Skip(); }
    BuyableItem* operator*() const { return (*seq_->items_)[i_].get(); }
    iterator& operator++() { ++i_; Skip(); return *this; }
    iterator operator++(int) { iterator old = *this; ++*this; return old; }
    bool operator==(const iterator& o) const { return i_ == o.i_; }

   private:
    void Skip() {
      while (seq_ && i_ < seq_->items_->size() && !seq_->filter_(*(*seq_->items_)[i_])) ++i_;
    }
    const ItemSequence* seq_ = nullptr;
    size_t i_ = 0;
  };

  ItemSequence(const Items& items, Filter filter) : items_(&items), filter_(std::move(filter)) {}
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(nullptr, items_->size()); }
  std::vector<BuyableItem*> ToVector() const { return std::vector<BuyableItem*>(begin(), end()); }

 private:
  const Items* items_;
  Filter filter_;
};

struct MetaData {
  MetaData() = default;
  MetaData(const MetaData&) = delete;
  MetaData& operator=(const MetaData&) = delete;

  // Raised after an item enters the inventory by purchase or unlock.
  inline static engine::Event<BuyableItem&> ItemUnlocked;
  // Raised after a purchase paid in cash, just before its ItemUnlocked.
  inline static engine::Event<BuyableItem&> ItemBought;

  // Appends an item (the catalogue owns it); ids are checked by the loader.
  BuyableItem& AddItem(std::unique_ptr<BuyableItem> item);
  const ItemSequence::Items& BuyableItems() const { return buyableItems; }
  int32_t GiftMoneyAmount() const { return giftMoneyAmount; }
  const engine::TemplateRef& GiftMoneyIcon() const { return giftMoneyIcon; }
  float GiftMoneyIconScaleFactor() const { return giftMoneyIconScaleFactor; }

  // First item with this id (exact comparison), or null.
  BuyableItem* GetBuyableItemByID(std::string_view id) const;
  ItemSequence GetLockedItems() const;
  ItemSequence GetPurchasableItems() const;
  bool HasLockedItems() const;
  // Cheapest purchasable item (passing `filter`, when given) that the player can / cannot
  // afford; equal prices keep catalogue order. Null when there is none.
  BuyableItem* GetCheapestLockedBuyableItem(const ItemSequence::Filter& filter = {}) const;
  BuyableItem* GetCheapestLockedNotBuyableItem(const ItemSequence::Filter& filter = {}) const;
  // Ascending price, stable.
  static void SortItemsByPrice(std::vector<BuyableItem*>& items);
  bool CanBuyItem(const BuyableItem& item) const;
  // Purchase with cash: logs "Cannot buy item {0}" and changes nothing when cash is short.
  void BuyItem(BuyableItem& item);
  // Free acquisition (videos, chests, gifts).
  void UnlockItem(BuyableItem& item);

  // Binds the holder of the items and the cash; `lifetime` is the scene thing whose
  // destruction ends the binding (the save manager's component), so no stale owner is asked.
  // Without an owner nothing is owned, nothing is affordable and nothing can be bought.
  void SetOwner(ItemOwner owner, const engine::Entity* lifetime);
  // The bound owner, or null when none is bound or it was destroyed.
  const ItemOwner* Owner() const { return ownerAlive_.Get() ? &owner_ : nullptr; }

  ItemSequence::Items buyableItems;
  int32_t giftMoneyAmount = 0;
  engine::TemplateRef giftMoneyIcon;
  float giftMoneyIconScaleFactor = 2.0f;

 private:
  std::vector<BuyableItem*> PurchasableSortedByPrice(const ItemSequence::Filter& filter) const;
  // id -> first item with it; rebuilt when items were added to buyableItems directly.
  mutable std::map<std::string, BuyableItem*, std::less<>> byId_;
  mutable size_t indexed_ = 0;
  ItemOwner owner_;
  engine::Ref<engine::Entity> ownerAlive_;
};

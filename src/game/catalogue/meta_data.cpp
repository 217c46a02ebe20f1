/*
 * Answers what the player owns, can be offered and can afford, and carries out purchases and free
 * unlocks. Ownership and cash are not stored here but asked of the bound ItemOwner, so the answers
 * follow the inventory as it changes, and SetOwner must come before a purchase or unlock can
 * succeed. BuyItem and UnlockItem change the inventory first and raise their events afterwards, so
 * listeners already see the item as owned.
 */
#include "game/catalogue/meta_data.h"

#include <algorithm>

#include "engine/log/log.h"
#include "game/catalogue/player_inventory.h"

bool BuyableItem::IsBought() const {
  const ItemOwner* owner = catalogue_ ? catalogue_->Owner() : nullptr;
  return owner && owner->heldItems().HasItem(*this);
}

bool BuyableItem::HasBoughtRequiredItems() const {
  return std::all_of(requiredItems.begin(), requiredItems.end(), [](const BuyableItem* r) { return r->IsBought(); });
}

// Sets every field of the prize, so a repeated call rebuilds it fully. Icon and scale are copied:
// a later change to them reaches the prize only through another call.
void BuyableItem::OnEnable() {
  ChestRewardData& r = chestReward_;
  r.isBestPrize = true;
  r.isCurrency = false;
  r.isAsset = false;
  r.isCustom = true;
  r.use3DIcon = true;
  r.icon = {};
  r.color = glm::vec4(0.0f);
  r.iconMaterial = {};
  r.icon3d = icon;
  r.icon3dScaleFactor = iconScaleFactor;
  r.amount = 0;
  r.unlockable.clear();
  // The reward keeps a plain pointer to this item, so the item must stay at its address. The
  // catalogue holds items by unique_ptr, so growth of its vector does not move them.
  r.customReward = std::make_shared<BuyableItemRoomChestCustomReward>(*this);
}

BuyableItem& MetaData::AddItem(std::unique_ptr<BuyableItem> item) {
  item->catalogue_ = this;
  buyableItems.push_back(std::move(item));
  return *buyableItems.back();
}

BuyableItem* MetaData::GetBuyableItemByID(std::string_view id) const {
  // Loading a save looks up every saved item; a linear search would be quadratic.
  if (indexed_ != buyableItems.size()) {
    // Only the number of items tells that the index is stale, so an id must not change once it has
    // been indexed.
    byId_.clear();
    // emplace ignores an id already present, which is what makes the first item win.
    for (auto& item : buyableItems) byId_.emplace(item->InternalID(), item.get());
    indexed_ = buyableItems.size();
  }
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

ItemSequence MetaData::GetLockedItems() const {
  return ItemSequence(buyableItems, [](const BuyableItem& item) { return !item.IsBought(); });
}

ItemSequence MetaData::GetPurchasableItems() const {
  return ItemSequence(buyableItems,
                      [](const BuyableItem& item) { return !item.IsBought() && item.HasBoughtRequiredItems(); });
}

bool MetaData::HasLockedItems() const {
  // The sequence needs a name because its iterators point back to it. begin() stops at the first
  // item not owned, so the rest are not tested.
  ItemSequence locked = GetLockedItems();
  return locked.begin() != locked.end();
}

void MetaData::SortItemsByPrice(std::vector<BuyableItem*>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const BuyableItem* a, const BuyableItem* b) { return a->Price() < b->Price(); });
}

std::vector<BuyableItem*> MetaData::PurchasableSortedByPrice(const ItemSequence::Filter& filter) const {
  std::vector<BuyableItem*> list;
  for (BuyableItem* item : GetPurchasableItems())
    if (!filter || filter(*item)) list.push_back(item);
  SortItemsByPrice(list);
  return list;
}

BuyableItem* MetaData::GetCheapestLockedBuyableItem(const ItemSequence::Filter& filter) const {
  // The list ascends by price, so the first match is the cheapest. With 120 cash and prices 50,
  // 100 and 200, this gives the item at 50, and the opposite query below gives the one at 200.
  for (BuyableItem* item : PurchasableSortedByPrice(filter))
    if (CanBuyItem(*item)) return item;
  return nullptr;
}

BuyableItem* MetaData::GetCheapestLockedNotBuyableItem(const ItemSequence::Filter& filter) const {
  for (BuyableItem* item : PurchasableSortedByPrice(filter))
    if (!CanBuyItem(*item)) return item;
  return nullptr;
}

void MetaData::SetOwner(ItemOwner owner, const engine::Entity* lifetime) {
  BR_ASSERT(!lifetime || (owner.heldItems && owner.heldCash && owner.spendCash),
            "MetaData::SetOwner: give all three functions of the ItemOwner (or none and no lifetime to unbind)");
  owner_ = std::move(owner);
  // The entity serves only as a sign of life: Owner() tests whether it still exists.
  ownerAlive_ = engine::Ref<engine::Entity>(const_cast<engine::Entity*>(lifetime));
}

bool MetaData::CanBuyItem(const BuyableItem& item) const {
  const ItemOwner* player = Owner();
  return player && player->heldCash() >= item.Price();
}

void MetaData::BuyItem(BuyableItem& item) {
  const ItemOwner* player = Owner();
  // The balance is tested here because spendCash leaves that to its callers.
  if (!player || player->heldCash() < item.Price()) {
    engine::log::Error("Cannot buy item {0}", item.ItemName());
    return;
  }
  player->heldItems().AddItem(item, 1);
  player->spendCash(item.Price());
  ItemBought.Invoke(item);
  ItemUnlocked.Invoke(item);
}

void MetaData::UnlockItem(BuyableItem& item) {
  const ItemOwner* player = Owner();
  if (!player) {
    engine::log::Error("Cannot unlock item {0}: no save manager holds the inventory", item.ItemName());
    return;
  }
  player->heldItems().AddItem(item, 1);
  ItemUnlocked.Invoke(item);
}

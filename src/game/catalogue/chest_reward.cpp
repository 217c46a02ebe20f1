/*
 * Ties a catalogue item's chest prize to the inventory through the item's catalogue, and reduces a
 * reward record to what its chest paid.
 */
#include "game/catalogue/chest_reward.h"

#include "game/catalogue/meta_data.h"

bool BuyableItemRoomChestCustomReward::CanBeOffered() { return !_item->IsBought(); }

void BuyableItemRoomChestCustomReward::OnOpened(RoomChest&) {
  if (MetaData* catalogue = _item->Catalogue()) catalogue->UnlockItem(*_item);
}

ChestPayout ChestPayout::Of(const ChestRewardData& reward) {
  ChestPayout out;
  out.bestPrize = reward.isBestPrize;
  // Currency wins over the other flags; an asset, or a custom reward without its object, stays
  // Nothing.
  if (reward.isCurrency) {
    out.kind = Kind::Cash;
    out.cash = reward.amount;
  } else if (!reward.isAsset && reward.isCustom && reward.customReward) {
    const auto* item = dynamic_cast<const BuyableItemRoomChestCustomReward*>(reward.customReward.get());
    out.kind = item ? Kind::Item : Kind::Other;
    out.item = item ? &item->Item() : nullptr;
  }
  return out;
}

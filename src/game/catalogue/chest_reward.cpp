#include "game/catalogue/chest_reward.h"

#include "game/catalogue/meta_data.h"

bool BuyableItemRoomChestCustomReward::CanBeOffered() { return !_item->IsBought(); }

void BuyableItemRoomChestCustomReward::OnOpened(RoomChest&) {
  if (MetaData* catalogue = _item->Catalogue()) catalogue->UnlockItem(*_item);
}

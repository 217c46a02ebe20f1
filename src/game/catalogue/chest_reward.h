// How a prize looks and acts in the chest room: the ChestRewardData record, the custom-reward
// interface, the custom reward every catalogue item carries (its chest prize), and what an
// opened chest paid (ChestPayout, with the event the economy's counters listen to).
// May include the engine, catalogue/ and the game layers below it (docs/layers.md).
// State: plain values; the item reward lives as long as its item.
#pragma once

#include <cstdint>
#include <memory>

#include <glm/vec4.hpp>

#include "engine/content/content_types.h"
#include "engine/value/event.h"

class ChestRoom;
class RoomChest;
class BuyableItem;

// A reward object of the chest room with behaviour of its own.
class RoomChestCustomRewardBase {
 public:
  virtual ~RoomChestCustomRewardBase() = default;
  virtual bool CanBeOffered() = 0;
  virtual bool ShowFullScreenRewardUnlock() = 0;
  virtual void OnSetAsBestPrize(ChestRoom& room) = 0;
  virtual void OnOpened(RoomChest& chest) = 0;
};

// A catalogue item as a chest prize: offered while not owned, announced full screen, and
// unlocked for free when its chest opens.
class BuyableItemRoomChestCustomReward : public RoomChestCustomRewardBase {
 public:
  explicit BuyableItemRoomChestCustomReward(BuyableItem& item) : _item(&item) {}
  bool CanBeOffered() override;
  bool ShowFullScreenRewardUnlock() override { return true; }
  void OnSetAsBestPrize(ChestRoom&) override {}
  void OnOpened(RoomChest& chest) override;
  BuyableItem& Item() const { return *_item; }

 private:
  BuyableItem* _item;
};

// Copied, not shared; the custom reward is shared by the copies of one prize.
struct ChestRewardData {
  bool isBestPrize = false;
  bool isCurrency = false;
  bool isAsset = false;
  bool isCustom = false;
  bool use3DIcon = false;
  engine::SpriteRef icon;
  glm::vec4 color{0.0f};
  engine::MaterialRef iconMaterial;
  engine::TemplateRef icon3d;
  float icon3dScaleFactor = 1.0f;
  int32_t amount = 0;
  std::string unlockable;  // id of a meta-package unlockable asset; empty for none
  std::shared_ptr<RoomChestCustomRewardBase> customReward;
};

// What one opened chest gave the player: cash, a catalogue item, another custom reward, or
// nothing (a reward of no kind, or an unlockable asset, which this game does not have).
struct ChestPayout {
  enum class Kind { Nothing, Cash, Item, Other };
  Kind kind = Kind::Nothing;
  int32_t cash = 0;                   // a cash prize's amount
  const BuyableItem* item = nullptr;  // an item prize's item
  bool bestPrize = false;             // the chest held the room's best prize

  bool Won() const { return kind != Kind::Nothing; }
  // What a chest holding `reward` pays when it is opened.
  static ChestPayout Of(const ChestRewardData& reward);

  // Raised by every chest the moment it is opened and has given its prize, whichever keys
  // opened it (the player's or a more-keys video's).
  inline static engine::Event<const ChestPayout&> Paid;
};

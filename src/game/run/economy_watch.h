// What a stretch of play did to the player's economy, counted at the places every screen goes
// through rather than in the screens: the channel bridge's answers to rewarded videos (by
// placement), the catalogue's purchases and unlocks, what the chest room's chests paid, the save
// manager's key counter and its collectible pairs. The headless autoplay reports these per level (docs/autopilot.md).
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: one watch per autoplay; it listens to the catalogue, the chests and the key counter
// while it lives.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/value/event.h"
#include "game/channel/vesk_manager.h"

class BuyableItem;
struct ChestPayout;

struct EconomyCounts {
  // Rewarded videos that ended with the reward, by placement.
  std::map<std::string, int32_t> videosWatched;
  int32_t itemsBought = 0;    // catalogue items paid in cash
  int32_t itemsWon = 0;       // catalogue items unlocked without paying (videos, gifts, chest prizes)
  int32_t keysSpent = 0;      // keys the chest room took from the key counter: one chest each
  // Chests opened, with the player's keys or a more-keys video's, and what they paid: prizes
  // won (cash or an item; a chest with nothing in it wins none), the items among them and the
  // cash of the others.
  int32_t chestsOpened = 0;
  int32_t prizesWon = 0;
  int32_t itemPrizes = 0;
  int32_t prizeCash = 0;
  int32_t pairsUnlocked = 0;  // collectible pairs unlocked

  int32_t Watched(std::string_view placement) const;
  int32_t VideosWatched() const;
  // Multiplier games won for a video: the end flow's ("level_win_qelt") and the bonus level's
  // triple ("mission_qelt").
  int32_t MultipliersWon() const;
  // Gift boxes opened for their video ("gift_qelt"): the end of level's item gift and the
  // daily gift.
  int32_t GiftsTaken() const;
};

class EconomyWatch {
 public:
  EconomyWatch();
  EconomyWatch(const EconomyWatch&) = delete;
  EconomyWatch& operator=(const EconomyWatch&) = delete;

  // Counting starts afresh from here.
  void Begin();
  // What happened since Begin.
  EconomyCounts Counts() const;

 private:
  void OnKeys(int32_t keys);
  void OnChestPaid(const ChestPayout& payout);

  EconomyCounts counts_;  // the catalogue's and the key counter's, since Begin
  VideoTallies videosAtBegin_;
  int32_t pairsAtBegin_ = 0;
  int32_t keysLast_ = 0;
  engine::Connection bought_, unlocked_, chests_, keys_;
};

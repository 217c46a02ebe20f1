/*
 * Counts what the player earned and spent in two ways. Purchases, unlocks, chests and keys are
 * added up as their events arrive, through connections held by the watch; videos and pairs are the
 * difference between the running totals now and the snapshot Begin took. The constructor connects
 * the catalogue and the chests, but keys are heard only after Begin. Counts merges both kinds into
 * a copy, so it can be called repeatedly.
 */
#include "game/run/economy_watch.h"

#include <algorithm>
#include <limits>

#include "game/catalogue/chest_reward.h"
#include "game/catalogue/meta_data.h"
#include "game/channel/vesk_channel.h"
#include "game/progress/save_game_manager.h"

int32_t EconomyCounts::Watched(std::string_view placement) const {
  const auto it = videosWatched.find(std::string(placement));
  return it == videosWatched.end() ? 0 : it->second;
}

int32_t EconomyCounts::VideosWatched() const {
  int32_t n = 0;
  for (const auto& [placement, count] : videosWatched) n += count;
  return n;
}

int32_t EconomyCounts::MultipliersWon() const {
  return Watched(VeskVideoStr::level_win_qelt) + Watched(VeskVideoStr::mission_qelt);
}

int32_t EconomyCounts::GiftsTaken() const { return Watched(VeskVideoStr::gift_qelt); }

EconomyWatch::EconomyWatch() {
  // A purchase raises ItemBought and then ItemUnlocked: an unlock not paid for is a win.
  bought_ = MetaData::ItemBought.Connect([this](BuyableItem&) {
    ++counts_.itemsBought;
    // Cancels the unlock that follows: one purchase takes itemsWon to -1, then ItemUnlocked brings
    // it back to 0.
    --counts_.itemsWon;
  });
  unlocked_ = MetaData::ItemUnlocked.Connect([this](BuyableItem&) { ++counts_.itemsWon; });
  chests_ = ChestPayout::Paid.Connect([this](const ChestPayout& p) { OnChestPaid(p); });
}

void EconomyWatch::Begin() {
  counts_ = {};
  const VeskManager* vesk = VeskManager::Instance();
  videosAtBegin_ = vesk ? vesk->Videos() : VideoTallies{};
  SaveGameManager* save = SaveGameManager::InstanceIfRegistered();
  pairsAtBegin_ = save ? save->GetUnlockCount() : 0;
  keysLast_ = save ? save->ChestRoomKeys() : 0;
  keys_ = save ? save->ChestRoomKeyCounter().Connect([this](const int32_t& keys) { OnKeys(keys); }) : engine::Connection{};
}

void EconomyWatch::OnKeys(int32_t keys) {
  // Only a drop is spending: 3 to 1 adds 2, while 1 to 4 just moves the baseline.
  if (keys < keysLast_) counts_.keysSpent += keysLast_ - keys;
  keysLast_ = keys;
}

void EconomyWatch::OnChestPaid(const ChestPayout& payout) {
  ++counts_.chestsOpened;
  if (!payout.Won()) return;
  ++counts_.prizesWon;
  if (payout.kind == ChestPayout::Kind::Item) ++counts_.itemPrizes;
  // Summed in 64 bits and capped, so a huge payout cannot overflow the counter.
  if (payout.kind == ChestPayout::Kind::Cash)
    counts_.prizeCash = static_cast<int32_t>(std::min<int64_t>(
        static_cast<int64_t>(counts_.prizeCash) + payout.cash, std::numeric_limits<int32_t>::max()));
}

EconomyCounts EconomyWatch::Counts() const {
  EconomyCounts out = counts_;
  if (const VeskManager* vesk = VeskManager::Instance()) {
    for (const auto& [placement, tally] : vesk->Videos()) {
      const auto before = videosAtBegin_.find(placement);
      const int32_t watched = tally.completed - (before == videosAtBegin_.end() ? 0 : before->second.completed);
      // Placements without a new reward get no entry; Watched reads them as 0.
      if (watched > 0) out.videosWatched[placement] = watched;
    }
  }
  if (SaveGameManager* save = SaveGameManager::InstanceIfRegistered()) out.pairsUnlocked = save->GetUnlockCount() - pairsAtBegin_;
  return out;
}

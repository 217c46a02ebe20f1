/*
 * Keeps one progress record in memory between load and save. OnAwake opens the store, reads the
 * record, corrects model indexes, and hands the collectible choices and key count to shared values
 * and the items to the inventory. Gameplay calls then change only memory; the record reaches the
 * disk in SaveAndSync, which first copies the shared values and the inventory back into it. The
 * two free functions at the end read the same file read-only, without a manager.
 */
#include "game/progress/save_game_manager.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/log/log.h"
#include "game/core/kovra_analytics.h"
#include "game/core/misc_math.h"
#include "game/core/random.h"
#include "game/core/shared_values.h"
#include "game/progress/channel_stats.h"
#include "game/progress/save_location.h"

using engine::store::Json;
using engine::store::JsonFileStore;

namespace {

// Money and counters saturate instead of wrapping: a wrapped int32 would turn a rich player
// poor (and is undefined behaviour besides).
int32_t SaturatingAdd(int32_t a, int64_t b) {
  // The sum is formed in 64 bits and clamped afterwards: 2147483000 + 1000 gives 2147483647. `b`
  // is 64 bits wide so that callers can pass a negated int32, whose lowest value has no positive
  // int32 counterpart.
  int64_t r = static_cast<int64_t>(a) + b;
  r = std::clamp<int64_t>(r, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(r);
}

// The reader caps upgrade counts; so does buying, so the record always reads back as written.
int32_t OneMoreUpgrade(int32_t bought) { return std::min(SaturatingAdd(bought, 1), SaveLimits::kMaxUpgrades); }

bool Contains(const std::vector<int32_t>& list, int32_t v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

}  // namespace

// Only prepares the store's path; reading the file waits for OnAwake.
SaveGameManager::SaveGameManager(Wiring wiring) : wiring_(std::move(wiring)) {
  levelForFirstRate = wiring_.levelForFirstRate;
  levelBetweenRates = wiring_.levelBetweenRates;
  saveData100Tag = wiring_.saveData100Tag;
  currentNegativeCollectible = wiring_.currentNegativeCollectible;
  currentPositveCollectible = wiring_.currentPositveCollectible;
  chestRoomKeys = wiring_.chestRoomKeys;
  // Later code dereferences these three pointers without a check, so they must be set before the
  // manager is constructed.
  BR_ASSERT(currentNegativeCollectible && currentPositveCollectible && chestRoomKeys,
            "SaveGameManager needs the shared collectible and key values: call Wiring::WireSharedValues "
            "with the game's asset set after AddSharedValues");
  std::string dir = wiring_.saveDirectory.empty() ? SaveDirectory() : wiring_.saveDirectory;
  file = std::make_unique<JsonFileStore>(dir + "/" + kSaveFileName);
}

SaveGameManager::~SaveGameManager() = default;

// Call this before the Wiring goes to the constructor, which copies the pointers out once.
void SaveGameManager::Wiring::WireSharedValues(const engine::AssetSet& values) {
  currentNegativeCollectible = WireValue(values, SharedValue::CurrentNegativeCollectible);
  currentPositveCollectible = WireValue(values, SharedValue::CurrentPositiveCollectible);
  chestRoomKeys = WireValue(values, SharedValue::ChestRoomKeys);
}

// The manager's time rules all read the clock here, so a supplied `now` shifts idle earnings and
// the daily gift together.
DateTime SaveGameManager::Now() const { return wiring_.now ? wiring_.now() : std::chrono::system_clock::now(); }

const ::Variables* SaveGameManager::Tuning() const { return wiring_.variables; }


// The order matters: the store is opened before the record is read, and model indexes are
// corrected before they are published to the shared values.
void SaveGameManager::OnAwake() {
  Singleton::OnAwake();
  const DateTime now = Now();
  file->Open(SaveRecordValidator(saveData100Tag));
  saveData = ReadSaveRecord(*file, saveData100Tag, now);
  currentLevel = saveData.level;
  // (A missing or empty negative list has already reset both lists: the reader does it.)
  // A model index beyond the templates' models would show nothing on the track.
  if (wiring_.negCollectibleModelCount > 0 && saveData.negCollectible >= wiring_.negCollectibleModelCount) {
    // With 5 models the valid indexes are 0 to 4, so a stored 5 becomes 0. A model count of 0
    // skips the check and keeps the stored index.
    engine::log::Warning("Save record: negCollectible {} has no model; using 0", saveData.negCollectible);
    saveData.negCollectible = 0;
  }
  if (wiring_.posCollectibleModelCount > 0 && saveData.posCollectible >= wiring_.posCollectibleModelCount) {
    engine::log::Warning("Save record: posCollectible {} has no model; using 0", saveData.posCollectible);
    saveData.posCollectible = 0;
  }
  // From here on the shared values are authoritative and the record's three copies go stale. A
  // direct write to those record fields is overwritten at the next save.
  currentNegativeCollectible->Set(saveData.negCollectible);
  currentPositveCollectible->Set(saveData.posCollectible);
  chestRoomKeys->SetAndInvoke(saveData.chestRoomKeys);

  if (::MetaData* catalogue = wiring_.metaData) {
    inventory.LoadFromSave(*catalogue, saveData.items);
    // Buying from the catalogue pays from the record's cash, as the catalogue's contract says.
    catalogue->SetOwner({[this]() -> PlayerInventory& { return inventory; }, [this] { return saveData.cash; },
                         [this](int32_t price) { DecreaseCash(price); }},
                        this);
    // Lets SaveAndSync replace the saved items with the inventory. Without a catalogue the
    // inventory was never filled, and writing it back would wipe the player's items.
    inventoryFromCatalogue_ = true;
  } else if (!saveData.items.empty()) {
    engine::log::Warning("SaveGameManager: no item catalogue at load; the {} saved items are kept unread",
                         saveData.items.size());
  }
}

// Only entering the pause saves; the resume call writes nothing.
void SaveGameManager::OnApplicationPause(bool paused) {
  if (paused) SaveAndSync();
}

void SaveGameManager::OnApplicationQuit() { SaveAndSync(); }

// Gathers the state held outside the record first, then writes. The result goes both to the caller
// and to lastSaveFailed_, since the pause and quit notifications drop the return value.
bool SaveGameManager::SaveAndSync() {
  saveData.negCollectible = currentNegativeCollectible->Value();
  saveData.posCollectible = currentPositveCollectible->Value();
  saveData.chestRoomKeys = chestRoomKeys->Value();
  if (inventoryFromCatalogue_) saveData.items = inventory.ToItemSave();
  // With the flag set, each save moves the start of the idle period to now, so time spent playing
  // is not paid as idle time.
  if (refreshIdleTime) saveData.lastIdleClaim = Now();
  file->Set(saveData100Tag, SaveDataToJson(saveData));
  bool ok = file->Flush();
  // Preferences are written even when the record's flush failed; the returned result speaks for
  // the record alone.
  SaveGamePreferences();
  lastSaveFailed_ = !ok;
  return ok;
}

const engine::TemplateRef* SaveGameManager::GetCurrentCharacterTemplate() const {
  const ::Variables* v = Tuning();
  if (!v || v->player.characters.empty()) {
    engine::log::Error("SaveGameManager: the player tuning has no characters");
    return nullptr;
  }
  const int64_t n = static_cast<int64_t>(v->player.characters.size());
  // The double modulo keeps the index in range for negative values too: with 3 characters, -1
  // gives (-1 + 3) % 3 = 2. The 64-bit `n` keeps the addition from overflowing.
  return &v->player.characters[static_cast<size_t>(((saveData.character % n) + n) % n)];
}

int32_t SaveGameManager::GetStartMoney() const {
  const ::Variables* v = Tuning();
  return v ? StartMoneyForUpgrades(*v, saveData.startMoneyUpgrades) : 0;
}

// Takes the count as an argument instead of reading the record, so the amount for a count not yet
// bought can be worked out too.
int32_t StartMoneyForUpgrades(const ::Variables& variables, int32_t upgrades) {
  return KovraBase::MiscMath::RoundToEvenInt(variables.upgrades.upgradesToStartMoney.Evaluate(static_cast<float>(upgrades)));
}

int32_t SaveGameManager::GetUpgradesBought(UpgradeType type) const {
  switch (type) {
    case UpgradeType::IDLE_EARNINGS: return saveData.idleEarnUpgrades;
    case UpgradeType::START_MONEY: return saveData.startMoneyUpgrades;
  }
  return 0;
}

// The curve is read at the count already owned, so this is the price of the next purchase. Without
// tuning it is 0, which AffordableUpgrade treats as not on offer.
int32_t SaveGameManager::GetUpgradePrice(UpgradeType type) const {
  const ::Variables* v = Tuning();
  if (!v) return 0;
  return KovraBase::MiscMath::RoundToEvenInt(
      v->upgrades.upgradeToPrice.Evaluate(static_cast<float>(GetUpgradesBought(type))));
}

// Pays 0.1 per minute and upgrade, plus a flat 100: 120 minutes with 3 upgrades give 36 + 100 =
// 136. A last claim at or after the present, as when the clock was set back, pays 0.
int32_t SaveGameManager::GetIdleEarnings() const {
  const DateTime now = Now();
  if (!(saveData.lastIdleClaim < now) || saveData.idleEarnUpgrades < 0) return 0;
  const float minutes =
      static_cast<float>(std::chrono::duration<double, std::ratio<60>>(now - saveData.lastIdleClaim).count());
  const float earned = minutes * 0.1f * static_cast<float>(saveData.idleEarnUpgrades);
  return SaturatingAdd(KovraBase::MiscMath::RoundToEvenInt(earned), 100);
}

// More than ten minutes must have passed since the last claim; exactly ten is not enough.
bool SaveGameManager::HasIdleEarningsToClaim() const {
  if (saveData.idleEarnUpgrades < 0) return false;
  return saveData.lastIdleClaim + std::chrono::minutes(10) < Now() && GetIdleEarnings() > 0;
}

// A pair needs a model on both sides, so the smaller count decides: 6 positive and 4 negative
// models make 4 pairs, indexes 0 to 3.
int32_t SaveGameManager::TotalCollectPairs() const {
  return std::min(wiring_.posCollectibleModelCount, wiring_.negCollectibleModelCount);
}

// An index found in only one of the two lists still counts as locked.
bool SaveGameManager::IsUnlocked(int32_t index) const {
  return Contains(saveData.negCollectsUnlocked, index) && Contains(saveData.posCollectsUnlocked, index);
}

// Counts the locked pairs and subtracts them. Pair 0 counts as unlocked without a lookup: with 5
// pairs, of which 1 and 2 are unlocked, 3 and 4 are locked and the result is 3.
int32_t SaveGameManager::GetUnlockCount() const {
  const int32_t pairs = TotalCollectPairs();
  if (pairs < 1) return pairs;
  int32_t locked = 0;
  for (int32_t i = 1; i < pairs; ++i) locked += !IsUnlocked(i);
  return pairs - locked;
}

bool SaveGameManager::WantsToShowRateOverlay() const {
  if (saveData.gameRated) return false;
  // With the default settings this holds at level 2 and then at 10, 20, 30. The test against 0
  // guards the modulo from a division by zero.
  return saveData.level == levelForFirstRate || (levelBetweenRates != 0 && saveData.level % levelBetweenRates == 0);
}

bool SaveGameManager::CanShowDailyGift() const {
  if (currentLevel < 2) return false;
  // Compares local calendar days, not 24-hour spans: a gift suggested at 23:50 can be shown again
  // at 00:10.
  return LocalDateKey(Now()) > LocalDateKey(saveData.lastDailySuggested);
}

// currentLevel is fixed here for the level being played. Finishing level 7 raises the record to 8
// while currentLevel stays 7 until the next level is created; the key and daily gift rules go by
// currentLevel.
void SaveGameManager::OnLevelCreated(LevelType) { currentLevel = saveData.level; }

void SaveGameManager::OnLevelStarted(LevelType levelType) {
  if (levelType != LevelType::Normal) return;
  if (auto* a = Analytics()) a->OnLevelStarted(saveData.level);
  if (auto* stats = IChannelStats::Installed()) stats->TrackGameStart(saveData.level);
}

// The reports come before AddLv so that they carry the level just finished, not the next one.
void SaveGameManager::OnLevelDone(LevelType levelType) {
  if (levelType != LevelType::Normal) return;
  if (auto* a = Analytics()) a->OnLevelCompleted(saveData.level);
  if (auto* stats = IChannelStats::Installed()) stats->TrackGameEnd(true, saveData.level);
  AddLv();
}

// The record's level stays, so another try is reported under the same number.
void SaveGameManager::OnLevelFailed(LevelType levelType) {
  if (levelType != LevelType::Normal) return;
  if (auto* a = Analytics()) a->OnLevelFailed(saveData.level);
  if (auto* stats = IChannelStats::Installed()) stats->TrackGameEnd(false, saveData.level);
}

void SaveGameManager::OnTripToIslandStarted() { saveData.tripsToIsland = SaturatingAdd(saveData.tripsToIsland, 1); }

void SaveGameManager::OnReachedIsland() {
  if (!saveData.islandReachedFirstTime) {
    // Zero-padded to three digits, so level 7 is reported as "007". The event belongs to the first
    // arrival only; islandReachedFirstTime is saved with the record.
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%03d", currentLevel);
    if (auto* a = Analytics()) a->TrackDesignEvent(std::string("Levels:IslandReached:") + suffix, 0.0f);
    saveData.islandReachedFirstTime = true;
  }
  const ::Variables* v = Tuning();
  const int64_t wins = v ? static_cast<int64_t>(v->level.levelWins.size()) : 0;
  if (wins <= 0) {
    engine::log::Error("SaveGameManager: the level tuning has no levelWins; the win vehicle stays");
    return;
  }
  // Steps round the win sets: with 3 of them the index goes 0, 1, 2, 0. An empty list has returned
  // above, as the modulo would divide by zero.
  saveData.winVehicleIndex = static_cast<int32_t>((static_cast<int64_t>(saveData.winVehicleIndex) + 1) % wins);
}

void SaveGameManager::MoneyCollected(int32_t amount) {
  // Net worth only ever grows (the reader refuses it below 0); spending is DecreaseCash's.
  if (amount < 0) {
    engine::log::Warning("SaveGameManager: MoneyCollected({}) credits nothing; spend with DecreaseCash", amount);
    return;
  }
  saveData.networth = SaturatingAdd(saveData.networth, amount);
  saveData.cash = SaturatingAdd(saveData.cash, amount);
}

// Subtracts without comparing against the balance, so the caller must know that the cash covers
// the amount. Net worth stays untouched.
void SaveGameManager::DecreaseCash(int32_t amount) { saveData.cash = SaturatingAdd(saveData.cash, -static_cast<int64_t>(amount)); }

// The amount comes from the caller, so a multiple of GetIdleEarnings can be paid. The claim
// restarts the idle period, and the flag makes later saves restart it as well.
void SaveGameManager::ClaimIdleEarnings(int32_t amount) {
  MoneyCollected(amount);
  saveData.lastIdleClaim = Now();
  refreshIdleTime = true;
}

void SaveGameManager::BuyUpgrade(UpgradeType type, bool paidWithCash) {
  // At the most a save can hold another purchase would take the cash and give nothing.
  if (GetUpgradesBought(type) >= SaveLimits::kMaxUpgrades) {
    engine::log::Warning("BuyUpgrade: upgrade {} is at its limit of {}; nothing bought", static_cast<int>(type),
                         SaveLimits::kMaxUpgrades);
    return;
  }
  // Must run before the count goes up, because GetUpgradePrice depends on it. Whether the cash
  // suffices is for the caller to check; the result is held at 0 or above.
  if (paidWithCash) saveData.cash = std::max(0, SaturatingAdd(saveData.cash, -static_cast<int64_t>(GetUpgradePrice(type))));
  switch (type) {
    case UpgradeType::START_MONEY:
      saveData.startMoneyUpgrades = OneMoreUpgrade(saveData.startMoneyUpgrades);
      break;
    case UpgradeType::IDLE_EARNINGS:
      // The first idle upgrade starts the idle period, so time before it earns nothing. The test
      // needs the count from before the purchase.
      if (saveData.idleEarnUpgrades == 0) saveData.lastIdleClaim = Now();
      saveData.idleEarnUpgrades = OneMoreUpgrade(saveData.idleEarnUpgrades);
      break;
  }
}

void SaveGameManager::ChangeGender() {
  // Any index other than 0 goes back to 0, so the switch only ever yields 0 or 1.
  saveData.character = saveData.character == 0 ? 1 : 0;
  saveData.changedCharacter = true;
}

void SaveGameManager::ChestRoomKeyCollected() {
  // Raises only the shared counter; the record receives the number at the next save.
  if (CanCollectChestRoomKeys()) chestRoomKeys->SetAndInvoke(chestRoomKeys->Value() + 1);
}

// Nothing in the game stores true yet; a rating marks the game rated so the overlay stops asking.
void SaveGameManager::OnGameRated() { saveData.gameRated = true; }

// Adds the index only to a list that lacks it, so neither list gains duplicates, and then makes
// the pair the current one on both sides.
void SaveGameManager::UnlockPair(int32_t index) {
  if (!Contains(saveData.negCollectsUnlocked, index)) saveData.negCollectsUnlocked.push_back(index);
  if (!Contains(saveData.posCollectsUnlocked, index)) saveData.posCollectsUnlocked.push_back(index);
  currentNegativeCollectible->SetAndInvoke(index);
  currentPositveCollectible->SetAndInvoke(index);
}

void SaveGameManager::UnlockCollectibles() {
  const int32_t pairs = TotalCollectPairs();
  if (pairs < 1 || saveData.unlocking <= 0) {
    engine::log::Warning("SaveGameManager: no collectible pair to unlock (pairs {}, unlocking {})", pairs,
                         saveData.unlocking);
    return;
  }
  // The modulo brings an index beyond the models back into range: 7 with 5 pairs unlocks 2.
  // Unlocking has to precede the search, whose lap ends on this same index and would choose it
  // again while it is locked.
  UnlockPair(saveData.unlocking % pairs);
  FindNextCollectibleToUnlock();
}

// Walks one lap from the index after `unlocking`, skipping pair 0 and unlocked pairs. With 5
// pairs, `unlocking` 3 and pairs 1, 3 and 4 unlocked, it tries 4, 0, 1 and settles on 2. When
// nothing is left it stores -1, which makes HasCollectibleToUnlock false.
int32_t SaveGameManager::FindNextCollectibleToUnlock() {
  const int32_t pairs = TotalCollectPairs();
  if (saveData.unlocking <= 0) return saveData.unlocking;
  int32_t next = -1;
  for (int64_t k = 1; k <= pairs; ++k) {
    int32_t i = static_cast<int32_t>((saveData.unlocking + k) % pairs);
    if (i > 0 && !IsUnlocked(i)) {
      next = i;
      break;
    }
  }
  saveData.unlocking = next;
  return next;
}

// Picks among the locked pairs except the one in `unlocking`, which stays reserved for
// UnlockCollectibles. With 5 pairs, `unlocking` 2 and pair 1 unlocked, the candidates are 3 and 4.
void SaveGameManager::UnlockRandomCollectibles() {
  const int32_t pairs = TotalCollectPairs();
  std::vector<int32_t> candidates;
  if (saveData.unlocking >= 1 && pairs >= 1) {
    for (int64_t k = 0; k < pairs; ++k) {
      int32_t i = static_cast<int32_t>((saveData.unlocking + 1 + k) % pairs);
      if (i > 0 && !IsUnlocked(i) && i != saveData.unlocking) candidates.push_back(i);
    }
  }
  if (candidates.empty()) {
    // No other locked pair remains, so the reserved one is unlocked instead.
    if (saveData.unlocking > 0)
      UnlockCollectibles();
    else
      engine::log::Error("出问题了");
    return;
  }
  // Relies on Range leaving out its upper bound, since the size itself is no valid index.
  int32_t pick = candidates[static_cast<size_t>(KovraBase::Random::Range(0, static_cast<int>(candidates.size())))];
  UnlockPair(pick % pairs);
}

// Makes CanShowDailyGift false for the rest of the local day.
void SaveGameManager::DailyGiftSuggested() { saveData.lastDailySuggested = Now(); }

void SaveGameManager::AddLv() {
  // The reader caps the level; so does play, so the record always reads back as written.
  saveData.level = std::min(SaturatingAdd(saveData.level, 1), SaveLimits::kMaxLevel);
}

void SaveGameManager::AddSkinProgress(float val) {
  float next = saveData.skinProgress + val;
  // NaN has to be caught here: its comparisons are all false, so the clamp below would let it
  // through into the record.
  if (!std::isfinite(next)) {
    engine::log::Warning("SaveGameManager: skin progress {} + {} is not a number; unchanged", saveData.skinProgress, val);
    return;
  }
  saveData.skinProgress = std::clamp(next, 0.0f, SaveLimits::kMaxSkinProgress);
}

std::optional<SaveData100> ReadSaveRecordReadOnly(const std::string& saveDir, std::string& problem) {
  const std::string dir = saveDir.empty() ? SaveDirectory() : saveDir;
  JsonFileStore store(dir + "/" + kSaveFileName);
  // Equals the Wiring's default tag. A manager given another tag keeps its record under a key that
  // is not looked up here.
  const std::string tag = "SaveData100";
  // Only an unreadable save counts as a failure; a missing one goes on and yields a record of
  // defaults.
  if (store.Open(SaveRecordValidator(tag), /*readOnly=*/true) == engine::store::StoreSource::Unavailable) {
    problem = store.Problem();
    return std::nullopt;
  }
  return ReadSaveRecord(store, tag, std::chrono::system_clock::now());
}

// Opens the store itself instead of calling ReadSaveRecordReadOnly, because the printout also
// needs the source and the path.
int RunPrintSave(const std::string& saveDir) {
  const std::string dir = saveDir.empty() ? SaveDirectory() : saveDir;
  JsonFileStore store(dir + "/" + kSaveFileName);
  const std::string tag = "SaveData100";
  engine::store::StoreSource source = store.Open(SaveRecordValidator(tag), /*readOnly=*/true);
  if (source == engine::store::StoreSource::Unavailable) {
    std::printf("Save record: cannot be read (%s)\n", store.Problem().c_str());
    return 1;
  }
  SaveData100 data = ReadSaveRecord(store, tag, std::chrono::system_clock::now());
  if (source == engine::store::StoreSource::New)
    std::printf("Save record: new (no usable file at %s)\n", store.Path().c_str());
  else
    std::printf("Save record: %s file %s\n", engine::store::SourceName(source), store.LoadedFrom().c_str());
  Json out = Json::object();
  out[tag] = SaveDataToJson(data);
  // By default the JSON library throws on invalid UTF-8 when dumping; the replace handler prints a
  // substitute character instead.
  std::printf("%s\n", out.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
  return 0;
}

// The save manager: loads the one progress record (SaveData100) when created, owns it for the
// process, answers and performs every read and change of progress, and writes it back when the
// application pauses or quits. The record lives in "savegame.json" under "SaveData100" in the
// save folder (save_location.h); the file handling (backup, broken files) is engine/store's.
// May include the engine, progress/ and the game layers below it (docs/layers.md).
// State: the record and the inventory live for the process.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/asset_set.h"
#include "engine/content/content_types.h"
#include "engine/store/json_file_store.h"
#include "game/catalogue/meta_data.h"
#include "game/catalogue/player_inventory.h"
#include "game/core/singleton.h"
#include "game/core/values.h"
#include "game/core/variables.h"
#include "game/progress/date_time.h"
#include "game/progress/save_data.h"
#include "game/progress/save_file.h"

struct Variables;
struct MetaData;
namespace KovraBase {
class KovraAnalytics;
}

// Upgrade kinds are declared with the upgrade tuning.
using UpgradeType = UpgradeVars::UpgradeType;

class SaveGameManager : public KovraBase::Singleton<SaveGameManager> {
 public:
  // Scene wiring, given when the component is added (its creation step uses it at once).
  struct Wiring {
    std::string saveDirectory;  // "" : SaveDirectory()
    const ::Variables* variables = nullptr;  // the tuning; null: no prices, start money or win sets
    // The catalogue, needed at load for the inventory; the manager binds itself as its owner.
    ::MetaData* metaData = nullptr;
    // Model counts of the positive and negative collectible templates.
    int32_t posCollectibleModelCount = 0;
    int32_t negCollectibleModelCount = 0;
    // The shared values the manager fills at load and copies into the record at every save:
    // the collectibles the track shows and the key counter. Required; WireSharedValues takes
    // them from the game's asset set by name (core/shared_values.h).
    KovraBase::IntValue* currentNegativeCollectible = nullptr;
    KovraBase::IntValue* currentPositveCollectible = nullptr;
    KovraBase::IntValue* chestRoomKeys = nullptr;
    void WireSharedValues(const engine::AssetSet& values);
    // Null until Main hands over its service (SetAnalytics); until then the calls go nowhere.
    KovraBase::KovraAnalytics* analytics = nullptr;
    NowFunction now;                                 // null: the system clock
    int32_t levelForFirstRate = 2;
    int32_t levelBetweenRates = 10;
    std::string saveData100Tag = "SaveData100";
  };

  explicit SaveGameManager(Wiring wiring);
  ~SaveGameManager() override;

  // Read accessors.
  int32_t CurrentLevel() const { return currentLevel; }
  int32_t Level() const { return saveData.level; }
  int32_t Networth() const { return saveData.networth; }
  int32_t Cash() const { return saveData.cash; }
  float SkinProgress() const { return saveData.skinProgress; }
  const std::vector<int32_t>& NegativeCollectiblesUnlocked() const { return saveData.negCollectsUnlocked; }
  const std::vector<int32_t>& PositiveCollectiblesUnlocked() const { return saveData.posCollectsUnlocked; }
  int32_t UnlockingIndex() const { return saveData.unlocking; }
  int32_t TripsToIsland() const { return saveData.tripsToIsland; }
  int32_t ChestRoomKeys() const { return chestRoomKeys->Value(); }
  PlayerInventory& Inventory() { return inventory; }
  int32_t WinVehicleIndex() const { return saveData.winVehicleIndex; }
  bool SoundOn() const { return saveData.soundOn; }
  void SetSoundOn(bool on) { saveData.soundOn = on; }
  int32_t GetCurrentCharacterIndex() const { return saveData.character; }
  // characters[character mod count] of the player tuning; null without tuning or characters.
  const engine::TemplateRef* GetCurrentCharacterTemplate() const;
  const char* GetCharacterName() const { return saveData.character == 0 ? "Male" : "Female"; }
  int32_t GetStartMoney() const;
  int32_t GetUpgradesBought(UpgradeType type) const;
  int32_t GetUpgradePrice(UpgradeType type) const;
  bool HasIdleEarningsToClaim() const;
  int32_t GetIdleEarnings() const;
  bool HasCollectibleToUnlock() const { return saveData.unlocking > 0; }
  int32_t GetUnlockCount() const;
  bool CanCollectChestRoomKeys() const { return CanCollectChestRoomKeys(ChestRoomKeys(), currentLevel); }
  // At most three keys held, none in levels 1 and 2.
  static bool CanCollectChestRoomKeys(int32_t keysHeld, int32_t level) { return keysHeld <= 2 && level > 2; }
  bool WantsToShowRateOverlay() const;
  bool CanShowDailyGift() const;

  // Changes.
  void OnLevelCreated(LevelType levelType);
  void OnLevelStarted(LevelType levelType);
  void OnLevelDone(LevelType levelType);
  void OnLevelFailed(LevelType levelType);
  void OnTripToIslandStarted();
  void OnReachedIsland();
  void MoneyCollected(int32_t amount);
  void DecreaseCash(int32_t amount);
  void ClaimIdleEarnings(int32_t amount);
  void BuyUpgrade(UpgradeType type, bool paidWithCash);
  void ChangeGender();
  void ChestRoomKeyCollected();
  void OnGameRated();
  void UnlockCollectibles();
  void UnlockRandomCollectibles();
  int32_t FindNextCollectibleToUnlock();
  void DailyGiftSuggested();
  void AddLv();
  void AddSkinProgress(float val);
  void ResetSkinProgress() { saveData.skinProgress = 0.0f; }

  // The record, for the Parts that write single fields directly (sound switch, rating, gifts).
  SaveData100& Data() { return saveData; }
  const SaveData100& Data() const { return saveData; }
  KovraBase::IntValue& CurrentNegativeCollectible() { return *currentNegativeCollectible; }
  KovraBase::IntValue& CurrentPositiveCollectible() { return *currentPositveCollectible; }
  KovraBase::IntValue& ChestRoomKeyCounter() { return *chestRoomKeys; }
  // Where the record came from at load ("main", "backup", "new" or "unavailable") and the file read.
  engine::store::StoreSource LoadedFrom() const { return file->Source(); }
  const std::string& SavePath() const { return file->Path(); }
  // Main creates the analytics service after the manager exists and hands it over here (null
  // when Main goes); this layer never looks Main up.
  void SetAnalytics(KovraBase::KovraAnalytics* analytics) { wiring_.analytics = analytics; }
  // Where the level reports go; null: nowhere.
  KovraBase::KovraAnalytics* Analytics() const { return wiring_.analytics; }
  // Writes the record now (the pause and quit notifications do this). False when it failed.
  // When the save could not be read at load (LoadedFrom() Unavailable) nothing is ever written.
  bool SaveAndSync();
  // The last save (of any kind, the quit's too) failed; the file on disk is the one before.
  bool LastSaveFailed() const { return lastSaveFailed_; }

  // When true every save also restarts the idle period; set by the level mode.
  bool refreshIdleTime = false;
  int32_t levelForFirstRate = 2;
  int32_t levelBetweenRates = 10;
  std::string saveData100Tag = "SaveData100";

 protected:
  void OnAwake() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  DateTime Now() const;
  const ::Variables* Tuning() const;
  int32_t TotalCollectPairs() const;
  bool IsUnlocked(int32_t index) const;
  void UnlockPair(int32_t index);

  Wiring wiring_;
  SaveData100 saveData;
  std::unique_ptr<engine::store::JsonFileStore> file;
  int32_t currentLevel = 1;
  PlayerInventory inventory;
  bool inventoryFromCatalogue_ = false;  // false: no catalogue at load; the saved items are kept as they were
  bool lastSaveFailed_ = false;
  KovraBase::IntValue* currentNegativeCollectible = nullptr;
  KovraBase::IntValue* currentPositveCollectible = nullptr;
  KovraBase::IntValue* chestRoomKeys = nullptr;
};

// `bullrun --print-save [--save-dir DIR]`: prints which file the record came from and the
// record as JSON, without changing any file. Returns the exit code (1 when the save exists but
// cannot be read).
int RunPrintSave(const std::string& saveDir);

// The save record in `saveDir` ("" : SaveDirectory()), read without changing any file: a new
// record when there is none. Nothing, with the store's reason in `problem`, when the save
// exists but cannot be read.
std::optional<SaveData100> ReadSaveRecordReadOnly(const std::string& saveDir, std::string& problem);

// The start money bought with `upgrades` start-money upgrades (the tuning's curve, rounded).
int32_t StartMoneyForUpgrades(const ::Variables& variables, int32_t upgrades);

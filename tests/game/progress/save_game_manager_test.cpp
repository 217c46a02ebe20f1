/*
 * Exercises the save manager through its public calls: progress, money, idle earnings, upgrades,
 * collectible pairs, chest room keys and the save file itself. A test builds a SaveWorld, which
 * brings a temporary folder, small tuning and a clock, and creates the manager with Start, whose
 * creation step loads the save. A prepared file or a log capture that should see the load
 * therefore has to be in place before Start. Time passes when a test moves w.now, which the
 * manager reads through its wiring. Persistence is checked by quitting and restarting on the same
 * folder, or by parsing the written JSON. The last test drives the autopilot's upgrade choice
 * against the same manager.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "game/core/random.h"
#include "game/progress/channel_stats.h"
#include "game/progress/save_fixture.h"
#include "game/progress/upgrade_offer.h"

using namespace std::chrono_literals;
using testsupport::LogCapture;
using testsupport::ReadText;
using testsupport::SaveWorld;
using testsupport::WriteText;
using Json = nlohmann::ordered_json;

namespace {

// Writes a save file whose record is the new-save record with `patch` merged in.
void WriteRecord(SaveWorld& w, const Json& patch) {
  // Starting from a complete new-save record keeps the file valid, so a test names just the fields
  // it cares about. The record is dated an hour before the test clock, which keeps its times in
  // the past.
  Json record = SaveDataToJson(SaveData100::New(w.now - 1h));
  // The merge is shallow: a patched list or object replaces the old value whole, so a patch for
  // "items" must hold the complete list.
  for (auto it = patch.begin(); it != patch.end(); ++it) record[it.key()] = it.value();
  WriteText(w.SavePath(), Json{{"SaveData100", record}}.dump());
}

// Stands in for the channel's statistics while it is alive and notes the calls in order. Construct
// it before the level events that should be recorded.
class RecordingStats : public IChannelStats {
 public:
  RecordingStats() { Install(this); }
  // Installing null on the way out keeps later tests from calling into a destroyed recorder.
  ~RecordingStats() override { Install(nullptr); }
  void TrackGameStart(int32_t level) override { calls.push_back("start " + std::to_string(level)); }
  void TrackGameEnd(bool success, int32_t level) override {
    calls.push_back(std::string(success ? "win " : "lose ") + std::to_string(level));
  }
  std::vector<std::string> calls;
};

// Answers the shared generator's integer draws from a list.
class ScriptedRandom : public KovraBase::RandomSource {
 public:
  // The picks are handed out in order, one per integer draw. A draw beyond the end makes at()
  // throw, so a test also fails when the code draws more often than scripted. The float draws use
  // up no pick.
  explicit ScriptedRandom(std::vector<int> picks) : picks_(std::move(picks)) {}
  int Range(int lo, int hi) override {
    // Bounds are noted before the pick is taken, so a test can check how many candidates the code
    // was choosing from. The pick itself is not checked against them.
    ranges.emplace_back(lo, hi);
    return picks_.at(next_++);
  }
  float Range(float lo, float) override { return lo; }
  float Value() override { return 0.0f; }
  std::vector<std::pair<int, int>> ranges;

 private:
  std::vector<int> picks_;
  size_t next_ = 0;
};

}  // namespace

TEST(SaveGameManager, AFirstStartGivesTheNewSaveRecord) {
  SaveWorld w;
  // The capture has to exist before Start, since reading the save happens while the manager is
  // being created.
  LogCapture log;
  SaveGameManager& m = w.Start();
  EXPECT_EQ(m.LoadedFrom(), engine::store::StoreSource::New);
  EXPECT_EQ(m.Level(), 1);
  EXPECT_EQ(m.CurrentLevel(), 1);
  EXPECT_EQ(m.Cash(), 0);
  EXPECT_EQ(m.Networth(), 0);
  EXPECT_TRUE(m.SoundOn());
  EXPECT_EQ(m.NegativeCollectiblesUnlocked(), std::vector<int32_t>{0});
  EXPECT_EQ(m.PositiveCollectiblesUnlocked(), std::vector<int32_t>{0});
  EXPECT_EQ(m.UnlockingIndex(), 1);
  EXPECT_TRUE(m.Inventory().Slots().empty());
  // Pair 0 is in both lists of a new save, so the count starts at 1 and pair 1 is the next in
  // line.
  EXPECT_EQ(m.GetUnlockCount(), 1);
  EXPECT_FALSE(m.HasIdleEarningsToClaim());
  EXPECT_EQ(m.Data().lastIdleClaim, w.now);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0) << "a missing file is not worth a warning";
  EXPECT_EQ(SaveGameManager::Instance(), &m);
}

TEST(SaveGameManager, EveryFieldSurvivesQuitAndRestart) {
  SaveWorld w;
  BuyableItem& palm = w.AddItem("palm", 100);
  SaveGameManager& m = w.Start();
  SaveData100& d = m.Data();
  d.level = 12;
  d.networth = 5000;
  d.cash = 1234;
  d.gameRated = true;
  d.negCollectsUnlocked = {0, 2};
  d.posCollectsUnlocked = {0, 2, 3};
  d.unlocking = 3;
  d.idleEarnUpgrades = 4;
  d.startMoneyUpgrades = 2;
  // This time survives the quit because nothing here has claimed idle earnings. After a claim
  // refreshIdleTime is set, and the save on quitting would replace the value with the current
  // time.
  d.lastIdleClaim = w.now - 90min;
  d.tripsToIsland = 6;
  d.islandReachedFirstTime = true;
  d.character = 1;
  d.changedCharacter = true;
  d.soundOn = false;
  d.winVehicleIndex = 2;
  d.lastDailySuggested = w.now - 26h;
  // 0.75 has an exact binary form, so the record can be compared with plain equality after its
  // trip through JSON text.
  d.skinProgress = 0.75f;
  // The two current collectibles, the keys and the inventory are set through their own objects and
  // not through the record, which is why the expected record below gets their values by hand.
  m.CurrentNegativeCollectible().Set(2);
  m.CurrentPositiveCollectible().Set(3);
  m.ChestRoomKeyCounter().Set(2);
  m.Inventory().AddItem(palm, 1);
  // A copy is needed here: Restart destroys the manager, and with it the record that d refers to.
  // Neither m nor d may be used after it.
  SaveData100 expected = d;
  expected.negCollectible = 2;
  expected.posCollectible = 3;
  expected.chestRoomKeys = 2;
  expected.items = {{"palm", 1}};

  SaveGameManager& again = w.Restart();
  EXPECT_EQ(again.LoadedFrom(), engine::store::StoreSource::Main);
  EXPECT_EQ(again.Data(), expected);
  EXPECT_EQ(again.CurrentNegativeCollectible().Value(), 2);
  EXPECT_EQ(again.ChestRoomKeys(), 2);
  EXPECT_TRUE(again.Inventory().HasItem(palm));
  // The file holds the record under its key, as plain JSON fields.
  Json file = Json::parse(ReadText(w.SavePath()));
  EXPECT_EQ(file["SaveData100"]["cash"], 1234);
  EXPECT_EQ(file["SaveData100"]["items"][0]["itemId"], "palm");
}

TEST(SaveGameManager, IdleEarnings) {
  struct Case {
    const char* name;
    int32_t upgrades;
    std::chrono::milliseconds away;
    int32_t earnings;
    bool claimable;
  };
  // The expected sums fit a base of 100 plus a tenth per upgrade and minute, with halves rounded
  // to even. Three upgrades over 60 minutes add 18; one upgrade over 25 minutes adds 2.5, which
  // becomes 2; one over a year's 525600 minutes adds 52560. With no time gone, or a last claim in
  // the future, the result is 0 without the base. Claiming needs strictly more than ten minutes.
  const Case cases[] = {
      {"just started", 0, 0ms, 0, false},
      {"five minutes, no upgrade", 0, 5min, 100, false},
      {"exactly ten minutes is not yet claimable", 0, 10min, 100, false},
      {"just over ten minutes", 0, 10min + 1ms, 100, true},
      {"an hour with three upgrades", 3, 60min, 118, true},
      {"2.5 rounds to the even 2", 1, 25min, 102, true},
      {"3.5 rounds to the even 4", 1, 35min, 104, true},
      {"the last claim is in the future", 3, -30min, 0, false},
      {"a year away is not capped", 1, 24h * 365, 52660, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveWorld w;
    SaveGameManager& m = w.Start();
    m.Data().idleEarnUpgrades = c.upgrades;
    m.Data().lastIdleClaim = w.now;
    // Moving the clock after the start is enough, because the wiring's now function reads w.now at
    // the time of the call.
    w.now += c.away;
    EXPECT_EQ(m.GetIdleEarnings(), c.earnings);
    EXPECT_EQ(m.HasIdleEarningsToClaim(), c.claimable);
  }
}

TEST(SaveGameManager, ClaimingIdleEarningsCreditsAndRestartsThePeriodAtEverySave) {
  SaveWorld w;
  SaveGameManager& m = w.Start();
  m.Data().idleEarnUpgrades = 3;
  w.now += 60min;
  // An hour with three upgrades is worth 100 + 18. The claim credits cash and net worth alike, and
  // it also turns on refreshIdleTime, which the second half of the test relies on.
  m.ClaimIdleEarnings(m.GetIdleEarnings());
  EXPECT_EQ(m.Cash(), 118);
  EXPECT_EQ(m.Networth(), 118);
  EXPECT_EQ(m.Data().lastIdleClaim, w.now);
  EXPECT_TRUE(m.refreshIdleTime);
  w.now += 30min;
  m.SaveAndSync();
  EXPECT_EQ(m.Data().lastIdleClaim, w.now) << "with refreshIdleTime every save restarts the period";
}

TEST(SaveGameManager, Upgrades) {
  SaveWorld w;
  SaveGameManager& m = w.Start();
  // The fixture's curves give a price of 100 plus 100 per upgrade already bought, and start money
  // of 50 plus 50 per upgrade.
  EXPECT_EQ(m.GetUpgradePrice(UpgradeType::IDLE_EARNINGS), 100);
  EXPECT_EQ(m.GetStartMoney(), 50);

  // Too little cash: cash stops at 0 and the upgrade still counts.
  m.MoneyCollected(40);
  m.BuyUpgrade(UpgradeType::START_MONEY, true);
  EXPECT_EQ(m.Cash(), 0);
  EXPECT_EQ(m.GetUpgradesBought(UpgradeType::START_MONEY), 1);
  EXPECT_EQ(m.GetStartMoney(), 100);
  EXPECT_EQ(m.GetUpgradePrice(UpgradeType::START_MONEY), 200);

  // The second start-money upgrade costs 200, so 500 goes down to 300. Net worth counts just the
  // credits, 40 + 500 = 540.
  m.MoneyCollected(500);
  m.BuyUpgrade(UpgradeType::START_MONEY, true);
  EXPECT_EQ(m.Cash(), 300);
  m.BuyUpgrade(UpgradeType::START_MONEY, false);  // by video: free
  EXPECT_EQ(m.Cash(), 300);
  EXPECT_EQ(m.GetUpgradesBought(UpgradeType::START_MONEY), 3);
  EXPECT_EQ(m.Networth(), 540) << "spending never lowers net worth";

  // Only the first idle-earnings upgrade restarts the idle period.
  const DateTime start = m.Data().lastIdleClaim;
  w.now += 20min;
  m.BuyUpgrade(UpgradeType::IDLE_EARNINGS, false);
  EXPECT_EQ(m.Data().lastIdleClaim, w.now);
  w.now += 20min;
  m.BuyUpgrade(UpgradeType::IDLE_EARNINGS, false);
  // The period still starts where the first idle upgrade put it, 20 minutes after the start,
  // although the clock now stands at 40.
  EXPECT_EQ(m.Data().lastIdleClaim, start + 20min);
  EXPECT_EQ(m.GetUpgradesBought(UpgradeType::IDLE_EARNINGS), 2);
  // A type outside the enum counts as zero upgrades bought, so its price is that of a first
  // upgrade.
  EXPECT_EQ(m.GetUpgradesBought(static_cast<UpgradeType>(7)), 0);
  EXPECT_EQ(m.GetUpgradePrice(static_cast<UpgradeType>(7)), 100);
}

TEST(SaveGameManager, CollectiblePairsAreWalkedInOrder) {
  SaveWorld w;  // five pairs
  SaveGameManager& m = w.Start();
  std::vector<int32_t> shown;
  m.CurrentNegativeCollectible().AddListener(engine::Handler<const int32_t&>::Keyed(&shown, [&](const int32_t& v) { shown.push_back(v); }));
  SaveData100& d = m.Data();
  d.negCollectsUnlocked = d.posCollectsUnlocked = {0, 1, 2};
  d.unlocking = 4;

  m.UnlockCollectibles();  // unlocks 4, then tries 0 (skipped), 1, 2 (unlocked), 3
  // The listener hears of pair 4, which was unlocked, and not of pair 3, which merely became next
  // in line. Adding the listener did not report the current value either.
  EXPECT_EQ(shown, std::vector<int32_t>{4});
  EXPECT_EQ(m.UnlockingIndex(), 3);
  EXPECT_EQ(m.GetUnlockCount(), 4);
  EXPECT_TRUE(m.HasCollectibleToUnlock());

  m.UnlockCollectibles();
  // An index of -1 marks that no pair is left to unlock.
  EXPECT_EQ(m.UnlockingIndex(), -1);
  EXPECT_FALSE(m.HasCollectibleToUnlock());
  EXPECT_EQ(m.GetUnlockCount(), 5);
  EXPECT_EQ(m.CurrentPositiveCollectible().Value(), 3);
}

TEST(SaveGameManager, RandomUnlockPicksAmongTheLockedPairsAndKeepsThePairInLine) {
  SaveWorld w;
  SaveGameManager& m = w.Start();
  m.Data().unlocking = 2;  // candidates in walking order: 3, 4, 1
  // A pick is a position in the candidate list, not a pair number: position 1 of 3, 4, 1 is pair
  // 4. Pair 2 is in line and stays out of the draw.
  ScriptedRandom random({1});
  KovraBase::Random::ScopedSource scoped(random);
  m.UnlockRandomCollectibles();
  ASSERT_EQ(random.ranges.size(), 1u);
  EXPECT_EQ(random.ranges[0], (std::pair<int, int>(0, 3)));
  EXPECT_EQ(m.NegativeCollectiblesUnlocked(), (std::vector<int32_t>{0, 4}));
  EXPECT_EQ(m.CurrentNegativeCollectible().Value(), 4);
  EXPECT_EQ(m.UnlockingIndex(), 2);

  // Only the pair in line is left: it is unlocked after all.
  m.Data().negCollectsUnlocked = m.Data().posCollectsUnlocked = {0, 1, 3, 4};
  // The script's single pick is used up, so this call passes only if the last pair is unlocked
  // without another draw.
  m.UnlockRandomCollectibles();
  EXPECT_EQ(m.UnlockingIndex(), -1);
  EXPECT_EQ(m.GetUnlockCount(), 5);

  // Nothing at all left: the error line, no change.
  LogCapture log;
  SaveData100 before = m.Data();
  m.UnlockRandomCollectibles();
  EXPECT_TRUE(log.Contains("出问题了"));
  EXPECT_EQ(m.Data(), before);
}

TEST(SaveGameManager, ChestRoomKeys) {
  struct Case {
    int32_t level;
    int32_t held;
    int32_t after;
  };
  // Keys can be collected from level 3 on and stop at three: two held become three, three stay
  // three. Whether collecting is allowed has to agree with whether the count changes.
  const Case cases[] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 1}, {3, 2, 3}, {3, 3, 3}, {20, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << ", keys " << c.held);
    SaveWorld w;
    WriteRecord(w, {{"level", c.level}, {"chestRoomKeys", c.held}});
    SaveGameManager& m = w.Start();
    EXPECT_EQ(m.CanCollectChestRoomKeys(), c.after != c.held);
    m.ChestRoomKeyCollected();
    EXPECT_EQ(m.ChestRoomKeys(), c.after);
  }
}

TEST(SaveGameManager, RateOverlayAfterLevelOneAndBeforeEveryTenth) {
  struct Case {
    int32_t won;
    bool rated;
    bool wants;
  };
  // Winning moves the level on by one, so wins of levels 1, 9 and 19 lead into 2, 10 and 20.
  // Winning level 10 leads into 11 and asks for nothing, and a player who has already rated is not
  // asked again.
  const Case cases[] = {{1, false, true}, {9, false, true}, {19, false, true}, {2, false, false},
                        {10, false, false}, {1, true, false}, {9, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "won level " << c.won << (c.rated ? ", rated" : ""));
    SaveWorld w;
    WriteRecord(w, {{"level", c.won}, {"gameRated", c.rated}});
    SaveGameManager& m = w.Start();
    m.OnLevelDone(LevelType::Normal);
    EXPECT_EQ(m.WantsToShowRateOverlay(), c.wants);
  }
}

TEST(SaveGameManager, DailyGiftOncePerCalendarDayFromLevelTwo) {
  SaveWorld w;
  SaveGameManager& m = w.Start();
  // Two days pass first so that the new record's own date cannot be what holds the gift back; the
  // level alone does.
  w.now += 48h;
  EXPECT_FALSE(m.CanShowDailyGift()) << "not in level 1";
  m.AddLv();
  // AddLv raises the saved level, but CurrentLevel follows when the next level is created, so both
  // calls are needed to be in level 2.
  m.OnLevelCreated(LevelType::Normal);
  EXPECT_TRUE(m.CanShowDailyGift());
  m.DailyGiftSuggested();
  EXPECT_FALSE(m.CanShowDailyGift());
  w.now += 1h;
  EXPECT_FALSE(m.CanShowDailyGift()) << "same day";
  w.now += 24h;
  EXPECT_TRUE(m.CanShowDailyGift());
}

TEST(SaveGameManager, LevelStatisticsGoToAnalyticsAndTheChannel) {
  SaveWorld w;
  RecordingStats stats;
  SaveGameManager& m = w.Start();
  m.OnLevelCreated(LevelType::Normal);
  m.OnLevelStarted(LevelType::Normal);
  m.OnLevelFailed(LevelType::Normal);
  m.OnLevelStarted(LevelType::Normal);
  m.OnLevelDone(LevelType::Normal);
  EXPECT_EQ(m.Level(), 2);
  EXPECT_EQ(m.CurrentLevel(), 1) << "still names the level just won";
  // The bonus level takes over number 2 without using it up. Its start, win and failure leave no
  // trace in either recorder, as the two lists below show.
  m.OnLevelCreated(LevelType::Bonus);
  EXPECT_EQ(m.CurrentLevel(), 2);
  m.OnLevelStarted(LevelType::Bonus);
  m.OnLevelDone(LevelType::Bonus);
  m.OnLevelFailed(LevelType::Bonus);
  EXPECT_EQ(m.Level(), 2) << "a bonus level does not advance the level";
  EXPECT_EQ(w.analytics.calls, (std::vector<std::string>{"started 1", "failed 1", "started 1", "completed 1"}));
  EXPECT_EQ(stats.calls, (std::vector<std::string>{"start 1", "lose 1", "start 1", "win 1"}));
}

TEST(SaveGameManager, ReachingTheIslandRotatesTheWinVehicleAndReportsTheFirstTrip) {
  SaveWorld w;
  WriteRecord(w, {{"level", 7}});
  SaveGameManager& m = w.Start();
  // Trips are counted when one starts, so the three arrivals below leave the count at 1.
  m.OnTripToIslandStarted();
  m.OnReachedIsland();
  m.OnReachedIsland();
  m.OnReachedIsland();
  // The level is padded to three digits in the event name, and the second and third arrivals send
  // nothing more.
  EXPECT_EQ(w.analytics.calls, std::vector<std::string>{"event Levels:IslandReached:007"});
  EXPECT_EQ(m.WinVehicleIndex(), 0) << "three win sets: 1, 2, then back to 0";
  EXPECT_EQ(m.TripsToIsland(), 1);
}

TEST(SaveGameManager, CharacterChoice) {
  SaveWorld w;
  // Index 3 modulo two characters is 1, the second entry of the fixture's list.
  WriteRecord(w, {{"character", 3}});  // wraps around two characters
  SaveGameManager& m = w.Start();
  ASSERT_NE(m.GetCurrentCharacterTemplate(), nullptr);
  EXPECT_EQ(m.GetCurrentCharacterTemplate()->Recipe(), "Female");
  EXPECT_STREQ(m.GetCharacterName(), "Female");
  m.ChangeGender();
  EXPECT_EQ(m.GetCurrentCharacterIndex(), 0);
  EXPECT_EQ(m.GetCurrentCharacterTemplate()->Recipe(), "Male");
  EXPECT_STREQ(m.GetCharacterName(), "Male");
  EXPECT_TRUE(m.Data().changedCharacter);
}

TEST(SaveGameManager, PauseWritesOnceResumeNothingAndQuitAgain) {
  SaveWorld w;
  SaveGameManager& m = w.Start();
  EXPECT_FALSE(engine::store::FileExists(w.SavePath())) << "nothing is written before the first pause";
  m.MoneyCollected(10);
  w.scene.NotifyApplicationPause(true);
  EXPECT_EQ(Json::parse(ReadText(w.SavePath()))["SaveData100"]["cash"], 10);
  m.MoneyCollected(5);
  w.scene.NotifyApplicationPause(false);
  // The file still holds 10 while the manager has 15: resuming does not save, and the later quit
  // brings the file up to date.
  EXPECT_EQ(Json::parse(ReadText(w.SavePath()))["SaveData100"]["cash"], 10);
  w.scene.NotifyApplicationQuit();
  EXPECT_EQ(Json::parse(ReadText(w.SavePath()))["SaveData100"]["cash"], 15);
}

TEST(SaveGameManager, MoneySaturatesInsteadOfWrapping) {
  SaveWorld w;
  SaveGameManager& m = w.Start();
  const int32_t max = std::numeric_limits<int32_t>::max();
  m.MoneyCollected(max - 5);
  // The sum would pass the 32-bit maximum by 95, so both cash and net worth must stop at the
  // maximum instead of turning negative.
  m.MoneyCollected(100);
  EXPECT_EQ(m.Cash(), max);
  EXPECT_EQ(m.Networth(), max);
  m.DecreaseCash(max);
  EXPECT_EQ(m.Cash(), 0);
  m.DecreaseCash(30);
  EXPECT_EQ(m.Cash(), -30) << "DecreaseCash has no floor; its callers check the balance";
}

TEST(SaveGameManager, AMissingOrUnusableNegativeListResetsBothLists) {
  struct Case {
    const char* name;
    std::optional<Json> negative;  // none: the field is missing
  };
  // The last case is a JSON array, since its first element is not a string. It is a list in form,
  // but neither -1 nor "x" can serve as a pair index.
  const Case cases[] = {
      {"empty", Json::array()},
      {"missing", std::nullopt},
      {"not a list", "0, 1"},
      {"no index in it", Json{-1, "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveWorld w;
    Json record = SaveDataToJson(SaveData100::New(w.now - 1h));
    // The positive list is valid and longer than the default, so falling back to pair 0 alone
    // shows that it was dropped together with the negative one.
    record["posCollectsUnlocked"] = {0, 2, 3};
    if (c.negative)
      record["negCollectsUnlocked"] = *c.negative;
    else
      record.erase("negCollectsUnlocked");
    WriteText(w.SavePath(), Json{{"SaveData100", record}}.dump());
    LogCapture log;
    SaveGameManager& m = w.Start();
    EXPECT_EQ(m.NegativeCollectiblesUnlocked(), std::vector<int32_t>{0});
    EXPECT_EQ(m.PositiveCollectiblesUnlocked(), std::vector<int32_t>{0}) << "the positive list goes too";
    EXPECT_TRUE(log.Contains("posCollectsUnlocked")) << "dropping the positive pairs is worth a warning";
  }
}

// The reader accepts every value the manager can write: a saved record reads back unchanged.
TEST(SaveGameManager, WhatTheManagerWritesReadsBackAsWritten) {
  SaveWorld w;
  SaveGameManager& m = w.Start();
  m.MoneyCollected(20);
  m.DecreaseCash(50);  // no floor: its callers check the balance
  EXPECT_EQ(m.Cash(), -30);
  {
    LogCapture refused;
    // A negative credit is refused with a log line and leaves cash at -30.
    m.MoneyCollected(-5);
    EXPECT_TRUE(refused.Contains("MoneyCollected(-5) credits nothing"));
  }
  EXPECT_EQ(m.Networth(), 20) << "net worth never goes down";
  // Upgrades and level are put at their limits and then pushed once more. Going past a limit would
  // write a value the reader might not take back unchanged, which the comparison after the restart
  // would reveal.
  m.Data().startMoneyUpgrades = SaveLimits::kMaxUpgrades;
  m.BuyUpgrade(UpgradeType::START_MONEY, false);
  m.Data().level = SaveLimits::kMaxLevel;
  m.AddLv();
  const SaveData100 written = m.Data();
  EXPECT_EQ(written.startMoneyUpgrades, SaveLimits::kMaxUpgrades);

  LogCapture log;
  SaveGameManager& again = w.Restart();
  EXPECT_EQ(again.Data(), written);
  EXPECT_EQ(again.Cash(), -30);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0);
}

// A pair counts as unlocked only when both lists hold it.
TEST(SaveGameManager, APairIsUnlockedOnlyInBothLists) {
  SaveWorld w;  // five pairs
  SaveGameManager& m = w.Start();
  // Each list has one pair the other lacks, 2 here and 4 below, so counting either list alone
  // would give 4 instead of 3.
  m.Data().negCollectsUnlocked = {0, 1, 2, 3};
  m.Data().posCollectsUnlocked = {0, 1, 3, 4};
  EXPECT_EQ(m.GetUnlockCount(), 3) << "pairs 0, 1 and 3";
  m.Data().unlocking = 1;
  EXPECT_EQ(m.FindNextCollectibleToUnlock(), 2) << "pair 2 lacks its positive half";
  m.Data().unlocking = 3;
  EXPECT_EQ(m.FindNextCollectibleToUnlock(), 4) << "pair 4 lacks its negative half";
}

TEST(SaveGameManager, UnlockingWrapsByThePairCountAndNotifiesBothKinds) {
  SaveWorld w;  // five pairs
  SaveGameManager& m = w.Start();
  std::vector<int32_t> negShown, posShown;
  m.CurrentNegativeCollectible().AddListener(
      engine::Handler<const int32_t&>::Keyed(&negShown, [&](const int32_t& v) { negShown.push_back(v); }));
  m.CurrentPositiveCollectible().AddListener(
      engine::Handler<const int32_t&>::Keyed(&posShown, [&](const int32_t& v) { posShown.push_back(v); }));
  m.Data().unlocking = 7;  // e.g. from a game that had more pairs: 7 mod 5 is pair 2
  m.UnlockCollectibles();
  EXPECT_EQ(m.NegativeCollectiblesUnlocked(), (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(m.PositiveCollectiblesUnlocked(), (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(m.UnlockingIndex(), 3);
  EXPECT_EQ(negShown, std::vector<int32_t>{2});
  EXPECT_EQ(posShown, std::vector<int32_t>{2});

  // Pair 3 is now in line and is left out of the draw; the walk goes 4, 0, 1, 2 and skips 0 and 2
  // as unlocked. Position 0 is therefore pair 4.
  ScriptedRandom random({0});  // candidates in walking order: 4, 1
  KovraBase::Random::ScopedSource scoped(random);
  m.UnlockRandomCollectibles();
  EXPECT_EQ(negShown, (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(posShown, (std::vector<int32_t>{2, 4})) << "a random unlock shows the pair on both kinds";
}

TEST(SaveGameManager, SkinProgressAddsUpUntilReset) {
  SaveWorld w;
  SaveGameManager& m = w.Start();
  for (int level = 0; level < 9; ++level) m.AddSkinProgress(0.1f);
  // 0.1 has no exact binary form and the error grows with each addition, so the sums are compared
  // within a tolerance.
  EXPECT_NEAR(m.SkinProgress(), 0.9f, 1e-5f);
  m.AddSkinProgress(0.1f);
  m.AddSkinProgress(0.3f);  // a progress video after a full bar
  EXPECT_NEAR(m.SkinProgress(), 1.3f, 1e-5f) << "the record may hold more than a full bar";
  m.ResetSkinProgress();
  m.AddSkinProgress(0.3f);
  EXPECT_NEAR(m.SkinProgress(), 0.3f, 1e-5f);
}

TEST(SaveGameManager, SavedItemsUnknownToTheCatalogueAreDroppedButNoCatalogueLosesNothing) {
  SaveWorld w;
  w.AddItem("palm", 100);
  WriteRecord(w, {{"items", {{{"itemId", "gone"}, {"quantity", 1}}, {{"itemId", "palm"}, {"quantity", 2}}}}});
  {
    SaveGameManager::Wiring wiring = w.MakeWiring();
    // Without a catalogue the manager cannot tell known items from unknown ones. It must carry
    // them through the quit's save, or the second start would find no palm.
    wiring.metaData = nullptr;
    LogCapture log;
    w.Start(wiring);
    EXPECT_TRUE(log.Contains("no item catalogue"));
    w.scene.NotifyApplicationQuit();
    w.Stop();
  }
  SaveGameManager& m = w.Start();
  ASSERT_EQ(m.Inventory().Slots().size(), 1u);
  EXPECT_EQ(m.Inventory().Slots()[0].quantity, 2);
  // This save follows a load with the catalogue present, so the dropped item now disappears from
  // the file as well.
  w.scene.NotifyApplicationQuit();
  EXPECT_EQ(Json::parse(ReadText(w.SavePath()))["SaveData100"]["items"].size(), 1u);
}

TEST(AutopilotUpgrades, BuyTheCheaperUpgradeWhileCashCoversIt) {
  SaveWorld w;
  SaveGameManager& m = w.Start();
  m.Data().cash = 650;  // prices 100, 200, ... for each kind
  int bought = 0;
  std::vector<UpgradeType> order;
  // The loop tests whether a choice is present, not its value, so an upgrade type equal to zero
  // would not end it.
  while (const std::optional<UpgradeType> next = AffordableUpgrade(m)) {
    ASSERT_LT(bought, 10) << "the choice must run out with the cash";
    order.push_back(*next);
    m.BuyUpgrade(*next, true);
    ++bought;
  }
  // The prices paid are 100, 100, 200 and 200, which leaves 650 - 600 = 50, less than the 300
  // either kind would cost next.
  EXPECT_EQ(bought, 4);
  EXPECT_EQ(m.Cash(), 50);
  EXPECT_EQ(order, (std::vector<UpgradeType>{UpgradeType::START_MONEY, UpgradeType::IDLE_EARNINGS,
                                             UpgradeType::START_MONEY, UpgradeType::IDLE_EARNINGS}))
      << "the cheaper first, start money on a tie";
  EXPECT_EQ(m.GetUpgradesBought(UpgradeType::START_MONEY), 2);
  EXPECT_EQ(m.GetUpgradesBought(UpgradeType::IDLE_EARNINGS), 2);
  EXPECT_FALSE(AffordableUpgrade(m));  // nothing more is affordable

  // An upgrade at the save's limit is never chosen, however rich the player.
  m.Data().cash = std::numeric_limits<int32_t>::max();
  // With cash at its maximum the price cannot be the obstacle, so the checks below depend on the
  // limits alone.
  m.Data().startMoneyUpgrades = SaveLimits::kMaxUpgrades;
  EXPECT_EQ(AffordableUpgrade(m), UpgradeType::IDLE_EARNINGS);
  m.Data().idleEarnUpgrades = SaveLimits::kMaxUpgrades;
  EXPECT_FALSE(AffordableUpgrade(m));
}

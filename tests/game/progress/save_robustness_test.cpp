/*
 * Puts damaged, partial or missing save text where a SaveWorld looks for it, starts the save
 * manager, and checks three things: which source was loaded, which values came out, and what was
 * logged. The files must be written and the LogCapture created before Start, because loading
 * happens there. A bad field costs only that field, an unusable main file costs a step back to the
 * backup, and two unusable files give a new save. The last tests cover printing a save without
 * touching it, and the date parser that the field repairs lean on.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <nlohmann/json.hpp>

#include "game/progress/save_fixture.h"

using namespace std::chrono_literals;
using testsupport::LogCapture;
using testsupport::ReadText;
using testsupport::SaveWorld;
using testsupport::WriteText;
using Json = nlohmann::ordered_json;

namespace {

// Level 8 and cash 700 differ from a new save's values, so the tests can tell a kept record from
// one that was replaced whole. The record is built for two hours before w.now, so a date check
// expecting w.now cannot pass on a value taken from that earlier time.
Json GoodRecord(SaveWorld& w) {
  SaveData100 d = SaveData100::New(w.now - 2h);
  d.level = 8;
  d.cash = 700;
  d.networth = 900;
  return SaveDataToJson(d);
}

}  // namespace

// Each damaged field is repaired on its own, with a warning; the other fields are kept.
TEST(SaveRecordRobustness, DamagedFieldsAreRepairedOneByOne) {
  struct Case {
    const char* name;
    const char* field;
    Json value;
    // Takes the world's time as well, because a repaired date becomes the time of loading; the
    // other checks ignore it.
    std::function<bool(const SaveData100&, DateTime now)> check;
  };
  // A wrong type gives the field's default, while a number out of range goes to the nearest limit:
  // unlocking -50 becomes -1 and 40 keys become 3. 18446744073709551615 fits only an unsigned
  // 64-bit integer; read as signed it would be -1 and end at level 1 instead of the maximum.
  // Fractions differ by place: cash 12.5 is cut to 12, but 1.5 inside a list is dropped. An item
  // without an id is dropped, while one with quantity -7 stays with quantity 1.
  const Case cases[] = {
      {"level as text", "level", "twelve", [](auto& d, auto) { return d.level == 1; }},
      {"negative level", "level", -4, [](auto& d, auto) { return d.level == 1; }},
      {"huge level", "level", 1e30, [](auto& d, auto) { return d.level == SaveLimits::kMaxLevel; }},
      {"level beyond 64 bits", "level", Json::parse("18446744073709551615"), [](auto& d, auto) { return d.level == SaveLimits::kMaxLevel; }},
      {"fractional cash", "cash", 12.5, [](auto& d, auto) { return d.cash == 12; }},
      {"cash beyond int32", "cash", 5000000000LL, [](auto& d, auto) { return d.cash == 2147483647; }},
      {"networth as object", "networth", Json{{"a", 1}}, [](auto& d, auto) { return d.networth == 0; }},
      {"sound as number", "soundOn", 0, [](auto& d, auto) { return d.soundOn; }},
      {"list as number", "posCollectsUnlocked", 3, [](auto& d, auto) { return d.posCollectsUnlocked == std::vector<int32_t>{0}; }},
      {"list with junk", "posCollectsUnlocked", Json{0, -1, "x", 2, 1.5}, [](auto& d, auto) { return d.posCollectsUnlocked == std::vector<int32_t>{0, 2}; }},
      {"unlocking 0", "unlocking", 0, [](auto& d, auto) { return d.unlocking == 1; }},
      {"unlocking far below", "unlocking", -50, [](auto& d, auto) { return d.unlocking == -1; }},
      {"negative upgrades", "idleEarnUpgrades", -3, [](auto& d, auto) { return d.idleEarnUpgrades == 0; }},
      {"absurd upgrades", "startMoneyUpgrades", 999999999, [](auto& d, auto) { return d.startMoneyUpgrades == SaveLimits::kMaxUpgrades; }},
      {"too many keys", "chestRoomKeys", 40, [](auto& d, auto) { return d.chestRoomKeys == 3; }},
      {"negative character", "character", -1, [](auto& d, auto) { return d.character == 0; }},
      {"skin progress as null", "skinProgress", nullptr, [](auto& d, auto) { return d.skinProgress == 0.0f; }},
      {"negative skin progress", "skinProgress", -2.0, [](auto& d, auto) { return d.skinProgress == 0.0f; }},
      {"date as garbage", "lastIdleClaim", "yesterday", [](auto& d, DateTime now) { return d.lastIdleClaim == now; }},
      {"date as number", "lastIdleClaim", 1714564800, [](auto& d, DateTime now) { return d.lastIdleClaim == now; }},
      {"date in 1970", "lastIdleClaim", "1970-01-01T00:00:00Z", [](auto& d, DateTime now) { return d.lastIdleClaim == now; }},
      {"date far ahead", "lastDailySuggested", "2199-01-01T00:00:00+08:00", [](auto& d, DateTime now) { return d.lastDailySuggested == now; }},
      {"date beyond the clock", "lastDailySuggested", "9999-12-31T23:59:59Z", [](auto& d, DateTime now) { return d.lastDailySuggested == now; }},
      {"31 April", "lastIdleClaim", "2024-04-31T10:00:00Z", [](auto& d, DateTime now) { return d.lastIdleClaim == now; }},
      {"items as text", "items", "palm", [](auto& d, auto) { return d.items.empty(); }},
      {"item without id", "items", Json{{{"quantity", 2}}, {{"itemId", "palm"}, {"quantity", 1}}},
       [](auto& d, auto) { return d.items == std::vector<ItemSave>{{"palm", 1}}; }},
      {"item with a bad quantity is kept", "items", Json{{{"itemId", "palm"}, {"quantity", -7}}},
       [](auto& d, auto) { return d.items == std::vector<ItemSave>{{"palm", 1}}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh world for each case, so no file left by one case can serve as main or backup for the
    // next.
    SaveWorld w;
    Json record = GoodRecord(w);
    record[c.field] = c.value;
    WriteText(w.SavePath(), Json{{"SaveData100", record}}.dump());
    LogCapture log;
    SaveGameManager& m = w.Start();
    // A repaired record still counts as the main file; repair must not turn into a fallback.
    EXPECT_EQ(m.LoadedFrom(), engine::store::StoreSource::Main);
    EXPECT_TRUE(c.check(m.Data(), w.now));
    EXPECT_TRUE(log.Contains(c.field)) << "the warning names the field";
    // The untouched fields are kept.
    if (std::string(c.field) != "level") {
      EXPECT_EQ(m.Level(), 8);
    }
    // Wrapped in std::string because comparing two const char* values would compare addresses, not
    // text.
    if (std::string(c.field) != "cash") {
      EXPECT_EQ(m.Cash(), 700);
    }
  }
}

// Both kinds of bad date end as the current time, so only the log text can tell them apart.
TEST(SaveRecordRobustness, ADateBeyondTheClockIsCalledFutureNotMalformed) {
  SaveWorld w;
  Json record = GoodRecord(w);
  record["lastIdleClaim"] = "9999-12-31T23:59:59Z";
  WriteText(w.SavePath(), Json{{"SaveData100", record}}.dump());
  LogCapture log;
  SaveGameManager& m = w.Start();
  EXPECT_EQ(m.Data().lastIdleClaim, w.now);
  EXPECT_TRUE(log.Contains("lastIdleClaim: \"9999-12-31T23:59:59Z\" is in the future; using now"));
  EXPECT_FALSE(log.Contains("not an ISO 8601"));
}

// Absent fields are filled in silently, unlike damaged ones, which warn. Comparing the whole
// struct covers the fields not named here.
TEST(SaveRecordRobustness, MissingFieldsTakeTheNewSaveValues) {
  SaveWorld w;
  WriteText(w.SavePath(), R"({"SaveData100": {"level": 5, "cash": 40}})");
  LogCapture log;
  SaveGameManager& m = w.Start();
  EXPECT_EQ(m.Level(), 5);
  EXPECT_EQ(m.Cash(), 40);
  SaveData100 expected = SaveData100::New(w.now);
  expected.level = 5;
  expected.cash = 40;
  EXPECT_EQ(m.Data(), expected);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0);
}

TEST(SaveRecordRobustness, AnUnusableFileFallsBackToTheBackupAndIsKept) {
  struct Case {
    const char* name;
    // A std::string rather than a const char*, since the binary case begins with a NUL byte and
    // would otherwise read as empty. Its length of 8 is seven characters plus the literal's
    // closing NUL.
    std::string contents;
  };
  // The last case holds a readable record with level 9, yet the deeply nested extra key makes the
  // whole file unusable.
  const Case cases[] = {
      {"truncated", R"({"SaveData100": {"level": 9, "cash")"},
      {"record is not an object", R"({"SaveData100": "level 9"})"},
      {"binary junk", std::string("\0\x7f\x80junk", 8)},
      // A record without any of its fields holds no progress; the backup may.
      {"no record", "{}"},
      {"an empty record", R"({"SaveData100": {}})"},
      {"a record of unknown fields", R"({"SaveData100": {"lvl": 9}})"},
      {"extra key nested too deep", R"({"SaveData100": {"level": 9}, "x": )" + std::string(100000, '[') +
                                        std::string(100000, ']') + "}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveWorld w;
    // Two saves are needed: the first has no earlier file to turn into a backup, the second makes
    // the first one the backup. The different amounts, 100 and 150, show which file was read.
    SaveGameManager& first = w.Start();
    first.MoneyCollected(100);
    first.SaveAndSync();  // main: cash 100
    first.MoneyCollected(50);
    first.SaveAndSync();  // main: cash 150, backup: cash 100
    w.Stop();
    WriteText(w.SavePath(), c.contents);

    LogCapture log;
    SaveGameManager& m = w.Start();
    EXPECT_EQ(m.LoadedFrom(), engine::store::StoreSource::Backup);
    EXPECT_EQ(m.Cash(), 100) << "at most the last save is lost";
    EXPECT_GE(log.Count(engine::LogLevel::Warning), 1);
    bool kept = false;
    // rfind with position 0 can match only at the start of the name, so this is a prefix test.
    for (auto& name : w.dir.List()) kept |= name.rfind("savegame.json.broken-", 0) == 0;
    EXPECT_TRUE(kept);
  }
}

TEST(SaveRecordRobustness, NothingUsableStartsNewWithAWarningAndKeepsTheFiles) {
  SaveWorld w;
  WriteText(w.SavePath(), "{broken");
  // Valid JSON, but an array at the top level holds no record, so the backup is refused too.
  WriteText(w.SavePath() + ".bak", "[]");
  LogCapture log;
  SaveGameManager& m = w.Start();
  EXPECT_EQ(m.LoadedFrom(), engine::store::StoreSource::New);
  EXPECT_EQ(m.Level(), 1);
  EXPECT_TRUE(log.Contains("starting from new data"));
  int kept = 0;
  // Adds one for each name containing the marker, so 2 means both main and backup were set aside
  // rather than overwritten.
  for (auto& name : w.dir.List()) kept += name.find(".broken-") != std::string::npos;
  EXPECT_EQ(kept, 2);
}

TEST(PrintSave, SaysWhereTheRecordCameFromAndChangesNoFile) {
  SaveWorld w;
  SaveGameManager& m = w.Start();
  m.MoneyCollected(321);
  m.SaveAndSync();
  // Saving again with the same cash leaves a backup that the garbage case below can fall back to.
  m.SaveAndSync();
  w.Stop();

  testing::internal::CaptureStdout();
  EXPECT_EQ(RunPrintSave(w.dir.Path()), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("main file " + w.SavePath()), std::string::npos) << out;
  EXPECT_NE(out.find("\"cash\": 321"), std::string::npos) << out;

  WriteText(w.SavePath(), "garbage");
  LogCapture log;
  testing::internal::CaptureStdout();
  RunPrintSave(w.dir.Path());
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("backup file"), std::string::npos) << out;
  EXPECT_EQ(ReadText(w.SavePath()), "garbage") << "printing must not move the broken file";

  testsupport::StoreTempDir empty;
  testing::internal::CaptureStdout();
  RunPrintSave(empty.Path());
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("new"), std::string::npos) << out;
  EXPECT_NE(out.find("\"level\": 1"), std::string::npos) << out;
}

TEST(SaveDateTime, IsoLocalTextRoundTripsAndOffsetsAreHonoured) {
  // The same instant in three forms: 20:34 minus 8 hours and 07:04 plus 5 hours 30 minutes are
  // both 12:34 UTC. The milliseconds must survive formatting as well.
  const DateTime t = *ParseIsoDateTime("2024-05-01T12:34:56.789Z");
  EXPECT_EQ(ParseIsoDateTime(FormatIsoLocal(t)), t);
  EXPECT_EQ(ParseIsoDateTime("2024-05-01T20:34:56.789+08:00"), t);
  EXPECT_EQ(ParseIsoDateTime("2024-05-01T07:04:56.789-0530"), t);
  for (const char* bad : {"", "2024-05-01", "2024-13-01T00:00:00", "2024-02-30T00:00:00Z", "2024-05-01T24:00:00",
                          "2024-05-01T10:00:00+25:00", "2024-05-01T10:00:00Zjunk", "1800-01-01T00:00:00Z"})
    EXPECT_FALSE(ParseIsoDateTime(bad).has_value()) << bad;
  // A well-formed date-time beyond the clock's years is not called malformed.
  const std::pair<const char*, DateTimeProblem> problems[] = {
      {"2024-05-01T10:00:00Z", DateTimeProblem::None},
      {"9999-12-31T23:59:59Z", DateTimeProblem::TooLate},
      {"1800-01-01T00:00:00Z", DateTimeProblem::TooEarly},
      {"9999-12-31", DateTimeProblem::NotIso8601},
      {"1800-02-30T00:00:00Z", DateTimeProblem::NotIso8601},
  };
  // The calendar is judged before the range: 1800-02-30 is malformed, not too early, because that
  // day does not exist.
  for (const auto& [text, expected] : problems) {
    // Starts as a failure, so the None case passes only if the parser writes the result on success
    // too.
    DateTimeProblem problem = DateTimeProblem::NotIso8601;
    ParseIsoDateTime(text, &problem);
    EXPECT_EQ(problem, expected) << text;
  }
  EXPECT_TRUE(ParseIsoDateTime("2024-02-29T00:00:00Z").has_value()) << "a leap day";
}

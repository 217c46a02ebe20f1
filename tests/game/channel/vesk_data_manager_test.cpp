// The online-time counter: the count across a restart and across local midnight (the clock is
// the test's), the store's bad values kept in range, a clock moved back, and the text of the time.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/scene/scene.h"
#include "engine/store/preferences.h"
#include "engine/store/store_test_support.h"
#include "game/channel/vesk_channel.h"
#include "game/channel/vesk_data_manager.h"
#include "game/core/log_capture.h"

namespace {

class OnlineTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    now = Local("2024-05-01T10:00:00");
    Start();
  }
  void TearDown() override { Stop(); }

  // Local time (no offset): the day is the same in every time zone the test runs in.
  static DateTime Local(const char* text) { return *ParseIsoDateTime(text); }

  void Start() {
    prefs = std::make_unique<engine::store::Preferences>(dir.File("preferences.json"));
    prefs->Open();
    object = &scene.CreateObject("VeskManager");
    data = &object->AddComponent<VeskDataManager>();
    data->gifts = {{300, 200}, {600, 300}, {900, 500}};
    data->prefs = prefs.get();
    data->now = [this] { return now; };
  }
  void Stop() {
    if (!object) return;
    scene.Destroy(object);
    scene.FlushDestroyed();
    object = nullptr;
  }
  // The store written and read again by a new counter, as a quit and a new start do.
  void Restart() {
    ASSERT_TRUE(prefs->Save());
    Stop();
    Start();
  }
  void Seconds(int n) {
    for (int i = 0; i < n * 4; ++i) scene.Frame(0.25f);
  }

  testsupport::StoreTempDir dir;
  engine::Scene scene;
  DateTime now;
  std::unique_ptr<engine::store::Preferences> prefs;
  engine::Object* object = nullptr;
  VeskDataManager* data = nullptr;
};

TEST_F(OnlineTimeTest, TheCountReportsAtOnceThenEverySecondAndStopsAtTheRequirement) {
  std::optional<int32_t> heard;
  int reports = 0;
  auto conn = VeskGameEvent::onlineTimeChange.Connect([&](int32_t t) { heard = t; ++reports; });
  EXPECT_TRUE(data->AnotherDay()) << "a fresh device starts its first day";
  data->StartOnlineTimer();
  EXPECT_EQ(heard, 300) << "the first report comes before any second is counted";
  data->StartOnlineTimer();  // ignored while counting
  EXPECT_EQ(reports, 1);
  Seconds(10);
  EXPECT_EQ(heard, 290);
  EXPECT_EQ(data->onlinetime(), 10);
  Seconds(300);
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(data->onlinetime(), 300) << "the count stops at the requirement: no negative time left";
  data->StopOnlineTimer();
  const int before = reports;
  Seconds(3);
  EXPECT_EQ(reports, before);
}

TEST_F(OnlineTimeTest, TheCountAndTheClaimsSurviveARestart) {
  data->AnotherDay();
  data->AddCurOnlineGift();  // the first gift claimed
  data->StartOnlineTimer();
  Seconds(120);
  Restart();
  EXPECT_FALSE(data->AnotherDay()) << "the same day";
  EXPECT_EQ(data->GetCurOnlineGift(), 1);
  EXPECT_EQ(data->onlinetime(), 120);
  EXPECT_EQ(data->curOnlineLeftTime(), 600 - 120);
  EXPECT_EQ(data->CurOnlineGiftCount(), 300);
}

TEST_F(OnlineTimeTest, LocalMidnightStartsANewDayAndAClockMovedBackKeepsTheDayItHad) {
  now = Local("2024-05-01T23:59:58");
  data->AnotherDay();
  for (int i = 0; i < 3; ++i) data->AddCurOnlineGift();
  EXPECT_FALSE(data->HasGiftLeftToday());
  now = Local("2024-05-02T00:00:01");
  Restart();
  EXPECT_TRUE(data->AnotherDay());
  EXPECT_EQ(data->GetCurOnlineGift(), 0);
  EXPECT_EQ(data->onlinetime(), 0);
  EXPECT_EQ(prefs->GetString(VeskDataManager::kDateStr), "2024-05-02 00:00:00");
  // Three gifts on the 2nd, then the clock goes back to the 1st and forward again: the 2nd
  // keeps its claims, so no day gives its gifts twice.
  for (int i = 0; i < 3; ++i) data->AddCurOnlineGift();
  now = Local("2024-05-01T12:00:00");
  EXPECT_FALSE(data->AnotherDay());
  EXPECT_FALSE(data->HasGiftLeftToday());
  now = Local("2024-05-02T18:00:00");
  EXPECT_FALSE(data->AnotherDay());
  EXPECT_FALSE(data->HasGiftLeftToday());
  now = Local("2024-05-03T08:00:00");
  EXPECT_TRUE(data->AnotherDay());
  EXPECT_TRUE(data->HasGiftLeftToday());
}

TEST_F(OnlineTimeTest, StoredValuesOutOfRangeAreReadWithinIt) {
  struct Case {
    int32_t time, index;
    int32_t readTime, readIndex, leftTime;
  } cases[] = {
      {-50, 0, 0, 0, 300},       // a negative count is none
      {999999, 0, 300, 0, 0},    // a huge count stops at the requirement
      {100, 1, 100, 1, 500},     // in range: as stored
      {100, -3, 0, 3, 0},        // a negative index: today's gifts are taken (never a gift twice)
      {100, 99, 0, 3, 0},        // beyond the table: the same
  };
  LogCapture quiet;
  for (const Case& c : cases) {
    prefs->SetInt(VeskDataManager::kTodayOnlineTime, c.time);
    prefs->SetInt(VeskDataManager::kOnlineGiftIndex, c.index);
    EXPECT_EQ(data->onlinetime(), c.readTime) << c.time << ", " << c.index;
    EXPECT_EQ(data->GetCurOnlineGift(), c.readIndex) << c.time << ", " << c.index;
    EXPECT_EQ(data->curOnlineLeftTime(), c.leftTime) << c.time << ", " << c.index;
    EXPECT_GE(data->CurOnlineGiftCount(), 0);
  }
}

TEST_F(OnlineTimeTest, ADateThatCannotBeReadKeepsTodaysClaims) {
  LogCapture log;
  for (const char* garbled : {"yesterday", "2024-13-45 00:00:00", "\xff\xfe"}) {
    prefs->SetString(VeskDataManager::kDateStr, garbled);
    prefs->SetInt(VeskDataManager::kOnlineGiftIndex, 2);
    EXPECT_FALSE(data->AnotherDay()) << garbled;
    EXPECT_EQ(data->GetCurOnlineGift(), 2) << garbled;
    EXPECT_EQ(prefs->GetString(VeskDataManager::kDateStr), "2024-05-01 00:00:00");
  }
  EXPECT_TRUE(log.Contains("holds no date"));
}

TEST_F(OnlineTimeTest, OpenNowMakesTheGiftDueAndAClaimStartsTheNextWait) {
  data->AnotherDay();
  data->AddTimeToFree();
  EXPECT_EQ(data->curOnlineLeftTime(), 0);
  data->AddCurOnlineGift();
  EXPECT_EQ(data->GetCurOnlineGift(), 1);
  EXPECT_EQ(data->curOnlineLeftTime(), 600);
  data->AddCurOnlineGift();
  data->AddCurOnlineGift();
  data->AddCurOnlineGift();  // past the last: stays at the end
  EXPECT_EQ(data->GetCurOnlineGift(), 3);
  EXPECT_EQ(data->CurOnlineRequireTime(), -1);
  EXPECT_EQ(data->CurOnlineGiftCount(), 0);
  data->AddTimeToFree();
  EXPECT_EQ(data->onlinetime(), 0) << "nothing to free once today's gifts are taken";
}

TEST(OnlineTimeText, MinutesAndSecondsWithTwoDigitsEach) {
  const std::pair<int32_t, const char*> cases[] = {{125, "02:05"}, {59, "00:59"}, {600, "10:00"}, {0, "00:00"},
                                                   {-5, "00:00"}, {6000, "100:00"}};
  for (const auto& [t, text] : cases) EXPECT_EQ(VeskDataManager::GetTime(t), text) << t;
}

}  // namespace

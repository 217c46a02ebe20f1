// The online-time counter behind the main screen's gift button: seconds spent in the game count
// toward up to a few cash gifts a calendar day. The count, the gifts claimed today and the last
// day seen live in the preferences store ("TodayOnlineTime", "ONLINEGIFTINDEX", "DateStr"), so
// they survive restarts; the day rolls over at local midnight.
// Rules a caller relies on:
// - The counting routine reports the seconds still needed through VeskGameEvent::onlineTimeChange
//   at once and then after every real second (a paused game keeps counting); the count stops at
//   the requirement, so the seconds left are never below 0 while a gift is due.
// - Values read back from the store are kept in range: a count below 0 or beyond the
//   requirement, an index below 0 or beyond the table; a day that cannot be read starts today
//   without giving today's gifts again; a clock moved back keeps the day it had (no second round
//   of gifts for one day). docs/gifts.md says what happens in each case.
// May include the engine, channel/ and the game layers below it (docs/layers.md).
// State: a scene component on the bridge's object; the first created is the instance. Its
// persistent state is the preferences store's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "game/progress/date_time.h"

namespace engine::store {
class Preferences;
}

// One online gift of the day: the seconds of play it needs and the cash it gives.
struct OnlineGiftStep {
  int32_t requiredSeconds = 0;
  int32_t cash = 0;
};

class VeskDataManager : public engine::Component {
 public:
  static constexpr const char* kTodayOnlineTime = "TodayOnlineTime";
  static constexpr const char* kOnlineGiftIndex = "ONLINEGIFTINDEX";
  static constexpr const char* kDateStr = "DateStr";

  // The first live one; null when none lives.
  static VeskDataManager* instance();

  // Wiring, set when the component is added. The gifts of a day in order (content); the store
  // (null: the game's preferences); the local clock (null: the system clock).
  std::vector<OnlineGiftStep> gifts;
  engine::store::Preferences* prefs = nullptr;
  NowFunction now;

  int32_t onlinetime() const;
  void onlinetime(int32_t seconds);
  // Seconds still needed for the current gift (0: claimable, also once today's gifts are taken).
  int32_t curOnlineLeftTime() const;
  // Gifts claimed today (0 .. the table's size).
  int32_t GetCurOnlineGift() const;
  void AddCurOnlineGift();
  void ResetOnlineGift();
  void RefreshOnline();
  // The current gift's seconds, or -1 once today's gifts are claimed.
  int32_t CurOnlineRequireTime() const;
  // The current gift's cash, or 0 once today's gifts are claimed.
  int32_t CurOnlineGiftCount() const;
  bool HasGiftLeftToday() const { return CurOnlineRequireTime() >= 0; }
  void StartOnlineTimer();
  void StopOnlineTimer();
  bool TimerRunning() const;
  // The current gift becomes claimable at the next count.
  void AddTimeToFree();
  // "mm:ss" (125 gives 02:05); negative seconds read as 0.
  static std::string GetTime(int32_t seconds);
  // True when a later local day than the stored one has begun (or none is stored): stores today
  // and starts the day with no gift claimed and no time counted.
  bool AnotherDay();
  // Today's date as "DateStr" holds it: local midnight, "YYYY-MM-DD 00:00:00".
  std::string TodayText() const;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Routine Count();
  engine::store::Preferences& Store() const;
  DateTime Now() const;
  void Report();

  int32_t leftTime = 0;
  engine::RoutineHandle co_;
};

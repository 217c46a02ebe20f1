#include "game/channel/vesk_data_manager.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/store/preferences.h"
#include "game/channel/vesk_channel.h"
#include "game/progress/save_location.h"

namespace {

engine::Ref<VeskDataManager>& TheDataManager() {
  static engine::Ref<VeskDataManager> first;
  return first;
}

// The day a "DateStr" names, as LocalDateKey gives it; 0 when the text is no date.
int32_t StoredDayKey(std::string_view text) {
  const std::optional<DateTime> t = ParseIsoDateTime(text);
  return t ? LocalDateKey(*t) : 0;
}

}  // namespace

VeskDataManager* VeskDataManager::instance() { return TheDataManager().Get(); }

void VeskDataManager::Awake() {
  if (!TheDataManager().Get()) TheDataManager() = engine::Ref<VeskDataManager>(this);
}

void VeskDataManager::OnDestroy() {
  if (TheDataManager().Get() == this) TheDataManager() = {};
}

engine::store::Preferences& VeskDataManager::Store() const { return prefs ? *prefs : GamePreferences(); }
DateTime VeskDataManager::Now() const { return now ? now() : std::chrono::system_clock::now(); }

int32_t VeskDataManager::GetCurOnlineGift() const {
  const auto count = static_cast<int32_t>(gifts.size());
  const int32_t stored = Store().GetInt(kOnlineGiftIndex, 0);
  // A negative index is no state the game writes: read it as "today's gifts are taken", the
  // reading that can never hand out a gift twice.
  return stored < 0 ? count : std::min(stored, count);
}

int32_t VeskDataManager::CurOnlineRequireTime() const {
  const int32_t i = GetCurOnlineGift();
  return i < static_cast<int32_t>(gifts.size()) ? gifts[static_cast<size_t>(i)].requiredSeconds : -1;
}

int32_t VeskDataManager::CurOnlineGiftCount() const {
  const int32_t i = GetCurOnlineGift();
  return i < static_cast<int32_t>(gifts.size()) ? gifts[static_cast<size_t>(i)].cash : 0;
}

int32_t VeskDataManager::onlinetime() const {
  const int32_t stored = Store().GetInt(kTodayOnlineTime, 0);
  return std::clamp(stored, 0, std::max(CurOnlineRequireTime(), 0));
}

void VeskDataManager::onlinetime(int32_t seconds) { Store().SetInt(kTodayOnlineTime, std::max(seconds, 0)); }

void VeskDataManager::AddCurOnlineGift() {
  onlinetime(0);
  Store().SetInt(kOnlineGiftIndex, std::min(GetCurOnlineGift() + 1, static_cast<int32_t>(gifts.size())));
}

void VeskDataManager::ResetOnlineGift() { Store().SetInt(kOnlineGiftIndex, 0); }

void VeskDataManager::RefreshOnline() {
  onlinetime(0);
  ResetOnlineGift();
}

void VeskDataManager::AddTimeToFree() {
  if (HasGiftLeftToday()) onlinetime(CurOnlineRequireTime());
}

bool VeskDataManager::TimerRunning() const {
  return co_ && GetScene().Routines().IsRunning(co_);
}

void VeskDataManager::StartOnlineTimer() {
  if (TimerRunning()) return;
  co_ = StartRoutine(Count());
}

void VeskDataManager::StopOnlineTimer() {
  if (co_) StopRoutine(co_);
  co_ = {};
}

int32_t VeskDataManager::curOnlineLeftTime() const { return std::max(CurOnlineRequireTime() - onlinetime(), 0); }

void VeskDataManager::Report() {
  leftTime = curOnlineLeftTime();
  VeskGameEvent::onlineTimeChange.Invoke(leftTime);
}

engine::Routine VeskDataManager::Count() {
  // With today's gifts taken there is nothing to count toward (the main screen hides its
  // button); the next day's check starts the count again.
  while (HasGiftLeftToday()) {
    Report();
    co_await engine::WaitRealSeconds(1.0f);
    // The count stops at the requirement: the seconds left never go below 0.
    const int32_t need = CurOnlineRequireTime();
    if (onlinetime() < need) onlinetime(onlinetime() + 1);
  }
}

std::string VeskDataManager::GetTime(int32_t seconds) {
  const int32_t t = std::max(seconds, 0);
  return fmt::format("{:02}:{:02}", t / 60, t % 60);
}

std::string VeskDataManager::TodayText() const {
  const int32_t key = LocalDateKey(Now());
  return fmt::format("{:04}-{:02}-{:02} 00:00:00", key / 10000, key / 100 % 100, key % 100);
}

bool VeskDataManager::AnotherDay() {
  engine::store::Preferences& store = Store();
  // Read in place: the main screen asks every 3 s, and a steady hub frame allocates nothing.
  const std::string_view stored = store.GetStringView(kDateStr, "");
  const int32_t today = LocalDateKey(Now());
  const int32_t last = StoredDayKey(stored);
  if (!stored.empty() && last == 0) {
    // A day that cannot be read: today starts here, with today's claims kept as they are.
    engine::log::Warning("Preference {} holds no date ('{}'): today's online gifts go on from where they were",
                         kDateStr, stored);
    store.SetString(kDateStr, TodayText());
    return false;
  }
  // A stored day later than today means the clock went back: keep that day, and its claims.
  if (last != 0 && today <= last) return false;
  store.SetString(kDateStr, TodayText());
  RefreshOnline();
  return true;
}

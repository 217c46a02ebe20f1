/*
 * Callbacks from the SDK and the log reach the bridge through a Ref, so one that comes after the
 * bridge is destroyed does nothing. A rewarded video enters videos_ in StartRewardVideo under its
 * own id and leaves in CompleteVideo, called by the SDK's answer or by Update at the deadline,
 * whichever comes first. While showQuitGame is set, the live scenes are held at time scale 0. Live
 * entries in pushLimitArr keep the push item's ad from opening. Awake claims the instance and
 * connects the listeners; OnDestroy undoes both.
 */
#include "game/channel/vesk_manager.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/input/touch_input.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/channel/vesk_channel.h"
#include "game/channel/vesk_push_item_limit.h"
#include "game/core/kovra_analytics.h"
#include "sdk/core_manager.h"
#include "sdk/tj_manager.h"

namespace {

engine::Ref<VeskManager> g_manager;

constexpr const char* kNoVideo = "暂无视频广告，请稍后重试!";
constexpr const char* kVideoFailed = "视频播放失败!";
constexpr const char* kBadServerConfig = "后台数据配置有问题，解析出现错误!";
// The level time reported is capped: longer levels say 500.
constexpr int32_t kMaxLevelSeconds = 500;
// Becomes adTimer when the channel's "jg" value arrives but is not a plain whole number.
constexpr int32_t kDefaultAdTimer = 90;

// An empty slot, or one whose object is gone, is skipped, which is why the UI wiring may stay
// incomplete.
void SetShown(const engine::Ref<engine::Object>& o, bool on) {
  if (engine::Object* obj = o.Get()) obj->SetActive(on);
}

std::string Decimal(int32_t n) { return std::to_string(n); }

// The map's transparent std::less<> lets the lookup use the string_view directly; a std::string is
// built only when a placement is first counted. Map nodes do not move, so the reference survives
// later insertions.
VideoTally& VeskVideoTallyOf(VideoTallies& tallies, std::string_view placement) {
  auto it = tallies.find(placement);
  if (it == tallies.end()) it = tallies.emplace(std::string(placement), VideoTally{}).first;
  return it->second;
}

}  // namespace

VeskManager* VeskManager::Instance() { return g_manager.Get(); }

void VeskManager::Awake() {
  if (g_manager.Get()) return;  // a later bridge leaves the first one alone
  g_manager = this;
  for (const auto* slot : {&pushItem, &load_msg, &quitObj, &vivoFkObj, &Banner}) SetShown(*slot, false);
  // Statistics already installed by someone else are left in place; installedStats_ remembers
  // whether this bridge has anything to take back in OnDestroy.
  if (!IChannelStats::Installed()) {
    IChannelStats::Install(this);
    installedStats_ = true;
  }
  engine::Ref<VeskManager> self(this);
  logListener_ = engine::log::AddListener([self](engine::LogLevel level, std::string_view message) {
    if (VeskManager* m = self.Get()) m->TrackLogMsg(message, {}, level);
  });
  if (engine::TouchInput* touch = backKey.Get()) touch->OnBack().AddListener(this, &VeskManager::OnBackKey);
  sdk::TjManager::TJCustomEvent(VeskEvent::app_loading_show);
}

void VeskManager::OnDestroy() {
  StopAllRoutines();
  logListener_ = {};
  if (engine::TouchInput* touch = backKey.Get()) touch->OnBack().RemoveListener(this, &VeskManager::OnBackKey);
  // Both tests are needed: another object may have been installed since, and it must not be
  // removed here.
  if (installedStats_ && IChannelStats::Installed() == this) IChannelStats::Install(nullptr);
  installedStats_ = false;
  if (showQuitGame) SetTimeScale(1.0f);  // the game must not stay frozen without its dialog
  if (g_manager.Get() == this) g_manager = nullptr;
}

// ---- rewarded videos, interstitials, banner, native ads --------------------------------------

void VeskManager::ShowRewardVideo(std::string_view placement, std::function<void(bool)> onComplete) {
  if (!StartRewardVideo(placement, onComplete)) ShowFloatText(kNoVideo);
}

void VeskManager::ShowRewardVideoOrRefuse(std::string_view placement, std::function<void(bool)> onComplete) {
  if (StartRewardVideo(placement, onComplete)) return;
  engine::log::Warning("No rewarded video ready: the video {} fails", placement);
  if (onComplete) onComplete(false);
}

// Takes onComplete by reference so that it is moved from only once a video is ready; on false the
// caller still holds a usable handler, which ShowRewardVideoOrRefuse then calls. In review mode
// the handler runs inside this call, before it returns.
bool VeskManager::StartRewardVideo(std::string_view placement, std::function<void(bool)>& onComplete) {
  if (IsPingCe()) {
    VideoTally& tally = VeskVideoTallyOf(tallies_, placement);
    ++tally.asked;
    ++tally.completed;
    if (onComplete) onComplete(true);
    return true;
  }
  if (!sdk::ADManager::IsAdReady(placement)) return false;
  const uint64_t id = nextVideo_++;
  ++VeskVideoTallyOf(tallies_, placement).asked;
  // Stored before OpenAd, so the request can be found however soon the answer comes. The deadline
  // is in real time: asked at 100.0 with a 30 s time-out, it falls at 130.0.
  videos_.push_back({id, std::string(placement), std::move(onComplete),
                     GetScene().GetClock().realTime + videoTimeoutSeconds});
  engine::Ref<VeskManager> self(this);
  sdk::ADManager::OpenAd(placement, [self, id](int result) {
    if (VeskManager* m = self.Get()) m->OnVideoAnswer(id, result);
  });
  return true;
}

// Ids are not reused, so an answer to a request that has already been completed matches nothing
// and cannot complete a newer video of the same placement.
void VeskManager::OnVideoAnswer(uint64_t id, int result) {
  const bool known = std::any_of(videos_.begin(), videos_.end(), [id](const VideoRequest& v) { return v.id == id; });
  if (!known) {
    engine::log::Info("VeskManager: a video answered after its time-out; ignored");
    return;
  }
  CompleteVideo(id, result == sdk::Success);
}

// The one place where a request handed to the SDK ends. Removing the entry here is what keeps
// onComplete to a single call.
void VeskManager::CompleteVideo(uint64_t id, bool success) {
  auto it = std::find_if(videos_.begin(), videos_.end(), [id](const VideoRequest& v) { return v.id == id; });
  if (it == videos_.end()) return;
  // Moved out first, because erasing the entry would destroy the handler with it.
  std::function<void(bool)> onComplete = std::move(it->onComplete);
  VideoTally& tally = VeskVideoTallyOf(tallies_, it->placement);
  ++(success ? tally.completed : tally.failed);
  videos_.erase(it);  // before the call: the handler may ask for the next video
  if (!success) ShowFloatText(kVideoFailed);
  if (onComplete) onComplete(success);
}

void VeskManager::Update() {
  if (videos_.empty()) return;
  const double now = GetScene().GetClock().realTime;
  for (size_t i = 0; i < videos_.size();) {
    // A deadline equal to the current time has expired: 130.0 times out in a frame at exactly
    // 130.0.
    if (videos_[i].deadline > now) {
      ++i;
      continue;
    }
    engine::log::Warning("VeskManager: no answer from a video within {} s; counted as failed", videoTimeoutSeconds);
    CompleteVideo(videos_[i].id, false);  // removes it; a handler may have added more
    // The handler may have changed videos_, so the old index means nothing and the scan starts
    // over. Entries that have not expired are simply passed again.
    i = 0;
  }
}

// Each call that finds a video ready also sends the ad_video_ready event, so polling this every
// frame would send it every frame. Pass videoAd as false to ask without reporting; review mode
// reports nothing.
bool VeskManager::IsADReady(std::string_view placement, bool videoAd) {
  if (IsPingCe()) return true;
  const bool ready = sdk::ADManager::IsAdReady(placement);
  if (ready && videoAd)
    sdk::TjManager::TJCustomEvent(VeskEvent::ad_video_ready, {{"ad_pos", std::string(placement)}});
  return ready;
}

// The result is only logged: no request is stored, so nothing waits for this ad or times it out.
void VeskManager::ShowAD(std::string_view placement) {
  sdk::ADManager::OpenAd(placement, [](int) { engine::log::Info("插屏回调"); });
}

bool VeskManager::IsAdBeOpenInLevel(std::string_view placement, int32_t level) {
  return sdk::ADManager::IsAdBeOpenInLevel(placement, level);
}

void VeskManager::ShowBanner() {
  // The flag makes repeated calls harmless: the SDK gets one OpenAd until HideBanner clears it.
  if (showBanner) return;
  // On a device the SDK draws the real banner; the placeholder is for the authoring tools only.
  SetShown(Banner, false);
  sdk::ADManager::OpenAd(VeskVideoStr::banner);
  showBanner = true;
}

void VeskManager::HideBanner() {
  if (!showBanner) return;
  SetShown(Banner, false);
  sdk::ADManager::CloseAd(VeskVideoStr::banner);
  showBanner = false;
}

sdk::AdRect VeskManager::RectOf(const engine::Ref<engine::Object>& slot) const {
  const engine::Object* o = slot.Get();
  return o && slotRect ? slotRect(*o) : sdk::AdRect{};
}

void VeskManager::ShowNativeAd() {
  SetShown(load_msg, true);
  sdk::ADManager::OpenYsAd(RectOf(load_msg), VeskVideoStr::load_msg);
}

void VeskManager::HideNativeAd() {
  SetShown(load_msg, false);
  sdk::ADManager::CloseAd(VeskVideoStr::load_msg);
}

// ---- push item ------------------------------------------------------------------------------

void VeskManager::SetPushItem(bool show) {
  // Review mode turns a request to show into a hide, so the slot stays off and its ad is closed.
  const bool on = show && !IsPingCe();
  SetShown(pushItem, on);
  if (!on) {
    sdk::ADManager::CloseAd(VeskVideoStr::mini_video);
    return;
  }
  // Dead references go first; otherwise an overlay destroyed while open would keep the ad from
  // opening.
  std::erase_if(pushLimitArr, [](const engine::Ref<VeskPushItemLimit>& l) { return !l.Get(); });
  if (pushLimitArr.empty()) sdk::ADManager::OpenYsAdWhenReady(RectOf(pushItem), VeskVideoStr::mini_video);
}

// An overlay is listed once however often it registers, so a single LessAndCheckPush is enough to
// release it.
void VeskManager::AddPushLimit(VeskPushItemLimit* limit) {
  if (!limit) return;
  engine::Ref<VeskPushItemLimit> ref(limit);
  if (std::find(pushLimitArr.begin(), pushLimitArr.end(), ref) == pushLimitArr.end()) pushLimitArr.push_back(ref);
}

void VeskManager::LessAndCheckPush(VeskPushItemLimit* limit) {
  engine::Ref<VeskPushItemLimit> ref(limit);
  std::erase(pushLimitArr, ref);
  CheckCanShowPush();
}

// Shows nothing itself; it only announces through checkPush that the slot is free. With two
// overlays open, closing the first returns false and fires nothing, and closing the second fires
// the event.
bool VeskManager::CheckCanShowPush() {
  // A suppressor destroyed without being disabled no longer counts.
  std::erase_if(pushLimitArr, [](const engine::Ref<VeskPushItemLimit>& l) { return !l.Get(); });
  if (!pushLimitArr.empty()) return false;
  VeskGameEvent::checkPush.Invoke();
  return true;
}

// Without a display the text goes to the log and the icon is dropped.
void VeskManager::ShowFloatText(const std::string& text, const std::string& icon) {
  if (FloatTextDisplay* display = floatText.Get()) display->ShowFloatTxt(text, icon);
  else engine::log::Info("VeskManager: {}", text);
}

// ---- back key and quit dialog -----------------------------------------------------------------

void VeskManager::OnBackKey() {
  // reportInMain is set by OnMainScreenShown, so the back key does nothing until the main screen
  // has appeared once.
  if (!reportInMain) return;
  if (sdk::IsSupportExit()) sdk::OpenExitGame();
  else ShowQuit();
}

void VeskManager::SetTimeScale(float scale) {
  // The game's time scale is global: every live scene (the loading scene too) stops and starts.
  for (engine::Scene* scene : engine::Scene::Live()) scene->GetClock().timeScale = scale;
}

void VeskManager::LateUpdate() {
  // Others write the time scale too (the outfit hit-stop eases it back to 1 in real time);
  // while the dialog is open the game stays stopped, whatever they wrote this frame.
  if (showQuitGame) SetTimeScale(0.0f);
}

void VeskManager::ShowQuit() {
  // A second back press while the dialog is open must not open the ads again.
  if (showQuitGame) return;
  SetPushItem(false);
  ShowNativeAd();
  ShowAD(VeskVideoStr::exit_game);
  showQuitGame = true;
  SetTimeScale(0.0f);
  SetShown(quitObj, true);
}

void VeskManager::CloseQuit() {
  SetShown(quitObj, false);
  // Must be cleared for the game to run again: while it is set, LateUpdate puts the time scale
  // back to 0 every frame.
  showQuitGame = false;
  HideNativeAd();
  SetTimeScale(1.0f);
}

// Lifts the freeze before asking for the end, so the game is not left stopped where
// quitApplication is not wired.
void VeskManager::QuitGame() {
  SetTimeScale(1.0f);
  showQuitGame = false;
  if (quitApplication) quitApplication();
  else engine::log::Warning("VeskManager: the game was asked to quit, but nothing ends the application here");
}

// ---- pages and channel configuration ------------------------------------------------------------

void VeskManager::OpenPrivacyPolicy() { sdk::CoreManager::OpenPrivacyPolicy(); }
void VeskManager::OpenUserAgree() { sdk::CoreManager::OpenUserAgreementByWeb(); }
void VeskManager::OpenMoreGame() { sdk::OpenMoreGame(); }

void VeskManager::ShowVivoFk() {
  // Read again at each opening, before the panel appears, so that it does not come up with an old
  // contact line.
  vivoEmail = GetVivoConfig();
  SetShown(vivoFkObj, true);
}

void VeskManager::HideVivoFk() { SetShown(vivoFkObj, false); }
std::string VeskManager::GetVivoConfig() { return sdk::CoreManager::getGameConfigXmlByKey("serve"); }
std::string VeskManager::GetOppoConfig() { return sdk::CoreManager::getGameConfigXmlByKey("serve"); }

void VeskManager::GetServerConfig() {
  // Only a successful answer sets the flag, so after a failed one a later call asks again and
  // adTimer keeps its value.
  if (IsGameParamInfoGot) return;
  engine::Ref<VeskManager> self(this);
  sdk::CoreManager::SetGameConfigCallback([self](bool result) {
    VeskManager* m = self.Get();
    if (!m) return;
    const std::string jg = sdk::CoreManager::GetConfigValue("jg");
    engine::log::Info("GetGameParamInfo,result: {},jg:{}", result ? "true" : "false", jg);
    if (!result) return;
    // Set before the value is parsed: a malformed "jg" falls back to the default and is not
    // requested again.
    m->IsGameParamInfoGot = true;
    int32_t value = 0;
    const auto parsed = std::from_chars(jg.data(), jg.data() + jg.size(), value);
    // The whole text must be a number: "60" gives 60, while "60s" stops at the "s", and an empty
    // or too large value also fails; each of these gives 90.
    if (parsed.ec == std::errc() && parsed.ptr == jg.data() + jg.size() && !jg.empty()) {
      m->adTimer = value;
    } else {
      m->adTimer = kDefaultAdTimer;
      engine::log::Error(kBadServerConfig);
    }
  });
  // Started after the callback is set, so an early answer is not missed.
  sdk::CoreManager::InitGameConfig(1);
}

// ---- statistics -------------------------------------------------------------------------------

void VeskManager::TrackGameStart(int32_t level) {
  // Kept in whole seconds as the start mark for TrackGameEnd, which relies on this call having
  // come first.
  gameTime = static_cast<int32_t>(std::floor(GetScene().GetClock().time));
  sdk::TjManager::TJCustomEvent(VeskEvent::self_Start, {{"level", Decimal(level)}, {"start", "1"}});
  sdk::TjManager::StartLevel(Decimal(level));
}

void VeskManager::TrackGameEnd(bool success, int32_t level) {
  // Started at 125.7, gameTime is 125; ending at 200.2 leaves 75.2, reported as 75. The clamp
  // turns a negative span into 0 and 700 into 500.
  const double played = std::floor(GetScene().GetClock().time - gameTime);
  const int32_t seconds = static_cast<int32_t>(std::clamp(played, 0.0, static_cast<double>(kMaxLevelSeconds)));
  // The "result" field is "0" for a won level and "1" for a lost one.
  sdk::TjManager::TJCustomEvent(VeskEvent::self_InGame,
                                {{"level", Decimal(level)}, {"time", Decimal(seconds)}, {"result", success ? "0" : "1"}});
  if (success) sdk::TjManager::FinishLevel(Decimal(level), "");
  else sdk::TjManager::FailLevel(Decimal(level), "");
}

void VeskManager::OnMainScreenShown() {
  reportInMain = true;
  if (homeShown_) return;
  homeShown_ = true;
  sdk::TjManager::TJCustomEvent(VeskEvent::app_home_show);
}

// Only the fact that an error occurred is sent, not its text. Errors logged before SetAnalytics
// are not forwarded.
void VeskManager::TrackLogMsg(std::string_view, std::string_view, engine::LogLevel type) {
  if (type == engine::LogLevel::Error && analytics_) analytics_->TrackDesignEvent("Error", 0.0f);
}

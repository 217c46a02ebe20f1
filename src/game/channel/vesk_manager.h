// The channel bridge: every request of the game to the channel's SDK goes through VeskManager
// (rewarded videos, interstitials, banner, native ads, statistics, configuration, pages), and it
// owns the quit dialog opened by the back key, the main screen's native-ad slot (the push item)
// with the overlays that suppress it, and the forwarding of logged errors to analytics.
// Rules a caller relies on:
// - Rewarded videos: ask IsADReady(placement, true) and offer only when true; ShowRewardVideo
//   calls onComplete at most once: true grants, false gives the button back. With no video
//   ready it shows "暂无视频广告，请稍后重试!" and never calls. A video whose answer does not
//   come within the time-out counts as failed; a late answer is then ignored.
//   ShowRewardVideoOrRefuse is the same for callers that wait on every answer: with no video
//   ready it answers false at once, with no notice.
// - Completions arrive on the main thread in a frame's input phase, never inside the call.
// May include the engine, sdk/, channel/ and the game layers below it (docs/layers.md).
// State: one bridge for the process (the first created is the Instance); it installs itself as
// the save manager's IChannelStats while it lives.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log/log.h"
#include "engine/scene/component.h"
#include "engine/scene/entity.h"
#include "engine/value/event.h"
#include "game/progress/channel_stats.h"
#include "sdk/ad_manager.h"

namespace engine {
class Object;
class TouchInput;
}  // namespace engine
namespace KovraBase {
class KovraAnalytics;
}
class VeskPushItemLimit;

// Where the bridge's floating messages appear: the HUD's floating text derives from this.
class FloatTextDisplay : public engine::Component {
 public:
  virtual void ShowFloatTxt(const std::string& text, const std::string& icon) = 0;
};

// What the rewarded videos of one placement came to, counted where the bridge answers them.
struct VideoTally {
  int32_t asked = 0;      // handed to the channel (review mode: granted at once, counted here too)
  int32_t completed = 0;  // answered with the reward
  int32_t failed = 0;     // failed, closed early, or no answer within the time-out
};
using VideoTallies = std::map<std::string, VideoTally, std::less<>>;

class VeskManager : public engine::Component, public IChannelStats {
 public:
  static VeskManager* Instance();

  // Scene wiring (set before the component is created; the UI slots may stay empty).
  engine::Ref<engine::Object> pushItem;    // "mini_video" native-ad slot on the main screen
  engine::Ref<engine::Object> load_msg;    // "load_msg" native-ad slot of result and dialog screens
  engine::Ref<engine::Object> quitObj;     // the quit confirmation dialog
  engine::Ref<engine::Object> vivoFkObj;   // the feedback panel (vivo)
  std::string vivoEmail;                   // the feedback panel's contact line
  engine::Ref<FloatTextDisplay> floatText;
  engine::Ref<engine::Object> Banner;      // placeholder at the banner's place
  engine::Ref<engine::TouchInput> backKey; // whose back key opens the quit dialog
  // The rectangle of a UI slot for the SDK's native ads; without one the SDK gets an empty one.
  std::function<sdk::AdRect(const engine::Object&)> slotRect;
  // Ends the application (the quit dialog's confirm button); without one it only logs.
  std::function<void()> quitApplication;
  // Real seconds the bridge waits for a video's answer before counting it as failed.
  float videoTimeoutSeconds = 30.0f;

  // State (read-only for callers).
  int32_t gameTime = 0;
  bool reportInMain = false;
  bool showBanner = false;
  bool showQuitGame = false;
  int32_t adTimer = 90;
  bool IsGameParamInfoGot = false;
  bool ShowFinalChapin = true;
  std::vector<engine::Ref<VeskPushItemLimit>> pushLimitArr;

  // Handed over by Main once it has made the service (null: design events go nowhere).
  void SetAnalytics(KovraBase::KovraAnalytics* analytics) { analytics_ = analytics; }

  void ShowRewardVideo(std::string_view placement, std::function<void(bool)> onComplete);
  // The SDK is asked once whether the video is ready, so a readiness that changes between a
  // question and the show cannot leave onComplete uncalled.
  void ShowRewardVideoOrRefuse(std::string_view placement, std::function<void(bool)> onComplete);
  bool IsADReady(std::string_view placement, bool videoAd);
  void ShowAD(std::string_view placement);
  // The channel's per-level rule for an advertising placement (from the channel's configuration).
  static bool IsAdBeOpenInLevel(std::string_view placement, int32_t level);
  void ShowBanner();
  void HideBanner();
  void ShowNativeAd();
  void HideNativeAd();
  void SetPushItem(bool show);
  void AddPushLimit(VeskPushItemLimit* limit);
  void LessAndCheckPush(VeskPushItemLimit* limit);
  bool CheckCanShowPush();
  void ShowFloatText(const std::string& text, const std::string& icon = {});
  void ShowQuit();
  void CloseQuit();
  void QuitGame();
  void OpenPrivacyPolicy();
  void OpenUserAgree();
  void OpenMoreGame();
  void ShowVivoFk();
  void HideVivoFk();
  std::string GetVivoConfig();
  std::string GetOppoConfig();
  void TrackGameStart(int32_t level) override;
  void TrackGameEnd(bool success, int32_t level) override;
  void GetServerConfig();
  // The main screen was shown: enables the back key, and the first time sends "app_home_show".
  void OnMainScreenShown();

  // The log listener: "Error" for every logged error (the runtime has no exceptions; a broken
  // contract stops the program before anything could be sent).
  void TrackLogMsg(std::string_view message, std::string_view stackTrace, engine::LogLevel type);

  // Videos asked for and not answered yet (tests, the autopilot).
  size_t PendingVideos() const { return videos_.size(); }
  // Every rewarded video asked for in this bridge's life, by placement. A request made while no
  // video was ready never reaches the channel and is not counted.
  const VideoTallies& Videos() const { return tallies_; }

  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  struct VideoRequest {
    uint64_t id = 0;
    std::string placement;
    std::function<void(bool)> onComplete;
    double deadline = 0.0;  // the scene's real time
  };
  void OnBackKey();
  // Starts the video (review mode: grants it at once) when the SDK has one ready, taking
  // onComplete; false, onComplete left with the caller, when it has none.
  bool StartRewardVideo(std::string_view placement, std::function<void(bool)>& onComplete);
  void OnVideoAnswer(uint64_t id, int result);
  void CompleteVideo(uint64_t id, bool success);
  void SetTimeScale(float scale);
  sdk::AdRect RectOf(const engine::Ref<engine::Object>& slot) const;

  KovraBase::KovraAnalytics* analytics_ = nullptr;
  engine::Connection logListener_;
  std::vector<VideoRequest> videos_;
  VideoTallies tallies_;
  uint64_t nextVideo_ = 1;
  bool homeShown_ = false;
  bool installedStats_ = false;
};

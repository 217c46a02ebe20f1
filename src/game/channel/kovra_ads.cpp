/*
 * Runs rewarded videos over an advertising backend and reports their course as events.
 * ShowRewardedVideo notes the placement, raises the showing state and gives the backend two
 * callbacks, which lead to OnSuccess or OnFail; these lower the state and raise the result. The ad
 * events are static and shared by all backends and services, and a service listens to them from
 * construction to destruction. The dummies show no video and report success at once.
 */
#include "game/channel/kovra_ads.h"


#include "engine/log/log.h"

namespace KovraBase {

PlacementEvent& KovraAds::RewardedVideoAdStarted() {
  // Built on first use, so listeners can be added during static initialisation in whatever order
  // that runs.
  static PlacementEvent e;
  return e;
}
PlacementEvent& KovraAds::RewardedVideoAdOpened() {
  static PlacementEvent e;
  return e;
}
PlacementEvent& KovraAds::RewardedVideoAdClicked() {
  static PlacementEvent e;
  return e;
}
BoolEvent& KovraAds::RewardVideoAvailabilityChanged() {
  static BoolEvent e;
  return e;
}

void KovraAdsDummy::ShowInterstitial(const std::string&, std::function<void()> doneCallback) {
  if (doneCallback) doneCallback();
}

void KovraAdsDummy::ShowRewardVideo(const std::string& placement, std::function<void()> successCallback,
                                    std::function<void()>) {
  // Everything happens inside this call, so a service using this backend has its result before its
  // own ShowRewardedVideo returns.
  TriggerRewardedVideoAdOpened(placement);
  TriggerRewardedVideoAdStarted(placement);
  if (successCallback) successCallback();
}

KovraRewardVideoService::KovraRewardVideoService(KovraAds* ads)
    : ads_(ads), self_(std::make_shared<KovraRewardVideoService*>(this)) {
  Unsubscribe();
  Subscribe();
}

// Clearing the shared cell turns callbacks still held by the backend into no-ops.
KovraRewardVideoService::~KovraRewardVideoService() {
  *self_ = nullptr;
  Unsubscribe();
}

void KovraRewardVideoService::Subscribe() {
  KovraAds::RewardedVideoAdOpened().AddListener(this, &KovraRewardVideoService::OnOpened);
  KovraAds::RewardedVideoAdStarted().AddListener(this, &KovraRewardVideoService::OnStarted);
  KovraAds::RewardedVideoAdClicked().AddListener(this, &KovraRewardVideoService::OnClicked);
  KovraAds::RewardVideoAvailabilityChanged().AddListener(this, &KovraRewardVideoService::OnAvailability);
}

void KovraRewardVideoService::Unsubscribe() {
  KovraAds::RewardedVideoAdOpened().RemoveListener(this, &KovraRewardVideoService::OnOpened);
  KovraAds::RewardedVideoAdStarted().RemoveListener(this, &KovraRewardVideoService::OnStarted);
  KovraAds::RewardedVideoAdClicked().RemoveListener(this, &KovraRewardVideoService::OnClicked);
  KovraAds::RewardVideoAvailabilityChanged().RemoveListener(this, &KovraRewardVideoService::OnAvailability);
}

void KovraRewardVideoService::InformAdVideoSuggested(const std::string& placement) {
  if (ads_) ads_->SuggestRewardedVideo(placement);
  OnRewardedVideoAdSuggested.Invoke(placement);
}

bool KovraRewardVideoService::IsRewardedVideoAdAvailable() {
  return ads_ && ads_->IsRewardedVideoReady();
}

void KovraRewardVideoService::SetShowing(bool on) {
  isShowing_ = on;
  OnRewardedVideoAdShowingChanged.Invoke(on);
}

bool KovraRewardVideoService::ShowRewardedVideo(const std::string& placement) {
  placement_ = placement;
  SetShowing(true);
  if (!ads_) {
    // Reported as a failed video rather than left "showing" for ever.
    engine::log::Error("KovraRewardVideoService: no advertising service; video {} failed", placement);
    OnFail();
    // True even here: the failure has gone out through the event, not the return value.
    return true;
  }
  // The callbacks share the cell instead of capturing `this`, as they may run after the service is
  // destroyed.
  std::shared_ptr<KovraRewardVideoService*> self = self_;
  ads_->ShowRewardVideo(
      placement, [self] { if (*self) (*self)->OnSuccess(); },
      [self] { if (*self) (*self)->OnFail(); });
  return true;
}

void KovraRewardVideoService::OnSuccess() {
  // Lowered before the result goes out; otherwise a video started by a listener would have its
  // showing state switched off again.
  SetShowing(false);
  std::string placement = placement_;  // a listener may start the next video
  OnRewardedVideoAdRewarded.Invoke(placement, 1, placement);
  // Cleared only if unchanged: when "a" ends and a listener starts "b", placement_ is already "b"
  // and must stay for that video's own result.
  if (placement_ == placement) placement_.clear();
}

void KovraRewardVideoService::OnFail() {
  SetShowing(false);
  std::string placement = placement_;
  OnRewardedVideoAdShowFailed.Invoke(placement);
  if (placement_ == placement) placement_.clear();
}

bool DummyRewardVideoService::ShowRewardedVideo(const std::string& placement) {
  placement_ = placement;
  OnRewardedVideoAdRewarded.Invoke(placement_, 1, placement_);
  return true;
}

}  // namespace KovraBase

// The studio's channel-neutral advertising and analytics layer. This build runs only the
// do-nothing services (every request succeeds at once, analytics are discarded); real ads go
// through the channel bridge. Also the rewarded-video services used by the island's video buttons.
// May include the engine, channel/ and the game layers below it (docs/layers.md).
// State: the services are owned by Main for the process; the static events live for the process.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/value/event.h"
#include "game/core/kovra_analytics.h"

namespace KovraBase {

using PlacementEvent = engine::Event<const std::string&>;
using BoolEvent = engine::Event<bool>;

class KovraAds {
 public:
  virtual ~KovraAds() = default;

  // An empty placement means "no placement name".
  virtual void ShowBanner(std::string_view placement) = 0;
  virtual void HideBanner() = 0;
  virtual void ShowInterstitial(const std::string& placement, std::function<void()> doneCallback) = 0;
  virtual bool IsRewardedVideoReady() = 0;
  virtual void SuggestRewardedVideo(const std::string& placement) = 0;
  virtual void ShowRewardVideo(const std::string& placement, std::function<void()> successCallback,
                               std::function<void()> failCallback) = 0;

  BoolEvent OnRewardVideoReadyChanged;
  static PlacementEvent& RewardedVideoAdStarted();
  static PlacementEvent& RewardedVideoAdOpened();
  static PlacementEvent& RewardedVideoAdClicked();
  static BoolEvent& RewardVideoAvailabilityChanged();

 protected:
  void TriggerOnRewardedVideoReadyChanged() { OnRewardVideoReadyChanged.Invoke(IsRewardedVideoReady()); }
  static void TriggerRewardedVideoAdStarted(const std::string& placement) { RewardedVideoAdStarted().Invoke(placement); }
  static void TriggerRewardedVideoAdOpened(const std::string& placement) { RewardedVideoAdOpened().Invoke(placement); }
  static void TriggerRewardedVideoAdClicked(const std::string& placement) { RewardedVideoAdClicked().Invoke(placement); }
  static void TriggerRewardVideoAvailable() {}
};

class KovraAdsDummy : public KovraAds {
 public:
  void ShowBanner(std::string_view) override {}
  void HideBanner() override {}
  void ShowInterstitial(const std::string& placement, std::function<void()> doneCallback) override;
  bool IsRewardedVideoReady() override { return true; }
  void SuggestRewardedVideo(const std::string&) override {}
  // Raises opened, then started, then calls successCallback (never failCallback).
  void ShowRewardVideo(const std::string& placement, std::function<void()> successCallback,
                       std::function<void()> failCallback) override;
};

class KovraAnalyticsDummy : public KovraAnalytics {
 public:
  void OnLevelStarted(int32_t) override {}
  void OnLevelCompleted(int32_t) override {}
  void OnLevelCompleted(int32_t, int32_t) override {}
  void OnLevelFailed(int32_t) override {}
  void OnLevelFailed(int32_t, int32_t) override {}
  void TrackDesignEvent(const std::string&, float) override {}
};

// What the meta package's rewarded-video buttons expect of their service.
class IRewardedVideoService {
 public:
  virtual ~IRewardedVideoService() = default;
  virtual void InformAdVideoSuggested(const std::string& placement) = 0;
  virtual bool ShowRewardedVideo(const std::string& placement) = 0;
  virtual bool IsRewardedVideoAdAvailable() = 0;
  virtual bool IsRewardedVideoAdShowing() = 0;
  virtual const std::string& CurrentRewardedVideoAdPlacement() const = 0;

  PlacementEvent OnRewardedVideoAdSuggested;
  PlacementEvent OnRewardedVideoAdStarted;
  PlacementEvent OnRewardedVideoAdOpened;
  PlacementEvent OnRewardedVideoAdClicked;
  // Reward name, amount, placement name.
  engine::Event<const std::string&, int32_t, const std::string&> OnRewardedVideoAdRewarded;
  PlacementEvent OnRewardedVideoAdClosed;  // raised by neither service of this build
  PlacementEvent OnRewardedVideoAdShowFailed;
  BoolEvent OnRewardedVideoAdShowingChanged;
  BoolEvent OnRewardedVideoAvailabilityChanged;
};

// Adapts a KovraAds to IRewardedVideoService.
class KovraRewardVideoService : public IRewardedVideoService {
 public:
  // ads: the advertising service to use, Main's in the game (whoever builds the video buttons
  // hands it over: this layer sits below Main and never looks it up). Null: every video fails.
  explicit KovraRewardVideoService(KovraAds* ads);
  ~KovraRewardVideoService() override;
  KovraRewardVideoService(const KovraRewardVideoService&) = delete;
  KovraRewardVideoService& operator=(const KovraRewardVideoService&) = delete;

  void InformAdVideoSuggested(const std::string& placement) override;
  // Always true. Without any advertising service the video fails at once (show-failed).
  bool ShowRewardedVideo(const std::string& placement) override;
  bool IsRewardedVideoAdAvailable() override;
  bool IsRewardedVideoAdShowing() override { return isShowing_; }
  const std::string& CurrentRewardedVideoAdPlacement() const override { return placement_; }

 private:
  void SetShowing(bool on);
  void Subscribe();
  void Unsubscribe();
  void OnOpened(const std::string& p) { OnRewardedVideoAdOpened.Invoke(p); }
  void OnStarted(const std::string& p) { OnRewardedVideoAdStarted.Invoke(p); }
  void OnClicked(const std::string& p) { OnRewardedVideoAdClicked.Invoke(p); }
  void OnAvailability(bool available) { OnRewardedVideoAvailabilityChanged.Invoke(available); }
  void OnSuccess();
  void OnFail();

  KovraAds* ads_;
  std::string placement_;
  bool isShowing_ = false;
  // Cleared in the destructor, so a callback that arrives after the service died does nothing.
  std::shared_ptr<KovraRewardVideoService*> self_;
};

// Rewards at once without any advertising service.
class DummyRewardVideoService : public IRewardedVideoService {
 public:
  void InformAdVideoSuggested(const std::string& placement) override { OnRewardedVideoAdSuggested.Invoke(placement); }
  // Stores the placement and raises rewarded(placement, 1, placement).
  bool ShowRewardedVideo(const std::string& placement) override;
  bool IsRewardedVideoAdAvailable() override { return true; }
  bool IsRewardedVideoAdShowing() override { return false; }
  const std::string& CurrentRewardedVideoAdPlacement() const override { return placement_; }

 private:
  std::string placement_;
};

}  // namespace KovraBase

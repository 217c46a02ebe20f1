/*
 * Checks the order in which the rewarded-video services raise their events, and that their
 * subscriptions to shared static events end with them. An EventRecorder attached to a service
 * turns each event into a line of text, so one comparison covers order, arguments and unwanted
 * extras. ScriptedAds answers inside the call with an outcome the test chooses, and the dummy ads
 * are expected to answer inside the call too, so no scene or frames are needed. The opened,
 * started and clicked events are static and outlive a test, so a handler added to them by hand has
 * to be removed again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/value/event.h"
#include "game/channel/kovra_ads.h"

using namespace KovraBase;

namespace {

// Records every event of a rewarded-video service, in order.
struct EventRecorder {
  std::vector<std::string> events;
  // The address of this field, not its value, identifies the recorder's handlers. The handlers
  // also capture `this`, so a recorder must stay where it was built.
  int key = 0;
  explicit EventRecorder(IRewardedVideoService& s) {
    // Builds one handler per event name. The name is captured as a bare pointer, which holds
    // because the callers below pass string literals.
    auto placement = [this](const char* name) {
      return engine::Handler<const std::string&>::Keyed(
          &key, [this, name](const std::string& p) { events.push_back(std::string(name) + "(" + p + ")"); });
    };
    s.OnRewardedVideoAdSuggested.AddListener(placement("suggested"));
    s.OnRewardedVideoAdStarted.AddListener(placement("started"));
    s.OnRewardedVideoAdOpened.AddListener(placement("opened"));
    s.OnRewardedVideoAdClicked.AddListener(placement("clicked"));
    s.OnRewardedVideoAdClosed.AddListener(placement("closed"));
    s.OnRewardedVideoAdShowFailed.AddListener(placement("failed"));
    s.OnRewardedVideoAdRewarded.AddListener(engine::Handler<const std::string&, int32_t, const std::string&>::Keyed(
        &key, [this](const std::string& r, int32_t n, const std::string& p) {
          events.push_back("rewarded(" + r + "," + std::to_string(n) + "," + p + ")");
        }));
    s.OnRewardedVideoAdShowingChanged.AddListener(engine::Handler<bool>::Keyed(
        &key, [this](bool on) { events.push_back(on ? "showing(true)" : "showing(false)"); }));
    s.OnRewardedVideoAvailabilityChanged.AddListener(engine::Handler<bool>::Keyed(
        &key, [this](bool on) { events.push_back(on ? "available(true)" : "available(false)"); }));
  }
};

// A real-ads stand-in that fails every video (or completes it when asked).
struct ScriptedAds : KovraAds {
  bool succeed = false;
  std::vector<std::string> suggested;
  void ShowBanner(std::string_view) override {}
  void HideBanner() override {}
  void ShowInterstitial(const std::string&, std::function<void()> done) override { done(); }
  bool IsRewardedVideoReady() override { return false; }
  void SuggestRewardedVideo(const std::string& p) override { suggested.push_back(p); }
  // The click is raised before the outcome, which puts "clicked" between the two "showing" lines.
  // Exactly one callback runs, and it has run by the time this returns.
  void ShowRewardVideo(const std::string& p, std::function<void()> ok, std::function<void()> fail) override {
    TriggerRewardedVideoAdClicked(p);
    succeed ? ok() : fail();
  }
};

using Events = std::vector<std::string>;

}  // namespace

TEST(RewardVideoServiceTest, WithTheDummyAdsTheWholeSequenceRunsInsideTheCall) {
  KovraAdsDummy ads;
  KovraRewardVideoService service(&ads);
  EventRecorder rec(service);
  EXPECT_TRUE(service.IsRewardedVideoAdAvailable());
  EXPECT_TRUE(service.ShowRewardedVideo("island_item_qelt"));
  // "showing(false)" must come before the reward, so a reward listener finds the service no longer
  // showing and may ask for another video.
  EXPECT_EQ(rec.events, (Events{"showing(true)", "opened(island_item_qelt)", "started(island_item_qelt)",
                                "showing(false)", "rewarded(island_item_qelt,1,island_item_qelt)"}));
  EXPECT_FALSE(service.IsRewardedVideoAdShowing());
  EXPECT_EQ(service.CurrentRewardedVideoAdPlacement(), "");
}

TEST(RewardVideoServiceTest, AFailedVideoReportsShowFailedAndNoReward) {
  ScriptedAds ads;
  KovraRewardVideoService service(&ads);
  EventRecorder rec(service);
  EXPECT_FALSE(service.IsRewardedVideoAdAvailable());
  service.InformAdVideoSuggested("chest_qelt");
  EXPECT_EQ(ads.suggested, (Events{"chest_qelt"}));
  service.ShowRewardedVideo("chest_qelt");
  EXPECT_EQ(rec.events, (Events{"suggested(chest_qelt)", "showing(true)", "clicked(chest_qelt)", "showing(false)",
                                "failed(chest_qelt)"}));
}

TEST(RewardVideoServiceTest, ConstructingAgainNeverDoublesHandlersAndADeadServiceHearsNothing) {
  ScriptedAds ads;
  ads.succeed = true;
  // One handler per service on each shared event, and none left once the services are gone.
  auto listeners = [] {
    // The events are shared by the whole process, so the test compares counts with a snapshot
    // taken first instead of assuming they begin at zero.
    return std::vector<size_t>{KovraAds::RewardedVideoAdOpened().ListenerCount(),
                               KovraAds::RewardedVideoAdStarted().ListenerCount(),
                               KovraAds::RewardedVideoAdClicked().ListenerCount(),
                               KovraAds::RewardVideoAvailabilityChanged().ListenerCount()};
  };
  const std::vector<size_t> before = listeners();
  {
    KovraRewardVideoService a(&ads);
    KovraRewardVideoService b(&ads);
    std::vector<size_t> expected = before;
    // Two services with one handler each: a count of 0 must become 2, and a count of 3 must become
    // 5.
    for (size_t& n : expected) n += 2;
    EXPECT_EQ(listeners(), expected);
    EventRecorder ra(a), rb(b);
    a.ShowRewardedVideo("x_qelt");
    // Each service re-raises the shared "clicked" once; only `a` was showing.
    EXPECT_EQ(ra.events, (Events{"showing(true)", "clicked(x_qelt)", "showing(false)", "rewarded(x_qelt,1,x_qelt)"}));
    // `b` hears the click because that event is static, but the showing state and the reward
    // belong to the service that was asked.
    EXPECT_EQ(rb.events, (Events{"clicked(x_qelt)"}));
  }
  // Both services are gone; the static events must not call into them.
  EXPECT_EQ(listeners(), before);
  KovraAdsDummy dummy;
  int successes = 0;
  // The dummy raises the static opened and started events here, so a handler left by `a` or `b`
  // would run on a destroyed service.
  dummy.ShowRewardVideo("y_qelt", [&] { ++successes; }, [] {});
  EXPECT_EQ(successes, 1);
}

TEST(RewardVideoServiceTest, DummyServiceRewardsAtOnce) {
  DummyRewardVideoService service;
  EventRecorder rec(service);
  service.InformAdVideoSuggested("p_qelt");
  EXPECT_TRUE(service.ShowRewardedVideo("p_qelt"));
  EXPECT_EQ(rec.events, (Events{"suggested(p_qelt)", "rewarded(p_qelt,1,p_qelt)"}));
  EXPECT_EQ(service.CurrentRewardedVideoAdPlacement(), "p_qelt");
  EXPECT_TRUE(service.IsRewardedVideoAdAvailable());
  EXPECT_FALSE(service.IsRewardedVideoAdShowing());
}

TEST(KovraAdsTest, DummyRaisesOpenedThenStartedThenSucceeds) {
  KovraAdsDummy ads;
  std::vector<std::string> order;
  int key = 0;
  KovraAds::RewardedVideoAdOpened().AddListener(
      engine::Handler<const std::string&>::Keyed(&key, [&](const std::string& p) { order.push_back("opened " + p); }));
  KovraAds::RewardedVideoAdStarted().AddListener(
      engine::Handler<const std::string&>::Keyed(&key, [&](const std::string& p) { order.push_back("started " + p); }));
  ads.ShowRewardVideo("PileOfCash", [&] { order.push_back("success"); }, [&] { order.push_back("fail"); });
  // Removal matches on the key, so a null function will do. It has to happen before `order` and
  // `key`, which the handlers refer to, go out of scope.
  KovraAds::RewardedVideoAdOpened().RemoveListener(engine::Handler<const std::string&>::Keyed(&key, nullptr));
  KovraAds::RewardedVideoAdStarted().RemoveListener(engine::Handler<const std::string&>::Keyed(&key, nullptr));
  EXPECT_EQ(order, (Events{"opened PileOfCash", "started PileOfCash", "success"}));
}

TEST(KovraAnalyticsTest, LevelToStringPadsToFourDigits) {
  struct Case { int32_t level; const char* text; };
  // The minus sign is not counted among the four digits (-7 gives "-0007"), and longer numbers are
  // not cut. INT32_MIN is included because its positive counterpart does not fit in int32_t.
  for (Case c : {Case{7, "0007"}, Case{0, "0000"}, Case{12345, "12345"}, Case{999, "0999"}, Case{1000, "1000"},
                 Case{-7, "-0007"}, Case{INT32_MIN, "-2147483648"}})
    EXPECT_EQ(KovraAnalytics::LevelToString(c.level), c.text) << c.level;
}

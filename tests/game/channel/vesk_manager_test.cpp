/*
 * Drives the channel bridge over the simulated SDK and checks what reaches the game and the
 * channel: video answers, level statistics, error events, the quit dialog, the push item and
 * server settings. Bridge starts the simulator from a JSON config, then builds a scene with the
 * manager wired to recording helpers. Answers from the SDK arrive as frames run, so a test makes a
 * call, runs frames and compares what was recorded. The simulator and its callback queue are
 * shared by the whole process, so they are reset after each test and the queue is cleared before
 * each Bridge.
 */
#include "game/channel/vesk_manager.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/input/touch_input.h"
#include "engine/log/log.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/channel/vesk_channel.h"
#include "game/channel/vesk_push_item_limit.h"
#include "game/core/kovra_analytics.h"
#include "game/progress/channel_stats.h"
#include "game/progress/save_fixture.h"
#include "sdk/callback_pump.h"
#include "sdk/callback_queue.h"
#include "sdk/core_manager.h"
#include "sdk/sdk_config.h"
#include "sdk/simulator.h"

namespace {

struct Messages : FloatTextDisplay {
  std::vector<std::string> shown;
  void ShowFloatTxt(const std::string& text, const std::string&) override { shown.push_back(text); }
};

struct DesignEvents : KovraBase::KovraAnalytics {
  // Design events are the one kind kept; the level callbacks are empty because these tests read
  // level reports from the channel's side.
  std::vector<std::string> names;
  void OnLevelStarted(int32_t) override {}
  void OnLevelCompleted(int32_t) override {}
  void OnLevelCompleted(int32_t, int32_t) override {}
  void OnLevelFailed(int32_t) override {}
  void OnLevelFailed(int32_t, int32_t) override {}
  void TrackDesignEvent(const std::string& name, float) override { names.push_back(name); }
};

// The statistics lines the channel received, as JSON.
std::vector<nlohmann::json> Sent(const char* kind) {
  std::vector<nlohmann::json> out;
  // The list runs from the simulator's start, so among the "event" lines index 0 is the
  // app_loading_show sent at startup, and a test's own events begin at index 1.
  for (const std::string& line : sdk::Simulator::Events()) {
    nlohmann::json j = nlohmann::json::parse(line);
    if (j["kind"] == kind) out.push_back(std::move(j));
  }
  return out;
}

// A scene with the SDK's pump, a touch service, and the bridge wired to its dialog objects.
struct Bridge {
  engine::Scene scene;
  Messages* messages = nullptr;
  VeskManager* vesk = nullptr;
  VeskChannel* channel = nullptr;
  engine::TouchInput* touch = nullptr;
  engine::Object* quit = nullptr;
  engine::Object* push = nullptr;
  DesignEvents analytics;

  explicit Bridge(const std::string& config, const std::string& channelName = "normal") {
    // Several tests build a Bridge per case in a loop, with no TearDown in between, so callbacks
    // left by the previous case are dropped here.
    sdk::CallbackQueue::Clear();
    sdk::SdkConfig c;
    std::string error;
    EXPECT_TRUE(sdk::ParseSdkConfig(config, VeskVideoStr::All(), c, error)) << error;
    sdk::Simulator::Start(c, sdk::SdkSession{channelName, {}, false});
    scene.CreateObject("sdk").AddComponent<sdk::CallbackPump>();
    touch = &scene.CreateObject("touch").AddComponent<engine::TouchInput>();
    messages = &scene.CreateObject("floatText").AddComponent<Messages>();
    quit = &scene.CreateObject("quit");
    push = &scene.CreateObject("push");
    engine::Object& root = scene.CreateObject("Vesk");
    channel = &root.AddComponent<VeskChannel>();
    engine::Recipe wire = [&](engine::Object& o, const nlohmann::json&) {
      VeskManager& m = o.AddComponent<VeskManager>();
      m.floatText = messages;
      m.quitObj = quit;
      m.pushItem = push;
      m.backKey = touch;
      // At 60 frames a second the time-out falls after 1200 frames, so tests about it run longer
      // than that.
      m.videoTimeoutSeconds = 20.0f;
      vesk = &m;
    };
    scene.Instantiate("VeskManager", wire, nullptr, glm::vec3(0.0f), glm::quat(1, 0, 0, 0), nlohmann::json::object());
    vesk->SetAnalytics(&analytics);
  }
  void Frames(int n) { scene.RunFrames(n, 1.0f / 60.0f); }
};

// These texts are compared with what the player is shown, character for character: no video is
// available now, and the video failed to play.
constexpr const char* kNoVideo = "暂无视频广告，请稍后重试!";
constexpr const char* kFailed = "视频播放失败!";

struct VeskManagerTest : ::testing::Test {
  // Runs after the test body has ended, so a Bridge local to the test, with its scene, is already
  // gone when the simulator is reset.
  void TearDown() override {
    sdk::Simulator::Reset();
    sdk::CallbackQueue::Clear();
  }
};

// The revive and every other video button rely on this: one answer, true only for a watched video.
TEST_F(VeskManagerTest, ARewardedVideoAnswersOnceAndGrantsOnlyWhenWatched) {
  struct Case {
    const char* behaviour;
    std::optional<bool> answer;  // nullopt: the handler is never called
    std::vector<std::string> messages;
  };
  // A rate of 1 makes that outcome certain, so no case depends on chance. Failing, closing early
  // and never answering all look the same to the caller: one false and one notice.
  const Case cases[] = {
      {R"({"videoSeconds": 1})", true, {}},
      {R"({"videoSeconds": 1, "closedEarlyRate": 1})", false, {kFailed}},
      {R"({"videoSeconds": 1, "failRate": 1})", false, {kFailed}},
      {R"({"videoSeconds": 1, "neverAnswerRate": 1})", false, {kFailed}},  // after the time-out
      {R"({"ready": false})", std::nullopt, {kNoVideo}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    // The two closing braces end "placements" and the whole object, so the behaviour applies to
    // this one placement.
    Bridge b(std::string(R"({"placements": {"level_fail_qelt": )") + c.behaviour + "}}");
    std::vector<bool> answers;
    b.vesk->ShowRewardVideo(VeskVideoStr::level_fail_qelt, [&](bool ok) { answers.push_back(ok); });
    EXPECT_TRUE(answers.empty()) << "never inside the call";
    b.Frames(60 * 30);  // past the video and the 20 s time-out
    // Comparing the whole list also catches a repeated answer, since {true, true} is not {true}.
    if (c.answer) EXPECT_EQ(answers, std::vector<bool>{*c.answer});
    else EXPECT_TRUE(answers.empty());
    EXPECT_EQ(b.messages->shown, c.messages);
    // Whatever the outcome, including a time-out, no request may stay on the waiting list.
    EXPECT_EQ(b.vesk->PendingVideos(), 0u);
  }
}

// The screens' own video calls wait on every answer: with no video ready the answer is false at
// once, with no notice.
TEST_F(VeskManagerTest, AVideoThatMayBeRefusedIsAlwaysAnswered) {
  struct Case {
    const char* behaviour;
    std::vector<bool> atOnce, afterTheVideo;
  };
  const Case cases[] = {
      {R"({"videoSeconds": 1})", {}, {true}},
      {R"({"videoSeconds": 1, "failRate": 1})", {}, {false}},
      {R"({"ready": false})", {false}, {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    Bridge b(std::string(R"({"placements": {"home_qelt": )") + c.behaviour + "}}");
    std::vector<bool> answers;
    b.vesk->ShowRewardVideoOrRefuse(VeskVideoStr::home_qelt, [&](bool ok) { answers.push_back(ok); });
    // Checked before any frame runs. Both lists hold all answers so far, so the refused case
    // expects {false} twice: answered in the call, and not again later.
    EXPECT_EQ(answers, c.atOnce);
    b.Frames(60 * 3);
    EXPECT_EQ(answers, c.afterTheVideo);
    EXPECT_EQ(b.vesk->PendingVideos(), 0u);
    // The remaining checks concern refusals, and a case with nothing answered at once was not
    // refused.
    if (c.atOnce.empty()) continue;
    EXPECT_TRUE(b.messages->shown.empty()) << "the caller says what a refusal means";
    EXPECT_TRUE(Sent("ad_request").empty()) << "a refused video never reaches the channel";
  }
}

TEST_F(VeskManagerTest, AVideoAnsweringAfterItsTimeOutIsIgnored) {
  // The video lasts 25 s and the time-out is 20 s. After 21 s the caller has its false, and by 26
  // s the channel's late completion has come as well.
  Bridge b(R"({"placements": {"level_fail_qelt": {"videoSeconds": 25}}})");
  std::vector<bool> answers;
  b.vesk->ShowRewardVideo(VeskVideoStr::level_fail_qelt, [&](bool ok) { answers.push_back(ok); });
  b.Frames(60 * 21);
  EXPECT_EQ(answers, std::vector<bool>{false});
  b.Frames(60 * 5);  // the channel's own "completed" arrives now
  EXPECT_EQ(answers, std::vector<bool>{false}) << "no reward after the button was given back";
}

TEST_F(VeskManagerTest, ReadinessIsCountedOnlyWhenReadyAndAskedForAVideo) {
  Bridge b(R"({"placements": {"out_qelt": {"ready": false}}})");
  EXPECT_TRUE(b.vesk->IsADReady(VeskVideoStr::double_qelt, true));
  EXPECT_FALSE(b.vesk->IsADReady(VeskVideoStr::out_qelt, true));
  EXPECT_TRUE(b.vesk->IsADReady(VeskVideoStr::double_qelt, false));
  // Of the three calls, the first alone finds a ready video and asks for counting, so one
  // ad_video_ready joins the startup event.
  const std::vector<nlohmann::json> sent = Sent("event");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["id"], "app_loading_show");
  EXPECT_EQ(sent[1]["id"], "ad_video_ready");
  EXPECT_EQ(sent[1]["attributes"], (nlohmann::json{{"ad_pos", "double_qelt"}}));
}

TEST_F(VeskManagerTest, ReviewModeGrantsEveryVideoAtOnceAndNeverShowsThePushItem) {
  // No placement is ready here, so a true answer can come from the isPingCe flag alone.
  Bridge b(R"({"defaults": {"ready": false}})");
  b.channel->isPingCe = true;
  EXPECT_TRUE(b.vesk->IsADReady(VeskVideoStr::home_qelt, true));
  std::vector<bool> answers;
  b.vesk->ShowRewardVideo(VeskVideoStr::home_qelt, [&](bool ok) { answers.push_back(ok); });
  // No frame has run yet: in this mode the handler is called inside ShowRewardVideo, so a caller
  // must be prepared for that too.
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_TRUE(b.messages->shown.empty());
  b.vesk->SetPushItem(true);
  EXPECT_FALSE(b.push->ActiveSelf());
  EXPECT_TRUE(Sent("ad_request").empty());
}

TEST_F(VeskManagerTest, InstalledAsTheLevelStatisticsAndReportsStartAndEnd) {
  // Held by pointer so that the test can destroy the bridge halfway and see that no dangling
  // statistics receiver stays installed.
  auto b = std::make_unique<Bridge>("{}");
  ASSERT_EQ(IChannelStats::Installed(), b->vesk);
  // Raises the clock's limit on the length of one frame, so the 10 s frames below count in full.
  b->scene.GetClock().maxDeltaTime = 10.0f;
  b->scene.RunFrames(3, 1.0f);
  IChannelStats::Installed()->TrackGameStart(4);
  // 72 frames of 10 s make 720 s, but the report below expects 500: the reported time is capped.
  b->scene.RunFrames(72, 10.0f);  // a level of 12 minutes
  IChannelStats::Installed()->TrackGameEnd(false, 4);
  IChannelStats::Installed()->TrackGameStart(5);
  // 7.5 s is reported as "7", so the fraction is dropped. It also shows that the timer starts
  // afresh with each level.
  b->scene.RunFrames(1, 7.5f);
  IChannelStats::Installed()->TrackGameEnd(true, 5);

  const std::vector<nlohmann::json> events = Sent("event");
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[1]["attributes"], (nlohmann::json{{"level", "4"}, {"start", "1"}}));
  // A lost level has result "1" and a won one "0", the reverse of the bool passed to TrackGameEnd.
  // The numbers travel as strings.
  EXPECT_EQ(events[2]["attributes"], (nlohmann::json{{"level", "4"}, {"time", "500"}, {"result", "1"}}));
  EXPECT_EQ(events[4]["attributes"], (nlohmann::json{{"level", "5"}, {"time", "7"}, {"result", "0"}}));
  ASSERT_EQ(Sent("level_fail").size(), 1u);
  EXPECT_EQ(Sent("level_fail")[0]["level"], "4");
  EXPECT_EQ(Sent("level_finish")[0]["level"], "5");
  b.reset();
  EXPECT_EQ(IChannelStats::Installed(), nullptr) << "the bridge uninstalls itself when it goes";
}

// The save manager reports normal levels through the bridge; bonus levels are not reported.
TEST_F(VeskManagerTest, TheSaveManagersLevelReportsReachTheChannel) {
  sdk::Simulator::Start({}, {});
  testsupport::SaveWorld w;
  w.scene.CreateObject("Vesk").AddComponent<VeskManager>();
  SaveGameManager& save = w.Start();
  save.OnLevelStarted(LevelType::Normal);
  // 90 frames of a thirtieth of a second are the 3 s expected in the failed level's report.
  w.scene.RunFrames(90, 1.0f / 30.0f);
  save.OnLevelFailed(LevelType::Normal);
  save.OnLevelStarted(LevelType::Bonus);
  save.OnLevelDone(LevelType::Bonus);
  save.OnLevelStarted(LevelType::Normal);
  save.OnLevelDone(LevelType::Normal);
  const std::vector<nlohmann::json> events = Sent("event");
  // One startup event plus a start and an end for each of the two normal attempts make five; the
  // bonus level in between adds none.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[1]["id"], "self_Start");
  EXPECT_EQ(events[2]["attributes"], (nlohmann::json{{"level", "1"}, {"time", "3"}, {"result", "1"}}));
  EXPECT_EQ(events[4]["attributes"], (nlohmann::json{{"level", "1"}, {"time", "0"}, {"result", "0"}}))
      << "the level before the save manager advances it";
  EXPECT_EQ(save.Level(), 2);
}

TEST_F(VeskManagerTest, LoggedErrorsReachAnalyticsAsErrorEvents) {
  Bridge b("{}");
  engine::log::SetPrinting(false);
  engine::log::Info("an information line");
  engine::log::Warning("a warning");
  engine::log::Error("Failed to get level mode");
  engine::log::SetPrinting(true);
  // The event's name is the fixed word "Error", not the logged text, and the information and
  // warning lines produce no event.
  EXPECT_EQ(b.analytics.names, std::vector<std::string>{"Error"});
}

// Another writer of the time scale, as the outfit hit-stop's real-time ease is.
struct EasesTimeBack : engine::Component {
  void Update() override { GetScene().GetClock().timeScale = 1.0f; }
};

TEST_F(VeskManagerTest, TheBackKeyOpensOneQuitDialogThatStopsTimeUntilClosed) {
  Bridge b("{}");
  // This component writes 1 to the time scale on each update, so a dialog that set it to 0 just
  // once would fail the frozen-clock check below.
  b.scene.CreateObject("hitStop").AddComponent<EasesTimeBack>();
  engine::Scene loading;  // a second live scene: the time scale is the whole game's
  b.touch->InjectBack();
  b.Frames(1);
  EXPECT_FALSE(b.vesk->showQuitGame) << "nothing before the main screen was shown";

  b.vesk->OnMainScreenShown();
  b.touch->InjectBack();
  b.Frames(1);
  // A second press while the dialog is open must change nothing; the single exit_game ad request
  // counted below confirms it.
  b.touch->InjectBack();
  b.Frames(1);
  EXPECT_TRUE(b.vesk->showQuitGame);
  EXPECT_TRUE(b.quit->ActiveSelf());
  EXPECT_EQ(b.scene.GetClock().timeScale, 0.0f);
  EXPECT_EQ(loading.GetClock().timeScale, 0.0f);
  const double frozen = b.scene.GetClock().time;
  b.Frames(10);
  EXPECT_EQ(b.scene.GetClock().time, frozen);
  int exitAds = 0;
  for (const nlohmann::json& r : Sent("ad_request")) exitAds += r["ad"] == "exit_game";
  EXPECT_EQ(exitAds, 1);

  b.vesk->CloseQuit();
  EXPECT_FALSE(b.quit->ActiveSelf());
  EXPECT_EQ(b.scene.GetClock().timeScale, 1.0f);
  EXPECT_EQ(loading.GetClock().timeScale, 1.0f);
}

TEST_F(VeskManagerTest, AChannelWithItsOwnExitDialogGetsTheBackKey) {
  // With this setting the back key must reach the SDK's dialog and leave the game's own closed, so
  // the player never gets two.
  Bridge b(R"({"supportsExit": true})");
  b.vesk->OnMainScreenShown();
  b.touch->InjectBack();
  b.Frames(1);
  EXPECT_EQ(sdk::ExitDialogCount(), 1);
  EXPECT_FALSE(b.vesk->showQuitGame);
}

TEST_F(VeskManagerTest, ThePushItemReturnsOnlyWhenTheLastSuppressorCloses) {
  Bridge b("{}");
  int checks = 0;
  engine::Connection c = VeskGameEvent::checkPush.Connect([&] { ++checks; });
  b.vesk->SetPushItem(true);
  EXPECT_TRUE(b.push->ActiveSelf());
  engine::Object& first = b.scene.CreateObject("options");
  first.AddComponent<VeskPushItemLimit>();
  engine::Object& second = b.scene.CreateObject("idle");
  second.AddComponent<VeskPushItemLimit>();
  EXPECT_FALSE(b.push->ActiveSelf());
  // Two limits are registered. Closing the first leaves one, so checkPush stays silent; closing
  // the second empties pushLimitArr and raises it once.
  first.SetActive(false);
  EXPECT_EQ(checks, 0);
  second.SetActive(false);
  EXPECT_EQ(checks, 1);
  EXPECT_TRUE(b.vesk->pushLimitArr.empty());
}

TEST_F(VeskManagerTest, TheChannelNameResolvesExactlyAndIsCached) {
  // Matching is case-sensitive: "OPPO" is not oppo. A name without a match, such as "xiaomi",
  // gives normal.
  const std::pair<const char*, Channel> cases[] = {
      {"oppo", Channel::oppo},     {"vivo", Channel::vivo},   {"huawei", Channel::huawei}, {"common", Channel::common},
      {"sucai", Channel::sucai},   {"opposd", Channel::opposd}, {"OPPO", Channel::normal},  {"xiaomi", Channel::normal},
  };
  for (const auto& [name, expected] : cases) {
    Bridge b("{}", name);
    EXPECT_EQ(b.channel->channel(), expected) << name;
    // The session now names another channel, so a second lookup in the SDK would turn the "oppo"
    // case into vivo.
    sdk::Simulator::Start({}, sdk::SdkSession{"vivo", {}, false});
    EXPECT_EQ(b.channel->channel(), expected) << "resolved once";
  }
}

TEST_F(VeskManagerTest, ServerConfigSetsTheIntervalOrFallsBackWithAnError) {
  struct Case {
    const char* config;
    bool got;
    int32_t adTimer;
    size_t errors;
  };
  // "4x" is rejected as a whole, not read as 4: the interval is 90 and one error is logged. A
  // failed fetch also ends at 90, but logs no error.
  const Case cases[] = {
      {R"({"serverConfig": {"jg": "45"}})", true, 45, 0},
      {R"({"serverConfig": {"jg": "4x"}})", true, 90, 1},
      {R"({"serverConfig": {"jg": "45"}, "serverConfigOk": false})", false, 90, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    Bridge b(c.config);
    b.vesk->adTimer = 90;
    engine::log::SetPrinting(false);
    b.vesk->GetServerConfig();
    b.Frames(2);
    engine::log::SetPrinting(true);
    EXPECT_EQ(b.vesk->IsGameParamInfoGot, c.got);
    EXPECT_EQ(b.vesk->adTimer, c.adTimer);
    // Errors are counted through analytics, where each logged error arrives as one design event.
    EXPECT_EQ(b.analytics.names.size(), c.errors);
    b.vesk->GetServerConfig();
    // An unreadable value still counts as fetched, so "4x" is not requested again; the failed
    // fetch alone leads to a second request.
    EXPECT_EQ(Sent("config_request").size(), c.got ? 1u : 2u) << "fetched once; a failure tries again";
  }
}

}  // namespace

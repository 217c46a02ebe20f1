/*
 * Drives the simulated ad channel through the same calls the game makes and checks what comes back
 * and when. A JSON text is parsed into a config, the simulator is started with it, and each frame
 * moves the simulator's clock and then drains the callback queue, through which the answers
 * arrive. Time therefore passes only when a test steps a frame, and delays can be checked to the
 * exact frame. The simulator and the queue are shared by the whole process, so the fixture resets
 * both after each test. The last tests cover the parser by itself.
 */
#include "sdk/simulator.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/ad_manager.h"
#include "sdk/callback_queue.h"
#include "sdk/core_manager.h"
#include "sdk/sdk_config.h"
#include "sdk/tj_manager.h"
#include "support/temp_dir.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
// The placement names the parser accepts in these tests; a config that names another one is
// refused.
constexpr std::array<const char*, 3> kKnown = {"level_fail_qelt", "level_win", "banner"};

// A bad text is reported with EXPECT, as ASSERT can't be used in a function that returns a value;
// the test then goes on with the config as it stands.
sdk::SdkConfig Parse(const std::string& text) {
  sdk::SdkConfig c;
  std::string error;
  EXPECT_TRUE(sdk::ParseSdkConfig(text, kKnown, c, error)) << error;
  return c;
}

// One frame of the game: the pump moves the channel's clock and runs what fell due.
void Frame() {
  // The clock moves first, so an answer that falls due in this frame is run by the drain of the
  // same frame. The other way round it would arrive one frame late, and the frame numbers below
  // would be off by one.
  sdk::Simulator::Advance(kFrame);
  sdk::CallbackQueue::RunPending();
}

struct Fixture : ::testing::Test {
  void SetUp() override { sdk::CallbackQueue::Clear(); }
  void TearDown() override {
    // The reset comes before the clear, so nothing is left queued after it. Callbacks here refer
    // to locals of the test body, which has already returned at this point.
    sdk::Simulator::Reset();
    sdk::CallbackQueue::Clear();
  }
  void Start(const std::string& text) { sdk::Simulator::Start(Parse(text), {}); }
};

using SdkSimulator = Fixture;

// How a video ends decides the result code and the frame its callback arrives on.
TEST_F(SdkSimulator, AVideoEndsAsItsPlacementsRatesSay) {
  struct Case {
    const char* behaviour;
    std::optional<int> result;  // nullopt: the callback never comes
    int frame;                  // the frame it arrives on (or the last one waited)
  };
  // At 60 frames a second a one-second video answers on frame 60 and one closed early on frame 30,
  // halfway through. A failed show and one that isn't ready answer on the first frame, without
  // waiting for the video's length.
  const Case cases[] = {
      {R"({"videoSeconds": 1})", sdk::Success, 60},
      {R"({"videoSeconds": 1, "failRate": 1})", sdk::Failed, 1},
      {R"({"videoSeconds": 1, "closedEarlyRate": 1})", sdk::Failed, 30},
      {R"({"videoSeconds": 1, "neverAnswerRate": 1})", std::nullopt, 600},
      {R"({"ready": false})", sdk::NotReady, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    Start(std::string(R"({"placements": {"level_fail_qelt": )") + c.behaviour + "}}");
    std::vector<std::pair<int, int>> answers;  // frame, result
    int frame = 0;
    // `frame` is captured by reference, so the answer records the frame being played when it
    // arrives, not the 0 it held at the request.
    sdk::ADManager::OpenAd("level_fail_qelt", [&](int r) { answers.emplace_back(frame, r); });
    EXPECT_TRUE(answers.empty()) << "never inside the request";
    for (frame = 1; frame <= 600 && answers.empty(); ++frame) Frame();
    if (!c.result) {
      EXPECT_TRUE(answers.empty());
      continue;
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], std::make_pair(c.frame, *c.result));
    // Two more seconds, twice the video's length, give a repeated answer time to show up.
    for (int i = 0; i < 120; ++i) Frame();
    EXPECT_EQ(answers.size(), 1u) << "one answer per show";
  }
}

TEST_F(SdkSimulator, ReadinessFollowsTheLoadLatencyAndAShowUsesTheAdUp) {
  Start(R"({"placements": {"level_fail_qelt": {"loadSeconds": 0.5, "videoSeconds": 1}}})");
  int firstReady = 0;
  // Zero means not ready yet, and the loop stops at the first ready frame. Loading takes 0.5 s
  // from the start, which is frame 30.
  for (int f = 1; f <= 60 && !firstReady; ++f) {
    Frame();
    if (sdk::ADManager::IsAdReady("level_fail_qelt")) firstReady = f;
  }
  EXPECT_EQ(firstReady, 30);
  sdk::ADManager::OpenAd("level_fail_qelt", [](int) {});
  EXPECT_FALSE(sdk::ADManager::IsAdReady("level_fail_qelt")) << "on screen, not ready again";
  // The video ends at 60 frames, the next one has loaded 30 frames later.
  for (int f = 0; f < 89; ++f) Frame();
  EXPECT_FALSE(sdk::ADManager::IsAdReady("level_fail_qelt"));
  Frame();
  EXPECT_TRUE(sdk::ADManager::IsAdReady("level_fail_qelt"));
  EXPECT_TRUE(sdk::ADManager::IsAdReady("level_win")) << "others keep the instant defaults";
}

// The fill draws are seeded: the same seed gives the same answers, and the rate holds.
TEST_F(SdkSimulator, FillDrawsRepeatWithTheSeedAndFollowTheRate) {
  // Each run starts the simulator afresh, so the draws begin again from the seed. The string keeps
  // one character per query, which lets two runs be compared draw by draw.
  auto run = [&](int seed) {
    Start(R"({"seed": )" + std::to_string(seed) + R"(, "defaults": {"fillRate": 0.3, "videoSeconds": 0}})");
    std::string answers;
    for (int i = 0; i < 1000; ++i) {
      const bool ready = sdk::ADManager::IsAdReady("level_win");
      answers += ready ? '1' : '0';
      if (ready) {
        sdk::ADManager::OpenAd("level_win", {});
        Frame();  // the zero-length ad ends; the next query draws a new fill
      }
    }
    return answers;
  };
  const std::string a = run(7);
  EXPECT_EQ(a, run(7));
  EXPECT_NE(a, run(8));
  const auto filled = std::count(a.begin(), a.end(), '1');
  // A rate of 0.3 over 1000 queries gives about 300 fills. The bounds lie 60 either side, some
  // four standard deviations, and the fixed seed keeps the count the same on every run.
  EXPECT_GT(filled, 240);
  EXPECT_LT(filled, 360);
}

TEST_F(SdkSimulator, LevelRulesServerConfigAndTheBannerState) {
  Start(R"({"levelRules": {"level_win": {"fromLevel": 3, "every": 2}},
            "serverConfig": {"jg": "45"}, "serverConfigSeconds": 0.5})");
  std::string allowed;
  // From level 3 and then every second one: 3, 5 and 7 are allowed, while 1 and 2 come too early
  // and 4 and 6 fall between.
  for (int level = 1; level <= 7; ++level) allowed += sdk::ADManager::IsAdBeOpenInLevel("level_win", level) ? 'y' : 'n';
  EXPECT_EQ(allowed, "nnynyny");
  EXPECT_TRUE(sdk::ADManager::IsAdBeOpenInLevel("level_fail_qelt", 1)) << "no rule: allowed";

  std::vector<bool> answers;
  sdk::CoreManager::SetGameConfigCallback([&](bool ok) { answers.push_back(ok); });
  sdk::CoreManager::InitGameConfig(1);
  // Until the server has answered, the key reads as an empty string.
  EXPECT_EQ(sdk::CoreManager::GetConfigValue("jg"), "");
  // The answer takes 0.5 s, or 30 frames: 29 pass in silence and the next one brings the callback
  // and the value together.
  for (int f = 0; f < 29; ++f) Frame();
  EXPECT_TRUE(answers.empty());
  Frame();
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_EQ(sdk::CoreManager::GetConfigValue("jg"), "45");

  // The banner has no video that ends by itself; it stays up until CloseAd.
  sdk::ADManager::OpenAd("banner");
  EXPECT_TRUE(sdk::ADManager::IsBannerShown());
  sdk::ADManager::CloseAd("banner");
  EXPECT_FALSE(sdk::ADManager::IsBannerShown());
}

TEST_F(SdkSimulator, EveryEventRequestAndResultIsOneJsonLineOfTheLog) {
  testsupport::TempDir dir;
  ASSERT_TRUE(dir.ok());
  sdk::SdkSession session;
  session.channel = "vivo";
  session.eventLog = dir.path() / "sdk-events.jsonl";
  sdk::Simulator::Start(Parse(R"({"defaults": {"videoSeconds": 0.5}})"), session);
  EXPECT_EQ(sdk::CoreManager::GetChannel(), "vivo");
  sdk::TjManager::TJCustomEvent("self_Start", {{"level", "4"}, {"start", "1"}});
  sdk::TjManager::FailLevel("4", "");
  sdk::ADManager::OpenAd("level_fail_qelt", [](int) {});
  // Thirty frames make up the 0.5 s of the video, so the result is logged on the last of them,
  // stamped 0.5 on the simulator's clock.
  for (int f = 0; f < 30; ++f) Frame();

  // The file is read while the session is still running, so the lines have to be on disk already.
  std::istringstream lines(dir.Read("sdk-events.jsonl"));
  std::vector<nlohmann::json> read;
  // A line that isn't complete JSON throws here, which fails the test.
  for (std::string line; std::getline(lines, line);) read.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(read.size(), 5u);
  EXPECT_EQ(read[0]["kind"], "session");
  EXPECT_EQ(read[0]["channel"], "vivo");
  EXPECT_EQ(read[1]["kind"], "event");
  EXPECT_EQ(read[1]["id"], "self_Start");
  EXPECT_EQ(read[1]["attributes"], (nlohmann::json{{"level", "4"}, {"start", "1"}}));
  EXPECT_EQ(read[2]["kind"], "level_fail");
  // The empty score is still written; a field left out would read as null and not match.
  EXPECT_EQ(read[2]["score"], "");
  EXPECT_EQ(read[3]["kind"], "ad_request");
  EXPECT_EQ(read[3]["ad"], "level_fail_qelt");
  EXPECT_EQ(read[4]["kind"], "ad_result");
  EXPECT_EQ(read[4]["reason"], "completed");
  EXPECT_EQ(read[4]["result"], 0);
  EXPECT_DOUBLE_EQ(read[4]["t"].get<double>(), 0.5);
  EXPECT_EQ(sdk::Simulator::Events().size(), 5u);
}

TEST(SdkConfig, BadConfigsAreRefusedWithTheFieldNamed) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"placements": {"level_fial_qelt": {}}})", "placements.level_fial_qelt: unknown placement"},
      {R"({"placements": {"banner": {"failRate": 1.5}}})", "placements.banner.failRate: expected a rate from 0 to 1, got 1.5"},
      {R"({"defaults": {"loadSeconds": -1}})", "defaults.loadSeconds: expected seconds from 0 to 3600, got -1"},
      {R"({"defaults": {"fillrate": 1}})", "defaults.fillrate: unknown field"},
      {R"({"levelRules": {"level_win": {"every": 0}}})", "levelRules.level_win.every: expected a whole number from 1 to 1000000, got 0"},
      {R"({"seed": "x"})", "seed: expected a whole number from 0 to 4294967295, got \"x\""},
      {R"({"placements": )", "not valid JSON"},
  };
  for (const auto& [text, message] : cases) {
    sdk::SdkConfig c;
    // A marker value, so a parser that wrote into the config before finding the error would be
    // caught.
    c.seed = 99;
    std::string error;
    EXPECT_FALSE(sdk::ParseSdkConfig(text, kKnown, c, error)) << text;
    EXPECT_EQ(error, message);
    EXPECT_EQ(c.seed, 99u) << "a refused config changes nothing";
  }
}

TEST(SdkConfig, APlacementNamesOnlyWhatDiffersFromTheDefaults) {
  const sdk::SdkConfig c =
      Parse(R"({"defaults": {"videoSeconds": 15, "failRate": 0.1}, "placements": {"banner": {"failRate": 0}}})");
  // The banner takes its video length from the defaults, while its explicit failRate of 0 wins
  // over the default 0.1: a zero that is given is not the same as a field left out.
  EXPECT_FLOAT_EQ(c.Behaviour("banner").videoSeconds, 15.0f);
  EXPECT_FLOAT_EQ(c.Behaviour("banner").failRate, 0.0f);
  EXPECT_FLOAT_EQ(c.Behaviour("level_win").failRate, 0.1f);
}

TEST(SdkConfig, TheShippedConfigLoads) {
  // Every name the game uses; the shipped file may use any of them.
  const std::array<const char*, 8> names = {"level_win", "game_win", "level_fail", "game_fail",
                                            "exit_game", "banner",   "load_msg",   "mini_video"};
  sdk::SdkConfig c;
  std::string error;
  EXPECT_TRUE(sdk::LoadSdkConfig(std::string(BR_SOURCE_DIR) + "/assets/sdk/sdk.json", names, c, error)) << error;
}

}  // namespace

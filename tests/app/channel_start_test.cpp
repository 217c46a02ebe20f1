// A headless game starts the simulated channel and the bridge reports to it: the event log
// beside the save holds the session, the bridge's first statistics event, the hub's and the level's.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/modes.h"
#include "engine/log/log.h"
#include "game/progress/channel_stats.h"
#include "sdk/simulator.h"
#include "support/temp_dir.h"

TEST(ChannelStart, AHeadlessLevelWritesTheChannelsEventsBesideTheSave) {
  testsupport::TempDir dir("bullrun-channel");
  ASSERT_TRUE(dir.ok());
  const std::string assets = std::string(BR_SOURCE_DIR) + "/assets";
  testing::internal::CaptureStdout();
  engine::log::SetPrinting(false);
  const int code = app::Run({"--headless", "--autoplay", "1", "--save-dir", dir.path().string(), "--assets", assets, "--channel", "oppo"});
  engine::log::SetPrinting(true);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(IChannelStats::Installed(), nullptr) << "the bridge went with the game";

  std::istringstream lines(dir.Read("sdk-events.jsonl"));
  std::vector<nlohmann::json> read;
  for (std::string line; std::getline(lines, line);) read.push_back(nlohmann::json::parse(line));
  ASSERT_GE(read.size(), 2u);
  EXPECT_EQ(read[0]["kind"], "session");
  EXPECT_EQ(read[0]["channel"], "oppo");
  EXPECT_EQ(read[1]["id"], "app_loading_show");
  // The hub adds its own: "app_home_show" once, and a video-ready check per offer it makes.
  std::vector<nlohmann::json> levelEvents;
  int homeShown = 0;
  for (const nlohmann::json& j : read) {
    if (j["kind"] != "event") continue;
    const std::string id = j["id"];
    homeShown += id == "app_home_show";
    if (id.rfind("self_", 0) == 0) levelEvents.push_back(j);
  }
  EXPECT_EQ(homeShown, 1);
  ASSERT_EQ(levelEvents.size(), 2u);
  EXPECT_EQ(levelEvents[0]["id"], "self_Start");
  EXPECT_EQ(levelEvents[0]["attributes"]["level"], "1");
  EXPECT_EQ(levelEvents[1]["id"], "self_InGame");
  EXPECT_EQ(levelEvents[1]["attributes"]["level"], "1");
  const int seconds = std::stoi(levelEvents[1]["attributes"]["time"].get<std::string>());
  EXPECT_GT(seconds, 0);
  EXPECT_LE(seconds, 500);
  sdk::Simulator::Reset();
}

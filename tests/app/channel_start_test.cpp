// A headless boot starts the simulated channel and the bridge reports to it: the event log
// beside the save holds the session and the bridge's first statistics event.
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

TEST(ChannelStart, AHeadlessBootWritesTheChannelsEventsBesideTheSave) {
  testsupport::TempDir dir("bullrun-channel");
  ASSERT_TRUE(dir.ok());
  const std::string assets = std::string(BR_SOURCE_DIR) + "/assets";
  testing::internal::CaptureStdout();
  engine::log::SetPrinting(false);
  const int code = app::Run({"--headless", "--save-dir", dir.path().string(), "--assets", assets, "--channel", "oppo"});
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
  sdk::Simulator::Reset();
}

// `--headless --record FILE` and `--replay FILE` from the command line: a recorded autopilot
// run plays back to its hash (exit 0); a file cut short, from another version of the game, or
// whose inputs no longer give the recorded hash is refused with exit 1, and so is a missing one.
#include <string>

#include <gtest/gtest.h>

#include "app/modes.h"
#include "support/temp_dir.h"

namespace {

TEST(ReplayCommandLine, ARecordedAutoplayReplaysToItsHashAndBadFilesExitWithOne) {
  testsupport::TempDir dir("bullrun-replay");
  const std::string assets = (std::filesystem::path(BR_SOURCE_DIR) / "assets").string();
  const std::filesystem::path file = dir.path() / "level1.replay";
  ASSERT_EQ(app::Run({"--headless", "--assets", assets, "--save-dir", (dir.path() / "save").string(), "--level", "1",
                      "--autopilot-skill", "0.5", "--record", file.string()}),
            0);
  const std::string recorded = dir.Read("level1.replay");
  ASSERT_NE(recorded.find("\"inputs\""), std::string::npos);
  auto replay = [&](const std::string& text) {
    dir.Write("try.replay", text);
    return app::Run({"--replay", (dir.path() / "try.replay").string(), "--assets", assets});
  };
  EXPECT_EQ(replay(recorded), 0);

  std::string foreign = recorded;
  foreign.replace(foreign.find("\"game\":\"") + 8, 1, "X");
  std::string altered = recorded;
  const size_t move = altered.find("\"move\",0,");
  ASSERT_NE(move, std::string::npos);
  altered.insert(move + 9, "1");  // the first move lands a thousand pixels off
  for (const std::string& bad : {recorded.substr(0, recorded.size() * 2 / 3), foreign, altered})
    EXPECT_EQ(replay(bad), 1);
  EXPECT_EQ(app::Run({"--replay", (dir.path() / "missing.replay").string(), "--assets", assets}), 1);
}

}  // namespace

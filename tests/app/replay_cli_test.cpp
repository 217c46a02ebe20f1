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

namespace {

// The whole game recorded: a script that buys an upgrade at the hub and plays, and an autoplay
// of two levels whose hub taps buy what the cash covers, replay to their hashes from a save
// folder of their own; an input moved, or a save changed, no longer does.
TEST(ReplayCommandLine, RecordingsOfTheWholeGameReplayToTheirHashes) {
  testsupport::TempDir dir("bullrun-game-replay");
  const std::string assets = (std::filesystem::path(BR_SOURCE_DIR) / "assets").string();
  const std::string save = (dir.path() / "save").string();
  dir.Write("save/savegame.json", R"({"SaveData100": {"level": 3, "cash": 900}})");
  dir.Write("buy.txt",
            "wait 0.3\ntap main_panel/Hub/Upgrades/StartMoney\nwait 0.2\npress 540 900\nwait 0.05\n"
            "expect state Ingame\ndrag 540 900 700 900 0.4\nwait 1\n");
  const std::string script = (dir.path() / "script.replay").string();
  ASSERT_EQ(app::Run({"--headless", "--assets", assets, "--save-dir", save, "--script", (dir.path() / "buy.txt").string(),
                      "--record", script}),
            0);
  const std::string autoplay = (dir.path() / "autoplay.replay").string();
  ASSERT_EQ(app::Run({"--headless", "--assets", assets, "--save-dir", save, "--autoplay", "2", "--record", autoplay}), 0);
  auto replay = [&](const std::string& text) {
    dir.Write("try.replay", text);
    return app::Run({"--replay", (dir.path() / "try.replay").string(), "--assets", assets});
  };
  for (const char* name : {"script.replay", "autoplay.replay"}) {
    SCOPED_TRACE(name);
    const std::string recorded = dir.Read(name);
    ASSERT_NE(recorded.find("\"kind\":\"game\""), std::string::npos);
    EXPECT_EQ(replay(recorded), 0);
    std::string altered = recorded;
    const size_t down = altered.find("\"down\",");
    ASSERT_NE(down, std::string::npos);
    altered.insert(altered.find(',', down + 7) + 1, "1");  // the first press lands far off
    EXPECT_EQ(replay(altered), 1);
    std::string noClock = recorded;
    noClock.replace(noClock.find("\"clock\":"), 8, "\"clack\":");
    EXPECT_EQ(replay(noClock), 1) << "a recording of the whole game without its clock";
  }
  // The final state is a JSON line inside the file's JSON: its quotes are escaped.
  EXPECT_NE(dir.Read("script.replay").find(R"(\"startMoneyUpgrades\":1)"), std::string::npos)
      << "the script's tap bought the upgrade";
  EXPECT_EQ(app::Run({"--replay", script, "--window", "--assets", assets}), 1) << "plays back headless only";
}

}  // namespace

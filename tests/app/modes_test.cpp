// The program's exit codes and messages over whole command lines, as a user would type them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/modes.h"
#include "support/temp_dir.h"

namespace {

struct RunOutcome {
  int code = -1;
  std::string out, err;
};

// Runs a whole command line inside the test process, without the program name in front. The
// captures are global to the process, so calls cannot be nested, and both must be read back before
// the result is judged.
RunOutcome RunBullrun(const std::vector<std::string>& args) {
  RunOutcome r;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  r.code = app::Run(args);
  r.out = testing::internal::GetCapturedStdout();
  r.err = testing::internal::GetCapturedStderr();
  return r;
}

// The rows expect either 0, with their text on stdout, or 2, the code for a refused command line,
// with their text on stderr.
TEST(CommandLine, ExitCodesAndMessages) {
  testsupport::TempDir tmp("bullrun-cli");
  ASSERT_TRUE(tmp.ok());
  const std::string assets = std::string(BR_SOURCE_DIR) + "/assets";
  const std::string notAssets = tmp.path().string();  // a folder, but without the marker file
  const std::string saves = (tmp.path() / "saves").string();
  // A failRate of 2 is well-formed JSON but lies outside the range of 0 to 1, so the refusal must
  // come from checking the value and not from parsing.
  tmp.Write("bad-sdk.json", R"({"placements": {"banner": {"failRate": 2}}})");
  const std::string badSdk = (tmp.path() / "bad-sdk.json").string();
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* inOutput;  // expected on stdout (code 0) or stderr (otherwise)
  };
  // Limits are probed just outside: 1000001 is one above the largest level and 0 one below the
  // smallest, while 2147483647 still fits a 32-bit int and must be refused by the range, not by
  // overflow.
  const Case cases[] = {
      {{"--help"}, 0, "Usage: bullrun"},
      {{"--check-content", "--assets", assets}, 0, "content OK"},
      {{"--describe-level", "37", "--assets", assets}, 0, "level 37: random"},
      {{"--describe-level", "4", "--bonus", "--assets", assets}, 0, "world: vault"},
      {{"--print-save", "--save-dir", saves}, 0, "Save record: new"},
      // Bad arguments: one sentence, exit 2, nothing run.
      {{"--describe-level", "1000001", "--assets", assets}, 2, "from 1 to 1000000"},
      {{"--describe-level", "0"}, 2, "from 1 to 1000000"},
      {{"--describe-level", "seven"}, 2, "from 1 to 1000000"},
      {{"--level", "2147483647"}, 2, "from 1 to 1000000"},
      {{"--check-content", "--assets", notAssets}, 2, "not an assets folder"},
      {{"--describe-level", "3", "--assets", notAssets}, 2, "not an assets folder"},
      {{"--headless", "--assets", (tmp.path() / "nowhere").string()}, 2, "not an assets folder"},
      {{"--print-save", "--save-dir", ""}, 2, "--save-dir expects a folder, got an empty name"},
      {{"--headless", "--save-dir", ""}, 2, "--save-dir expects a folder"},
      {{"--headless", "--check-content"}, 2, "--headless and --check-content are two modes"},
      {{"--screenshot", "a.png", "--describe-level", "2"}, 2, "--screenshot and --describe-level are two modes"},
      {{"--frobnicate"}, 2, "unknown option"},
      {{"--headless", "--save-dir", saves, "--sdk-config", badSdk}, 2,
       "bad-sdk.json: placements.banner.failRate: expected a rate from 0 to 1, got 2"},
      {{"--headless", "--save-dir", saves, "--sdk-config", badSdk + ".missing"}, 2, "cannot be read"},
      {{"--headless", "--channel", "OPPO"}, 2, "--channel expects one of normal, huawei, oppo"},
      {{"--sdk-config", ""}, 2, "--sdk-config expects a file"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += " " + (a.empty() ? std::string("''") : a);
    SCOPED_TRACE("bullrun" + line);
    const RunOutcome r = RunBullrun(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    const std::string& shown = c.code == 0 ? r.out : r.err;
    EXPECT_NE(shown.find(c.inOutput), std::string::npos) << "stdout: " << r.out << "\nstderr: " << r.err;
    if (c.code == 2) {
      EXPECT_EQ(r.out, "") << "a refused command line runs nothing";
      // Exactly one newline means the message is a single line that ends with its line break; a
      // usage text printed after it would fail here.
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
    }
  }
  // Three rows name this folder: --print-save and the two with a bad --sdk-config. It must still
  // be absent after all of them, so a refused headless run may not create its save folder before
  // the configuration has been read.
  EXPECT_FALSE(std::filesystem::exists(saves)) << "print-save only reads";
}

}  // namespace

namespace {

using testsupport::ReadFile;

// A script's outcome is the exit code: 0 passed, 1 an expect failed (the step and what it saw),
// 2 a bad script (the line named, nothing played).
TEST(CommandLine, ScriptsExitWithTheirOutcome) {
  testsupport::TempDir tmp("bullrun-script");
  ASSERT_TRUE(tmp.ok());
  const std::string assets = std::string(BR_SOURCE_DIR) + "/assets";
  struct Case {
    const char* text;
    int code;
    const char* inOutput;  // on stdout (code 0) or stderr
  };
  const Case cases[] = {
      {"wait 0.5\npress 540 1400\nwait 0.1\nexpect state Ingame\nprint save\n", 0, "passed at "},
      {"wait 0.2\n\nexpect state Dead\n", 1, "failed s.txt:3: expect state Dead: the state is Start"},
      {"wait 0.2\nexpect visible ingame_panel\n", 1, "expect visible ingame_panel: the screen ingame_panel has not been shown"},
      {"wait 0.2\nhop 3\n", 2, "s.txt:2: unknown step 'hop'"},
      {"press 540 one\n", 2, "s.txt:1: press expects a y from 0 to 1920, got 'one'"},
      {"wait 1\ntap ingame_panel/Pause\n", 2, "s.txt:2: the layout ingame_panel has no element 'Pause'"},
      {"screenshot a.png\n", 2, "bad script s.txt:1: screenshot a.png: there is no picture headless"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A numbered folder per script keeps the saves apart, so no script starts from the progress of
    // an earlier one.
    const std::filesystem::path dir = tmp.path() / std::to_string(n++);
    std::filesystem::create_directories(dir);
    const std::filesystem::path script = dir / "s.txt";
    std::ofstream(script) << c.text;
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);  // messages name the script as it was given
    const RunOutcome r = RunBullrun({"--headless", "--script", "s.txt", "--save-dir", (dir / "saves").string(), "--assets", assets});
    // The working directory belongs to the whole process, so it is put back straight after the
    // run, or later tests would resolve relative paths from this folder.
    std::filesystem::current_path(cwd);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE((c.code == 0 ? r.out : r.err).find(c.inOutput), std::string::npos) << "stdout: " << r.out << "\nstderr: " << r.err;
    if (c.code == 0) {
      EXPECT_NE(r.out.find("\"level\":1,"), std::string::npos) << "print save: " << r.out;
    }
    // Bad lines and elements are found before the game boots (a picture's lack only once the
    // mode is known).
    if (c.code == 2 && std::string(c.text).rfind("screenshot", 0) != 0) {
      // A played game keeps its save below this folder, so a missing folder shows that the run
      // stopped before play.
      EXPECT_FALSE(std::filesystem::exists(dir / "saves")) << "a bad script plays nothing";
    }
  }
}

TEST(CommandLine, AnOffscreenScriptWritesItsPicturesAtTheAskedSize) {
  testsupport::TempDir tmp("bullrun-offscreen");
  ASSERT_TRUE(tmp.ok());
  const std::filesystem::path shot = tmp.path() / "run.png";
  std::ofstream(tmp.path() / "s.txt") << "wait 0.3\npress 540 1400\nwait 0.2\nexpect state Ingame\nscreenshot "
                                      << shot.string() << "\n";
  const RunOutcome r = RunBullrun({"--script", (tmp.path() / "s.txt").string(), "--offscreen", "--size", "270x480",
                                "--save-dir", (tmp.path() / "saves").string(), "--assets",
                                std::string(BR_SOURCE_DIR) + "/assets"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("passed at "), std::string::npos) << r.out;
  std::ifstream png(shot, std::ios::binary);
  ASSERT_TRUE(png) << "the screenshot step wrote its picture";
  // 24 bytes reach to the end of the picture size in a PNG: 8 of signature, 4 of chunk length, 4
  // of chunk name, then width and height of 4 each. The array is zero-filled, so a file cut short
  // yields a wrong size instead of stray values.
  unsigned char header[24] = {};
  png.read(reinterpret_cast<char*>(header), sizeof header);
  // PNG stores numbers with the highest byte first. For a width of 270 the bytes are 0, 0, 1, 14,
  // giving 1 << 8 | 14 = 256 + 14; a height of 480 is 0, 0, 1, 224.
  const auto be32 = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
  EXPECT_EQ(be32(16), 270);
  EXPECT_EQ(be32(20), 480);
}

TEST(CommandLine, AutoplayPrintsALinePerLevelWritesTheReportAndTheSaveAndRepeatsItself) {
  testsupport::TempDir tmp("bullrun-autoplay");
  ASSERT_TRUE(tmp.ok());
  const std::string assets = std::string(BR_SOURCE_DIR) + "/assets";
  std::string reports[2], outs[2];
  // The same level, seed and arguments are played twice. Each round has its own save folder so
  // that both start without a save; a shared one would hand the second round the progress of the
  // first.
  for (int i = 0; i < 2; ++i) {
    const std::filesystem::path saves = tmp.path() / ("saves" + std::to_string(i));
    const std::filesystem::path report = tmp.path() / ("report" + std::to_string(i) + ".json");
    const RunOutcome r = RunBullrun({"--headless", "--autoplay", "2", "--level", "3", "--seed", "11", "--save-dir",
                                  saves.string(), "--report", report.string(), "--assets", assets});
    ASSERT_EQ(r.code, 0) << r.err;
    outs[i] = r.out;
    reports[i] = ReadFile(report);
    EXPECT_NE(ReadFile(saves / "savegame.json").find("\"SaveData100\""), std::string::npos) << "written on quit";
  }
  EXPECT_EQ(std::count(outs[0].begin(), outs[0].end(), '\n'), 2) << outs[0];
  // rfind with position 0 can only match at the very start, so this is a prefix test.
  EXPECT_EQ(outs[0].rfind("level 3 (", 0), 0u) << "the first level played is the one asked for: " << outs[0];
  EXPECT_NE(reports[0].find("\"levels\": ["), std::string::npos);
  EXPECT_NE(reports[0].find("\"totals\": {"), std::string::npos);
  EXPECT_NE(reports[0].find("\"level\": 3,"), std::string::npos);
  EXPECT_EQ(outs[0], outs[1]);
  EXPECT_EQ(reports[0], reports[1]) << "same save, seed and arguments, same bytes";

  // A report that cannot be written is a failure, said plainly.
  const std::filesystem::path blocker = tmp.path() / "a-file";
  // A regular file stands where the report's folder should be, so opening r.json below it fails
  // whatever the user's rights, which a write-protected folder would not ensure.
  std::ofstream(blocker) << "x";
  const RunOutcome r = RunBullrun({"--headless", "--autoplay", "1", "--save-dir", (tmp.path() / "saves2").string(),
                                "--report", (blocker / "r.json").string(), "--assets", assets});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("the report could not be written"), std::string::npos) << r.err;
}

// The bonus level played headless: its own line and report fields; the saved level stays, so the
// next level played is the one the save holds.
TEST(CommandLine, AutoplayOfTheBonusLevelReportsItAndLeavesTheSavedLevel) {
  testsupport::TempDir tmp("bullrun-bonus");
  ASSERT_TRUE(tmp.ok());
  const std::string assets = std::string(BR_SOURCE_DIR) + "/assets";
  const std::filesystem::path report = tmp.path() / "report.json";
  // Two levels are played: the bonus level 4 first, then the normal level 4, as the save still
  // holds 4. Finishing that one moves the saved level to 5, so a 6 in the report would mean that
  // the bonus level had counted too.
  const RunOutcome r = RunBullrun({"--headless", "--autoplay", "2", "--bonus", "--level", "4", "--save-dir",
                                   (tmp.path() / "saves").string(), "--report", report.string(), "--assets", assets});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("bonus level 4 (vault): won (goal)", 0), 0u) << r.out;
  EXPECT_NE(r.out.find(", top speed "), std::string::npos) << r.out;
  // The leading newline matters: "level 4 (" also occurs inside "bonus level 4 (" on the first
  // line, so without it the check would pass on the bonus line alone.
  EXPECT_NE(r.out.find("\nlevel 4 ("), std::string::npos) << "the bonus level does not advance the saved level: " << r.out;
  const std::string json = ReadFile(report);
  EXPECT_NE(json.find("\"type\": \"bonus\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"topSpeed\": "), std::string::npos) << json;
  EXPECT_NE(json.find("\"bonusLevels\": 1,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"savedLevel\": 5,"), std::string::npos) << "only the normal level 4 advanced it: " << json;
}

// The autopilot's revive switch, and the report's figures agreeing with each other: each revive
// is a revive video watched to its end, the videos add up by placement, and with revives off a
// death is final. The skill-0 pilot on this seed dies on level 7, so both answers show.
TEST(CommandLine, AutoplayRevivesByTheSwitchAndCountsTheVideosWatched) {
  testsupport::TempDir tmp("bullrun-revive");
  ASSERT_TRUE(tmp.ok());
  const std::string assets = std::string(BR_SOURCE_DIR) + "/assets";
  // Both rounds share level, seed and skill and differ in the switch; the save folder and the
  // report are named after it, so neither round sees the other's save.
  for (const char* revive : {"yes", "no"}) {
    SCOPED_TRACE(revive);
    const std::filesystem::path report = tmp.path() / (std::string(revive) + ".json");
    const RunOutcome r = RunBullrun({"--headless", "--autoplay", "3", "--level", "7", "--seed", "2", "--autopilot-skill",
                                     "0", "--autopilot-revive", revive, "--save-dir", (tmp.path() / revive).string(),
                                     "--report", report.string(), "--assets", assets});
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json json = nlohmann::json::parse(ReadFile(report));
    for (const nlohmann::json& level : json["levels"]) {
      int sum = 0;
      for (const auto& [placement, n] : level["videosByPlacement"].items()) sum += n.get<int>();
      EXPECT_EQ(level["videosWatched"], sum) << level;
      // A placement with no videos may be missing from the map, hence the default of 0.
      EXPECT_EQ(level["revives"], level["videosByPlacement"].value("level_fail_qelt", 0)) << level;
      EXPECT_LE(level["multipliersWon"].get<int>() + level["giftsTaken"].get<int>(), sum) << level;
      for (const char* field : {"itemsBought", "itemsWon", "keysSpent", "chestsOpened", "prizesWon", "itemPrizes",
                                "prizeCash", "pairsUnlocked"})
        EXPECT_GE(level[field].get<int>(), 0) << field << " in " << level;
      // Bounds, not equalities: a chest may be counted without a key or a prize to match, but a
      // key spent or a prize won beyond the chests opened is a bookkeeping error.
      EXPECT_LE(level["keysSpent"].get<int>(), level["chestsOpened"].get<int>()) << level;
      EXPECT_LE(level["prizesWon"].get<int>(), level["chestsOpened"].get<int>()) << level;
      // An item prize belongs to two counts, the prizes and the items won, so it may exceed
      // neither: 2 prizes and 1 item won leave room for 1 item prize.
      EXPECT_LE(level["itemPrizes"].get<int>(), std::min(level["prizesWon"].get<int>(), level["itemsWon"].get<int>()))
          << level;
    }
    const nlohmann::json& totals = json["totals"];
    std::istringstream lines(r.out);
    int printed = 0;
    for (std::string line; std::getline(lines, line);)
      printed += line.find(", videos ") != std::string::npos && line.find(", keys spent ") != std::string::npos;
    EXPECT_EQ(printed, 3) << "every level's line carries the figures: " << r.out;
    if (std::string(revive) == "yes") {
      EXPECT_GE(totals["revives"].get<int>(), 1) << "the pilot watched the revive video it was offered";
      EXPECT_GE(totals["videosWatched"], totals["revives"]);
    } else {
      EXPECT_EQ(totals["revives"], 0);
      EXPECT_GE(totals["died"].get<int>(), 1) << "a death with revives off is final";
      // The key itself must be absent, which is stricter than a count of 0.
      EXPECT_FALSE(totals["videosByPlacement"].contains("level_fail_qelt"));
    }
  }
}

}  // namespace

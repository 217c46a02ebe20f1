// The program's exit codes and messages over whole command lines, as a user would type them.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/modes.h"
#include "support/temp_dir.h"

namespace {

struct Outcome {
  int code = -1;
  std::string out, err;
};

Outcome RunBullrun(const std::vector<std::string>& args) {
  Outcome r;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  r.code = app::Run(args);
  r.out = testing::internal::GetCapturedStdout();
  r.err = testing::internal::GetCapturedStderr();
  return r;
}

TEST(CommandLine, ExitCodesAndMessages) {
  testsupport::TempDir tmp("bullrun-cli");
  ASSERT_TRUE(tmp.ok());
  const std::string assets = std::string(BR_SOURCE_DIR) + "/assets";
  const std::string notAssets = tmp.path().string();  // a folder, but without the marker file
  const std::string saves = (tmp.path() / "saves").string();
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* inOutput;  // expected on stdout (code 0) or stderr (otherwise)
  };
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
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += " " + (a.empty() ? std::string("''") : a);
    SCOPED_TRACE("bullrun" + line);
    const Outcome r = RunBullrun(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    const std::string& shown = c.code == 0 ? r.out : r.err;
    EXPECT_NE(shown.find(c.inOutput), std::string::npos) << "stdout: " << r.out << "\nstderr: " << r.err;
    if (c.code == 2) {
      EXPECT_EQ(r.out, "") << "a refused command line runs nothing";
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(saves)) << "print-save only reads";
}

}  // namespace

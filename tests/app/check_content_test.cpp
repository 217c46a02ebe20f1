// `bullrun --check-content` on a copy of the shipped assets: every template the content names
// is resolved or reported, and each problem is told once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/modes.h"
#include "app/options.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// rc starts at -1, which matches neither exit code in the table, so an outcome that was not filled
// in cannot pass.
struct CheckOutcome {
  int rc = -1;
  std::string out, err;
};

// Calls RunMode in this process with hand-filled options, so no command line is parsed. Both
// captures open before the run and are read back after it, which keeps the mode's text out of the
// test log.
CheckOutcome CheckContent(const fs::path& assets) {
  app::Options o;
  o.mode = app::Mode::CheckContent;
  o.assetsDir = assets.string();
  CheckOutcome r;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  r.rc = app::RunMode(o);
  r.out = testing::internal::GetCapturedStdout();
  r.err = testing::internal::GetCapturedStderr();
  return r;
}

// Replaces the first `from` in one file of the copy.
void Replace(const fs::path& file, const std::string& from, const std::string& to) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = text.find(from);
  // A fatal failure here only leaves Replace; the caller goes on with the unedited copy. The case
  // is marked failed all the same, so a row whose text has drifted from the shipped content is
  // noticed.
  ASSERT_NE(at, std::string::npos) << from << " in " << file;
  text.replace(at, from.size(), to);
  // The temporary stream closes at the end of the statement, so the new text is written out before
  // the check reads it.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The search resumes one character after a hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(CheckContent, ReportsEveryUnresolvedTemplateAndEachProblemOnce) {
  struct Case {
    const char* name;
    const char* file;  // "" for the shipped content as it is
    const char* from;
    const char* to;
    int rc;
    const char* expected;  // in stdout when rc is 0, else in stderr
    size_t times;          // how often `expected` appears
  };
  const Case cases[] = {
      {"as shipped", "", "", "", 0, "content OK", 1},
      {"the bonus runner is built", "", "", "", 0, "\"PlayerBonus\"", 0},
      {"the goal step's effect is built", "", "", "", 0, "\"FxMoneyLoseGoalStep\"", 0},
      {"nothing is left unbuilt", "", "", "", 0, "is not built yet", 0},
      {"an island item without a place", "island/island.json", "{\"item\": \"hammock\", \"at\": [-8, 0, -12], \"yaw\": 20},", "", 1,
       "assets/catalogue/items.json: buyableItems[6].internalId: the item \"hammock\" has no place on the island", 1},
      {"an island place naming no item", "island/island.json", "\"item\": \"castle\"", "\"item\": \"casle\"", 1,
       "assets/island/island.json: places[19].item: no catalogue item has the id \"casle\"", 1},
      {"an effect nobody builds", "tuning/player.json", "\"FxRevive\"", "\"FxRevve\"", 1,
       "assets/tuning/player.json: fxRevive: no template recipe named \"FxRevve\" is registered", 1},
      {"an icon nobody builds", "catalogue/items.json", "\"template\": \"IslandItemIcon\"", "\"template\": \"IslandIcon\"", 1,
       "assets/catalogue/items.json: giftMoneyIcon: no template recipe named \"IslandIcon\" is registered", 1},
      {"a broken tuning file", "tuning/camera.json", "{", "{,", 1, "assets/tuning/camera.json: not valid JSON", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir tmp("bullrun-check");
    ASSERT_TRUE(tmp.ok());
    // A fresh copy per row, so one edit cannot show up in the next row's report.
    fs::copy(fs::path(BR_SOURCE_DIR) / "assets", tmp.path() / "assets", fs::copy_options::recursive);
    if (*c.file) Replace(tmp.path() / "assets" / c.file, c.from, c.to);
    const CheckOutcome r = CheckContent(tmp.path() / "assets");
    EXPECT_EQ(r.rc, c.rc) << r.err;
    // An exact count catches both silence and repeats; the rows expecting 0 assert that a text is
    // absent from the output of a successful check.
    EXPECT_EQ(Count(c.rc == 0 ? r.out : r.err, c.expected), c.times) << r.out << r.err;
  }
}

}  // namespace

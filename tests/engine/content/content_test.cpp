/*
 * Builds small asset folders in temporary directories and runs the content code on them: the
 * search for the assets folder, the set that owns loaded assets, and the checks over content
 * files. Faults are expected as collected error lines or log lines, whose text is compared, and
 * not as exceptions. Checks and log listeners are registered for the whole process, so a test that
 * adds one takes it off again, before the assertions that could end it early.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/content/content.h"
#include "support/temp_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

using testsupport::TempDir;

TEST(AssetsDir, LookupOrder) {
  TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  tmp.Write("game/assets/manifest.json", "{}");
  tmp.Write("other/assets/manifest.json", "{}");
  // This folder is called assets but has no manifest.json, the marker that makes a folder count.
  tmp.Write("bare/assets/readme.txt", "no marker here");
  fs::create_directories(tmp.path() / "game/build/bin");
  const fs::path game = tmp.path() / "game/assets", other = tmp.path() / "other/assets";
  const fs::path exe = tmp.path() / "game/build/bin", bare = tmp.path() / "bare";
  // Kept in a named string because the cases hold a bare pointer into it. A temporary would be
  // gone by the time the loop reads it.
  const std::string bareAssets = (bare / "assets").string();

  struct Case {
    const char* name;
    // No value means the option was not given, and the search goes on. An empty path means it was
    // given with nothing in it, which is refused.
    std::optional<fs::path> given;  // the --assets option
    const char* env;
    fs::path programDir, currentDir;
    fs::path expected;  // empty: none found
  };
  // The upward search from game/build/bin passes game/build and stops at game, whose assets folder
  // has the marker. In the refused cases the program folder would have led to a good one, so a
  // wrong explicit choice must end in an error and not fall through to the search.
  const std::vector<Case> cases = {
      {"--assets wins over everything", other, game.c_str(), exe, exe, other},
      {"environment before searching", {}, other.c_str(), exe, exe, other},
      {"upward from the program", {}, nullptr, exe, bare, game},
      {"upward from the current folder", {}, nullptr, bare, tmp.path() / "other", other},
      {"a given folder without marker is refused", fs::path(bareAssets), nullptr, exe, exe, {}},
      {"--assets with an empty folder name", fs::path(), nullptr, exe, exe, {}},
      {"an environment folder without marker is refused", {}, bareAssets.c_str(), exe, exe, {}},
  };
  for (const Case& c : cases) {
    AssetsDirResult r = FindAssetsDir(c.given, c.env, c.programDir, c.currentDir);
    if (c.expected.empty()) {
      EXPECT_FALSE(r.dir) << c.name;
      EXPECT_FALSE(r.error.empty()) << c.name;
    } else {
      ASSERT_TRUE(r.dir) << c.name << ": " << r.error;
      // Both sides are made canonical, since the same folder can be spelt in different ways, for
      // instance through a symbolic link.
      EXPECT_EQ(fs::weakly_canonical(*r.dir), fs::weakly_canonical(c.expected)) << c.name;
    }
  }
}

TEST(AssetsDir, FallsBackToTheSourceTree) {
  TempDir tmp;
  // With no option, no variable and nothing to find above the temporary folder, the source tree is
  // the last place left.
  AssetsDirResult r = FindAssetsDir({}, nullptr, tmp.path(), tmp.path());
  ASSERT_TRUE(r.dir) << r.error;
  EXPECT_EQ(fs::weakly_canonical(*r.dir), fs::weakly_canonical(fs::path(BR_SOURCE_DIR) / "assets"));
}

// Writes its id to the log when destroyed, so a test can read the order of deletion. The log must
// outlive the object.
struct Tracked {
  explicit Tracked(std::vector<int>* log, int id) : log(log), id(id) {}
  ~Tracked() { log->push_back(id); }
  std::vector<int>* log;
  int id;
};
// Stands for a type that was not stored, to ask for an asset under the right name with the wrong
// type.
struct Other {};

TEST(AssetSet, OwnsByNameAndType) {
  std::vector<std::string> lines;
  log::SetPrinting(false);
  engine::Connection listener = log::AddListener([&](LogLevel, std::string_view m) { lines.emplace_back(m); });
  std::vector<int> deleted;
  {
    // The inner block ends the set's life while the vector of ids is still there to be written to
    // and checked.
    AssetSet set;
    Tracked* first = set.Add("speed", std::make_unique<Tracked>(&deleted, 1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(set.Get<Tracked>("speed"), first);

    // A second asset of the same name is dropped; the first stays where pointers expect it.
    EXPECT_EQ(set.Add("speed", std::make_unique<Tracked>(&deleted, 2)), nullptr);
    EXPECT_EQ(deleted, std::vector<int>{2});
    EXPECT_EQ(set.Get<Tracked>("speed"), first);

    EXPECT_EQ(set.Get<Other>("speed"), nullptr);
    EXPECT_EQ(set.Get<Tracked>("nothing"), nullptr);
    // Find is the quiet lookup. The three log lines expected below belong to the second Add and
    // the two failed Gets, so a message from here would make a fourth.
    EXPECT_EQ(set.Find<Tracked>("nothing"), nullptr);
    set.Add("later", std::make_unique<Tracked>(&deleted, 3));
  }
  // Torn down newest first.
  EXPECT_EQ(deleted, (std::vector<int>{2, 3, 1}));
  listener.Disconnect();
  log::SetPrinting(true);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("'speed' already exists"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("'speed' is a engine::(anonymous namespace)::Tracked, not a engine::(anonymous namespace)::Other"),
            std::string::npos)
      << lines[1];
  EXPECT_NE(lines[2].find("'nothing'"), std::string::npos) << lines[2];
}

TEST(ContentChecks, EveryFileParsesAndEveryCheckRuns) {
  TempDir tmp;
  tmp.Write("manifest.json", "{}");
  // The leading comment must be accepted, as this file is expected to give no parse error.
  tmp.Write("tuning/good.json", "// fine\n{\"a\": 1}");
  tmp.Write("levels/bad.json", "{\"a\": }");
  tmp.Write("notes.txt", "not json, not read");
  ContentChecks::Register("test-adds-error", [](const fs::path& dir, ContentErrors& errors) {
    errors.Add(ContentDisplayName(dir, dir / "tuning/good.json"), "a", "expected 2, got 1");
  });
  // A check that throws must become one more error line and not end the run.
  ContentChecks::Register("test-throws", [](const fs::path&, ContentErrors&) { throw std::runtime_error("boom"); });
  ContentErrors errors;
  // The count is of the JSON files read: the manifest, the good one and the bad one. The text file
  // is left out, and the broken file still counts.
  EXPECT_EQ(ContentChecks::RunAll(tmp.path(), errors), 3u);
  ContentChecks::Unregister("test-adds-error");
  ContentChecks::Unregister("test-throws");
  ASSERT_EQ(errors.Count(), 3u) << errors.Text();
  // The parse fault comes first, ahead of those from the registered checks.
  EXPECT_EQ(errors.All()[0].file, "assets/levels/bad.json");
  EXPECT_EQ(errors.All()[1].Line(), "assets/tuning/good.json: a: expected 2, got 1");
  EXPECT_EQ(errors.All()[2].Line(), "content check \"test-throws\": failed: boom");
}

// A file that two checks read (the parse of every file, then its loader) has one fault, told once.
TEST(ContentChecks, ABrokenFileIsReportedOnce) {
  TempDir tmp;
  tmp.Write("manifest.json", "{}");
  tmp.Write("tuning/camera.json", "{\"a\": 1,, }");
  // The double comma has already failed in the parse of every file, and this check loads the same
  // file under the same display name. The second report must not add a line.
  ContentChecks::Register("test-reads-camera", [](const fs::path& dir, ContentErrors& errors) {
    nlohmann::json ignored;
    LoadContentFile(dir / "tuning/camera.json", ContentDisplayName(dir, dir / "tuning/camera.json"), ignored, errors);
  });
  ContentErrors errors;
  ContentChecks::RunAll(tmp.path(), errors);
  ContentChecks::Unregister("test-reads-camera");
  ASSERT_EQ(errors.Count(), 1u) << errors.Text();
  EXPECT_NE(errors.All()[0].Line().find("assets/tuning/camera.json: not valid JSON"), std::string::npos) << errors.Text();
}

// Texts (one a line) must be UTF-8; each bad line is named with its first bad byte.
TEST(ContentChecks, TextFilesMustBeUtf8) {
  struct Case {
    const char* name;
    std::string text;
    const char* expected;  // the whole error text; empty when the file is sound
  };
  // Lines and columns count from 1: in "ab\xff" the bad byte is at column 3. A line is reported
  // once and the reading goes on with the next, as the last case shows with two lines.
  const Case cases[] = {
      {"Chinese and ASCII", "\u5b58\u6b3e\u4e0d\u8db3!\nOK\n", ""},
      {"a stray byte", "fine\nab\xff\n", "assets/text/strings.txt: line 2: not valid UTF-8 (byte 0xFF at column 3); save the file as UTF-8"},
      {"an overlong slash", "\xc0\xaf", "assets/text/strings.txt: line 1: not valid UTF-8 (byte 0xC0 at column 1); save the file as UTF-8"},
      {"a surrogate", "x\xed\xa0\x80", "assets/text/strings.txt: line 1: not valid UTF-8 (byte 0xED at column 2); save the file as UTF-8"},
      {"cut short at the end", "ok\n\xe4\xb8", "assets/text/strings.txt: line 2: not valid UTF-8 (byte 0xE4 at column 1); save the file as UTF-8"},
      {"Latin-1, two lines", "caf\xe9\nna\xefve",
       "assets/text/strings.txt: line 1: not valid UTF-8 (byte 0xE9 at column 4); save the file as UTF-8\n"
       "assets/text/strings.txt: line 2: not valid UTF-8 (byte 0xEF at column 3); save the file as UTF-8"},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case keeps one bad file from adding errors to the next.
    TempDir tmp;
    tmp.Write("manifest.json", "{}");
    tmp.Write("text/strings.txt", c.text);
    ContentErrors errors;
    ContentChecks::RunAll(tmp.path(), errors);
    EXPECT_EQ(errors.Text(), c.expected) << c.name;
  }
}

TEST(ContentChecks, CheckContentExitCode) {
  TempDir tmp;
  tmp.Write("manifest.json", "{}");
  tmp.Write("a.json", "{\"x\": 1}");
  // The folder is passed as the explicit option, so a missing one gives a failed search. That
  // result must end in exit code 1, just as a broken file does.
  EXPECT_EQ(RunCheckContent(FindAssetsDir(tmp.path())), 0);
  tmp.Write("b.json", "[1, 2");
  EXPECT_EQ(RunCheckContent(FindAssetsDir(tmp.path())), 1);
  EXPECT_EQ(RunCheckContent(FindAssetsDir(tmp.path() / "missing")), 1);
}

}  // namespace
}  // namespace engine

/*
 * Loads the shipped tuning and checks both its numbers and the messages the loaders give for bad
 * files. Tests of sound content read the shipped folder directly, while tests of broken content
 * change a temporary copy made by TuningFixture and compare the error text with the line expected.
 * Errors come back in an engine::ContentErrors passed in by the caller, which keeps notes apart
 * from errors. The later tests go on to the asset set, the registered content checks and the
 * template recipes; there the order of registering and checking decides the outcome.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/scene/scene.h"
#include "game/core/template_check.h"
#include "game/core/variables.h"
#include "game/run/track_kinds.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The tests only read from here. Anything that edits or removes a file works on a TuningFixture
// copy, so a failing test can't damage the source tree.
const fs::path kShippedAssets = fs::path(BR_SOURCE_DIR) / "assets";

// A copy of the shipped tuning (and the assets marker) in a fresh folder, to break on purpose.
class TuningFixture {
 public:
  // The tuning alone, or (allContent) a copy of every shipped folder, for running every check
  // that happens to be linked into this program.
  explicit TuningFixture(bool allContent = false) {
    // mkdtemp creates the folder and writes its unique name over the six X characters, so the
    // pattern has to be a writable string that already ends in them.
    std::string pattern = (fs::temp_directory_path() / "br_tuning_XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) root_ = made;
    if (allContent) {
      fs::copy(kShippedAssets, Assets(), fs::copy_options::recursive);
      // The recursive copy has already brought the tuning and the marker along. Going on would
      // copy onto existing files, which fs::copy and fs::copy_file refuse by throwing.
      return;
    }
    // fs::copy creates the target folder itself but not its missing parents, so the assets folder
    // has to exist first.
    fs::create_directories(Assets());
    fs::copy(kShippedAssets / kTuningFolder, Assets() / kTuningFolder, fs::copy_options::recursive);
    fs::copy_file(kShippedAssets / engine::kAssetsMarker, Assets() / engine::kAssetsMarker);
  }
  ~TuningFixture() {
    // The error_code overload reports a failed removal in ec instead of throwing, which matters in
    // a destructor: an exception leaving it would end the test program.
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  fs::path Assets() const { return root_ / "assets"; }
  fs::path File(const std::string& name) const { return Assets() / kTuningFolder / name; }

  // Rewrites one tuning file after `edit` has changed its JSON.
  void Edit(const std::string& name, const std::function<void(json&)>& edit) const {
    engine::ContentErrors errors;
    json j;
    // A failed ASSERT returns from Edit alone: the file stays unedited and the calling test runs
    // on, already marked as failed.
    ASSERT_TRUE(engine::LoadContentFile(File(name), name, j, errors)) << errors.Text();
    edit(j);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the test loads the file again.
    std::ofstream(File(name)) << j.dump(2);
  }

 private:
  fs::path root_;
};

// Builds a curve as the tuning files write it, with each key a [time, value] pair. Keys({{0, 1},
// {3, 1}}) gives {"tangents": "linear", "keys": [[0, 1], [3, 1]]}.
json Keys(std::initializer_list<json> keys, const char* tangents = "linear") {
  return json{{"tangents", tangents}, {"keys", json(keys)}};
}

TEST(Tuning, ShippedTuningLoads) {
  Variables v;
  engine::ContentErrors errors;
  ASSERT_TRUE(LoadVariables(kShippedAssets, v, errors)) << errors.Text();
  TestVariables test;
  EXPECT_TRUE(LoadTestVariables(kShippedAssets, test, errors)) << errors.Text();
  // Both loads above share this list, so it also catches an error that was recorded by a loader
  // that still returned true.
  EXPECT_TRUE(errors.Empty()) << errors.Text();
  EXPECT_GE(v.player.characters.size(), 2u);  // male and female
  EXPECT_FALSE(v.level.levelWins.empty());
  EXPECT_EQ(v.metaVars.maxRvCountOnMetaScreen, 3);
}

// The intent of the tuning, so that an edit that breaks it is noticed.
TEST(Tuning, ShippedTuningKeepsItsDesign) {
  Variables v;
  engine::ContentErrors errors;
  ASSERT_TRUE(LoadVariables(kShippedAssets, v, errors)) << errors.Text();

  // Notes grow in value with height, so large wealth stays a manageable stack.
  const engine::Curve& notes = v.moneyStack.indexToValue;
  // The last key's time is the number of notes with a value of their own: a time of 20 means notes
  // 0 to 19. Rounding keeps a float just under 20 from being cut to 19.
  const int sampled = static_cast<int>(std::nearbyint(notes.GetMaxTime()));
  for (int i = 1; i < sampled; ++i) EXPECT_GE(notes(i), notes(i - 1)) << "note " << i;
  EXPECT_FLOAT_EQ(notes(0), 1.0f) << "a pickup worth 1 should show as one note";
  // Adds up notes from the bottom of the stack until the wealth is reached. Past the last sampled
  // note the index stops at sampled - 1, so further notes repeat that value. Because count++
  // yields the old value, count ends as the number of notes used.
  double wealth = 0.0;
  int count = 0;
  while (wealth < 100000.0) wealth += notes(static_cast<float>(std::min(count++, sampled - 1)));
  EXPECT_LT(count, 300) << "notes needed for a wealth of 100,000";

  // Upgrades always cost more than the last one; start money always grows.
  const int priced = static_cast<int>(v.upgrades.upgradeToPrice.GetMaxTime());
  // Compares each step with the one before, up to and including the last whole upgrade on the
  // price curve. The price has to rise strictly, while the start money may stay level but not
  // drop.
  for (int n = 1; n <= priced; ++n) {
    EXPECT_GT(v.upgrades.upgradeToPrice(n), v.upgrades.upgradeToPrice(n - 1)) << n;
    EXPECT_GE(v.upgrades.upgradesToStartMoney(n), v.upgrades.upgradesToStartMoney(n - 1)) << n;
  }
  // Rounded before the comparison, so a start value of 0.4, which is above 0 but rounds to no
  // money, fails too.
  EXPECT_GT(std::nearbyint(v.upgrades.upgradesToStartMoney(0)), 0.0f) << "a new player starts with money";

  // The graph shortens slowly with the level and never lengthens.
  const engine::Curve& graph = v.board.levelToGraphDuration;
  // Starts at 2 because levels count from 1 and each is compared with its predecessor. A constant
  // curve would pass this loop; the strict comparison of levels 1 and 100 below rules it out.
  for (int level = 2; level <= 300; ++level) EXPECT_LE(graph(level), graph(level - 1)) << level;
  EXPECT_GT(graph(1), graph(100));
  // Bounds the shortening: if level 1 lasted 4 seconds, level 300 would have to last more than 2.
  EXPECT_GT(graph(300), 0.5f * graph(1));
}

// One way to break one tuning file, with the full text the loader must answer with.
struct BadCase {
  const char* name;
  const char* file;
  std::function<void(json&)> edit;
  const char* expected;  // the one error line
};

TEST(Tuning, BadTuningGetsOneClearMessage) {
  // Each edit breaks a single rule, so a single line can be expected. "misspelt field" adds "sped"
  // and leaves "speed" in place, which avoids a second error for a missing field. In "negative
  // price" the line from 100 down to -100 gives 0 at upgrade 1, which is allowed, so the message
  // names upgrade 2. The bonus case sets endSpeed equal to maxSpeed, as equality is already
  // refused.
  const std::vector<BadCase> cases = {
      {"negative speed", "player.json", [](json& j) { j["speed"] = -3; },
       "assets/tuning/player.json: speed: expected a number above 0, got -3"},
      {"zero maxX", "player.json", [](json& j) { j["maxX"] = 0; },
       "assets/tuning/player.json: maxX: expected a number above 0, got 0"},
      {"one graph point", "board.json", [](json& j) { j["pointCount"] = 1; },
       "assets/tuning/board.json: pointCount: expected a whole number from 2 to 10000, got 1"},
      {"zero percent per unit", "board.json", [](json& j) { j["percentPerUnitY"] = 0; },
       "assets/tuning/board.json: percentPerUnitY: expected a whole number other than 0, got 0"},
      {"missing field", "player.json", [](json& j) { j.erase("crashSpeed"); },
       "assets/tuning/player.json: crashSpeed: missing, expected a number above 0"},
      {"wrong type", "input.json", [](json& j) { j["touchToMove"] = "fast"; },
       "assets/tuning/input.json: touchToMove: expected a number above 0, got \"fast\""},
      {"misspelt field", "player.json", [](json& j) { j["sped"] = 9; },
       "assets/tuning/player.json: sped: unknown field (misspelt, or not part of this record?)"},
      {"no characters", "player.json", [](json& j) { j["characters"] = json::array(); },
       "assets/tuning/player.json: characters: expected an array of at least 1 template(s), got 0 entries"},
      {"no level-win sets", "level.json", [](json& j) { j["levelWins"] = json::array(); },
       "assets/tuning/level.json: levelWins: expected an array of at least 1 template(s), got 0 entries"},
      {"note table too short", "money_stack.json",
       [](json& j) { j["indexToValue"] = Keys({{0, 1}, {0.6, 1}}); },
       "assets/tuning/money_stack.json: indexToValue: the last key's time is 0.6, expected 1 or more (the stack "
       "samples one note value per whole number below it)"},
      {"a note worth nothing", "money_stack.json",
       [](json& j) { j["indexToValue"] = Keys({{0, 1}, {1, 0}, {3, 1}}); },
       "assets/tuning/money_stack.json: indexToValue: gives 0 for note 1, expected every note to be worth above 0"},
      {"graph duration reaching 0", "board.json",
       [](json& j) { j["levelToGraphDuration"] = Keys({{1, 4}, {50, 0}}); },
       "assets/tuning/board.json: levelToGraphDuration: gives 0 at level 50, expected a duration above 0 seconds"},
      {"negative price", "upgrades.json", [](json& j) { j["upgradeToPrice"] = Keys({{0, 100}, {2, -100}}); },
       "assets/tuning/upgrades.json: upgradeToPrice: gives -100 at upgrades bought 2, expected a whole amount of 0 or "
       "more that fits the save record"},
      {"camera mix above 1", "camera.json", [](json& j) { j["stackHeightToFollowMix"] = Keys({{0, 2}, {10, 2}}, "flat"); },
       "assets/tuning/camera.json: stackHeightToFollowMix: gives 2 at 0, expected values from 0 to 1"},
      {"progress curve past 1", "player.json", [](json& j) { j["jumpPadJump"] = Keys({{0, 0}, {2, 0}}); },
       "assets/tuning/player.json: jumpPadJump: keys span 0 to 2, expected 0 to 1 (the input is a progress from 0 "
       "to 1)"},
      {"bad colour", "board.json", [](json& j) { j["positive"] = "green"; },
       "assets/tuning/board.json: positive: expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b(, a)] with "
       "channels from 0 to 1, got \"green\""},
      {"a bonus slide that could never go on", "bonus.json", [](json& j) { j["endSpeed"] = 40; },
       "assets/tuning/bonus.json: endSpeed: is 40, expected less than maxSpeed (40): a pickup must be able to keep "
       "the slide going"},
      {"a bonus pointer that never sweeps", "bonus.json", [](json& j) { j["tapSweepSeconds"] = 0; },
       "assets/tuning/bonus.json: tapSweepSeconds: expected a number above 0, got 0"},
      {"a field in the empty record", "test_variables.json", [](json& j) { j["use"] = true; },
       "assets/tuning/test_variables.json: use: unknown field (misspelt, or not part of this record?)"},
  };
  for (const BadCase& c : cases) {
    // A fresh copy for each case, so no edit is left over to add its own error to the next one.
    TuningFixture fixture;
    fixture.Edit(c.file, c.edit);
    engine::ContentErrors errors;
    Variables v;
    TestVariables t;
    // The second load runs only if the first succeeds. The case that edits test_variables.json
    // relies on this: its error must come with the other records loading cleanly.
    const bool ok = LoadVariables(fixture.Assets(), v, errors) && LoadTestVariables(fixture.Assets(), t, errors);
    EXPECT_FALSE(ok) << c.name;
    // Comparing the whole text, not searching in it, also fails on any extra error line.
    EXPECT_EQ(errors.Text(), c.expected) << c.name;
  }
}

TEST(Tuning, UnreadableFilesAreReportedByName) {
  TuningFixture fixture;
  fs::remove(fixture.File("bonus.json"));
  // The comma before the closing brace makes this invalid JSON.
  std::ofstream(fixture.File("camera.json")) << "{ \"followTargetXmod\": 0.5, }";
  engine::ContentErrors errors;
  Variables v;
  // A marker value: if the failed load wrote even part of its result into v, the comparison at the
  // end would no longer find 123.
  v.player.speed = 123.0f;
  EXPECT_FALSE(LoadVariables(fixture.Assets(), v, errors));
  // Two errors show that loading goes on after the first bad file. This has to be an ASSERT, since
  // the lines below index both entries.
  ASSERT_EQ(errors.Count(), 2u) << errors.Text();
  // rfind with position 0 matches only at the start of the line, making this a "starts with" test.
  // The rest of the line is left open because it carries the JSON parser's own wording.
  EXPECT_EQ(errors.All()[0].Line().rfind("assets/tuning/camera.json: not valid JSON: parse error at line 1", 0), 0u)
      << errors.All()[0].Line();
  EXPECT_EQ(errors.All()[1].Line(),
            "assets/tuning/bonus.json: cannot be opened (missing file, or no permission to read it)");
  EXPECT_EQ(v.player.speed, 123.0f) << "a failed load leaves the record as it was";
}

TEST(Tuning, AssetSetGetsTheRecordsOnlyWhenSound) {
  TuningFixture fixture;
  {
    engine::AssetSet assets;
    engine::ContentErrors errors;
    ASSERT_TRUE(LoadTuningAssets(fixture.Assets(), assets, errors)) << errors.Text();
    const Variables* v = assets.Get<Variables>("Variables");
    ASSERT_NE(v, nullptr);
    EXPECT_GT(v->player.speed, 0.0f);
    EXPECT_NE(assets.Get<TestVariables>("TestVariables"), nullptr);
    // A second load would leave pointers to the first record dangling: refused, and said so.
    engine::ContentErrors again;
    EXPECT_FALSE(LoadTuningAssets(fixture.Assets(), assets, again));
    EXPECT_EQ(again.Text(), "assets/tuning: already loaded into this asset set (load the tuning once)");
    // The same address as before the refused load, so pointers handed out earlier still hold.
    EXPECT_EQ(assets.Get<Variables>("Variables"), v);
  }
  fixture.Edit("player.json", [](json& j) { j["speed"] = 0; });
  engine::AssetSet assets;
  engine::ContentErrors errors;
  EXPECT_FALSE(LoadTuningAssets(fixture.Assets(), assets, errors));
  // One bad field keeps the whole tuning out: the set stays empty, without even the records that
  // were sound.
  EXPECT_EQ(assets.Count(), 0u);
  EXPECT_EQ(engine::ReportContentErrors(errors), 1);
}

TEST(Tuning, ContentCheckCoversTheTuning) {
  // Without this, a tuning check that was never registered would let the clean run below pass with
  // nothing checked.
  ASSERT_TRUE(engine::ContentChecks::Has("tuning"));
  // Which other loaders' checks are linked in depends on the linker, so they all get content,
  // and the level check its track kinds, as the check mode gives them.
  TuningFixture fixture(/*allContent=*/true);
  RegisterTrackKinds();
  {
    // The unedited copy has to pass first, so that the error after the edit can come only from
    // that edit.
    engine::ContentErrors errors;
    engine::ContentChecks::RunAll(fixture.Assets(), errors);
    EXPECT_TRUE(errors.Empty()) << errors.Text();
  }
  fixture.Edit("board.json", [](json& j) { j["pointCount"] = 1; });
  engine::ContentErrors errors;
  engine::ContentChecks::RunAll(fixture.Assets(), errors);
  EXPECT_EQ(errors.Text(), "assets/tuning/board.json: pointCount: expected a whole number from 2 to 10000, got 1");
  EXPECT_EQ(engine::RunCheckContent(engine::FindAssetsDir(fixture.Assets())), 1);
}

TEST(Tuning, TemplateReferencesAreCheckedAgainstTheRecipes) {
  Variables v;
  engine::ContentErrors loadErrors;
  ASSERT_TRUE(LoadVariables(kShippedAssets, v, loadErrors)) << loadErrors.Text();
  // The bonus runner is built now: without its recipe registered it is an error like any other.
  const std::string missing = "assets/tuning/bonus.json: playerTemplate: no template recipe named \"" +
                              v.bonus.playerTemplate.Recipe() + "\" is registered";
  // Runs the check again on the current v, which is captured by reference, and returns errors and
  // then notes. The newline put in front lets a search for "\n" + line + "\n" match a whole line
  // even when it comes first.
  auto lines = [&] {
    engine::ContentErrors errors;
    CheckVariablesTemplates(v, errors);
    std::string notes;
    for (const engine::ContentError& n : errors.Notes()) notes += n.Line() + "\n";
    return "\n" + errors.Text() + "\n" + notes;
  };
  // Whether the shipped recipe is registered depends on what is linked into this program, so the
  // error is expected only when it is absent.
  if (!v.bonus.playerTemplate.HasRecipe()) {
    EXPECT_NE(lines().find("\n" + missing + "\n"), std::string::npos) << lines();
  }
  // Points the reference at a recipe of the test's own, registered on the next line, so the
  // outcome no longer depends on the shipped one.
  v.bonus.playerTemplate = engine::TemplateRef("TuningTestBonusPlayer");
  engine::Templates::Register("TuningTestBonusPlayer", [](engine::Object&, const json&) {});
  EXPECT_EQ(lines().find("bonus.json: playerTemplate"), std::string::npos) << lines();
  // Appended behind the shipped entries, so the message must carry the last index: with 3 shipped
  // sets it would be levelWins[3].
  v.level.levelWins.push_back(engine::TemplateRef("NoSuchLevelWin"));
  const std::string last = "levelWins[" + std::to_string(v.level.levelWins.size() - 1) + "]: no template recipe named "
                           "\"NoSuchLevelWin\" is registered";
  EXPECT_NE(lines().find(last), std::string::npos) << lines();
}

// Every template content names resolves, or is listed as not built yet; a listed name that is
// built must leave the list, so the list only shrinks.
TEST(Tuning, NotBuiltYetListOnlyShrinks) {
  struct Case {
    const char* recipe;
    bool registered;
    const char* expectedError;  // "" when none
    const char* expectedNote;   // "" when none
  };
  // Every shipped template is built: a name listed for this test stands for the next one.
  const ScopedNotBuiltYet listed({"TuningTestNotBuiltYet"});
  // The three outcomes of a check: a listed name without a recipe gives a note, an unlisted one
  // without a recipe gives an error, and a registered one gives neither.
  const Case cases[] = {
      {"TuningTestNotBuiltYet", false, "", "f.json: p: template \"TuningTestNotBuiltYet\" is not built yet"},
      {"NoSuchThing", false, "f.json: p: no template recipe named \"NoSuchThing\" is registered", ""},
      {"TuningTestBuiltNow", true, "", ""},
  };
  engine::Templates::Register("TuningTestBuiltNow", [](engine::Object&, const json&) {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recipe);
    engine::ContentErrors errors;
    CheckTemplateRef(engine::TemplateRef(c.recipe), "f.json", "p", errors);
    EXPECT_EQ(errors.Text(), c.expectedError);
    EXPECT_EQ(errors.Notes().empty() ? std::string() : errors.Notes()[0].Line(), c.expectedNote);
    // A name counts as not built yet exactly when its case expects a note.
    EXPECT_EQ(IsNotBuiltYet(c.recipe), std::string(c.expectedNote).size() > 0);
  }
  // A listed template whose recipe has landed is an error until it leaves the list.
  engine::Templates::Register("TuningTestNotBuiltYet", [](engine::Object&, const json&) {});
  engine::ContentErrors errors;
  CheckTemplateRef(engine::TemplateRef("TuningTestNotBuiltYet"), "f.json", "p", errors);
  EXPECT_NE(errors.Text().find("f.json: p: \"TuningTestNotBuiltYet\" is built now: remove it from the not-built-yet list"), std::string::npos)
      << errors.Text();
  // The name is still on the list here; having a recipe is enough to make the answer false.
  EXPECT_FALSE(IsNotBuiltYet("TuningTestNotBuiltYet"));
}

}  // namespace

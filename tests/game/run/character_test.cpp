// Characters: the game's own character files load and build with their outfit ladder; the
// ladder picks outfits by wealth; broken character files, and controllers that lack a name the
// code uses, are refused naming file and field.
#include "game/run/character.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/content/content_reader.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/run/character_content.h"
#include "support/temp_dir.h"

namespace {

// Built from the source folder set at compile time, so the tests find the files from any working
// directory.
const std::filesystem::path kAssets = std::filesystem::path(BR_SOURCE_DIR) / "assets";
const std::filesystem::path kFixtureController =
    std::filesystem::path(BR_SOURCE_DIR) / "tests" / "game" / "run" / "fixture" / "anim" / "runner.json";

// Writes a character (and its controller) into a fresh assets folder and loads it.
std::vector<CharacterDef> LoadOne(const testsupport::TempDir& dir, const std::string& character,
                                  const std::string& controller, engine::ContentErrors& errors) {
  // The temporary folder stands in for the assets folder, so the layout must match what the
  // character file refers to: its animation field names anim/runner.json relative to this root.
  std::filesystem::create_directories(dir.path() / "characters");
  std::filesystem::create_directories(dir.path() / "anim");
  // Each stream is a temporary that closes at the end of its statement, so both files are fully
  // written before LoadCharacters reads them.
  std::ofstream(dir.path() / "characters" / "t.json") << character;
  std::ofstream(dir.path() / "anim" / "runner.json") << controller;
  return LoadCharacters(dir.path(), errors);
}

// Changes only the first match. The assert makes a case fail loudly when its search text no longer
// occurs in the source; otherwise the file would stay valid and the case would test nothing. A
// failed assert leaves only this helper, not the calling test.
void Replace(std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// An empty reference counts as inactive. Only the part's own active flag is read, not that of its
// parents.
int ActiveParts(const Outfit& o) {
  int n = 0;
  for (const auto& p : o.parts) n += p.Get() && p->ActiveSelf();
  return n;
}

TEST(CharacterContentTest, BothCharactersLoadAndBuildWithFiveOutfitsPoorestFirst) {
  engine::ContentErrors errors;
  std::vector<CharacterDef> defs = LoadCharacters(kAssets, errors);
  ASSERT_TRUE(errors.Empty()) << errors.Text();
  ASSERT_EQ(defs.size(), 2u);
  // The recipes must be registered before Instantiate can find the characters by name, and only
  // after the load is known to have no errors.
  RegisterCharacterRecipes(defs);
  engine::Scene scene;
  for (const char* name : {"CharacterMale", "CharacterFemale"}) {
    engine::Object* o = scene.Instantiate(name);
    ASSERT_NE(o, nullptr) << name;
    Character* c = o->GetComponent<Character>();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->OutfitCount(), 5) << name;
    // A freshly built character wears nothing yet: the index is -1 until the first SetOutFit.
    EXPECT_EQ(c->OutfitIndex(), -1);
    ASSERT_NE(c->Hips(), nullptr);
    EXPECT_GT(c->Hips()->Position().y, 0.5f);
    // Starts at 1 so that every rung has a neighbour below it. The comparison is strict, so two
    // outfits of the game's own files may not share a threshold, though the ladder itself can
    // handle that.
    for (int i = 1; i < c->OutfitCount(); ++i)
      EXPECT_LT(c->GetOutfit(i - 1)->MinWealth(), c->GetOutfit(i)->MinWealth()) << name << " rung " << i;
    c->SetOutFit(2);
    // Putting on one outfit must also hide the parts of the others, so exactly index 2 may have
    // active parts.
    for (int i = 0; i < c->OutfitCount(); ++i)
      EXPECT_EQ(ActiveParts(*c->GetOutfit(i)) > 0, i == 2) << name << " outfit " << i;
    EXPECT_EQ(c->GetCurrentTitle(), c->GetOutfit(2)->Title());
  }
}

// A character built by hand with thresholds 0, 50, 200 (and a second 50 added after the first).
class LadderTest : public ::testing::Test {
 protected:
  // The outfits are created out of order, the richest first, so a correct ladder proves that they
  // were sorted. The Character is added last, when its outfit children already exist, and is not
  // handed a list of them.
  void SetUp() override {
    engine::Object& root = scene.CreateObject("Character");
    for (auto [title, wealth] : {std::pair{"top", 200}, {"poor", 0}, {"middle", 50}, {"middle too", 50}}) {
      auto& o = scene.CreateObject(title, &root).AddComponent<Outfit>();
      o.title = title;
      o.minWealth = wealth;
      // The part hangs under the root and not under its outfit; the parts list alone ties the two
      // together.
      o.parts.push_back(&scene.CreateObject("part", &root));
    }
    character = &root.AddComponent<Character>();
  }
  engine::Scene scene;
  Character* character = nullptr;
};

// Sorted, the ladder is poor 0, middle 50, middle too 50, top 200. Only a stable sort keeps the
// two equal rungs in child order.
TEST_F(LadderTest, PicksTheLastRungTheWealthReachesInAStableOrder) {
  ASSERT_EQ(character->OutfitCount(), 4);
  EXPECT_EQ(character->GetOutfit(1)->Title(), "middle") << "equal thresholds keep their child order";
  EXPECT_EQ(character->GetOutfit(2)->Title(), "middle too");
  // The last rung whose threshold is reached wins: 49.9 stays on 0, while 50 reaches both equal
  // rungs and gives 2, as does 199.9. A wealth below the lowest threshold, such as -5, still gives
  // rung 0.
  struct Case { float wealth; int index; } cases[] = {{49.9f, 0}, {50, 2}, {10000, 3}, {-5, 0}, {0, 0}, {199.9f, 2}};
  for (const Case& c : cases) EXPECT_EQ(character->GetOutfitIndex(c.wealth), c.index) << c.wealth;
  // A rung's range runs up to the next rung's threshold, so rung 0 spans 0 to 50. The top rung has
  // no next one and gets a width of 10, hence 200 to 210.
  EXPECT_EQ(character->GetWealthSizeOnLevel(3), KovraBase::MinMax(200, 210));
  EXPECT_EQ(character->GetWealthSizeOnLevel(0), KovraBase::MinMax(0, 50));
  // An index outside the ladder is clamped to its ends: with four outfits, 99 becomes 3 and -3
  // becomes 0.
  character->SetOutFit(99);
  EXPECT_EQ(character->OutfitIndex(), 3);
  EXPECT_EQ(character->GetCurrentTitle(), "top");
  character->SetOutFit(-3);
  EXPECT_EQ(character->OutfitIndex(), 0);
}

// The smallest character the tests treat as valid. The cases below find their text in it
// literally, spaces included, so a change in its layout has to be carried over to them.
const std::string kGoodCharacter = R"({"template": "T", "hips": "Hips", "animation": "anim/runner.json",
    "blink": {"color": "#ffffff", "duration": 0.1},
    "bones": [{"name": "Hips", "at": [0, 1, 0]}, {"name": "Head", "parent": "Hips", "at": [0, 0.5, 0]}],
    "body": [{"bone": "Head", "shape": "sphere", "color": "#ffffff", "size": [0.4, 0.4, 0.4]}],
    "clothes": [{"bone": "Hips", "slot": "shirt", "shape": "box", "size": [0.5, 0.5, 0.3]}],
    "outfits": [{"title": "a", "minWealth": 0, "walkAnimation": 0, "colors": {"shirt": "#ff0000"}, "parts": []}]})";

// Each case breaks one thing in the good file and names the field expected in the error. The first
// case changes nothing and must load cleanly, which shows that the errors in the others come from
// their change alone.
TEST(CharacterContentTest, BrokenCharacterFilesNameTheFileAndTheField) {
  const std::string& good = kGoodCharacter;
  struct Case { std::string from, to, field; } cases[] = {
      {"", "", ""},
      {R"("outfits": [{"title": "a", "minWealth": 0, "walkAnimation": 0, "colors": {"shirt": "#ff0000"}, "parts": []}])",
       R"("outfits": [])", "outfits"},
      {R"("parent": "Hips")", R"("parent": "Neck")", "bones[1].parent"},
      {R"({"bone": "Head", "shape")", R"({"bone": "Tail", "shape")", "body[0].bone"},
      {R"("colors": {"shirt": "#ff0000"})", R"("colors": {})", "outfits[0].colors.shirt"},
      {R"("walkAnimation": 0)", R"("walkAnimation": 7)", "outfits[0].walkAnimation"},
      {R"("hips": "Hips")", R"("hips": "Pelvis")", "hips"},
      {R"("shape": "box")", R"("shape": "blob")", "clothes[0].shape"},
      {R"("animation": "anim/runner.json")", R"("animation": "anim/none.json")", "animation"},
      {R"("at": [0, 1, 0]})", R"("at": [0, 1, 0], "body": {"shape": "blob", "mass": 1}})", "bones[0].body.shape"},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir("br_characters");
    std::string text = good;
    if (!c.from.empty()) Replace(text, c.from, c.to);
    engine::ContentErrors errors;
    // The controller is the intact fixture, so an error can only come from the character file.
    const std::vector<CharacterDef> defs = LoadOne(dir, text, testsupport::ReadFile(kFixtureController), errors);
    if (c.field.empty()) {
      EXPECT_TRUE(errors.Empty()) << errors.Text();
      continue;
    }
    // An assert and not an expect, because the next lines read the first error and there must be
    // one.
    ASSERT_FALSE(errors.Empty()) << "accepted a file with a broken " << c.field;
    EXPECT_EQ(errors.All()[0].file, "assets/characters/t.json");
    // Only the first error is compared, since one broken value may lead to further ones.
    EXPECT_EQ(errors.All()[0].path, c.field) << errors.Text();
  }
}

// The check the game runs at load and in --check-content: a controller that lacks a name the
// character's code gives the animator (or has it as another kind) is refused, naming the
// controller file and the field.
TEST(CharacterContentTest, AControllerWithoutANameTheCodeUsesIsRefused) {
  // Covers a missing parameter, one of the wrong kind, a renamed one and a missing state. The last
  // row has an empty field and must be accepted: the upper layer there has no behaviours, no empty
  // state and another default, so only the names the code uses are required.
  struct Case { std::string from, to, field; } cases[] = {
      {R"({"name": "slide", "type": "trigger"},)", "", "parameters"},
      {R"({"name": "walking", "type": "bool"})", R"({"name": "walking", "type": "trigger"})", "parameters"},
      {R"({"name": "bonus_run_blend", "type": "float"})", R"({"name": "bonus_run_mix", "type": "float"})", "parameters"},
      {R"({"name": "win", "behaviours": ["PlayerSMB"]}, )", "", "layers"},
      {R"({"name": "upper_body", "weight": 0, "default": "empty",
     "states": [{"name": "empty"}, {"name": "win", "behaviours": ["PlayerSMB"]}, {"name": "loose", "behaviours": ["PlayerSMB"]}],
     "transitions": []})", R"({"name": "upper_body", "weight": 0, "default": "win",
     "states": [{"name": "win"}, {"name": "loose"}], "transitions": []})", ""},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir("br_character_anim");
    // The fixture is read afresh for every case and edited in memory, so the changes neither add
    // up nor reach the file on disk.
    std::string controller = testsupport::ReadFile(kFixtureController);
    Replace(controller, c.from, c.to);
    engine::ContentErrors errors;
    const std::vector<CharacterDef> defs = LoadOne(dir, kGoodCharacter, controller, errors);
    if (c.field.empty()) {
      EXPECT_TRUE(errors.Empty()) << errors.Text();
      ASSERT_EQ(defs.size(), 1u);
      EXPECT_NE(defs[0].animation, nullptr);
      continue;
    }
    ASSERT_FALSE(errors.Empty()) << "accepted a controller after replacing " << c.from;
    EXPECT_EQ(errors.All()[0].file, "assets/anim/runner.json");
    EXPECT_EQ(errors.All()[0].path, c.field) << errors.Text();
    // The character itself is still returned when its controller is refused; only its animation is
    // left null.
    ASSERT_EQ(defs.size(), 1u);
    EXPECT_EQ(defs[0].animation, nullptr) << "a refused controller must not be played";
  }
  // Without the upper-body layer there is nowhere for the reactions to play.
  testsupport::TempDir dir("br_character_anim");
  std::string controller = testsupport::ReadFile(kFixtureController);
  // The match begins at the comma before the layer, so erasing from there up to the bracket that
  // closes the layers array removes the last entry and leaves valid JSON.
  const size_t upper = controller.find(R"(,
    {"name": "upper_body")");
  ASSERT_NE(upper, std::string::npos);
  controller.erase(upper, controller.find("\n  ]\n}") - upper);
  engine::ContentErrors errors;
  LoadOne(dir, kGoodCharacter, controller, errors);
  ASSERT_FALSE(errors.Empty());
  bool namedLayers = false;
  // Any of the errors may be the one looked for, as the missing layer may be reported along with
  // others and their order is not the point here.
  for (const auto& e : errors.All()) namedLayers |= e.file == "assets/anim/runner.json" && e.path == "layers";
  EXPECT_TRUE(namedLayers) << errors.Text();
}

}  // namespace

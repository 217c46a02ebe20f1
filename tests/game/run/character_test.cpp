// Characters: the game's own character files load and build with their outfit ladder; the
// ladder picks outfits by wealth; broken character files are refused naming file and field.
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

const std::filesystem::path kAssets = std::filesystem::path(BR_SOURCE_DIR) / "assets";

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
  RegisterCharacterRecipes(defs);
  engine::Scene scene;
  for (const char* name : {"CharacterMale", "CharacterFemale"}) {
    engine::Object* o = scene.Instantiate(name);
    ASSERT_NE(o, nullptr) << name;
    Character* c = o->GetComponent<Character>();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->OutfitCount(), 5) << name;
    EXPECT_EQ(c->OutfitIndex(), -1);
    ASSERT_NE(c->Hips(), nullptr);
    EXPECT_GT(c->Hips()->Position().y, 0.5f);
    for (int i = 1; i < c->OutfitCount(); ++i)
      EXPECT_LT(c->GetOutfit(i - 1)->MinWealth(), c->GetOutfit(i)->MinWealth()) << name << " rung " << i;
    c->SetOutFit(2);
    for (int i = 0; i < c->OutfitCount(); ++i)
      EXPECT_EQ(ActiveParts(*c->GetOutfit(i)) > 0, i == 2) << name << " outfit " << i;
    EXPECT_EQ(c->GetCurrentTitle(), c->GetOutfit(2)->Title());
  }
}

// A character built by hand with thresholds 0, 50, 200 (and a second 50 added after the first).
class LadderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Object& root = scene.CreateObject("Character");
    for (auto [title, wealth] : {std::pair{"top", 200}, {"poor", 0}, {"middle", 50}, {"middle too", 50}}) {
      auto& o = scene.CreateObject(title, &root).AddComponent<Outfit>();
      o.title = title;
      o.minWealth = wealth;
      o.parts.push_back(&scene.CreateObject("part", &root));
    }
    character = &root.AddComponent<Character>();
  }
  engine::Scene scene;
  Character* character = nullptr;
};

TEST_F(LadderTest, PicksTheLastRungTheWealthReachesInAStableOrder) {
  ASSERT_EQ(character->OutfitCount(), 4);
  EXPECT_EQ(character->GetOutfit(1)->Title(), "middle") << "equal thresholds keep their child order";
  EXPECT_EQ(character->GetOutfit(2)->Title(), "middle too");
  struct Case { float wealth; int index; } cases[] = {{49.9f, 0}, {50, 2}, {10000, 3}, {-5, 0}, {0, 0}, {199.9f, 2}};
  for (const Case& c : cases) EXPECT_EQ(character->GetOutfitIndex(c.wealth), c.index) << c.wealth;
  EXPECT_EQ(character->GetWealthSizeOnLevel(3), KovraBase::MinMax(200, 210));
  EXPECT_EQ(character->GetWealthSizeOnLevel(0), KovraBase::MinMax(0, 50));
  character->SetOutFit(99);
  EXPECT_EQ(character->OutfitIndex(), 3);
  EXPECT_EQ(character->GetCurrentTitle(), "top");
  character->SetOutFit(-3);
  EXPECT_EQ(character->OutfitIndex(), 0);
}

TEST(CharacterContentTest, BrokenCharacterFilesNameTheFileAndTheField) {
  const std::string good = R"({"template": "T", "hips": "Hips", "blink": {"color": "#ffffff", "duration": 0.1},
    "bones": [{"name": "Hips", "at": [0, 1, 0]}, {"name": "Head", "parent": "Hips", "at": [0, 0.5, 0]}],
    "body": [{"bone": "Head", "shape": "sphere", "color": "#ffffff", "size": [0.4, 0.4, 0.4]}],
    "clothes": [{"bone": "Hips", "slot": "shirt", "shape": "box", "size": [0.5, 0.5, 0.3]}],
    "outfits": [{"title": "a", "minWealth": 0, "walkAnimation": 0, "colors": {"shirt": "#ff0000"}, "parts": []}]})";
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
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir("br_characters");
    std::filesystem::create_directories(dir.path() / "characters");
    std::string text = good;
    if (!c.from.empty()) {
      const size_t at = text.find(c.from);
      ASSERT_NE(at, std::string::npos) << c.from;
      text.replace(at, c.from.size(), c.to);
    }
    std::ofstream(dir.path() / "characters" / "t.json") << text;
    engine::ContentErrors errors;
    const std::vector<CharacterDef> defs = LoadCharacters(dir.path(), errors);
    if (c.field.empty()) {
      EXPECT_TRUE(errors.Empty()) << errors.Text();
      continue;
    }
    ASSERT_FALSE(errors.Empty()) << "accepted a file with a broken " << c.field;
    EXPECT_EQ(errors.All()[0].file, "assets/characters/t.json");
    EXPECT_EQ(errors.All()[0].path, c.field) << errors.Text();
  }
}

}  // namespace

// Fonts: UTF-8 decoding, the glyph atlas covering the game's texts, layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/log/log.h"
#include "engine/platform/platform.h"
#include "engine/render/font.h"
#include "engine/render/render.h"
#include "support/temp_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

TEST(Utf8, DecodesAndReplacesMalformedSequences) {
  struct Case {
    const char* name;
    std::string in;
    std::vector<uint32_t> out;
  };
  const Case cases[] = {
      {"ascii", "a!", {'a', '!'}},
      {"two, three and four bytes", "\xC3\xA9\xE5\xAD\x98\xF0\x9F\x92\xB0", {0xE9, 0x5B58, 0x1F4B0}},
      {"lone continuation byte", "a\x80" "b", {'a', 0xFFFD, 'b'}},
      {"truncated at the end", "\xE5\xAD", {0xFFFD, 0xFFFD}},
      {"overlong slash", "\xC0\xAF", {0xFFFD, 0xFFFD}},
      {"surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {"bad byte then a good character", "\xFF\xE5\xAD\x98", {0xFFFD, 0x5B58}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.in), c.out) << c.name;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool HasCjk(const std::string& s) {
  for (uint32_t cp : DecodeUtf8(s))
    if (cp >= 0x3000) return true;
  return false;
}

// The double-quoted strings of a source or JSON text (escapes kept as written).
std::vector<std::string> QuotedTexts(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    std::string q;
    size_t j = i + 1;
    for (; j < text.size() && text[j] != '"' && text[j] != '\n'; ++j) {
      if (text[j] == '\\' && j + 1 < text.size()) q += text[j++];
      q += text[j];
    }
    if (j < text.size() && text[j] == '"') out.push_back(q);
    i = j;
  }
  return out;
}

// Every quoted text holding a Chinese character in the game's code and content.
std::set<std::string> GameTexts() {
  std::set<std::string> out;
  const fs::path root = BR_SOURCE_DIR;
  for (const char* dir : {"src/game", "src/sdk", "assets"}) {
    if (!fs::exists(root / dir)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root / dir)) {
      const std::string ext = e.path().extension().string();
      if (ext != ".cpp" && ext != ".h" && ext != ".json") continue;
      const std::string text = ReadAll(e.path());
      for (const std::string& q : QuotedTexts(text))
        if (HasCjk(q)) out.insert(q);
    }
  }
  return out;
}

class GameFont : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!font_.Load(Font::DefaultPath(), error)) GTEST_SKIP() << error;
    font_.Bake(GameCharset(std::string(BR_SOURCE_DIR) + "/assets"));
  }
  Font font_;
};

TEST_F(GameFont, AtlasBakedUpFrontCoversEveryChineseTextOfTheGame) {
  std::set<std::string> texts = GameTexts();
  // The text list itself is part of the game's texts.
  std::istringstream list(ReadAll(fs::path(BR_SOURCE_DIR) / "assets/text/strings.txt"));
  for (std::string line; std::getline(list, line);)
    if (!line.empty()) texts.insert(line);
  ASSERT_FALSE(texts.empty());
  for (const std::string& t : texts) {
    for (uint32_t cp : DecodeUtf8(t)) {
      if (cp < 0x20) continue;
      EXPECT_TRUE(font_.HasGlyph(cp)) << "the font lacks U+" << std::hex << cp << " of \"" << t << "\"";
      EXPECT_TRUE(font_.InAtlas(cp)) << "U+" << std::hex << cp << " of \"" << t
                                     << "\" is missing from the atlas: texts in code belong in assets/text/strings.txt";
    }
  }
}

TEST_F(GameFont, TextsWithNewCharactersGrowTheAtlas) {
  const uint32_t dragon = 0x9F99;  // 龙, in no text of the game
  ASSERT_FALSE(font_.InAtlas(dragon));
  const uint32_t before = font_.Version();
  EXPECT_TRUE(font_.Ensure("\xE9\xBE\x99"));
  EXPECT_TRUE(font_.InAtlas(dragon));
  EXPECT_GT(font_.Version(), before);
  EXPECT_TRUE(font_.InAtlas(0x5B58)) << "glyphs baked before stay";
  EXPECT_FALSE(font_.Ensure("\xE9\xBE\x99")) << "nothing new the second time";
  // A character no font has is drawn as the replacement box, without growing the atlas.
  EXPECT_FALSE(font_.Ensure("\xEE\x80\x80"));  // private use U+E000
  std::vector<GlyphQuad> quads;
  font_.Layout("\xEE\x80\x80", 10.0f, TextAlign::Left, quads);
  EXPECT_EQ(quads.size(), 1u);
}

// The warning about a missing glyph names the character the way font tools and tables do.
TEST_F(GameFont, MissingGlyphWarningNamesTheCodePointInHex) {
  std::vector<std::string> warnings;
  engine::Connection id = log::AddListener([&](LogLevel level, std::string_view line) {
    if (level == LogLevel::Warning) warnings.emplace_back(line);
  });
  font_.Ensure("\xEE\x80\x81");  // private use U+E001
  font_.Ensure("\xEE\x80\x81");
  id.Disconnect();
  ASSERT_EQ(warnings.size(), 1u) << "one warning per character";
  EXPECT_NE(warnings[0].find("U+E001"), std::string::npos) << warnings[0];
}

TEST_F(GameFont, LayoutAlignsLinesAndMeasuresTheBlock) {
  std::vector<GlyphQuad> left, centre, right;
  const glm::vec2 size = font_.Layout("Bull\nRun", 40.0f, TextAlign::Left, left);
  font_.Layout("Bull\nRun", 40.0f, TextAlign::Center, centre);
  font_.Layout("Bull\nRun", 40.0f, TextAlign::Right, right);
  EXPECT_FLOAT_EQ(size.y, 80.0f);
  EXPECT_GT(size.x, 40.0f);
  ASSERT_EQ(left.size(), 7u);
  ASSERT_EQ(centre.size(), 7u);
  float minX = 1e9f, maxX = -1e9f;
  for (int i = 0; i < 4; ++i) {  // first line, centred around x = 0
    minX = std::min(minX, centre[i].min.x);
    maxX = std::max(maxX, centre[i].max.x);
  }
  EXPECT_NEAR(minX, -maxX, 4.0f);
  for (const GlyphQuad& q : right) EXPECT_LE(q.max.x, 2.0f) << "right-aligned lines end at the anchor";
  for (int i = 4; i < 7; ++i) EXPECT_LT(left[i].max.y, left[0].min.y + 10.0f) << "the second line is below";
  EXPECT_EQ(font_.Measure("", 40.0f).x, 0.0f);
}

// --assets reaches the renderer: it bakes the character set of the folder its options name,
// and loads the font file they name.
TEST(RendererText, TakesTheFontAndCharacterSetFromItsOptions) {
  std::string error;
  auto context = OffscreenContext::Create(error);
  if (!context) GTEST_SKIP() << error;
  if (!Font().Load(Font::DefaultPath(), error)) GTEST_SKIP() << error;
  testsupport::TempDir tmp("br_charset");
  ASSERT_TRUE(tmp.ok());
  tmp.Write("manifest.json", "{}");
  tmp.Write("text/strings.txt", "\xE7\x89\x9B\n");  // 牛 (U+725B), in no default set
  Scene scene;
  RendererOptions given;
  given.assetsDir = tmp.path().string();
  {
    Renderer renderer(scene, given);
    EXPECT_TRUE(renderer.GetFont().InAtlas(0x725B)) << "baked from the folder in the options";
  }
  {
    Renderer renderer(scene);
    EXPECT_TRUE(renderer.GetFont().Loaded());
    EXPECT_FALSE(renderer.GetFont().InAtlas(0x725B)) << "without a folder only ASCII is baked";
  }
  RendererOptions noFont;
  noFont.fontFile = (tmp.path() / "none.ttf").string();
  Renderer renderer(scene, noFont);
  EXPECT_FALSE(renderer.GetFont().Loaded());
}

}  // namespace
}  // namespace engine

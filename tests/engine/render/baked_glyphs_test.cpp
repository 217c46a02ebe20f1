// Baked glyph fields: a start that finds the build's file bakes the same atlas without computing
// a field; content with new characters, another font or a damaged file cost only the computing,
// with one line that says why, and never change what is drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/render/baked_file.h"
#include "engine/render/font.h"
#include "support/temp_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A few characters of the game's texts; ASCII comes with every bake.
const std::vector<uint32_t> kTexts = DecodeUtf8("加载中存款不足");

struct Lines {
  Lines() : connection(log::AddListener([this](LogLevel level, std::string_view line) {
              (level == LogLevel::Warning ? warnings : infos).emplace_back(line);
            })) {
    log::SetPrinting(false);
  }
  ~Lines() { log::SetPrinting(true); }
  std::vector<std::string> infos, warnings;
  Connection connection;
};

class BakedGlyphs : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!computed_.Load(Font::DefaultPath(), error)) GTEST_SKIP() << error;
    ASSERT_TRUE(tmp_.ok());
    computed_.Bake(kTexts);
    file_ = tmp_.path() / "glyphs.bin";
    ASSERT_TRUE(WriteBakedGlyphFields(computed_, file_, error)) << error;
  }
  // A font of the game's font file, as a start has it before its bake.
  std::unique_ptr<Font> Fresh() const {
    auto font = std::make_unique<Font>();
    std::string error;
    EXPECT_TRUE(font->Load(Font::DefaultPath(), error)) << error;
    return font;
  }
  static void ExpectSameAtlas(const Font& a, const Font& b) {
    EXPECT_EQ(a.AtlasWidth(), b.AtlasWidth());
    EXPECT_EQ(a.AtlasHeight(), b.AtlasHeight());
    EXPECT_EQ(a.BakedCodepoints(), b.BakedCodepoints());
    EXPECT_TRUE(a.AtlasPixels() == b.AtlasPixels()) << "the atlases differ";
  }

  testsupport::TempDir tmp_{"br_glyphs"};
  Font computed_;
  fs::path file_;
};

TEST_F(BakedGlyphs, TheBuildsFileGivesTheSameAtlasWithoutComputingAField) {
  ASSERT_GT(computed_.FieldsComputed(), 95u) << "ASCII and the texts were computed";
  Lines lines;
  auto font = Fresh();
  BakeWithBakedFields(*font, kTexts, file_);
  EXPECT_EQ(font->FieldsComputed(), 0u);
  ExpectSameAtlas(*font, computed_);
  std::vector<GlyphQuad> baked, fresh;
  EXPECT_EQ(font->Layout("存款 Bull Run", 30.0f, TextAlign::Center, baked),
            computed_.Layout("存款 Bull Run", 30.0f, TextAlign::Center, fresh));
  ASSERT_EQ(baked.size(), fresh.size());
  for (size_t i = 0; i < baked.size(); ++i) {
    EXPECT_EQ(baked[i].min, fresh[i].min);
    EXPECT_EQ(baked[i].uvMax, fresh[i].uvMax);
  }
  EXPECT_TRUE(lines.infos.empty() && lines.warnings.empty()) << "a matching file says nothing";
}

TEST_F(BakedGlyphs, ContentWithANewCharacterComputesOnlyThatOneAndSaysSo) {
  std::vector<uint32_t> grown = kTexts;
  grown.push_back(0x9F99);  // 龙, in no text of the file
  Lines lines;
  auto font = Fresh();
  BakeWithBakedFields(*font, grown, file_);
  EXPECT_EQ(font->FieldsComputed(), 1u);
  auto reference = Fresh();
  reference->Bake(grown);
  ExpectSameAtlas(*font, *reference);
  ASSERT_EQ(lines.infos.size(), 1u);
  EXPECT_NE(lines.infos[0].find(file_.string()), std::string::npos) << lines.infos[0];
  EXPECT_NE(lines.infos[0].find("lacks 1 of the characters"), std::string::npos) << lines.infos[0];
}

// Files that must not be used: each costs the computing, one line naming the file, and the
// atlas is the one computed from the font.
TEST_F(BakedGlyphs, MissingForeignOrDamagedFilesAreIgnoredWithOneLine) {
  const std::string bytes = tmp_.Read("glyphs.bin");
  ASSERT_GT(bytes.size(), 1000u);
  // Another font: the game's font file with a byte more (stb_truetype reads it the same).
  tmp_.Write("other.ttc", testsupport::ReadFile(Font::DefaultPath()) + '\0');
  Font other;
  std::string error;
  ASSERT_TRUE(other.Load((tmp_.path() / "other.ttc").string(), error)) << error;
  other.Bake(kTexts);
  ASSERT_TRUE(WriteBakedGlyphFields(other, tmp_.path() / "foreign.bin", error)) << error;
  // Whole files of the right key whose payloads are not glyph fields (a fault of the writer).
  ASSERT_TRUE(WriteBakedFile(tmp_.path() / "nonsense.bin", BakedKind("GLYF"), computed_.GlyphFieldsKey(),
                             std::vector<uint8_t>{5, 0, 0, 0, 1, 2, 3}, error))
      << error;
  PayloadWriter shortPixels;  // one 4 x 4 glyph with 3 of its 16 pixels
  for (uint32_t field : {1u, 65u, 4u, 4u, 0u, 0u}) shortPixels.U32(field);
  shortPixels.F32(10.0f);
  shortPixels.Bytes(std::vector<uint8_t>{1, 2, 3}.data(), 3);
  ASSERT_TRUE(WriteBakedFile(tmp_.path() / "short.bin", BakedKind("GLYF"), computed_.GlyphFieldsKey(), shortPixels.Out(),
                             error))
      << error;
  std::string flipped = bytes;
  flipped[bytes.size() / 2] = static_cast<char>(flipped[bytes.size() / 2] ^ 0x40);
  tmp_.Write("cut.bin", bytes.substr(0, bytes.size() / 2));
  tmp_.Write("flipped.bin", flipped);

  struct Case {
    const char* file;
    bool warning;        // damaged files warn; missing and stale ones are information
    const char* reason;  // part of the line
  };
  const Case cases[] = {
      {"none.bin", false, "no baked file"},
      {"foreign.bin", false, "made from other inputs"},
      {"cut.bin", true, "cut off"},
      {"flipped.bin", true, "do not match their hash"},
      {"nonsense.bin", true, "damaged (its glyph count does not fit the file)"},
      {"short.bin", true, "damaged (the glyphs' pixels do not add up to the fields' sizes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Lines lines;
    auto font = Fresh();
    BakeWithBakedFields(*font, kTexts, tmp_.path() / c.file);
    EXPECT_EQ(font->FieldsComputed(), computed_.FieldsComputed()) << "every field is computed";
    ExpectSameAtlas(*font, computed_);
    const std::vector<std::string>& said = c.warning ? lines.warnings : lines.infos;
    EXPECT_EQ(lines.infos.size() + lines.warnings.size(), 1u);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find((tmp_.path() / c.file).string()), std::string::npos) << said[0];
    EXPECT_NE(said[0].find(c.reason), std::string::npos) << said[0];
  }
}

}  // namespace
}  // namespace engine

// Baked icon atlases: the build's file is the atlas the icons would rasterize to; an edited icon
// file or a damaged atlas file is rasterized again after one line, never drawn from the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/log/log.h"
#include "engine/ui/icons.h"
#include "support/temp_dir.h"

namespace engine::ui {
namespace {

constexpr const char* kRingAndSquare =
    R"({"icons": {"ring": [{"circle": [50, 50, 45]}, {"circle": [50, 50, 20], "cut": true}],
                  "square": [{"polygon": [[10, 10], [90, 10], [90, 90], [10, 90]]}]}})";

struct IconLines {
  IconLines() : connection(log::AddListener([this](LogLevel level, std::string_view line) {
                  if (line.rfind("Icons:", 0) == 0) (level == LogLevel::Warning ? warnings : infos).emplace_back(line);
                })) {
    log::SetPrinting(false);
  }
  ~IconLines() { log::SetPrinting(true); }
  std::vector<std::string> infos, warnings;
  Connection connection;
};

// What the icons of `assets` rasterize to, with no baked file involved.
engine::Image Rasterized(const testsupport::TempDir& assets) {
  std::vector<IconDef> icons;
  ContentErrors errors;
  EXPECT_TRUE(LoadIcons(assets.path() / "ui" / "icons.json", "assets/ui/icons.json", icons, errors)) << errors.Text();
  std::vector<Sprite> sprites;
  return RasterizeIcons(icons, kIconCell, sprites);
}

// The atlas a start gets from LoadIconSprites with the baked folder `baked`.
const engine::Image& Started(const testsupport::TempDir& assets, const std::filesystem::path& baked) {
  ContentErrors errors;
  EXPECT_TRUE(LoadIconSprites(assets.path(), nullptr, errors, baked)) << errors.Text();
  return IconAtlasImage();
}

TEST(BakedIcons, TheBuildsAtlasIsTakenAsItIsAndAnEditedIconIsDrawnAfresh) {
  testsupport::TempDir assets("br_icons");
  ASSERT_TRUE(assets.ok());
  assets.Write("ui/icons.json", kRingAndSquare);
  const std::filesystem::path baked = assets.path() / "baked";
  {
    std::vector<IconDef> icons;
    ContentErrors errors;
    ASSERT_TRUE(LoadIcons(assets.path() / "ui" / "icons.json", "assets/ui/icons.json", icons, errors));
    std::string error;
    ASSERT_TRUE(WriteBakedIconAtlas(icons, baked / kBakedIconsFile, error)) << error;
  }
  const engine::Image ring = Rasterized(assets);
  {
    IconLines lines;
    EXPECT_TRUE(Started(assets, baked).rgba == ring.rgba) << "the baked atlas is the rasterized one";
    EXPECT_TRUE(lines.infos.empty() && lines.warnings.empty()) << "a matching file says nothing";
    ASSERT_NE(SpriteTable::Find("icon/square"), nullptr);
  }
  // A designer widens the ring's hole after the build: the file is for the old icons.
  std::string edited = kRingAndSquare;
  edited.replace(edited.find("20], \"cut\""), 2, "30");
  assets.Write("ui/icons.json", edited);
  const engine::Image wider = Rasterized(assets);
  ASSERT_FALSE(wider.rgba == ring.rgba);
  IconLines lines;
  EXPECT_TRUE(Started(assets, baked).rgba == wider.rgba) << "the edited icon is drawn, not the baked one";
  ASSERT_EQ(lines.infos.size(), 1u);
  EXPECT_NE(lines.infos[0].find("made from other inputs"), std::string::npos) << lines.infos[0];
  EXPECT_TRUE(lines.warnings.empty());
}

TEST(BakedIcons, ACutOffAtlasFileIsIgnoredWithOneWarning) {
  testsupport::TempDir assets("br_icons");
  ASSERT_TRUE(assets.ok());
  assets.Write("ui/icons.json", kRingAndSquare);
  std::vector<IconDef> icons;
  ContentErrors errors;
  ASSERT_TRUE(LoadIcons(assets.path() / "ui" / "icons.json", "assets/ui/icons.json", icons, errors));
  std::string error;
  ASSERT_TRUE(WriteBakedIconAtlas(icons, assets.path() / "baked" / kBakedIconsFile, error)) << error;
  const std::string whole = assets.Read("baked/icons.bin");
  assets.Write("baked/icons.bin", whole.substr(0, whole.size() - 100));
  IconLines lines;
  EXPECT_TRUE(Started(assets, assets.path() / "baked").rgba == Rasterized(assets).rgba);
  ASSERT_EQ(lines.warnings.size(), 1u);
  EXPECT_NE(lines.warnings[0].find((assets.path() / "baked" / "icons.bin").string()), std::string::npos) << lines.warnings[0];
  EXPECT_NE(lines.warnings[0].find("cut off"), std::string::npos) << lines.warnings[0];
}

}  // namespace
}  // namespace engine::ui

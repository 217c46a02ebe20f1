// The level viewer's screenshot mode on the game's own content.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>

#include "engine/content/content.h"
#include "engine/platform/platform.h"
#include "engine/render/image.h"
#include "engine/ui/icons.h"
#include "engine/ui/layout_file.h"
#include "game/core/camera_shake_manager.h"
#include "game/core/shared_values.h"
#include "game/core/variables.h"
#include "game/level/level_content.h"
#include "game/render/level_viewer.h"
#include "game/run/track_kinds.h"
#include "game/run/character_content.h"
#include "shipped_content.h"
#include "support/temp_dir.h"

namespace {

class LevelShot : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!engine::OffscreenContext::Create(error)) GTEST_SKIP() << error;
    ASSERT_TRUE(tmp_.ok());
    dir_ = tmp_.path();
    engine::ContentErrors errors;
    content_ = rendertest::LoadShippedLevelContent(assets_, errors);
    ASSERT_TRUE(content_) << errors.Text();
    options_.renderer.assetsDir = rendertest::ShippedAssetsDir().string();
    options_.width = 90;
    options_.height = 160;
    options_.seconds = 1.0f;
    options_.screenshot = (dir_ / "shot.png").string();
  }
  void TearDown() override { SetActiveLevelContent(nullptr); }  // the content goes with the test
  testsupport::TempDir tmp_{"br_levelshot"};
  std::filesystem::path dir_;
  engine::AssetSet assets_;
  LevelContent* content_ = nullptr;
  LevelViewerOptions options_;
};

// The run camera looks down the track behind the runner: the lower middle is track, not sky.
TEST_F(LevelShot, TrackIsDrawnUnderTheCamera) {
  for (int level : {1, 6, 23}) {
    options_.level = level;
    ASSERT_EQ(RunLevelViewer(options_, assets_), 0) << "level " << level;
    engine::Image img;
    std::string error;
    ASSERT_TRUE(engine::LoadImage(options_.screenshot, img, error)) << error;
    const glm::u8vec4 top = img.Pixel(2, 2), track = img.Pixel(45, 130);
    const int diff = std::abs(top.r - track.r) + std::abs(top.g - track.g) + std::abs(top.b - track.b);
    EXPECT_GT(diff, 30) << "level " << level << ": the lower middle looks like the sky";
  }
}

// A bad --assets folder is the command line's (tests/app).
TEST_F(LevelShot, BadRequestsFailWithoutAPicture) {
  for (int level : {0, kMaxLevelNumber + 1}) {
    options_.level = level;
    EXPECT_EQ(RunLevelViewer(options_, assets_), 1) << level;
  }
  EXPECT_FALSE(std::filesystem::exists(options_.screenshot));
}

}  // namespace

namespace {

// Screens over level 1, from the shipped layouts and icons.
class ScreenShot : public LevelShot {
 protected:
  void SetUp() override {
    LevelShot::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    engine::ContentErrors errors;
    const std::filesystem::path assetsDir = rendertest::ShippedAssetsDir();
    ASSERT_TRUE(engine::ui::LoadIconSprites(assetsDir, nullptr, errors)) << errors.Text();
    ASSERT_TRUE(engine::ui::LoadLayouts(assetsDir, errors)) << errors.Text();
    options_.level = 1;
  }
  // The viewer's exit code and, when it drew one, the picture.
  std::pair<int, engine::Image> Shot(const std::string& panel, const std::string& file) {
    options_.panel = panel;
    options_.screenshot = (dir_ / file).string();
    const int code = RunLevelViewer(options_, assets_);
    engine::Image img;
    std::string error;
    if (code == 0) {
      EXPECT_TRUE(engine::LoadImage(options_.screenshot, img, error)) << error;
    }
    return {code, img};
  }
  // A picture the viewer must draw.
  engine::Image Drawn(const std::string& panel, const std::string& file) {
    auto [code, img] = Shot(panel, file);
    EXPECT_EQ(code, 0) << panel;
    EXPECT_FALSE(img.Empty()) << panel;
    return img;
  }
};

// A screen with states, named alone, is drawn in its first state with sample values, not as its
// layout file (every game of the panel at once); ":layout" still draws the file.
TEST_F(ScreenShot, AScreenWithStatesNamedAloneShowsItsFirstState) {
  const engine::Image alone = Drawn("game_done_panel", "alone.png");
  const engine::Image basic = Drawn("game_done_panel:basic", "basic.png");
  const engine::Image file = Drawn("game_done_panel:layout", "layout.png");
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(alone.rgba, basic.rgba) << "the name alone draws the basic state";
  EXPECT_NE(alone.rgba, file.rgba) << "the layout as the file has it draws every game";
}

// A sheet the layout file keeps hidden is pictured by switching it on (and what its opening
// hides off); a path the layout does not have fails without a picture.
TEST_F(ScreenShot, ElementsOfAScreenAreSwitchedByPath) {
  const engine::Image plain = Drawn("meta_overlay", "plain.png");
  const engine::Image sheet = Drawn("meta_overlay:BuildHome,!Close,!OpenBuildHome", "sheet.png");
  const engine::Image closed = Drawn("meta_overlay:!Close", "closed.png");
  ASSERT_FALSE(HasFailure());
  EXPECT_NE(plain.rgba, sheet.rgba) << "the sheet shows";
  EXPECT_NE(plain.rgba, closed.rgba) << "the close button is gone";
  for (const char* bad : {"meta_overlay:Nope", "meta_overlay:BuildHome,", "meta_overlay:!"}) {
    EXPECT_EQ(Shot(bad, "bad.png").first, 1) << bad;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "bad.png")) << bad;
  }
}

}  // namespace

// The level viewer's screenshot mode on the game's own content.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "engine/platform/platform.h"
#include "engine/render/image.h"
#include "game/render/level_viewer.h"
#include "support/temp_dir.h"

namespace {

class LevelShot : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!engine::OffscreenContext::Create(error)) GTEST_SKIP() << error;
    ASSERT_TRUE(tmp_.ok());
    dir_ = tmp_.path();
    options_.assetArgs = {"--assets", std::string(BR_SOURCE_DIR) + "/assets"};
    options_.width = 90;
    options_.height = 160;
    options_.seconds = 1.0f;
    options_.screenshot = (dir_ / "shot.png").string();
  }
  testsupport::TempDir tmp_{"br_levelshot"};
  std::filesystem::path dir_;
  LevelViewerOptions options_;
};

// The camera glides over the track, so the lower middle of the picture is track, not sky.
TEST_F(LevelShot, TrackIsDrawnUnderTheCamera) {
  for (int level : {1, 6, 23}) {
    options_.level = level;
    ASSERT_EQ(RunLevelViewer(options_), 0) << "level " << level;
    engine::Image img;
    std::string error;
    ASSERT_TRUE(engine::LoadImage(options_.screenshot, img, error)) << error;
    const glm::u8vec4 top = img.Pixel(2, 2), track = img.Pixel(45, 130);
    const int diff = std::abs(top.r - track.r) + std::abs(top.g - track.g) + std::abs(top.b - track.b);
    EXPECT_GT(diff, 30) << "level " << level << ": the lower middle looks like the sky";
  }
}

TEST_F(LevelShot, BadRequestsFailWithoutAPicture) {
  options_.level = 0;
  EXPECT_EQ(RunLevelViewer(options_), 1);
  options_.level = 1;
  options_.assetArgs = {"--assets", (dir_ / "nowhere").string()};
  EXPECT_EQ(RunLevelViewer(options_), 1);
  EXPECT_FALSE(std::filesystem::exists(options_.screenshot));
}

}  // namespace

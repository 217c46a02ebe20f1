// The viewer's gliding camera and its offscreen screenshot mode.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "engine/platform/platform.h"
#include "engine/platform/viewer.h"
#include "engine/scene/object.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace engine {
namespace {

TEST(Glide, LoopsFromTheEndBackToTheStartAndLooksAhead) {
  const std::vector<glm::vec3> track = {{0, 0, 0}, {0, 0, 50}, {30, 0, 90}};  // 50 + 50 long
  EXPECT_FLOAT_EQ(TrackLength(track), 100.0f);
  for (float d : {0.0f, 25.0f, 70.0f}) {
    const RenderCamera a = GlideCamera(track, d), b = GlideCamera(track, d + 100.0f), c = GlideCamera(track, d - 300.0f);
    EXPECT_NEAR(glm::distance(a.position, b.position), 0.0f, 1e-3f) << d;
    EXPECT_NEAR(glm::distance(a.position, c.position), 0.0f, 1e-3f) << d;
    EXPECT_GT(a.position.y, 1.0f) << "above the track";
  }
  // On the straight start it looks along +z; after the bend it has turned towards +x.
  EXPECT_GT((GlideCamera(track, 20.0f).target - GlideCamera(track, 20.0f).position).z, 0.0f);
  const RenderCamera late = GlideCamera(track, 85.0f);
  EXPECT_GT(late.target.x - late.position.x, 0.0f);
  // Degenerate tracks still give a usable camera.
  for (const auto& t : {std::vector<glm::vec3>{}, std::vector<glm::vec3>{{5, 0, 5}}}) {
    const RenderCamera cam = GlideCamera(t, 3.0f);
    EXPECT_GT(glm::distance(cam.position, cam.target), 1.0f);
  }
}

TEST(Viewer, ScreenshotModeWritesThePictureOrSaysWhyNot) {
  std::string error;
  if (!OffscreenContext::Create(error)) GTEST_SKIP() << error;
  testsupport::TempDir tmp("br_viewer");
  ASSERT_TRUE(tmp.ok());
  const std::filesystem::path& dir = tmp.path();
  ViewerOptions o;
  o.screenshot = (dir / "shot.png").string();
  o.size = {64, 96};
  o.seconds = 0.5f;
  auto build = [](Scene& s, Renderer&, ViewerSetup& setup, std::string&) {
    s.CreateObject("floor").AddComponent<MeshRenderer>(Primitive::Box, glm::vec4(1, 0, 0, 1)).size = {6, 0.2f, 200};
    setup.track = {{0, 0, -50}, {0, 0, 50}};
    return true;
  };
  ASSERT_EQ(RunSceneViewer(o, build), 0);
  Image img;
  ASSERT_TRUE(LoadImage(o.screenshot, img, error)) << error;
  EXPECT_EQ(img.width, 64);
  EXPECT_EQ(img.height, 96);
  const glm::u8vec4 below = img.Pixel(32, 80);  // the camera looks down the track
  EXPECT_GT(below.r, below.g * 2) << "the track is in the lower middle of the picture";

  // A builder that fails, and a folder that cannot be written, are reported as failures.
  EXPECT_EQ(RunSceneViewer(o, [](Scene&, Renderer&, ViewerSetup&, std::string& e) {
              e = "no such level";
              return false;
            }),
            1);
  o.screenshot = (dir / "missing" / "shot.png").string();
  EXPECT_EQ(RunSceneViewer(o, build), 1);
}

// A screenshot onto a full disk fails (exit code 1) and keeps the picture that was there.
TEST(Viewer, ScreenshotOntoAFullDiskFailsAndKeepsTheOldPicture) {
  std::string error;
  if (!OffscreenContext::Create(error)) GTEST_SKIP() << error;
  testsupport::TempDir tmp("br_viewer_full");
  ASSERT_TRUE(tmp.ok());
  ViewerOptions o;
  o.screenshot = (tmp.path() / "shot.png").string();
  o.size = {256, 256};
  o.seconds = 0.0f;
  Image old;
  old.Resize(256, 256, glm::u8vec4(10, 200, 30, 255));
  ASSERT_TRUE(WritePng(o.screenshot, old, error)) << error;
  const auto oldSize = std::filesystem::file_size(o.screenshot);
  auto build = [](Scene& s, Renderer&, ViewerSetup& setup, std::string&) {
    // Many colours, so the picture is larger than the room left.
    for (int i = 0; i < 40; ++i)
      s.CreateObject("box").AddComponent<MeshRenderer>(Primitive::Sphere, glm::vec4(i / 40.0f, 1 - i / 40.0f, 0.5f, 1))
          .offset = {i % 7 - 3.0f, (i / 7) * 0.8f, 4.0f + i * 0.5f};
    setup.track = {{0, 0, -50}, {0, 0, 50}};
    return true;
  };
  {
    testsupport::FileSizeLimit disk(oldSize + 64);
    ASSERT_TRUE(disk.ok());
    EXPECT_EQ(RunSceneViewer(o, build), 1);
  }
  Image read;
  ASSERT_TRUE(LoadImage(o.screenshot, read, error)) << error;
  EXPECT_EQ(read.rgba, old.rgba) << "the old picture is intact";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace engine

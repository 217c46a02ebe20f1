// PNG files: a picture replaces the old file whole or not at all.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/image.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace engine {
namespace {

// Noise does not compress, so its PNG is about as large as its pixels.
Image Noise(int w, int h, uint32_t seed) {
  Image img;
  img.Resize(w, h);
  for (uint8_t& b : img.rgba) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return img;
}

std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

TEST(Png, AFailedWriteLeavesTheOldPictureWholeAndNoLeftovers) {
  testsupport::TempDir tmp("br_png");
  ASSERT_TRUE(tmp.ok());
  const std::string path = (tmp.path() / "shot.png").string();
  const Image good = Noise(64, 64, 1);
  std::string error;
  ASSERT_TRUE(WritePng(path, good, error)) << error;
  ASSERT_GT(std::filesystem::file_size(path), 8000u);
  {
    testsupport::FileSizeLimit disk(4096);  // the disk fills up halfway through the picture
    ASSERT_TRUE(disk.ok());
    EXPECT_FALSE(WritePng(path, Noise(64, 64, 2), error));
  }
  EXPECT_NE(error.find("shot.png"), std::string::npos) << error;
  Image read;
  ASSERT_TRUE(LoadImage(path, read, error)) << error;
  EXPECT_EQ(read.rgba, good.rgba) << "the old picture is still there, untouched";
  EXPECT_EQ(FilesIn(tmp.path()), std::vector<std::string>{"shot.png"}) << "no temporary file is left behind";

  // A missing folder is a mistyped name: refused, and not made.
  EXPECT_FALSE(WritePng((tmp.path() / "missing" / "shot.png").string(), good, error));
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "missing"));
}

}  // namespace
}  // namespace engine

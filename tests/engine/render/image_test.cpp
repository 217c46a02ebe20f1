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

// The renderer's mipmaps are made by halving; each level is the rounded 2 x 2 mean, and a side
// of one pixel repeats itself rather than reading past the row.
TEST(MipLevels, HalvingAveragesTwoByTwoAndNeverReadsPastAnEdge) {
  struct Case {
    const char* what;
    int w, h, channels;
    std::vector<uint8_t> in, out;
  };
  const Case cases[] = {
      {"2 x 2 to one pixel, rounded half up", 2, 2, 1, {0, 1, 1, 1}, {1}},
      {"channels stay apart", 2, 1, 4, {0, 10, 200, 255, 2, 20, 100, 255}, {1, 15, 150, 255}},
      {"an odd last column is left out, as the level is half the size rounded down", 3, 2, 1, {0, 100, 40, 0, 100, 40}, {50}},
      {"a column halves along its length only", 1, 4, 1, {10, 30, 50, 70}, {20, 60}},
      {"one pixel stays one pixel", 1, 1, 1, {7}, {7}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out{99, 99, 99, 99, 99, 99, 99, 99, 99};
    HalveLevel(c.in.data(), c.w, c.h, c.channels, out);
    EXPECT_EQ(out, c.out) << c.what;
  }
  // A whole chain of a non-square picture ends at one pixel, in max(log2 w, log2 h) steps.
  std::vector<uint8_t> level(static_cast<size_t>(640) * 40, 255), next;
  int w = 640, h = 40, steps = 0;
  while (w > 1 || h > 1) {
    HalveLevel(level.data(), w, h, 1, next);
    level.swap(next);
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
    ASSERT_EQ(level.size(), static_cast<size_t>(w) * h);
    ++steps;
  }
  EXPECT_EQ(steps, 9);
  EXPECT_EQ(level, std::vector<uint8_t>{255}) << "a flat picture stays flat all the way down";
}

}  // namespace
}  // namespace engine

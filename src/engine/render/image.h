// CPU images: RGBA8 pixels with rows from the top, PNG reading and writing (stb).
// May include the engine; never game/. State: plain values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, first row is the top

  bool Empty() const { return width <= 0 || height <= 0; }
  void Resize(int w, int h, glm::u8vec4 fill = glm::u8vec4(0));
  // (x, y) from the top-left corner; the caller keeps them in range.
  glm::u8vec4 Pixel(int x, int y) const;
  void SetPixel(int x, int y, glm::u8vec4 c);
};

// Writes a PNG atomically (temporary file, then renamed over `path`): when the write fails
// (full disk, missing folder) the file that was there stays as it was. On failure returns
// false and says why in `error`.
bool WritePng(const std::string& path, const Image& image, std::string& error);
// Reads any image stb_image can decode into RGBA8.
bool LoadImage(const std::string& path, Image& out, std::string& error);

// The next smaller mipmap level of `channels`-byte pixels, `width` x `height`, rows packed:
// each output pixel is the rounded mean of its 2 x 2 source pixels. The level is
// max(1, width / 2) x max(1, height / 2), so an odd last row or column is left out and a side of
// one pixel repeats itself; `out` is resized to the level.
void HalveLevel(const uint8_t* pixels, int width, int height, int channels, std::vector<uint8_t>& out);

}  // namespace engine

#include "engine/render/image.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstring>

#include "engine/store/atomic_file.h"

namespace engine {

void Image::Resize(int w, int h, glm::u8vec4 fill) {
  width = w > 0 ? w : 0;
  height = h > 0 ? h : 0;
  rgba.resize(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) std::memcpy(&rgba[i], &fill[0], 4);
}

glm::u8vec4 Image::Pixel(int x, int y) const {
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Image::SetPixel(int x, int y, glm::u8vec4 c) {
  std::memcpy(&rgba[(static_cast<size_t>(y) * width + x) * 4], &c[0], 4);
}

bool WritePng(const std::string& path, const Image& image, std::string& error) {
  if (image.Empty() || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
    error = "the image to write is empty or its pixel buffer does not match its size";
    return false;
  }
  // Every row with the Paeth filter and a shorter match search: the encoder's default (each row
  // tried with all five filters, effort 8) took about twice as long (40 ms for a 540 x 960
  // frame) for files 2 % smaller.
  stbi_write_force_png_filter = 4;
  stbi_write_png_compression_level = 5;
  std::string bytes;
  auto append = [](void* to, void* data, int size) { static_cast<std::string*>(to)->append(static_cast<char*>(data), size); };
  if (!stbi_write_png_to_func(append, &bytes, image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    error = "cannot encode the picture for " + path;
    return false;
  }
  // Like a save: a full disk or a crash leaves the old picture whole, never half a new one.
  // A folder that is not there is a mistyped name, not a folder to make.
  store::AtomicWriteOptions options;
  options.keepBackup = false;
  options.createFolders = false;
  const store::IoResult written = store::WriteFileAtomic(path, bytes, options);
  if (!written.ok) error = written.error;
  return written.ok;
}

void HalveLevel(const uint8_t* pixels, int width, int height, int channels, std::vector<uint8_t>& out) {
  const int w = std::max(1, width / 2), h = std::max(1, height / 2);
  out.resize(static_cast<size_t>(w) * h * channels);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row0 = pixels + static_cast<size_t>(std::min(2 * y, height - 1)) * width * channels;
    const uint8_t* row1 = pixels + static_cast<size_t>(std::min(2 * y + 1, height - 1)) * width * channels;
    uint8_t* to = out.data() + static_cast<size_t>(y) * w * channels;
    for (int x = 0; x < w; ++x) {
      const size_t a = static_cast<size_t>(std::min(2 * x, width - 1)) * channels;
      const size_t b = static_cast<size_t>(std::min(2 * x + 1, width - 1)) * channels;
      for (int c = 0; c < channels; ++c)
        to[x * channels + c] = static_cast<uint8_t>((row0[a + c] + row0[b + c] + row1[a + c] + row1[b + c] + 2) / 4);
    }
  }
}

bool LoadImage(const std::string& path, Image& out, std::string& error) {
  int w = 0, h = 0, n = 0;
  stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) {
    const char* why = stbi_failure_reason();
    error = "cannot read image " + path + ": " + (why ? why : "unknown reason");
    return false;
  }
  out.width = w;
  out.height = h;
  out.rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

}  // namespace engine

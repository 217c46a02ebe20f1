/*
 * Converts between WAV files and in-memory clips of 16-bit mono or stereo samples. Loading reads
 * the whole file, walks its chunks, checks the format and copies the samples into a clip; saving
 * writes a plain 44-byte header followed by the samples. Failures come back as a null clip or
 * false, with the reason in an error string for WAV reading and writing and in the log for
 * MakeClip.
 */
#include "engine/audio/clip.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "engine/log/log.h"

namespace engine {

namespace {

constexpr int kMaxSampleRate = 384000;

// WAV numbers are little-endian. Combining bytes gives the same result on any host and needs no
// alignment: 0x44, 0xAC reads as 0xAC44, which is 44100.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  // Widened before shifting, as a byte of 0x80 or more shifted by 24 would overflow a signed int.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xff));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xff));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

struct WavFormat {
  int channels = 0;
  int sampleRate = 0;
  int bits = 0;
  int blockAlign = 0;
};

// Checks the "fmt " chunk body; returns an empty string when it describes playable 16-bit PCM.
std::string ReadFormat(const uint8_t* p, uint32_t size, WavFormat& f) {
  if (size < 16) return "its format chunk is shorter than 16 bytes";
  uint16_t tag = U16(p);
  f.channels = U16(p + 2);
  uint32_t rate = U32(p + 4);
  f.blockAlign = U16(p + 12);
  f.bits = U16(p + 14);
  if (tag == 0xFFFE) {
    // Extensible format: the real format is the first two bytes of the sub-format GUID.
    if (size < 40) return "its extensible format chunk is shorter than 40 bytes";
    tag = U16(p + 24);
  }
  if (tag != 1) return fmt::format("it is not PCM (format tag {})", tag);
  if (f.bits != 16) return fmt::format("it has {} bits per sample; only 16-bit PCM is supported", f.bits);
  if (f.channels != 1 && f.channels != 2)
    return fmt::format("it has {} channels; only mono and stereo are supported", f.channels);
  if (rate == 0 || rate > static_cast<uint32_t>(kMaxSampleRate))
    return fmt::format("its sample rate {} is outside 1..{}", rate, kMaxSampleRate);
  f.sampleRate = static_cast<int>(rate);
  // Leaves a block size of exactly 2 or 4, so ParseWav can divide by it without meeting zero.
  if (f.blockAlign != f.channels * 2)
    return fmt::format("its block size {} does not match {} channels of 16 bits", f.blockAlign, f.channels);
  return {};
}

}  // namespace

// Requires whole frames, so stereo needs an even number of samples. An empty list passes here;
// ParseWav turns empty data away itself.
ClipPtr MakeClip(std::string name, int sampleRate, int channels, std::vector<int16_t> samples) {
  if (sampleRate <= 0 || sampleRate > kMaxSampleRate || (channels != 1 && channels != 2) ||
      samples.size() % static_cast<size_t>(channels) != 0) {
    log::Error("Audio clip '{}' rejected: rate {} and {} channels with {} samples do not make whole frames",
               name, sampleRate, channels, samples.size());
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->sampleRate = sampleRate;
  clip->channels = channels;
  clip->samples = std::move(samples);
  return clip;
}

// Format and data are judged only after the walk, so their order in the file doesn't matter.
// Unknown chunks are skipped, and if one of the two appears twice, the last one counts.
ClipPtr ParseWav(std::span<const uint8_t> bytes, std::string name, std::string& error) {
  error.clear();
  const uint8_t* base = bytes.data();
  const size_t n = bytes.size();
  if (n < 12 || std::memcmp(base, "RIFF", 4) != 0 || std::memcmp(base + 8, "WAVE", 4) != 0) {
    error = "it is not a RIFF/WAVE file";
    return nullptr;
  }
  std::optional<WavFormat> format;
  const uint8_t* data = nullptr;
  uint32_t dataSize = 0;
  size_t pos = 12;
  while (pos + 8 <= n) {
    const uint8_t* chunk = base + pos;
    const uint32_t size = U32(chunk + 4);
    const size_t bodyAt = pos + 8;
    // The loop condition ensures that bodyAt is at most n, so the subtraction can't wrap.
    // Comparing this way also avoids an overflow in bodyAt + size.
    if (size > n - bodyAt) {
      error = fmt::format("its '{}' chunk claims {} bytes but only {} remain (truncated file)",
                     std::string(reinterpret_cast<const char*>(chunk), 4), size, n - bodyAt);
      return nullptr;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      WavFormat f;
      std::string why = ReadFormat(base + bodyAt, size, f);
      if (!why.empty()) {
        error = why;
        return nullptr;
      }
      format = f;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = base + bodyAt;
      dataSize = size;
    }
    // Chunks are padded to an even length.
    pos = bodyAt + size + (size & 1u);
  }
  if (!format) {
    error = "it has no format chunk";
    return nullptr;
  }
  if (!data) {
    error = "it has no data chunk";
    return nullptr;
  }
  // A stereo frame has 4 bytes, so 10 bytes of data would be two and a half frames and are
  // refused.
  if (dataSize % static_cast<uint32_t>(format->blockAlign) != 0) {
    error = fmt::format("its data chunk of {} bytes does not hold whole frames of {} bytes", dataSize, format->blockAlign);
    return nullptr;
  }
  if (dataSize == 0) {
    error = "it holds no samples";
    return nullptr;
  }
  std::vector<int16_t> samples(dataSize / 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(U16(data + 2 * i));
  return MakeClip(std::move(name), format->sampleRate, format->channels, std::move(samples));
}

// Names the clip after the file without folder and extension. The error string is written only on
// failure, so an older message survives a successful load.
ClipPtr LoadWav(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = fmt::format("cannot open sound file '{}'", path);
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = fmt::format("cannot read sound file '{}'", path);
    return nullptr;
  }
  std::string why;
  ClipPtr clip = ParseWav(bytes, std::filesystem::path(path).stem().string(), why);
  if (!clip) error = fmt::format("sound file '{}' is unusable: {}", path, why);
  return clip;
}

// Puts out the smallest PCM layout. 100 mono samples make 200 data bytes, a RIFF size of 236 and a
// file of 244 bytes. Samples of 2 bytes always give an even length, so no padding byte is needed.
std::vector<uint8_t> EncodeWav(const AudioClip& clip) {
  const uint32_t dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field: 44 header bytes minus 8.
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, static_cast<uint16_t>(clip.channels));
  Put32(out, static_cast<uint32_t>(clip.sampleRate));
  // Bytes per second: 44100 Hz in stereo gives 176400.
  Put32(out, static_cast<uint32_t>(clip.sampleRate * clip.channels * 2));
  Put16(out, static_cast<uint16_t>(clip.channels * 2));
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (int16_t s : clip.samples) Put16(out, static_cast<uint16_t>(s));
  return out;
}

bool SaveWav(const std::string& path, const AudioClip& clip, std::string& error) {
  std::vector<uint8_t> bytes = EncodeWav(clip);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so the check below covers a failed open, write or
  // flush alike.
  out.close();
  if (!out) {
    error = fmt::format("cannot write sound file '{}'", path);
    return false;
  }
  return true;
}

}  // namespace engine

// Audio clips: 16-bit PCM held in memory, read from or written to WAV files.
// May include the engine; never game/.
// State: a clip is immutable once made and shared by whoever plays it (items, playing sounds); it
// lives as long as its last holder.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

struct AudioClip {
  std::string name;
  int sampleRate = 0;
  int channels = 0;               // 1 (mono) or 2 (stereo, interleaved left/right)
  std::vector<int16_t> samples;   // frames * channels values

  size_t FrameCount() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
  double Duration() const { return sampleRate > 0 ? static_cast<double>(FrameCount()) / sampleRate : 0.0; }
};

using ClipPtr = std::shared_ptr<const AudioClip>;

// A clip from interleaved samples already in memory. Returns null (and logs) when the rate
// or channel count is unusable or the samples do not fill whole frames.
ClipPtr MakeClip(std::string name, int sampleRate, int channels, std::vector<int16_t> samples);

// Parses a RIFF/WAVE image: PCM, 16 bits, 1 or 2 channels. On failure returns null and sets
// `error` to a sentence saying what is wrong with the data.
ClipPtr ParseWav(std::span<const uint8_t> bytes, std::string name, std::string& error);

// Reads a WAV file; the clip is named after the file's stem. Errors name the file.
ClipPtr LoadWav(const std::string& path, std::string& error);

// The bytes of a canonical 44-byte-header PCM WAV file for `clip`.
std::vector<uint8_t> EncodeWav(const AudioClip& clip);
// Writes EncodeWav(clip) to `path`; false with `error` set when the file cannot be written.
bool SaveWav(const std::string& path, const AudioClip& clip, std::string& error);

}  // namespace engine

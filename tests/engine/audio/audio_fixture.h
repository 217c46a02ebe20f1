// Small helpers shared by the sound tests: synthetic clips, a hand-driven clock and level
// measurements of loopback renders.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"

namespace audio_test {

constexpr int kRate = 22050;

inline engine::ClipPtr Tone(const std::string& name, double seconds, double hz = 440.0, double amplitude = 6000.0) {
  std::vector<int16_t> s(static_cast<size_t>(seconds * kRate));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / kRate)));
  return engine::MakeClip(name, kRate, 1, std::move(s));
}

// A constant level: mixing two of them shows plainly as twice the level.
inline engine::ClipPtr Level(const std::string& name, double seconds, int16_t value = 4000) {
  return engine::MakeClip(name, kRate, 1, std::vector<int16_t>(static_cast<size_t>(seconds * kRate), value));
}

struct ManualClock {
  std::shared_ptr<double> now = std::make_shared<double>(0.0);
  void Install(engine::AudioService& s) const {
    auto t = now;
    s.SetClock([t] { return *t; });
  }
  void Set(double seconds) const { *now = seconds; }
};

inline engine::AudioItem Item(const std::string& name, std::vector<engine::ClipPtr> clips, int loop = 0) {
  engine::AudioItem item;
  item.name = name;
  item.loop = loop;
  for (auto& c : clips) item.subItems.push_back({c, 1.0f, 0.0f, 1.0f});
  return item;
}

// Largest absolute sample (full scale 1) in [from, to) frames of an interleaved stereo render.
inline float Peak(const std::vector<float>& stereo, size_t fromFrame = 0, size_t toFrame = SIZE_MAX) {
  float peak = 0.0f;
  const size_t end = std::min(stereo.size(), toFrame == SIZE_MAX ? stereo.size() : toFrame * 2);
  for (size_t i = fromFrame * 2; i < end; ++i) peak = std::max(peak, std::fabs(stereo[i]));
  return peak;
}

// Frames up to and including the last audible one (0 when the render is silent).
inline size_t AudibleFrames(const std::vector<float>& stereo, float threshold = 1e-3f) {
  for (size_t i = stereo.size(); i-- > 0;)
    if (std::fabs(stereo[i]) > threshold) return i / 2 + 1;
  return 0;
}

inline std::vector<float> Render(engine::AudioService& s, size_t frames) {
  std::vector<float> out(frames * 2, 0.0f);
  s.RenderLoopback(out);
  return out;
}

// The mixer applies a changed gain over its next update; measure after that has passed.
inline float SettledPeak(engine::AudioService& s) {
  Render(s, 4096);
  return Peak(Render(s, 2048));
}

}  // namespace audio_test

/*
 * Renders notes into float sample buffers, runs effects over them in place and turns the result
 * into 16-bit clips. Notes and other buffers are mixed in by addition, and effects work in call
 * order on what has been mixed so far, so a note added after an echo stays dry. Filters, echo and
 * reverb hand a per-sample step to Process and keep their state in locals that last for one call.
 * The circular flag, set at construction, decides whether sound past the end wraps round or makes
 * the buffer longer.
 */
#include "synth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sfx {

namespace {

constexpr float kTwoPi = 6.283185307179586f;

// xorshift32: a tiny, fully deterministic noise source.
struct Noise {
  // Must not be zero: xorshift maps zero to itself, so the constructor swaps a zero seed for a
  // constant.
  uint32_t state;
  explicit Noise(uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
  float Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Dividing by 2^31 gives 0 to 2, and the subtraction centres it on zero.
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

// Level at t seconds into a note held for `held` seconds. A zero attack or decay skips its branch,
// so neither divides by zero.
float EnvelopeAt(const Envelope& e, float t, float held) {
  float level;
  if (t < e.attack) {
    level = t / e.attack;
  } else if (t < e.attack + e.decay) {
    // With attack 0.005, decay 0.05 and sustain 0.7, t = 0.03 is halfway through the decay and
    // gives 0.85.
    level = 1.0f - (1.0f - e.sustain) * (t - e.attack) / e.decay;
  } else {
    level = e.sustain;
  }
  if (t > held) {
    // Release from wherever the note was when it was let go.
    const float atRelease = EnvelopeAt(e, held, held + 1.0f);
    level = e.release > 0.0f ? atRelease * std::max(0.0f, 1.0f - (t - held) / e.release) : 0.0f;
  }
  if (e.fall > 0.0f) level *= std::exp(-e.fall * t);
  return level;
}

}  // namespace

float Midi(float note) { return 440.0f * std::exp2((note - 69.0f) / 12.0f); }

Buffer::Buffer(float seconds, bool circular)
    : s_(static_cast<size_t>(std::lround(std::max(0.0f, seconds) * kRate)), 0.0f), circular_(circular) {}

void Buffer::Add(const Note& note, float at, uint32_t seed) {
  const size_t start = static_cast<size_t>(std::lround(std::max(0.0f, at) * kRate));
  const float total = note.seconds + note.env.release;
  const size_t count = static_cast<size_t>(std::lround(total * kRate));
  // The wrap below takes a remainder by the size, which must not be zero.
  if (circular_ && s_.empty()) return;
  if (!circular_ && s_.size() < start + count) s_.resize(start + count, 0.0f);
  Noise noise(seed);
  float phase = 0.0f, held = 0.0f;
  // Keeps the sweep's division valid for a note with no held length.
  const float sweepTime = std::max(note.seconds, 1e-3f);
  for (size_t i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) / kRate;
    float hz = note.hz;
    // Equal times give equal pitch ratios: 400 to 100 Hz over 0.2 s passes 200 Hz at 0.1 s. The
    // min holds the end pitch through the release.
    if (note.endHz > 0.0f) hz *= std::pow(note.endHz / note.hz, std::min(t, sweepTime) / sweepTime);
    if (note.vibratoDepth > 0.0f) hz *= std::exp2(note.vibratoDepth * std::sin(kTwoPi * note.vibratoHz * t) / 12.0f);
    const float previous = phase;
    // Phase is accumulated, not computed from t, so a changing pitch bends the wave without jumps.
    phase += hz / kRate;
    phase -= std::floor(phase);
    float v = 0.0f;
    switch (note.wave) {
      case Wave::Sine: v = std::sin(kTwoPi * phase); break;
      case Wave::Triangle: v = 4.0f * std::fabs(phase - 0.5f) - 1.0f; break;
      case Wave::Square: v = phase < note.duty ? 0.8f : -0.8f; break;
      case Wave::Saw: v = 2.0f * phase - 1.0f; break;
      case Wave::Noise:
        // Sample and hold at the note's rate: low rates give rumble, high ones hiss.
        if (phase < previous || i == 0) held = noise.Next();
        v = held;
        break;
    }
    const float sample = v * note.amplitude * EnvelopeAt(note.env, t, note.seconds);
    const size_t at = circular_ ? (start + i) % s_.size() : start + i;
    s_[at] += sample;
  }
}

void Buffer::AddBuffer(const Buffer& other, float at, float gain) {
  const size_t start = static_cast<size_t>(std::lround(std::max(0.0f, at) * kRate));
  if (circular_ && s_.empty()) return;
  if (!circular_ && s_.size() < start + other.Size()) s_.resize(start + other.Size(), 0.0f);
  for (size_t i = 0; i < other.Size(); ++i) {
    const size_t to = circular_ ? (start + i) % s_.size() : start + i;
    s_[to] += other.s_[i] * gain;
  }
}

template <class F>
void Buffer::Process(F&& process) {
  if (circular_) {
    // Iterates by value: the outputs are dropped and the samples stay untouched, but the step's
    // captured state is warmed up for the real pass.
    for (float x : s_) process(x);
  }
  for (float& x : s_) x = process(x);
}

void Buffer::LowPass(float cutoffHz) {
  // Share of the gap to the input closed per sample; a 1000 Hz cutoff gives about 0.25.
  const float a = 1.0f - std::exp(-kTwoPi * cutoffHz / kRate);
  float y = 0.0f;
  Process([&](float x) { return y += a * (x - y); });
}

// Tracks the low-pass in y and returns what is left after subtracting it.
void Buffer::HighPass(float cutoffHz) {
  const float a = 1.0f - std::exp(-kTwoPi * cutoffHz / kRate);
  float y = 0.0f;
  Process([&](float x) {
    y += a * (x - y);
    return x - y;
  });
}

void Buffer::SweepLowPass(float fromHz, float toHz) {
  const size_t n = std::max<size_t>(1, s_.size());
  size_t i = 0;
  float y = 0.0f;
  Process([&](float x) {
    // The remainder restarts the glide for a circular buffer's second pass. Both frequencies must
    // be above zero.
    const float f = fromHz * std::pow(toHz / fromHz, static_cast<float>(i % n) / static_cast<float>(n));
    ++i;
    const float a = 1.0f - std::exp(-kTwoPi * f / kRate);
    return y += a * (x - y);
  });
}

void Buffer::Echo(float delaySeconds, float feedback, float mix) {
  const size_t delay = std::max<size_t>(1, static_cast<size_t>(delaySeconds * kRate));
  if (!circular_) {
    // Room for the repeats to die away (to about -60 dB).
    const float repeats = std::log(0.001f) / std::log(std::clamp(feedback, 0.05f, 0.95f));
    // Padding comes first because Process does not lengthen the buffer. Feedback 0.5 needs about
    // 10 repeats, so a 0.1 s delay adds about 1 s; the extra is capped at 2 s.
    PadTo(Seconds() + std::min(2.0f, delaySeconds * repeats));
  }
  std::vector<float> line(delay, 0.0f);
  size_t pos = 0;
  Process([&](float x) {
    const float delayed = line[pos];
    // Each trip round the line scales the sound by feedback, so the repeats come out at mix, mix *
    // feedback and so on.
    line[pos] = x + delayed * feedback;
    pos = (pos + 1) % delay;
    return x + delayed * mix;
  });
}

void Buffer::Reverb(float roomSize, float mix) {
  // Four damped combs in parallel into two all-passes, tuned for 22 kHz.
  static constexpr std::array<int, 4> kCombs = {557, 593, 641, 677};
  // Like the comb lengths, these are distinct primes, so the repeats seldom land together.
  static constexpr std::array<int, 2> kAllPasses = {277, 211};
  if (!circular_) PadTo(Seconds() + 0.3f + roomSize);
  struct Comb {
    std::vector<float> line;
    size_t pos = 0;
    float store = 0.0f;
  };
  std::array<Comb, 4> combs;
  for (size_t c = 0; c < combs.size(); ++c) combs[c].line.assign(static_cast<size_t>(kCombs[c]), 0.0f);
  std::array<std::vector<float>, 2> passes;
  std::array<size_t, 2> passPos = {0, 0};
  for (size_t a = 0; a < passes.size(); ++a) passes[a].assign(static_cast<size_t>(kAllPasses[a]), 0.0f);
  // Ranges from 0.7 to 0.98, staying below 1 so that the combs die away; a room size of 0.5 gives
  // 0.84.
  const float feedback = 0.7f + 0.28f * std::clamp(roomSize, 0.0f, 1.0f);
  const float damp = 0.3f;
  Process([&](float x) {
    float wet = 0.0f;
    for (Comb& c : combs) {
      const float out = c.line[c.pos];
      // A low-pass inside the loop, which makes high frequencies fade faster than low ones.
      c.store = out * (1.0f - damp) + c.store * damp;
      c.line[c.pos] = x * 0.25f + c.store * feedback;
      c.pos = (c.pos + 1) % c.line.size();
      wet += out;
    }
    for (size_t a = 0; a < passes.size(); ++a) {
      const float buffered = passes[a][passPos[a]];
      const float out = buffered - wet;
      passes[a][passPos[a]] = wet + buffered * 0.5f;
      passPos[a] = (passPos[a] + 1) % passes[a].size();
      wet = out;
    }
    return x + wet * mix;
  });
}

void Buffer::FadeOut(float seconds) {
  const size_t n = std::min(s_.size(), static_cast<size_t>(seconds * kRate));
  // The last sample reaches exactly zero: with n = 4 the gains are 0.75, 0.5, 0.25 and 0.
  for (size_t i = 0; i < n; ++i) s_[s_.size() - n + i] *= 1.0f - static_cast<float>(i + 1) / static_cast<float>(n);
}

void Buffer::Normalize(float peak) {
  float loudest = 0.0f;
  for (float x : s_) loudest = std::max(loudest, std::fabs(x));
  // Silence has no peak to scale and would divide by zero.
  if (loudest <= 0.0f) return;
  const float k = peak / loudest;
  for (float& x : s_) x *= k;
}

void Buffer::PadTo(float seconds) {
  const size_t n = static_cast<size_t>(std::lround(seconds * kRate));
  // Does not shorten, and leaves a circular buffer alone because its length is the loop's period.
  if (!circular_ && s_.size() < n) s_.resize(n, 0.0f);
}

engine::ClipPtr Buffer::ToClip(const std::string& name) const {
  size_t end = s_.size();
  if (!circular_) {
    // Drop the tail below -60 dB that echoes and reverbs leave behind, with a short fade so
    // the cut itself is not heard.
    while (end > 0 && std::fabs(s_[end - 1]) < 1e-3f) --end;
  }
  std::vector<int16_t> pcm(end);
  // 220 samples, about 10 ms, or the whole clip if shorter. A loop gets no fade, which would leave
  // a dip at the seam.
  const size_t fade = circular_ ? 0 : std::min<size_t>(end, kRate / 100);
  for (size_t i = 0; i < end; ++i) {
    float v = std::clamp(s_[i], -1.0f, 1.0f);
    // Gains run from 220/221 down to 1/221 for a full fade. Adding fade to i avoids an unsigned
    // subtraction.
    if (i + fade >= end && fade) v *= static_cast<float>(end - i) / static_cast<float>(fade + 1);
    pcm[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
  }
  return engine::MakeClip(name, kRate, 1, std::move(pcm));
}

}  // namespace sfx

// A small offline synthesizer for the game's sounds: oscillators with pitch sweeps and
// vibrato, envelopes, noise, one-pole filters, echo and a little reverb, mixed into float
// buffers and finished to 16-bit clips. Deterministic: the same recipe gives the same bytes.
// Includes the engine's clip header. State: none beyond the buffers a recipe makes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/clip.h"

namespace sfx {

constexpr int kRate = 22050;

enum class Wave { Sine, Triangle, Square, Saw, Noise };

// Attack, decay to sustain, release at the end of the note. Times in seconds.
struct Envelope {
  float attack = 0.005f;
  float decay = 0.05f;
  float sustain = 0.7f;
  float release = 0.05f;
  // Above 0: an exponential fall (per second) applied on top, for plucks and bells.
  float fall = 0.0f;
};

struct Note {
  Wave wave = Wave::Sine;
  float hz = 440.0f;
  float endHz = 0.0f;      // 0: no sweep; else an exponential glide to this frequency
  float seconds = 0.2f;    // held length, release comes after
  float amplitude = 0.5f;
  float duty = 0.5f;       // square waves
  float vibratoHz = 0.0f;
  float vibratoDepth = 0.0f;  // in semitones
  Envelope env;
};

class Buffer {
 public:
  explicit Buffer(float seconds = 0.0f, bool circular = false);
  size_t Size() const { return s_.size(); }
  float Seconds() const { return static_cast<float>(s_.size()) / kRate; }
  std::vector<float>& Samples() { return s_; }
  const std::vector<float>& Samples() const { return s_; }

  // Adds a note starting at `at` seconds. In a circular buffer what runs past the end wraps
  // to the start (seamless loops); otherwise the buffer grows to hold it.
  void Add(const Note& note, float at, uint32_t seed = 1);
  void AddBuffer(const Buffer& other, float at, float gain = 1.0f);

  void LowPass(float cutoffHz);
  void HighPass(float cutoffHz);
  // A low-pass whose cutoff glides exponentially from `fromHz` to `toHz` over the buffer.
  void SweepLowPass(float fromHz, float toHz);
  void Echo(float delaySeconds, float feedback, float mix);
  void Reverb(float roomSize, float mix);
  void FadeOut(float seconds);
  // Scales so that the loudest sample is `peak` (0..1).
  void Normalize(float peak);
  // Extends with silence to at least `seconds`.
  void PadTo(float seconds);

  engine::ClipPtr ToClip(const std::string& name) const;

 private:
  // Runs `process` over the samples; a circular buffer is processed twice and keeps the
  // second pass, so filter and delay state at the start matches the end.
  template <class F>
  void Process(F&& process);
  std::vector<float> s_;
  bool circular_;
};

float Midi(float note);  // MIDI note number to Hz (69 = A4 = 440 Hz)

}  // namespace sfx

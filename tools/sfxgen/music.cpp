/*
 * Composes the background music loop from note tables and returns it as one Sound. MakeMusic walks
 * sixteen bars; the bar number picks a melody row and, modulo four, a chord that supplies the
 * bass, stabs and bells. Each part goes into its own buffer of the full loop length, so that lead,
 * chords and bass can be filtered separately before everything is summed. Reverb, high-pass and
 * normalizing then work on the sum.
 */
#include <array>

#include "sounds.h"

namespace sfx {

namespace {

constexpr float kBeat = 0.4f;  // 150 beats a minute
constexpr float kEighth = kBeat / 2.0f;
constexpr float kBar = kBeat * 4.0f;
constexpr int kBars = 16;
constexpr int kRest = -1;
// Both markers are negative, below any MIDI note, so the melody loop skips them with one test;
// only a hold lengthens the note before it.
constexpr int kHold = -2;

// I - V - vi - IV in C major, one chord a bar.
struct Chord {
  int root;  // bass root, MIDI
  std::array<int, 3> tones;
};
// The chords are voiced so that each tone moves at most two semitones to the next chord, also from
// F back to C.
constexpr std::array<Chord, 4> kChords = {{
    {48, {60, 64, 67}},  // C
    {43, {59, 62, 67}},  // G
    {45, {60, 64, 69}},  // Am
    {41, {60, 65, 69}},  // F
}};

// The tune in eighths: a note, a rest, or holding the previous note.
constexpr std::array<std::array<int, 8>, kBars> kMelody = {{
    {76, kHold, 79, kHold, 81, 79, 76, kHold},
    {74, kHold, kHold, 71, 74, kHold, 79, kHold},
    {76, kHold, 72, kHold, 74, 76, 72, kHold},
    {69, kHold, 72, kHold, 74, kHold, kRest, kRest},
    {76, 79, 84, kHold, 83, 81, 79, kHold},
    {81, 79, 74, kHold, 79, kHold, 74, kHold},
    {76, kHold, 79, 81, 79, 76, 72, kHold},
    {74, kHold, 72, kHold, 69, kHold, kRest, kRest},
    {84, kRest, 84, 83, 84, kHold, 79, kHold},
    {83, kRest, 83, 81, 79, kHold, 74, kHold},
    {81, kRest, 81, 79, 76, kHold, 72, kHold},
    {77, 76, 74, 72, 74, kHold, kRest, kRest},
    {72, 76, 79, 84, 79, 76, 72, 76},
    {71, 74, 79, 83, 79, 74, 71, 74},
    {72, 76, 81, 84, 81, 76, 72, 76},
    {77, kHold, 76, kHold, 74, kHold, 72, kRest},
}};

// Semitones above the chord's root, one per eighth: over C (48) the bar plays 48, 48, 60, 48, 55,
// 48, 60, 55.
constexpr std::array<int, 8> kBassPattern = {0, 0, 12, 0, 7, 0, 12, 7};

}  // namespace

Sound MakeMusic() {
  const float length = kBar * kBars;
  Buffer lead(length, true), bass(length, true), chords(length, true), drums(length, true), sparkle(length, true);

  for (int bar = 0; bar < kBars; ++bar) {
    const float barStart = kBar * static_cast<float>(bar);
    const Chord& chord = kChords[static_cast<size_t>(bar % 4)];

    // Lead: each note lasts through its holds.
    const auto& line = kMelody[static_cast<size_t>(bar)];
    for (int i = 0; i < 8; ++i) {
      if (line[static_cast<size_t>(i)] < 0) continue;
      // Counts the note's eighths, stopping at the bar line, so a hold opening a bar would be
      // silent. In the second bar, 74 with two holds gives 3, and 3 * 0.2 s * 0.9 = 0.54 s.
      int length8 = 1;
      while (i + length8 < 8 && line[static_cast<size_t>(i + length8)] == kHold) ++length8;
      Note n = Pluck(Wave::Square, Midi(static_cast<float>(line[static_cast<size_t>(i)])), kEighth * length8 * 0.9f, 0.22f, 2.5f);
      n.duty = 0.25f;
      n.vibratoHz = 5.5f;
      n.vibratoDepth = length8 > 1 ? 0.12f : 0.0f;
      lead.Add(n, barStart + kEighth * i);
    }

    // Bass: bouncing eighths on the chord's root.
    for (int i = 0; i < 8; ++i) {
      Note n = Pluck(Wave::Triangle, Midi(static_cast<float>(chord.root + kBassPattern[static_cast<size_t>(i)])), kEighth * 0.8f, 0.5f, 5.0f);
      bass.Add(n, barStart + kEighth * i);
    }

    // Chords: off-beat stabs.
    for (int beat = 0; beat < 4; ++beat)
      for (int tone : chord.tones) {
        Note n = Pluck(Wave::Square, Midi(static_cast<float>(tone)), 0.09f, 0.07f, 10.0f);
        chords.Add(n, barStart + kBeat * beat + kEighth);
      }

    // Drums: kick on one and three, snare on two and four, hats on every eighth.
    for (int beat = 0; beat < 4; ++beat) {
      const float at = barStart + kBeat * beat;
      if (beat % 2 == 0) {
        Note kick;
        kick.hz = 150.0f;
        kick.endHz = 45.0f;
        kick.seconds = 0.12f;
        kick.amplitude = 0.8f;
        kick.env = {0.001f, 0.03f, 0.7f, 0.06f, 8.0f};
        drums.Add(kick, at);
      } else {
        Note snare;
        snare.wave = Wave::Noise;
        snare.hz = 9000.0f;
        snare.seconds = 0.1f;
        snare.amplitude = 0.35f;
        snare.env = {0.001f, 0.0f, 1.0f, 0.05f, 22.0f};
        // The last argument differs for every noise hit: snares use 2 to 124, hats 1000 to 1127,
        // so the ranges never meet.
        drums.Add(snare, at, static_cast<uint32_t>(bar * 8 + beat + 1));
        Note body;
        body.hz = 200.0f;
        body.endHz = 160.0f;
        body.seconds = 0.06f;
        body.amplitude = 0.3f;
        body.env = {0.001f, 0.02f, 0.5f, 0.03f, 20.0f};
        drums.Add(body, at);
      }
    }
    for (int i = 0; i < 8; ++i) {
      Note hat;
      hat.wave = Wave::Noise;
      hat.hz = 11025.0f;
      hat.seconds = i % 2 ? 0.03f : 0.015f;
      hat.amplitude = i % 2 ? 0.12f : 0.08f;
      hat.env = {0.001f, 0.0f, 1.0f, 0.02f, 60.0f};
      drums.Add(hat, barStart + kEighth * i, static_cast<uint32_t>(1000 + bar * 8 + i));
    }

    // Second half: a bell arpeggio an octave above the chord lifts the repeat.
    if (bar >= 8)
      for (int beat = 0; beat < 4; ++beat)
        AddBell(sparkle, Midi(static_cast<float>(chord.tones[static_cast<size_t>(beat % 3)] + 24)),
                barStart + kBeat * beat, 0.35f, 0.06f);
  }

  lead.LowPass(5000.0f);
  // The 0.3 s is derived from the beat, so it follows a change of tempo.
  lead.Echo(kBeat * 0.75f, 0.25f, 0.22f);
  chords.LowPass(2500.0f);
  bass.LowPass(1200.0f);

  Buffer mix(length, true);
  mix.AddBuffer(lead, 0.0f, 1.0f);
  mix.AddBuffer(bass, 0.0f, 0.9f);
  mix.AddBuffer(chords, 0.0f, 1.0f);
  mix.AddBuffer(drums, 0.0f, 0.8f);
  mix.AddBuffer(sparkle, 0.0f, 1.0f);
  mix.Reverb(0.35f, 0.12f);
  mix.HighPass(25.0f);
  // Comes last because the reverb and the filter change the level, and sfxgen rejects a clip that
  // reaches full scale or peaks below -12 dB.
  mix.Normalize(0.7f);
  // The true marks a loop: sfxgen then checks the seam instead of the 2.5 s limit for effects,
  // which these 25.6 s would exceed.
  return Sound{"bgm.wav", std::move(mix), true};
}

}  // namespace sfx

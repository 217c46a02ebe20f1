// The two random sources of the game (algorithm and ranges: docs/random.md).
// - Random: the shared generator, one per process, for cosmetic and reward draws.
//   Range(int a, int b) is in [a, b); Range(float a, float b) in [a, b] both ends included;
//   Value() in [0, 1] both ends included.
// - SeededRandom: made from a seed (the level number) for everything that shapes a level.
//   Next(n) is in [0, n), Next(a, b) in [a, b), NextDouble() in [0, 1). Same seed, same sequence.
// Both are PCG32 with an unbiased integer-range method. One call is one draw, whatever the range.
// May include the engine; never game/ above core.
// State: the shared generator lives for the process.
#pragma once

#include <cstdint>

namespace KovraBase {

// PCG32 (XSH-RR, 64-bit state). Deterministic on every platform.
class Pcg32 {
 public:
  Pcg32() : Pcg32(0x853c49e6748fea9bULL, 0xda3e39cb94b95bdbULL) {}
  Pcg32(uint64_t seed, uint64_t stream);
  uint32_t NextUInt();
  // Uniform in [0, bound) without modulo bias (multiply-shift with rejection); 0 when bound is 0.
  uint32_t Below(uint32_t bound);
  uint64_t State() const { return state_; }

 private:
  uint64_t state_ = 0;
  uint64_t inc_ = 1;
};

// What the shared generator offers; tests install a recording source with Random::ScopedSource.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual int Range(int minInclusive, int maxExclusive) = 0;
  virtual float Range(float minInclusive, float maxInclusive) = 0;
  virtual float Value() = 0;
};

// The default shared source.
class PcgRandomSource : public RandomSource {
 public:
  explicit PcgRandomSource(uint64_t seed) : rng_(seed, 0x5bd1e995ULL) {}
  // a >= b gives a.
  int Range(int minInclusive, int maxExclusive) override;
  float Range(float minInclusive, float maxInclusive) override;
  float Value() override;

 private:
  Pcg32 rng_;
};

// The shared generator.
class Random {
 public:
  static int Range(int minInclusive, int maxExclusive) { return Source().Range(minInclusive, maxExclusive); }
  static float Range(float minInclusive, float maxInclusive) { return Source().Range(minInclusive, maxInclusive); }
  static float Value() { return Source().Value(); }
  // Reseeds the default source (seeded from the device at start; headless runs fix it).
  static void InitState(uint64_t seed);

  // Routes the shared draws to `source` for the lifetime of this object (tests).
  class ScopedSource {
   public:
    explicit ScopedSource(RandomSource& source);
    ~ScopedSource();
    ScopedSource(const ScopedSource&) = delete;
    ScopedSource& operator=(const ScopedSource&) = delete;

   private:
    RandomSource* previous_;
  };

  static RandomSource& Source();
};

// A generator seeded by the caller. Virtual so tests can record the draws.
class SeededRandom {
 public:
  explicit SeededRandom(int32_t seed);
  virtual ~SeededRandom() = default;
  // [0, 2^31 - 1).
  virtual int Next();
  // [0, n); n <= 0 gives 0 (and still counts as a draw).
  virtual int Next(int n);
  // [a, b); a >= b gives a (and still counts as a draw).
  virtual int Next(int minInclusive, int maxExclusive);
  // [0, 1) with 53 random bits.
  virtual double NextDouble();

 private:
  Pcg32 rng_;
};

}  // namespace KovraBase

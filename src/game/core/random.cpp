/*
 * Produces pseudo-random numbers from a seed. Each generator steps a 64-bit state per raw 32-bit
 * draw, and integer and real results are shaped from those draws. Shared draws go to an override
 * while one is installed, otherwise to a source made on first use. Changing how many raw draws a
 * method takes shifts that generator's later results.
 */
#include "game/core/random.h"

#include <algorithm>
#include <limits>
#include <random>

#include "engine/log/log.h"

namespace KovraBase {

// An odd increment lets the state visit all 2^64 values, hence the low bit.
Pcg32::Pcg32(uint64_t seed, uint64_t stream) {
  state_ = 0;
  inc_ = (stream << 1u) | 1u;
  NextUInt();
  state_ += seed;
  NextUInt();
}

uint32_t Pcg32::NextUInt() {
  uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  uint32_t rot = static_cast<uint32_t>(old >> 59u);
  // With rot 0 the mask turns an undefined shift by 32 into a shift by 0.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

uint32_t Pcg32::Below(uint32_t bound) {
  if (bound == 0) {
    NextUInt();
    return 0;
  }
  // Lemire's multiply-shift: the high word of x * bound is uniform once the low word is outside
  // the short band of 2^32 mod bound values that would favour some results.
  uint64_t m = static_cast<uint64_t>(NextUInt()) * bound;
  uint32_t low = static_cast<uint32_t>(m);
  if (low < bound) {
    // Unsigned wrap makes this 2^32 mod bound: for 6 it is 4, so low words 0 to 3 are redrawn.
    uint32_t threshold = static_cast<uint32_t>(-bound) % bound;
    while (low < threshold) {
      m = static_cast<uint64_t>(NextUInt()) * bound;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<uint32_t>(m >> 32);
}

namespace {

// [a, b) for any int pair with a < b (the width may exceed INT_MAX).
int RangeBelow(Pcg32& rng, int a, int b) {
  // Unsigned wrap avoids signed overflow: -3 and 4 give width 7, and a draw of 5 returns 2.
  uint32_t width = static_cast<uint32_t>(b) - static_cast<uint32_t>(a);
  return static_cast<int>(static_cast<uint32_t>(a) + rng.Below(width));
}

// Dividing by 2^32 - 1 lets the largest draw reach exactly 1.
float InclusiveUnit(Pcg32& rng) {
  return static_cast<float>(static_cast<double>(rng.NextUInt()) / 4294967295.0);
}

}  // namespace

int PcgRandomSource::Range(int a, int b) {
  if (a >= b) {
    rng_.NextUInt();  // still one draw, so a degenerate range does not shift later draws
    return a;
  }
  return RangeBelow(rng_, a, b);
}

float PcgRandomSource::Range(float a, float b) {
  double t = static_cast<double>(rng_.NextUInt()) / 4294967295.0;
  double r = static_cast<double>(a) + (static_cast<double>(b) - static_cast<double>(a)) * t;
  float lo = std::min(a, b), hi = std::max(a, b);
  return std::clamp(static_cast<float>(r), lo, hi);
}

float PcgRandomSource::Value() { return InclusiveUnit(rng_); }

namespace {
PcgRandomSource& DefaultSource() {
  static PcgRandomSource source{(static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}()};
  return source;
}
RandomSource* g_override = nullptr;
}  // namespace

RandomSource& Random::Source() { return g_override ? *g_override : DefaultSource(); }

// Leaves an installed override in place; only the source behind it restarts.
void Random::InitState(uint64_t seed) { DefaultSource() = PcgRandomSource(seed); }

// Scopes must end in reverse order, since each restores the pointer it found; the source must
// outlive its scope.
Random::ScopedSource::ScopedSource(RandomSource& source) : previous_(g_override) { g_override = &source; }
Random::ScopedSource::~ScopedSource() { g_override = previous_; }

// The cast through uint32_t stops sign extension: -1 becomes 4294967295.
SeededRandom::SeededRandom(int32_t seed)
    : rng_(static_cast<uint64_t>(static_cast<uint32_t>(seed)), 0x2545F4914F6CDD1DULL) {}

int SeededRandom::Next() { return static_cast<int>(rng_.Below(0x7FFFFFFFu)); }

int SeededRandom::Next(int n) {
  if (n <= 0) {
    if (n < 0) engine::log::Warning("SeededRandom.Next({}): the bound must not be negative", n);
    rng_.NextUInt();
    return 0;
  }
  return static_cast<int>(rng_.Below(static_cast<uint32_t>(n)));
}

int SeededRandom::Next(int a, int b) {
  if (a >= b) {
    if (a > b) engine::log::Warning("SeededRandom.Next({}, {}): the minimum is above the maximum", a, b);
    rng_.NextUInt();
    return a;
  }
  return RangeBelow(rng_, a, b);
}

double SeededRandom::NextDouble() {
  uint64_t hi = rng_.NextUInt();
  uint64_t lo = rng_.NextUInt();
  // Takes all 32 bits of the first draw and the top 21 of the second; scaling by 2^-53 keeps the
  // largest result below 1.
  uint64_t bits53 = (hi << 21) | (lo >> 11);
  return static_cast<double>(bits53) * (1.0 / 9007199254740992.0);
}

}  // namespace KovraBase

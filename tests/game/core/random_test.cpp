/*
 * Tests the seeded generator, the shared generator and the collection and range helpers built on
 * them. Real generators run from fixed seeds, so the sampled checks give the same result on each
 * run. Recording generators answer from a script instead, so the number, bounds and order of draws
 * can be compared exactly; ScopedSource routes the shared generator's draws to one of them. The
 * draw count matters because one draw more or less shifts every later value of a seeded sequence.
 */
#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>
#include <vector>

#include "game/core/collections.h"
#include "game/core/misc_math.h"
#include "game/core/min_max.h"
#include "game/core/random.h"
#include "recording_random.h"

using namespace KovraBase;
using testing_random::RecordingSeeded;
using testing_random::RecordingSource;
using Calls = std::vector<std::string>;

TEST(SeededRandomTest, SameSeedSameSequenceAndSeedsDiffer) {
  auto draw = [](int seed) {
    SeededRandom r(seed);
    std::vector<double> out;
    for (int i = 0; i < 20; ++i) {
      out.push_back(r.Next(1000));
      out.push_back(r.Next(-5, 5));
      out.push_back(r.NextDouble());
    }
    return out;
  };
  EXPECT_EQ(draw(42), draw(42));
  EXPECT_NE(draw(42), draw(43));
  // Negative seeds must keep their own sequence; clamping them to zero would make these two equal.
  EXPECT_NE(draw(0), draw(-1));
}

TEST(SeededRandomTest, RangesHoldTheirEndsAndReachEveryValue) {
  SeededRandom r(7);
  std::array<int, 3> hitsN{}, hitsAB{};
  for (int i = 0; i < 3000; ++i) {
    int n = r.Next(3);
    ASSERT_GE(n, 0);
    ASSERT_LT(n, 3);
    ++hitsN[n];
    int ab = r.Next(-1, 2);
    ASSERT_GE(ab, -1);
    ASSERT_LT(ab, 2);
    ++hitsAB[ab + 1];
    double d = r.NextDouble();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
  }
  for (int i = 0; i < 3; ++i) {
    // 3000 draws over three values give about 1000 each, so 800 leaves room for chance and still
    // catches a value that is missed or clearly disfavoured.
    EXPECT_GT(hitsN[i], 800) << i;
    EXPECT_GT(hitsAB[i], 800) << i;
  }
  // The full int range does not overflow.
  int wide = r.Next(INT32_MIN, INT32_MAX);
  // The width of this range is 2^32 - 1, too large for a signed int, so the generator cannot
  // compute it as a plain int difference.
  EXPECT_LT(wide, INT32_MAX);
}

TEST(SeededRandomTest, DegenerateRangesGiveTheMinimumAndStillCountAsOneDraw) {
  SeededRandom a(5), b(5);
  EXPECT_EQ(a.Next(4, 4), 4);
  EXPECT_EQ(a.Next(0), 0);
  // Two ordinary draws to match the two degenerate ones on a. If an empty range returned early
  // without drawing, the next values would differ.
  b.Next(10);
  b.Next(10);
  EXPECT_EQ(a.Next(1000000), b.Next(1000000)) << "both generators made the same number of draws";
}

TEST(Pcg32Test, BelowIsUnbiasedForABoundThatDoesNotDivideTheWordRange) {
  // 3 * 2^30 leaves a remainder of 2^30 words: plain modulo would make the lowest third of
  // results twice as likely as the rest.
  Pcg32 rng(99, 1);
  const uint32_t bound = 3u << 30;
  int low = 0;
  const int n = 30000;
  // Results below 2^30 are the lowest third of the bound, so their share should be 1/3. Plain
  // modulo would give 1/2, far outside the tolerance of 0.02.
  for (int i = 0; i < n; ++i) low += rng.Below(bound) < (1u << 30) ? 1 : 0;
  EXPECT_NEAR(static_cast<double>(low) / n, 1.0 / 3.0, 0.02);
}

TEST(SharedRandomTest, RangesStayWithinTheirEnds) {
  Random::InitState(1234);
  for (int i = 0; i < 2000; ++i) {
    int v = Random::Range(2, 5);
    ASSERT_GE(v, 2);
    ASSERT_LT(v, 5);
    float f = Random::Range(-1.5f, 2.5f);
    ASSERT_GE(f, -1.5f);
    // Float draws may return their upper end, unlike int draws, hence LE here and LT above.
    ASSERT_LE(f, 2.5f);
    float u = Random::Value();
    ASSERT_GE(u, 0.0f);
    ASSERT_LE(u, 1.0f);
  }
  EXPECT_EQ(Random::Range(3, 3), 3);
}

TEST(SharedRandomTest, InitStateMakesTheSharedSequenceRepeatable) {
  Random::InitState(77);
  int a = Random::Range(0, 1 << 30);
  float b = Random::Value();
  Random::InitState(77);
  EXPECT_EQ(Random::Range(0, 1 << 30), a);
  EXPECT_EQ(Random::Value(), b);
}

TEST(CollectionsTest, GetRandomDrawsOnceOverTheWholeCollectionAndNotAtAllWhenEmpty) {
  RecordingSource source;
  Random::ScopedSource scope(source);
  RecordingSeeded seeded;

  std::vector<int> empty;
  EXPECT_EQ(GetRandom(empty), 0);
  EXPECT_EQ(GetRandom(empty, seeded), 0);
  std::vector<std::string> names;
  // Starts with a non-default text to show that a failed call resets the output and does not leave
  // it untouched.
  std::string out = "stale";
  EXPECT_FALSE(TryGetRandom(names, out));
  EXPECT_EQ(out, "");
  EXPECT_TRUE(source.calls.empty());
  EXPECT_TRUE(seeded.calls.empty());

  std::array<int, 4> arr{10, 20, 30, 40};
  source.ints = {3};
  EXPECT_EQ(GetRandom(arr), 40);
  seeded.ints = {1};
  int picked = 0;
  EXPECT_TRUE(TryGetRandom(std::span<const int>(arr), picked, seeded));
  EXPECT_EQ(picked, 20);
  EXPECT_EQ(source.calls, (Calls{"int[0,4)"}));
  EXPECT_EQ(seeded.calls, (Calls{"next[0,4)"}));
}

TEST(CollectionsTest, ShuffleMakesOneForwardDrawPerElementIncludingTheLast) {
  RecordingSeeded seeded;
  std::vector<char> v{'a', 'b', 'c', 'd'};
  seeded.ints = {2, 3, 2, 3};  // i=0 swaps with 2, i=1 with 3, i=2 stays, i=3 stays
  Shuffle(v, seeded);
  EXPECT_EQ(seeded.calls, (Calls{"next[0,4)", "next[1,4)", "next[2,4)", "next[3,4)"}));
  // The letters a b c d become c b a d after swapping 0 and 2, then c d a b after swapping 1 and
  // 3. The last two draws swap an element with itself.
  EXPECT_EQ(v, (std::vector<char>{'c', 'd', 'a', 'b'}));

  RecordingSource source;
  Random::ScopedSource scope(source);
  std::array<int, 1> one{5};
  Shuffle(one);
  EXPECT_EQ(source.calls, (Calls{"int[0,1)"})) << "a one-element shuffle still draws once";
  std::vector<int> none;
  Shuffle(none);
  // Still the single call from the array above: an empty collection draws nothing.
  EXPECT_EQ(source.calls.size(), 1u);
}

TEST(CollectionsTest, SeededShuffleIsAPermutationAndRepeatsForTheSameSeed) {
  std::vector<int> a(20), b(20);
  for (int i = 0; i < 20; ++i) a[i] = b[i] = i;
  SeededRandom r1(3), r2(3);
  Shuffle(a, r1);
  Shuffle(b, r2);
  EXPECT_EQ(a, b);
  std::vector<int> sorted = a;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 20; ++i) EXPECT_EQ(sorted[i], i);
}

TEST(GlobalRandomHelperTest, DrawsInTheirOrder) {
  RecordingSource source;
  Random::ScopedSource scope(source);
  // SignedRange: the sign first (value 0.2 -> negative), then the magnitude (0.5 of 0..2.4).
  source.floats = {0.2f, 0.5f};
  EXPECT_FLOAT_EQ(GlobalRandomHelper::SignedRange(0.0f, 2.4f), -1.2f);
  EXPECT_EQ(source.calls, (Calls{"value", "float"}));

  source.calls.clear();
  source.floats = {0.1f, 0.5f, 0.9f};
  // The fractions go to x, y and z in that order: 0 + 1 * 0.1 = 0.1, 10 + 10 * 0.5 = 15 and 100 +
  // 100 * 0.9 = 190.
  glm::vec3 v = GlobalRandomHelper::Range(glm::vec3(0, 10, 100), glm::vec3(1, 20, 200));
  EXPECT_FLOAT_EQ(v.x, 0.1f);
  EXPECT_FLOAT_EQ(v.y, 15.0f);
  EXPECT_FLOAT_EQ(v.z, 190.0f);
  EXPECT_EQ(source.calls, (Calls{"float", "float", "float"}));
}

TEST(GlobalRandomHelperTest, SignAndBoolThresholds) {
  RecordingSource source;
  Random::ScopedSource scope(source);
  struct Case { float draw; float sign; bool b; };
  // The helpers part ways at exactly 0.5: Sign counts it as positive, while Bool needs more than
  // 0.5 to be true.
  for (Case c : {Case{0.5f, 1.0f, false}, Case{0.4999f, -1.0f, false}, Case{0.5001f, 1.0f, true},
                 Case{0.0f, -1.0f, false}, Case{1.0f, 1.0f, true}}) {
    // One copy for each of the three calls below, since each takes one value from the script.
    source.floats = {c.draw, c.draw, c.draw};
    EXPECT_EQ(GlobalRandomHelper::Sign(), c.sign) << c.draw;
    EXPECT_EQ(GlobalRandomHelper::SignAsInt(), static_cast<int>(c.sign)) << c.draw;
    EXPECT_EQ(GlobalRandomHelper::Bool(), c.b) << c.draw;
  }
}

TEST(GlobalRandomHelperTest, SignedRangeCoversBothSigns) {
  Random::InitState(5);
  bool neg = false, pos = false;
  for (int i = 0; i < 200; ++i) {
    float v = GlobalRandomHelper::SignedRange(0.0f, 2.4f);
    ASSERT_LE(std::abs(v), 2.4f);
    neg |= v < 0;
    pos |= v > 0;
  }
  EXPECT_TRUE(neg && pos);
}

// Generators that record every draw and answer from a script, for tests of draw counts and order.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "game/core/random.h"

namespace testing_random {

// Shared-generator stand-in. Answers: ints from `ints` (else the minimum), floats from `floats`
// as a fraction of the range (else 0), values from `floats` too.
struct RecordingSource : KovraBase::RandomSource {
  std::vector<std::string> calls;
  std::deque<int> ints;
  std::deque<float> floats;

  int Range(int a, int b) override {
    calls.push_back("int[" + std::to_string(a) + "," + std::to_string(b) + ")");
    if (ints.empty()) return a;
    int v = ints.front();
    ints.pop_front();
    return v;
  }
  float Range(float a, float b) override {
    calls.push_back("float");
    return a + (b - a) * Next();
  }
  float Value() override {
    calls.push_back("value");
    return Next();
  }
  float Next() {
    if (floats.empty()) return 0.0f;
    float f = floats.front();
    floats.pop_front();
    return f;
  }
};

// Seeded-generator stand-in: records Next(a, b) and answers the minimum unless scripted.
struct RecordingSeeded : KovraBase::SeededRandom {
  RecordingSeeded() : SeededRandom(0) {}
  std::vector<std::string> calls;
  std::deque<int> ints;
  int Next(int a, int b) override {
    calls.push_back("next[" + std::to_string(a) + "," + std::to_string(b) + ")");
    if (ints.empty()) return a;
    int v = ints.front();
    ints.pop_front();
    return v;
  }
  using SeededRandom::Next;
};

}  // namespace testing_random

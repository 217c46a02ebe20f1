// Random picks and shuffles over arrays, vectors and spans, from the shared generator or from
// a given seeded generator. The number and order of draws is a contract: level assembly
// interleaves picks and shuffles on one seeded generator, so one draw more or less would change
// every later choice of that level.
// - GetRandom: empty -> the element type's empty value, and NO draw; else one draw in [0, count).
// - TryGetRandom: GetRandom, returning whether the collection was non-empty.
// - Shuffle: forward, for i in 0..count-1 one draw j in [i, count) and swap(i, j); so exactly one
//   draw per element, the last one included (it always yields its own index).
// May include the engine; never game/ above core. Stateless.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "game/core/random.h"

namespace KovraBase {

namespace detail {
template <class C>
using ElementOf = std::remove_cvref_t<decltype(std::declval<C&>()[0])>;

struct SharedDraw {
  int operator()(int a, int b) const { return Random::Range(a, b); }
};
struct SeededDraw {
  SeededRandom& rng;
  int operator()(int a, int b) const { return rng.Next(a, b); }
};

template <class C, class Draw>
ElementOf<C> PickRandom(const C& c, Draw draw) {
  const size_t n = std::size(c);
  if (n == 0) return ElementOf<C>{};
  return c[static_cast<size_t>(draw(0, static_cast<int>(n)))];
}

template <class C, class Draw>
void ShuffleWith(C& c, Draw draw) {
  const int n = static_cast<int>(std::size(c));
  for (int i = 0; i < n; ++i) {
    int j = draw(i, n);
    using std::swap;
    swap(c[static_cast<size_t>(i)], c[static_cast<size_t>(j)]);
  }
}
}  // namespace detail

// C: anything with std::size and operator[] (std::vector, std::array, std::span, C arrays).
template <class C>
detail::ElementOf<C> GetRandom(const C& c) { return detail::PickRandom(c, detail::SharedDraw{}); }
template <class C>
detail::ElementOf<C> GetRandom(const C& c, SeededRandom& rng) { return detail::PickRandom(c, detail::SeededDraw{rng}); }

template <class C>
bool TryGetRandom(const C& c, detail::ElementOf<C>& out) {
  out = GetRandom(c);
  return std::size(c) != 0;
}
template <class C>
bool TryGetRandom(const C& c, detail::ElementOf<C>& out, SeededRandom& rng) {
  out = GetRandom(c, rng);
  return std::size(c) != 0;
}

// Takes the collection by forwarding reference so spans (views) can be passed as temporaries.
template <class C>
void Shuffle(C&& c) { detail::ShuffleWith(c, detail::SharedDraw{}); }
template <class C>
void Shuffle(C&& c, SeededRandom& rng) { detail::ShuffleWith(c, detail::SeededDraw{rng}); }

}  // namespace KovraBase

// Runtime core costs: a frame of many components, template instantiation, waiting routines,
// running tweens, and heap allocations per steady frame (counted by replacing the global
// allocator in this program only).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/routine/routine.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"

// GCC pairs the inlined replacement delete (free) with `new` and calls it mismatched; the pair
// is malloc/free underneath, which is what this program installs.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
uint64_t g_allocations = 0;  // main thread only, like the runtime itself
}  // namespace

// Counting allocator: every global new bumps the counter.
void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return ::operator new(n, std::nothrow); }
void* operator new(std::size_t n, std::align_val_t a) {
  ++g_allocations;
  std::size_t al = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return ::operator new(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {
using namespace engine;

constexpr float kFrame = 1.0f / 60.0f;

struct Ticker : Component {
  uint64_t* sink;
  explicit Ticker(uint64_t* s) : sink(s) {}
  void Update() override { ++*sink; }
};

Routine WaitLong() {
  for (;;) co_await WaitSeconds(1.0e6f);
}
Routine EveryFrame(uint64_t* sink) {
  for (;;) {
    ++*sink;
    co_await NextFrame{};
  }
}

struct RoutineHost : Component {
  bool everyFrame;
  uint64_t* sink;
  RoutineHost(bool e, uint64_t* s) : everyFrame(e), sink(s) {}
  void Start() override { StartRoutine(everyFrame ? EveryFrame(sink) : WaitLong()); }
};

// Fills a scene: `components` tickers on objects of 10, `routines` waiting (or per-frame)
// routines, `tweens` endless float tweens.
struct World {
  Scene scene;
  uint64_t sink = 0;
  std::vector<float> values;
  World(int components, int routines, bool routinesEveryFrame, int tweens) : values(static_cast<size_t>(tweens)) {
    for (int i = 0; i < components; i += 10) {
      Object& o = scene.CreateObject("ticker");
      for (int k = 0; k < 10 && i + k < components; ++k) o.AddComponent<Ticker>(&sink);
    }
    for (int i = 0; i < routines; ++i)
      scene.CreateObject("routine").AddComponent<RoutineHost>(routinesEveryFrame, &sink);
    Object& tweenOwner = scene.CreateObject("tweens");
    for (int i = 0; i < tweens; ++i) {
      float* v = &values[static_cast<size_t>(i)];
      scene.Tweens()
          .Float(tweenOwner, 0.0f, 1.0f, 1.0f + 0.001f * static_cast<float>(i), [v](float x) { *v = x; })
          .SetEase(Ease::InOutSine)
          .SetLoops(-1, LoopType::Yoyo);
    }
    // Reach the steady state: starts done, every buffer grown.
    scene.RunFrames(5, kFrame);
  }
};

// One steady frame of a world; also reports the heap allocations per frame (target: 0).
void BM_Frame(benchmark::State& state, int components, int routines, bool routinesEveryFrame, int tweens) {
  World w(components, routines, routinesEveryFrame, tweens);
  uint64_t before = g_allocations;
  for (auto _ : state) {
    w.scene.Frame(kFrame);
    benchmark::DoNotOptimize(w.sink);
  }
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(g_allocations - before) / static_cast<double>(state.iterations()));
}
BENCHMARK_CAPTURE(BM_Frame, 10000_components, 10000, 0, false, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, 1000_waiting_routines, 0, 1000, false, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, 1000_routines_resumed, 0, 1000, true, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, 1000_running_tweens, 0, 0, false, 1000)->Unit(benchmark::kMicrosecond);
// Everything at once: the steady frame whose allocation count must stay at zero.
BENCHMARK_CAPTURE(BM_Frame, all_together, 10000, 1000, false, 1000)->Unit(benchmark::kMicrosecond);

// A 20-object template: a root with 19 children, one component each.
void BM_InstantiateAndDestroy20ObjectTemplate(benchmark::State& state) {
  Scene scene;
  uint64_t sink = 0;
  Recipe recipe = [&sink](Object& root, const nlohmann::json&) {
    root.AddComponent<Ticker>(&sink);
    for (int i = 0; i < 19; ++i) root.GetScene().CreateObject("part", &root).AddComponent<Ticker>(&sink);
  };
  const nlohmann::json args = nlohmann::json::object();
  for (auto _ : state) {
    Object& o = scene.Instantiate("thing", recipe, nullptr, glm::vec3(0.0f), glm::quat(1, 0, 0, 0), args);
    scene.Destroy(&o);
    scene.FlushDestroyed();
  }
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_InstantiateAndDestroy20ObjectTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

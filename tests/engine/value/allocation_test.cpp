// Set and SetAndInvoke run every frame in play; they must not touch the heap.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/scene/scene.h"
#include "engine/value/observable.h"

namespace {
std::atomic<long> g_allocations{0};
}

// The replacement pair below is malloc/free on purpose; g++ flags the free once it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {
struct Receiver : engine::Component {
  float sum = 0;
  void On(const float& v) { sum += v; }
};
}  // namespace

TEST(ObservableAllocationTest, SetAndInvokeDoNotAllocateOnceListenersAreAdded) {
  engine::Scene scene;
  Receiver& r = scene.CreateObject("r").AddComponent<Receiver>();
  Receiver& dead = scene.CreateObject("dead").AddComponent<Receiver>();
  engine::Observable<float> value;
  float captured = 0;
  int key = 0;
  value.AddListener(&r, &Receiver::On);
  value.AddListener(&dead, &Receiver::On);
  value.AddListener(engine::Handler<const float&>::Keyed(&key, [&captured](const float& v) { captured = v; }));
  scene.Destroy(&dead);

  const long before = g_allocations.load();
  for (int i = 0; i < 100; ++i) {
    value.Set(static_cast<float>(i));
    value.SetAndInvoke(1.0f);
  }
  EXPECT_EQ(g_allocations.load() - before, 0);
  EXPECT_FLOAT_EQ(r.sum, 100.0f);
  EXPECT_FLOAT_EQ(captured, 1.0f);
}

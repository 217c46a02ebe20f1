// Set and SetAndInvoke run every frame in play; they must not touch the heap.
#include <gtest/gtest.h>

#include "engine/scene/scene.h"
#include "engine/value/observable.h"
#include "support/counting_allocator.h"

namespace {
// Sums what it is given, so the total shows both how often it was called and with what.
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
  float connected = 0;
  engine::Connection connection = value.Connect([&connected](const float& v) { connected += v; });
  // The dead receiver keeps its registration, so the measured loop also covers skipping it.
  scene.Destroy(&dead);

  // Counted only after all adding, connecting and destroying, which may allocate.
  const long before = testsupport::AllocationCount();
  for (int i = 0; i < 100; ++i) {
    value.Set(static_cast<float>(i));
    value.SetAndInvoke(1.0f);
  }
  EXPECT_EQ(testsupport::AllocationCount() - before, 0);
  // Only SetAndInvoke reaches the listener: 100 calls with 1.0 give 100. Had Set called it too, 0
  // + 1 + ... + 99 would add another 4950.
  EXPECT_FLOAT_EQ(r.sum, 100.0f);
  EXPECT_FLOAT_EQ(captured, 1.0f);
  EXPECT_FLOAT_EQ(connected, 100.0f);
}

// Touch frames allocate nothing once warm, with finger receivers in the scene and without.
#include <gtest/gtest.h>

#include "engine/input/touch_input.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "support/counting_allocator.h"

namespace {

using engine::Finger;

// The heap allocations of one finger put down, steered for a second (a new position every
// frame) and lifted, after the same once to warm up.
long AllocationsOfSteering(engine::Scene& scene, engine::TouchInput& input) {
  auto play = [&] {
    input.InjectDown(1, {100, 100});
    scene.Frame(1.0f / 60.0f);
    for (int i = 0; i < 60; ++i) {
      input.InjectMove(1, {101.0f + static_cast<float>(i % 20), 100});
      scene.Frame(1.0f / 60.0f);
    }
    input.InjectUp(1, {100, 100});
    scene.Frame(1.0f / 60.0f);
  };
  play();  // warm: the queues and fingers reach their size
  const long before = testsupport::AllocationCount();
  play();
  return testsupport::AllocationCount() - before;
}

TEST(TouchAllocationTest, SteeringFramesAllocateNothing) {
  engine::Scene scene;
  auto& input = scene.CreateObject("input").AddComponent<engine::TouchInput>();
  EXPECT_EQ(AllocationsOfSteering(scene, input), 0) << "without receivers";

  engine::Object& player = scene.CreateObject("player");
  engine::Object& part = scene.CreateObject("part", &player);
  int heard = 0;
  engine::Connection a = player.AddComponent<engine::FingerUpdateReceiver>().OnFinger().Connect(
      [&](const Finger&) { ++heard; });
  engine::Connection b = part.AddComponent<engine::FingerUpdateReceiver>().OnFinger().Connect(
      [&](const Finger&) { ++heard; });
  engine::Connection c = part.AddComponent<engine::FingerDownReceiver>().OnFinger().Connect(
      [&](const Finger&) { ++heard; });
  EXPECT_EQ(AllocationsOfSteering(scene, input), 0) << "with receivers";
  // Each run: 60 moves and the update an up at a new place brings, to two receivers; one down.
  EXPECT_EQ(heard, 2 * (2 * 61 + 1));
}

}  // namespace

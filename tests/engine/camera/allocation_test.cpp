// The rig runs every frame: a steady frame, even mid-blend with shakes firing, must not touch
// the heap.
#include <gtest/gtest.h>

#include "camera_fixture.h"
#include "support/counting_allocator.h"

namespace {

struct CameraAllocationTest : cameratest::RigFixture {};

TEST_F(CameraAllocationTest, BlendingMixingFollowingAndShakingDoNotAllocate) {
  Blend(engine::Ease::InOutSine, 10.0f);
  engine::Object& target = scene.CreateObject("target");
  auto& mix = Camera<engine::MixingCamera>("mix", 10, {0, 0, 0});
  for (const char* name : {"low", "high"}) {
    auto& c = Camera(name, 10, {0, 0, 0}, &mix.GetObject());
    c.SetFollow(&target);
    c.SetLookAt(&target);
    c.followDamping = glm::vec3(0.3f);
  }
  mix.weight1 = 0.4f;
  Frame();
  auto& other = Camera("other", 20, {5, 5, 5});
  other.SetFollow(&target);
  auto& emitter = scene.CreateObject("shake").AddComponent<engine::ImpulseEmitter>();
  emitter.definition.signal = std::make_shared<engine::ImpulseSignal>();
  Frame();  // the blend starts here; everything is in place

  const long before = testsupport::AllocationCount();
  for (int i = 0; i < 30; ++i) {
    target.SetPosition({0, 0, static_cast<float>(i)});
    emitter.GenerateImpulseAt({0, 0, 0}, {0, -1, 0});
    Frame(1.0f / 60.0f);
  }
  EXPECT_EQ(testsupport::AllocationCount() - before, 0);
  EXPECT_TRUE(rig.IsBlending());
  EXPECT_GT(rig.Impulses().ActiveCount(), 1u);
}

}  // namespace

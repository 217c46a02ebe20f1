// A lower render scale costs no heap allocation per frame beyond what a full-scale frame makes
// (the GL driver allocates a little on the calling thread in every frame, so the full-scale
// frame is the measure); its target is made once, on the first frame at that size.
#include "support/counting_allocator.h"

#include "render_fixture.h"

namespace engine::test {
namespace {

using RenderAllocation = RenderFixture;

TEST_F(RenderAllocation, AScaledSceneAllocatesNoMorePerFrameThanAFullOne) {
  for (int i = 0; i < 20; ++i)
    AddBox("box", {static_cast<float>(i % 5) - 2.0f, static_cast<float>(i / 5) - 2.0f, 0.0f}, {1, 0, 0, 1}, glm::vec3(0.5f))
        .castShadow = true;
  const auto steady = [this](float scale) {
    renderer_->SetRenderScale(scale);
    for (int i = 0; i < 3; ++i) scene_->Frame(1.0f / 60.0f);  // buffers reach their size
    const long before = testsupport::AllocationCount();
    for (int i = 0; i < 30; ++i) scene_->Frame(1.0f / 60.0f);
    return testsupport::AllocationCount() - before;
  };
  const long full = steady(1.0f);
  for (float scale : {0.5f, 0.75f, 0.5f}) EXPECT_LE(steady(scale), full) << "scale " << scale;
  EXPECT_EQ(renderer_->SceneTargetAllocations(), 3u) << "one target per change of size";
}

}  // namespace
}  // namespace engine::test

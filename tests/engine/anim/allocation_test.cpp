// Animation runs every frame for every character: evaluating, setting parameters, starting
// and ending cross-fades and replaying states must not touch the heap.
#include <gtest/gtest.h>

#include "anim_fixture.h"
#include "support/counting_allocator.h"

namespace anim_test {
namespace {

TEST_F(AnimTest, SteadyAnimationDoesNotAllocate) {
  animator->SetLayerWeight(1, 0.5f);
  scene->RunFrames(3);  // first frames: starts and the first enter callbacks
  Calls().reserve(4096);
  const long before = testsupport::AllocationCount();
  for (int i = 0; i < 240; ++i) {
    animator->SetBool("walking", (i / 20) % 2 == 0);
    animator->SetInteger("walk_style", (i / 40) % 2);
    animator->SetFloat("lean", 0.0f);
    if (i % 50 == 0) animator->Play("win");
    if (i % 70 == 0) animator->SetTrigger("slide");
    scene->Frame(1.0f / 60.0f);
  }
  const long allocated = testsupport::AllocationCount() - before;
  EXPECT_EQ(allocated, 0);
  EXPECT_GT(Calls().size(), 240u) << "the behaviours were called all along";
}

}  // namespace
}  // namespace anim_test

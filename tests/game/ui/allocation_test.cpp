// A steady hub frame allocates nothing: the upgrade buttons' periodic check, the cash display
// at rest and the layout of the whole panel reuse what they have.
#include "support/counting_allocator.h"

#include "hub_fixture.h"

namespace {
using namespace hubtest;

TEST_F(HubTest, ASteadyHubFrameAllocatesNothing) {
  Hub();
  auto* canvas = ui->Canvas();
  ASSERT_NE(canvas, nullptr);
  for (int i = 0; i < 5; ++i) {
    Frames(1);
    canvas->Layout({1080.0f, 1920.0f});
  }
  const long before = testsupport::AllocationCount();
  for (int i = 0; i < 150; ++i) {  // 15 s: the buttons' 10 s check runs too
    Frames(1);
    canvas->Layout({1080.0f, 1920.0f});
  }
  EXPECT_EQ(testsupport::AllocationCount() - before, 0);
}

}  // namespace

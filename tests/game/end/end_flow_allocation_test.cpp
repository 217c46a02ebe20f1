// Frames of the end panel counting the income into the cash, and of the meter sweeping, allocate
// nothing once warm: numbers are formatted on the stack and the tweens are pooled.
#include "support/counting_allocator.h"

#include "end_flow_fixture.h"

namespace {
using namespace endtest;

TEST_F(EndFlowTest, CountingAndSweepingFramesAllocateNothing) {
  Boot(kNoVideos, 4);
  GameDonePanel& panel = ShowPanel(500.0f, 1);
  engine::ui::UiCanvas* canvas = ui->Canvas();
  ASSERT_NE(canvas, nullptr);
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      Frames(1);
      canvas->Layout({1080.0f, 1920.0f});
    }
  };
  panel.StartEndFlow(true);
  for (int i = 0; i < 600 && !panel.Cash()->piggyBank->Filling(); ++i) frames(1);
  ASSERT_TRUE(panel.Cash()->piggyBank->Filling()) << "the count has begun";
  frames(5);
  long before = testsupport::AllocationCount();
  frames(40);
  EXPECT_EQ(testsupport::AllocationCount() - before, 0) << "counting frames";
  EXPECT_TRUE(panel.Cash()->piggyBank->Filling()) << "the frames were counted during the count";

  Boot(kVideosComplete, 2);
  GameDoneExtraMultiplier& extra = *ShowPanel(100.0f, 0).ExtraMultiplier();
  extra.Show();
  canvas = ui->Canvas();
  frames(5);
  before = testsupport::AllocationCount();
  frames(60);
  EXPECT_EQ(testsupport::AllocationCount() - before, 0) << "sweeping frames";
}

}  // namespace

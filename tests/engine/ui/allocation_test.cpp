// A steady UI frame allocates nothing: layout, cached text quads and the canvas's reused
// buffers. The panel is the one the UI benchmark measures.
#include <gtest/gtest.h>

#include "../../../bench/ui/showcase_panel.h"
#include "support/counting_allocator.h"

namespace engine::ui::test {
namespace {

TEST(UiAllocationTest, ASteadyFrameOfASixtyElementPanelAllocatesNothing) {
  ShowcasePanel panel;
  if (!panel.Build(std::filesystem::path(BR_SOURCE_DIR) / "assets")) GTEST_SKIP() << panel.error;
  EXPECT_EQ(panel.Elements(), 60u);
  panel.Frame();
  panel.Frame();
  const long before = testsupport::AllocationCount();
  for (int i = 0; i < 5; ++i) panel.Frame();
  EXPECT_EQ(testsupport::AllocationCount() - before, 0);
  // A changed number lays its text out again, once.
  panel.ui->GetObject().Find("Showcase/CoinBar/Amount")->GetComponent<Text>()->SetText("13.1k");
  panel.Frame();
  const long relaid = testsupport::AllocationCount();
  panel.Frame();
  EXPECT_EQ(testsupport::AllocationCount() - relaid, 0);
}

}  // namespace
}  // namespace engine::ui::test

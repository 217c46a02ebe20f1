// Showing a screen that was created earlier allocates nothing: panels are kept, not rebuilt.
#include "support/counting_allocator.h"
#include "ui_manager_fixture.h"

namespace KovraBase::test {
namespace {

TEST_F(UiManagerTest, ShowingCachedScreensAllocatesNothing) {
  manager_->ShowPanel<PanelA>();
  manager_->ShowPanel<PanelB>();
  manager_->CacheOverlay<Overlay1>();
  scene_->Frame(1.0f / 60.0f);
  const long before = testsupport::AllocationCount();
  for (int i = 0; i < 10; ++i) {
    manager_->ShowPanel<PanelA>();
    manager_->ShowOverlay<Overlay1>();
    manager_->HideOverlay<Overlay1>();
    manager_->ShowPanel<PanelB>();
  }
  EXPECT_EQ(testsupport::AllocationCount() - before, 0);
}

}  // namespace
}  // namespace KovraBase::test

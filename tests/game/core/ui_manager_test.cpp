// The panel manager: one full-screen panel at a time, overlays shown, hidden and cached, the
// drawing order, and the log line for a type without a template.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/scene/scene.h"
#include "game/core/ui_manager.h"
#include "log_capture.h"
#include "ui_manager_fixture.h"

namespace KovraBase::test {
namespace {

TEST_F(UiManagerTest, ShowingPanelsSwitchesTheOneShownAndReusesInstances) {
  PanelA* a = manager_->ShowPanel<PanelA>();
  ASSERT_NE(a, nullptr);
  PanelB* b = manager_->ShowPanel<PanelB>();
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(a->IsShown());
  EXPECT_TRUE(b->IsShown());
  EXPECT_EQ(manager_->ShowPanel<PanelA>(), a);  // the same instance again
  EXPECT_TRUE(a->IsShown());
  EXPECT_FALSE(b->IsShown());
  EXPECT_EQ(manager_->GetCurrentPanel(), a);
  // Two showings of one instance: the first call and the return from B.
  EXPECT_EQ(a->shows, 2);
}

TEST_F(UiManagerTest, ShowingTheCurrentPanelAgainHidesAndShowsIt) {
  PanelA* a = manager_->ShowPanel<PanelA>();
  manager_->ShowPanel<PanelA>();
  // Showing the current panel is not skipped: it is hidden once and shown again, so a panel's Hide
  // must cope with a Show that follows at once.
  EXPECT_EQ(a->shows, 2);
  EXPECT_EQ(a->hides, 1);
  EXPECT_TRUE(a->IsShown());
}

TEST_F(UiManagerTest, OverlaysDrawAbovePanelsAndKeepTheirOrder) {
  Overlay1* o1 = manager_->ShowOverlay<Overlay1>();
  Overlay2* o2 = manager_->ShowOverlay<Overlay2>();
  // The panel is created after both overlays on purpose. Simply appending it would give it the
  // last index and draw it over them.
  PanelA* a = manager_->ShowPanel<PanelA>();
  ASSERT_TRUE(o1 && o2 && a);
  EXPECT_EQ(a->GetObject().SiblingIndex(), 0u);  // first child: drawn under every overlay
  EXPECT_LT(o1->GetObject().SiblingIndex(), o2->GetObject().SiblingIndex());
  manager_->ShowOverlay<Overlay1>();  // showing again does not reorder
  EXPECT_LT(o1->GetObject().SiblingIndex(), o2->GetObject().SiblingIndex());
  manager_->PushOverlayToFront<Overlay1>();
  EXPECT_GT(o1->GetObject().SiblingIndex(), o2->GetObject().SiblingIndex());
  manager_->HideOverlay<Overlay2>();
  EXPECT_FALSE(o2->IsShown());
  EXPECT_TRUE(o1->IsShown());
  manager_->HideAllOverlays();
  EXPECT_FALSE(o1->IsShown());
  EXPECT_TRUE(a->IsShown());  // the panel is not an overlay
}

TEST_F(UiManagerTest, ACachedOverlayIsCreatedHiddenAndShownWithoutASecondInstance) {
  Overlay1* found = nullptr;
  EXPECT_FALSE(manager_->TryGetOverlay(found));
  manager_->CacheOverlay<Overlay1>();
  ASSERT_TRUE(manager_->TryGetOverlay(found));  // true while hidden
  EXPECT_FALSE(found->IsShown());
  // Counted once the hidden overlay exists, so any second instance made by the calls below would
  // raise the number.
  const size_t children = manager_->GetObject().ChildCount();
  EXPECT_EQ(manager_->ShowOverlay<Overlay1>(), found);
  // Caching an overlay that is already on screen must neither add a child nor hide it.
  manager_->CacheOverlay<Overlay1>();
  EXPECT_EQ(manager_->GetObject().ChildCount(), children);
  EXPECT_TRUE(found->IsShown());
}

TEST_F(UiManagerTest, APanelAndAnOverlayOfOneTypeAreSeparateInstances) {
  PanelA* panel = manager_->ShowPanel<PanelA>();
  PanelA* overlay = manager_->ShowOverlay<PanelA>();
  ASSERT_TRUE(panel && overlay);
  // Panels and overlays are kept apart even for one type, so state set on the panel instance does
  // not appear on the overlay.
  EXPECT_NE(panel, overlay);
}

TEST_F(UiManagerTest, TheCurrentPanelMatchesItsExactTypeOnly) {
  PanelA* a = nullptr;
  BasePanel* base = nullptr;
  EXPECT_FALSE(manager_->TryGetCurrentPanel(a));  // none shown yet
  manager_->ShowPanel<PanelA>();
  EXPECT_TRUE(manager_->TryGetCurrentPanel(a));
  // PanelA derives from BasePanel, yet asking for the base fails: the match is on the exact type
  // and not on what a cast would allow.
  EXPECT_FALSE(manager_->TryGetCurrentPanel(base));
  PanelB* b = nullptr;
  EXPECT_FALSE(manager_->TryGetCurrentPanel(b));
}

TEST_F(UiManagerTest, ATypeWithoutATemplateIsLoggedAndNothingElseHappens) {
  LogCapture log;
  PanelA* a = manager_->ShowPanel<PanelA>();
  EXPECT_EQ(manager_->ShowPanel<Unlisted>(), nullptr);
  EXPECT_EQ(manager_->ShowOverlay<Unlisted>(), nullptr);
  manager_->CacheOverlay<Unlisted>();
  manager_->HideOverlay<Unlisted>();
  manager_->PushOverlayToFront<Unlisted>();
  Unlisted* none = nullptr;
  EXPECT_FALSE(manager_->TryGetOverlay(none));
  // Six calls name the unlisted type, but only two lines are expected, so most of them pass
  // without a log entry.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Panel of type KovraBase::test::Unlisted does not exist in list",
                                                 "Panel of type KovraBase::test::Unlisted does not exist in list"}));
  // A failed ShowPanel must leave the current panel in place. The template therefore has to be
  // found before the old panel is hidden, or the screen would end up empty.
  EXPECT_EQ(manager_->GetCurrentPanel(), a);
  EXPECT_TRUE(a->IsShown());
}

TEST_F(UiManagerTest, AMissingElementIsAContentErrorNotACrash) {
  LogCapture log;
  PanelB* b = manager_->ShowPanel<PanelB>();
  ASSERT_NE(b, nullptr);
  // One bad path does not spoil the other lookup in the same Awake.
  EXPECT_NE(b->close, nullptr);
  EXPECT_EQ(b->missing, nullptr);
  // The message gives the layout file, the element path and the wanted type, which is enough to
  // find the faulty entry.
  EXPECT_TRUE(log.Contains("assets/ui/layouts/test_b.json: Card/Gone: no engine::ui::Text element there"));
}

TEST_F(UiManagerTest, TheCanvasSizeIsTakenOnTheFirstFrame) {
  // The size is zero until a frame has run, so code that depends on it must not read it straight
  // after the manager is created.
  EXPECT_EQ(manager_->CanvasSize(), glm::vec2(0.0f));
  scene_->Frame(1.0f / 60.0f);
  EXPECT_EQ(manager_->CanvasSize(), engine::Canvas::kReferenceSize);
}

TEST(UiManagerSetUpTest, TwoTemplatesOfOneTypeKeepTheFirst) {
  LogCapture log;
  // Uses its own scene and not the fixture, because both entries must be in the collection before
  // the manager is added. No panel is shown, so the layouts need not be registered.
  engine::Scene scene;
  UiElementsCollection elements;
  elements.Add<PanelA>("test_a");
  elements.Add<PanelA>("test_b");
  scene.CreateObject("ui").AddComponent<UiManager>(&elements);
  EXPECT_TRUE(log.Contains("a second template for KovraBase::test::PanelA (layout test_b)"));
}

}  // namespace
}  // namespace KovraBase::test

// The autopilot's screen tapper on a small fixture: the front-most shown screen that names an
// element decides, and a touch at the point it gives clicks that element.
#include "game/run/screen_tapper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/input/touch_input.h"
#include "engine/scene/scene.h"
#include "engine/ui/elements.h"
#include "game/core/ui_manager.h"
#include "game/core/ui_manager_fixture.h"

namespace {

using KovraBase::BasePanel;

// A screen whose answer to the autopilot is whatever the test last wrote to `ask`.
struct AskingScreen : BasePanel {
  std::string ask;
  std::string PilotChoice() const override { return ask; }
};
// Two separate types, because screens are registered and shown by type.
struct HubScreen : AskingScreen {};
struct PopUp : AskingScreen {};

class ScreenTapperTest : public ::testing::Test {
 protected:
  // Layouts and element types are registered before anything is shown, and one frame runs before
  // the screens open. The panel is shown first, the overlay over it.
  void SetUp() override {
    KovraBase::test::RegisterTestLayouts();
    elements_.Add<HubScreen>("test_a");
    elements_.Add<PopUp>("test_o1");
    touch_ = &scene_.CreateObject("input").AddComponent<engine::TouchInput>();
    ui_ = &scene_.CreateObject("ui").AddComponent<KovraBase::UiManager>(&elements_);
    scene_.Frame(1.0f / 60.0f);
    hub_ = ui_->ShowPanel<HubScreen>();
    popUp_ = ui_->ShowOverlay<PopUp>();
    // A fatal failure here keeps the test body from running, so the tests use both pointers
    // unchecked.
    ASSERT_TRUE(hub_ && popUp_);
  }
  engine::ui::Button& Close(BasePanel& screen) {
    // Neither lookup is checked, so both test layouts must contain a button at this path.
    return *screen.GetObject().Find("Card/Close")->GetComponent<engine::ui::Button>();
  }

  // Declared before the scene and so destroyed after it, since the UiManager in the scene is given
  // its address.
  KovraBase::UiElementsCollection elements_;
  engine::Scene scene_;
  engine::TouchInput* touch_ = nullptr;
  KovraBase::UiManager* ui_ = nullptr;
  HubScreen* hub_ = nullptr;
  PopUp* popUp_ = nullptr;
};

TEST_F(ScreenTapperTest, TheFrontMostScreenThatAsksIsTappedAtItsElementsCentre) {
  EXPECT_FALSE(FindPilotTap(*touch_)) << "nobody asks";
  hub_->ask = "Card/Close";
  std::optional<PilotTap> tap = FindPilotTap(*touch_);
  ASSERT_TRUE(tap) << "an overlay that asks nothing lets the panel behind it speak";
  EXPECT_EQ(tap->screen, "test_a");
  EXPECT_EQ(tap->element, "Card/Close");
  const glm::vec2 centre = Close(*hub_).GetObject().GetComponent<engine::ui::RectTransform>()->Rect().Center();
  // The rect is in canvas units while a tap is in touch-screen units, hence the canvas scale.
  EXPECT_EQ(tap->at, centre * engine::FitCanvas(touch_->ScreenSize()).scale);

  popUp_->ask = "Card/Close";
  tap = FindPilotTap(*touch_);
  ASSERT_TRUE(tap);
  EXPECT_EQ(tap->screen, "test_o1") << "the overlay is drawn above the panel";
  // Its `ask` stays set, so only being hidden can hand the choice back to the panel.
  popUp_->Hide();
  tap = FindPilotTap(*touch_);
  ASSERT_TRUE(tap);
  EXPECT_EQ(tap->screen, "test_a") << "a hidden screen is not asked";
}

TEST_F(ScreenTapperTest, AnElementThatIsHiddenOrMissingIsNotTapped) {
  hub_->ask = "Card/Nothing";
  EXPECT_FALSE(FindPilotTap(*touch_));
  hub_->ask = "Card/Close";
  // The path is valid again here, so the refusal can only come from the inactive button.
  Close(*hub_).GetObject().SetActive(false);
  EXPECT_FALSE(FindPilotTap(*touch_));
}

TEST_F(ScreenTapperTest, ATouchAtTheTapClicksTheElementOnce) {
  popUp_->Hide();
  hub_->ask = "Card/Close";
  int clicks = 0;
  engine::Connection c = Close(*hub_).onClick.Connect([&clicks] { ++clicks; });
  const std::optional<PilotTap> tap = FindPilotTap(*touch_);
  ASSERT_TRUE(tap);
  // Press and release use the same finger and point, each followed by a frame that lets the UI
  // handle it.
  touch_->InjectDown(1, tap->at);
  scene_.Frame(1.0f / 60.0f);
  EXPECT_EQ(clicks, 0) << "a click counts when the finger is lifted";
  touch_->InjectUp(1, tap->at);
  scene_.Frame(1.0f / 60.0f);
  EXPECT_EQ(clicks, 1);
}

}  // namespace

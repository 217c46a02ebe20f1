// Touch routing: a finger that lands on the UI belongs to it from down to up; every other
// finger reaches gameplay as before.
#include <vector>

#include "ui_fixture.h"

namespace engine::ui::test {
namespace {

// Injects fingers and keeps two records side by side: clicks on one button, and the finger events
// that gameplay listeners hear. SetUp connects the listeners, adds the button and runs a frame so
// that the canvas claims fingers; the tests then inject events, run frames and compare both
// records. Injected events are handled in the next frame, so a Frame has to come between an
// injection and the check. Where a finger lands decides its owner until it lifts, even if it
// slides elsewhere or the UI disappears.
class TouchRoutingTest : public UiFixture {
 protected:
  // Also called from inside a test to start over, so it drops the old connections and clears both
  // records itself instead of relying on a new fixture object.
  void SetUp() override {
    connections_.clear();
    UiFixture::SetUp();
    gameplay_.clear();
    clicks_ = 0;
    connections_.push_back(
        input_->OnFingerDown().Connect([this](const Finger& f) { gameplay_.push_back("down " + std::to_string(f.id)); }));
    connections_.push_back(
        input_->OnFingerUpdate().Connect([this](const Finger& f) { gameplay_.push_back("move " + std::to_string(f.id)); }));
    connections_.push_back(
        input_->OnFingerUp().Connect([this](const Finger& f) { gameplay_.push_back("up " + std::to_string(f.id)); }));
    button_ = &AddButton("Play", {540, 300}, {400, 200});
    button_->onClick.AddListener(Handler<>::Keyed(&clicks_, [this] { ++clicks_; }));
    Frame();  // lays the button out and lets the canvas take the claim
  }
  // Spreads one touch over three frames, with a move to the midpoint, so that press, drag and
  // release are each handled separately.
  void Tap(int id, glm::vec2 down, glm::vec2 up) {
    input_->InjectDown(id, down);
    Frame();
    input_->InjectMove(id, (down + up) * 0.5f);
    Frame();
    input_->InjectUp(id, up);
    Frame();
  }
  std::vector<Connection> connections_;
  std::vector<std::string> gameplay_;
  Button* button_ = nullptr;
  int clicks_ = 0;
};

TEST_F(TouchRoutingTest, AFingerOnAButtonClicksItAndNeverReachesGameplay) {
  Tap(1, {540, 300}, {560, 310});
  EXPECT_EQ(clicks_, 1);
  EXPECT_TRUE(gameplay_.empty());
}

TEST_F(TouchRoutingTest, AFingerBesideTheUiSteersAsBefore) {
  Tap(1, {540, 1200}, {700, 1200});
  EXPECT_EQ(clicks_, 0);
  // Tap injects one move but two are expected, so listeners cannot assume one update for each
  // injected move.
  EXPECT_EQ(gameplay_, (std::vector<std::string>{"down 1", "move 1", "move 1", "up 1"}));
}

TEST_F(TouchRoutingTest, SlidingOffTheButtonCancelsTheClickButKeepsTheFingerInTheUi) {
  input_->InjectDown(1, {540, 300});
  Frame();
  EXPECT_TRUE(button_->Pressed());
  // The button is 400 x 200 around (540, 300) and ends at y 400, so this point is well outside it.
  input_->InjectMove(1, {540, 1200});
  Frame();
  EXPECT_FALSE(button_->Pressed());
  input_->InjectUp(1, {540, 1200});
  Frame();
  EXPECT_EQ(clicks_, 0);
  EXPECT_TRUE(gameplay_.empty());
}

TEST_F(TouchRoutingTest, TwoFingersAreRoutedEachOnItsOwn) {
  input_->InjectDown(1, {540, 300});  // the button
  input_->InjectDown(2, {540, 1500});  // the track
  Frame();
  input_->InjectUp(2, {600, 1500});
  input_->InjectUp(1, {540, 300});
  Frame();
  EXPECT_EQ(clicks_, 1);
  // Finger 1 leaves no entry although both fingers were down at once: the claim on one does not
  // spread to the other.
  EXPECT_EQ(gameplay_, (std::vector<std::string>{"down 2", "move 2", "up 2"}));
}

TEST_F(TouchRoutingTest, WhatTakesAFingerAndWhatLetsItThrough) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture and work only on the root and button
    // passed in.
    void (*setUp)(Object& root, Button& button);
    bool clicks;
    // Kept apart from clicks because a touch can be swallowed without clicking, in which case both
    // are false.
    bool reachesGameplay;
  };
  const Case cases[] = {
      {"a greyed button swallows the touch without clicking",
       [](Object&, Button& b) { b.interactable = false; }, false, false},
      {"a group that is not interactable greys its buttons",
       [](Object& root, Button&) { root.AddComponent<CanvasGroup>().interactable = false; }, false, false},
      {"a group that does not block touches lets them through",
       [](Object& root, Button&) { root.AddComponent<CanvasGroup>().blocksTouches = false; }, false, true},
      {"a hidden button is not there",
       [](Object&, Button& b) { b.GetObject().SetActive(false); }, false, true},
      {"a blocking backdrop above the button takes the touch",
       [](Object& root, Button& b) {
         // Created after the button, so it is drawn later and lies above it. Anchors from 0 to 1
         // with size 0 make it cover the whole parent.
         Object& cover = root.GetScene().CreateObject("cover", &root);
         auto& rt = cover.AddComponent<RectTransform>();
         rt.SetAnchors({0, 0}, {1, 1});
         rt.size = glm::vec2(0.0f);
         cover.AddComponent<Image>().blocksTouches = true;
         (void)b;
       },
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives each case a new button and empty records; changes such as a hidden button would
    // otherwise carry over into the next case.
    SetUp();
    c.setUp(*root_, *button_);
    Frame();
    Tap(1, {540, 300}, {540, 300});
    EXPECT_EQ(clicks_, c.clicks ? 1 : 0);
    EXPECT_EQ(!gameplay_.empty(), c.reachesGameplay);
  }
}

TEST_F(TouchRoutingTest, AFingerHeldWhenTheUiGoesAwayStaysAwayFromGameplay) {
  input_->InjectDown(1, {540, 300});
  Frame();
  // The finger is still down here. Gameplay never heard its down, so a move or up delivered now
  // would have no beginning.
  scene_->Destroy(root_);
  Frame();
  input_->InjectMove(1, {540, 900});
  input_->InjectUp(1, {540, 900});
  Frame();
  EXPECT_TRUE(gameplay_.empty());
  EXPECT_EQ(input_->Claimer(), nullptr);
  // The next finger is gameplay's again.
  Tap(2, {540, 300}, {540, 300});
  // The list was empty before this tap, so its first entry must come from finger 2.
  EXPECT_EQ(gameplay_.front(), "down 2");
}

TEST_F(TouchRoutingTest, AButtonAddedSinceTheLastDrawingOrNeverDrawnTakesItsTouches) {
  // Added after SetUp's frame, so no layout has placed it yet when the finger lands. A canvas that
  // tested only the rectangles of the last layout would miss it and let the touch through to
  // gameplay.
  Button& late = AddButton("Late", {540, 1700}, {300, 150});
  int lateClicks = 0;
  late.onClick.AddListener(Handler<>::Keyed(&lateClicks, [&] { ++lateClicks; }));
  // Frames without the renderer's layout, as a headless run has them.
  input_->InjectDown(1, {540, 1700});
  scene_->Frame(1.0f / 60.0f);
  input_->InjectUp(1, {540, 1700});
  scene_->Frame(1.0f / 60.0f);
  EXPECT_EQ(lateClicks, 1);
  EXPECT_TRUE(gameplay_.empty());
}

TEST_F(TouchRoutingTest, APressSquashesTheButtonAndReleaseSpringsItBack) {
  auto* rt = button_->GetObject().GetComponent<RectTransform>();
  input_->InjectDown(1, {540, 300});
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_NEAR(rt->scale.x, button_->pressedScale, 1e-3f);
  // The laid-out rectangle shrinks along with the scale, from its full width of 400.
  EXPECT_LT(rt->Rect().Size().x, 400.0f);
  input_->InjectUp(1, {540, 300});
  // The overshoot shows only midway and is gone by the last frame, so the largest scale is tracked
  // over the whole release.
  float largest = 0.0f;
  for (int i = 0; i < 40; ++i) {
    Frame();
    largest = std::max(largest, rt->scale.x);
  }
  EXPECT_GT(largest, 1.0f);  // the spring overshoots a little
  EXPECT_NEAR(rt->scale.x, 1.0f, 1e-3f);
}

}  // namespace
}  // namespace engine::ui::test

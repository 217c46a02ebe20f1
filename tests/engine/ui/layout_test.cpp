// Rect transforms, layout groups, canvas groups and the drawing order.
#include "ui_fixture.h"

namespace engine::ui::test {
namespace {

// Checks where elements are placed and what the canvas draws for them. The first test calls Place
// directly with a parent rectangle and compares the result; the others build elements through the
// fixture, run a Frame or a Render, and read back rectangles, object state or vertices. Vertices
// come in drawing order with six to a quad, which is how a test finds the element it wants.
// Coordinates have y pointing up, and the fixture's positions are the centres of elements.
TEST(RectTransformTest, AnchorsPivotsSizesOffsetsAndScale) {
  const UiRect parent{{100, 200}, {1100, 1200}};  // 1000 x 1000
  struct Case {
    const char* name;
    glm::vec2 anchorMin, anchorMax, pivot, size, offset, scale, parentScale;
    UiRect expected;
  };
  // Size is added to the span between the anchors: a full stretch over 1000 with size -100 gives
  // 900. In the last case the anchor is at (600, 700), the offset 100 is halved to 50 and the size
  // 200 x 100 to 100 x 50, so the rectangle is centred on (650, 700).
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0}, {1, 1}, {1, 1}, {{500, 650}, {700, 750}}},
      {"top-right corner, pivot there, offset inwards", {1, 1}, {1, 1}, {1, 1}, {200, 100}, {-10, -20}, {1, 1}, {1, 1},
       {{890, 1080}, {1090, 1180}}},
      {"stretched with a 50-unit inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-100, -100}, {0, 0}, {1, 1}, {1, 1},
       {{150, 250}, {1050, 1150}}},
      {"stretched along the top edge", {0, 1}, {1, 1}, {0.5f, 1}, {0, 80}, {0, 0}, {1, 1}, {1, 1},
       {{100, 1120}, {1100, 1200}}},
      {"scaled about a bottom-left pivot", {0, 0}, {0, 0}, {0, 0}, {200, 100}, {0, 0}, {0.5f, 0.5f}, {1, 1},
       {{100, 200}, {200, 250}}},
      {"a parent's scale shrinks size and offset", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {100, 0},
       {1, 1}, {0.5f, 0.5f}, {{600, 675}, {700, 725}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    auto& rt = scene.CreateObject("e").AddComponent<RectTransform>();
    rt.SetAnchors(c.anchorMin, c.anchorMax);
    rt.pivot = c.pivot;
    rt.size = c.size;
    rt.offset = c.offset;
    rt.scale = c.scale;
    rt.Place(parent, c.parentScale);
    // Exact comparison works because the whole numbers and halves in the table have exact float
    // values.
    EXPECT_EQ(rt.Rect().min, c.expected.min);
    EXPECT_EQ(rt.Rect().max, c.expected.max);
  }
}

class ElementsTest : public UiFixture {};

TEST_F(ElementsTest, ALayoutGroupStacksActiveChildrenAndSkipsHiddenOnes) {
  Object& column = Add("column", {540, 960}, {400, 1000});
  auto& group = column.AddComponent<LayoutGroup>();
  group.spacing = 20;
  // The last value is the padding at the top: the column ends at 1460, so its first child starts
  // at 1460 - 30 = 1430.
  group.padding = {10, 0, 10, 30};
  group.childAlignment = 0.0f;  // from the top
  Object& a = Add("a", {0, 0}, {100, 100}, &column);
  Object& hidden = Add("hidden", {0, 0}, {100, 100}, &column);
  hidden.SetActive(false);
  Object& b = Add("b", {0, 0}, {300, 50}, &column);
  Frame();
  const UiRect& ra = a.GetComponent<RectTransform>()->Rect();
  const UiRect& rb = b.GetComponent<RectTransform>()->Rect();
  // The column spans y 460..1460; the padding's top is 30, children are centred across.
  EXPECT_EQ(ra.max.y, 1430.0f);
  EXPECT_EQ(ra.min.y, 1330.0f);
  // The 20 units of spacing follow a's lower edge at 1330. Had the hidden child kept its place, b
  // would start at 1190 instead.
  EXPECT_EQ(rb.max.y, 1310.0f);
  EXPECT_EQ(ra.Center().x, 540.0f);
  // The group moves its children but leaves their sizes alone.
  EXPECT_EQ(rb.Size(), glm::vec2(300, 50));
}

TEST_F(ElementsTest, DrawingFollowsTheTreeAndCanvasGroupsFadeTheirSubtree) {
  Object& back = Add("back", {540, 960}, {600, 600});
  back.AddComponent<Image>().colour = {1, 0, 0, 1};
  Object& front = Add("front", {540, 960}, {200, 200}, &back);
  front.AddComponent<Image>().colour = {0, 0, 1, 1};
  // The group sits on the parent, yet the child's quad must be faded too: v[0] belongs to back and
  // v[6] to front, and both have alpha 0.5.
  back.AddComponent<CanvasGroup>().alpha = 0.5f;
  Object& gone = Add("gone", {100, 100}, {50, 50});
  gone.AddComponent<Image>();
  gone.AddComponent<CanvasGroup>().alpha = 0.0f;
  Canvas canvas;
  canvas_->Render(canvas);
  const auto& v = canvas.Vertices();
  ASSERT_EQ(v.size(), 12u);  // two quads; the invisible group draws nothing
  EXPECT_EQ(v[0].color, glm::vec4(1, 0, 0, 0.5f));
  EXPECT_EQ(v[6].color, glm::vec4(0, 0, 1, 0.5f));
}

TEST_F(ElementsTest, AButtonThatCannotBeUsedIsGreyedAndDoesNotClick) {
  Button& b = AddButton("b", {540, 960}, {300, 150});
  // White makes the greying measurable, since any darker tint brings red below 1.
  b.GetObject().GetComponent<Image>()->colour = glm::vec4(1.0f);
  int clicks = 0;
  b.onClick.AddListener(Handler<>::Keyed(&clicks, [&] { ++clicks; }));
  b.interactable = false;
  Canvas canvas;
  canvas_->Render(canvas);
  ASSERT_FALSE(canvas.Vertices().empty());
  EXPECT_LT(canvas.Vertices()[0].color.r, 1.0f);
  EXPECT_FALSE(b.Click());
  b.interactable = true;
  EXPECT_TRUE(b.Click());
  // The count is 1 after two calls, so the refused click did not reach the listener.
  EXPECT_EQ(clicks, 1);
}

TEST_F(ElementsTest, AToggleFlipsOnReleaseShowsItsGraphicAndReports) {
  Object& t = Add("t", {540, 960}, {200, 100});
  t.AddComponent<Image>();
  Object& check = Add("check", {0, 0}, {10, 10}, &t);
  auto& toggle = t.AddComponent<Toggle>();
  toggle.clickSound.clear();
  toggle.onGraphic = &check;
  std::vector<bool> heard;
  toggle.onValueChanged.AddListener(Handler<bool>::Keyed(&heard, [&](bool on) { heard.push_back(on); }));
  // The graphic starts out active; this frame brings it in line with the toggle, which is off,
  // before the finger lands.
  Frame();
  EXPECT_FALSE(check.ActiveSelf());
  // Down and up arrive within the same frame, and the toggle must still flip once.
  input_->InjectDown(1, {540, 960});
  input_->InjectUp(1, {540, 960});
  Frame();
  EXPECT_TRUE(toggle.IsOn());
  EXPECT_TRUE(check.ActiveSelf());
  toggle.SetIsOn(true);   // no change, no report
  toggle.SetIsOn(false, false);  // silent
  // Only the tap is heard. The silent call still changes the state, and the graphic follows at
  // once, without another frame.
  EXPECT_EQ(heard, std::vector<bool>{true});
  EXPECT_FALSE(check.ActiveSelf());
}

TEST_F(ElementsTest, ImagesFillAndSliceThroughTheCanvas) {
  Object& bar = Add("bar", {540, 960}, {400, 40});
  auto& img = bar.AddComponent<Image>();
  img.type = ImageType::Filled;
  img.fillAmount = 0.25f;
  Object& framed = Add("framed", {540, 500}, {300, 300});
  auto& nine = framed.AddComponent<Image>();
  nine.sprite.texture = "frame";
  nine.sprite.border = glm::vec4(0.25f);
  nine.type = ImageType::Sliced;
  // This width is in canvas units, while sprite.border is a fraction of the texture. The corners
  // keep 40 units however large the element is, leaving 300 - 2 * 40 = 220 for the stretched
  // middle.
  nine.sliceBorder = 40;
  Canvas canvas;
  // No Frame has run since the elements were added, so Render alone must yield placed quads.
  canvas_->Render(canvas);
  const auto& v = canvas.Vertices();
  // One quad for the bar, which was added first, and nine for the sliced frame: 6 + 54 = 60
  // vertices, with the frame starting at v[6].
  ASSERT_EQ(v.size(), 6u + 9u * 6u);
  // The bar covers a quarter of its width: x from 340 to 440.
  float maxX = 0;
  for (int i = 0; i < 6; ++i) maxX = std::max(maxX, v[i].position.x);
  EXPECT_FLOAT_EQ(maxX, 440.0f);
  // The first corner of the frame keeps 40 units and a quarter of the texture.
  EXPECT_FLOAT_EQ(v[6 + 1].position.x - v[6].position.x, 40.0f);
  EXPECT_FLOAT_EQ(v[6 + 1].uv.x - v[6].uv.x, 0.25f);
}

}  // namespace
}  // namespace engine::ui::test

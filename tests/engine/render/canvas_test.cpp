// The portrait UI canvas: fitting to the target, clipping, fills; and drawing it offscreen.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/canvas.h"
#include "render_fixture.h"

namespace engine {
namespace {

// The scale is the smaller of width / 1080 and height / 1920, and the canvas size is the pixels
// divided by it, so the reference area always fits and the spare side gains units. For 1080 x 1080
// that is min(1, 0.5625) = 0.5625, giving 1080 / 0.5625 = 1920 units each way.
TEST(CanvasFit, ScalesTheReferenceCanvasToEveryWindowShape) {
  struct Case {
    glm::vec2 pixels;
    float scale;
    glm::vec2 size;
  };
  const Case cases[] = {
      {{1080, 1920}, 1.0f, {1080, 1920}},
      {{540, 960}, 0.5f, {1080, 1920}},        // the default window
      {{2160, 3840}, 2.0f, {1080, 1920}},      // high density
      {{1080, 1080}, 0.5625f, {1920, 1920}},   // wider than portrait: more canvas across
      {{540, 1920}, 0.5f, {1080, 3840}},       // taller: more canvas up
      {{1920, 1080}, 0.5625f, {3413.33f, 1920}},
  };
  for (const Case& c : cases) {
    CanvasFit f = FitCanvas(c.pixels);
    EXPECT_NEAR(f.scale, c.scale, 1e-4f) << c.pixels.x << "x" << c.pixels.y;
    EXPECT_NEAR(f.size.x, c.size.x, 0.01f) << c.pixels.x << "x" << c.pixels.y;
    EXPECT_NEAR(f.size.y, c.size.y, 0.01f) << c.pixels.x << "x" << c.pixels.y;
  }
}

TEST(CanvasFit, ResizingRefitsAndAZeroSizeKeepsTheLastFit) {
  Canvas canvas;
  canvas.SetTargetSize({540, 960});
  EXPECT_FLOAT_EQ(canvas.Scale(), 0.5f);
  // At 720 x 960 the height still decides: min(0.667, 0.5) = 0.5. Only the width shows the refit,
  // going from 1080 to 720 / 0.5 = 1440 units.
  canvas.SetTargetSize({720, 960});
  EXPECT_FLOAT_EQ(canvas.Scale(), 0.5f);
  EXPECT_FLOAT_EQ(canvas.Size().x, 1440.0f);
  // The top-right pixel is the top-right of the canvas, whatever the shape.
  EXPECT_NEAR(canvas.ScreenToCanvas({720, 960}).x, canvas.Size().x, 1e-3f);
  EXPECT_NEAR(canvas.ScreenToCanvas({720, 960}).y, canvas.Size().y, 1e-3f);
  // Zero, negative and NaN sizes must not reach the division by the scale. The fit from 720 x 960
  // stays in force, so layout and pointer positions keep finite values.
  for (glm::vec2 bad : {glm::vec2(0, 0), glm::vec2(-5, 100), glm::vec2(NAN, 100)}) {
    canvas.SetTargetSize(bad);
    EXPECT_FLOAT_EQ(canvas.Scale(), 0.5f);
    EXPECT_FLOAT_EQ(canvas.Size().x, 1440.0f);
  }
}

TEST(CanvasGeometry, ClipsNestAndCullWhatLiesOutside) {
  Canvas canvas;
  canvas.PushClip({{100, 100}, {500, 500}});
  // A pushed clip is cut to the one already in force: the larger of the minimums, (300, 100), and
  // the smaller of the maximums, (500, 400). A child can therefore never draw outside its parent.
  canvas.PushClip({{300, 0}, {900, 400}});
  EXPECT_EQ(canvas.CurrentClip().min, glm::vec2(300, 100));
  EXPECT_EQ(canvas.CurrentClip().max, glm::vec2(500, 400));
  canvas.FillRect({{0, 0}, {50, 50}}, glm::vec4(1));  // wholly outside
  EXPECT_TRUE(canvas.Vertices().empty());
  // This rectangle straddles the clip's left edge at x 300, so it is kept, and its batch carries
  // the clip that cuts it.
  canvas.FillRect({{250, 250}, {350, 350}}, glm::vec4(1));
  ASSERT_EQ(canvas.Batches().size(), 1u);
  EXPECT_EQ(canvas.Batches()[0].clip.min, glm::vec2(300, 100));
  canvas.PopClip();
  canvas.PopClip();
  canvas.PopClip();  // one too many: logged, harmless
  EXPECT_EQ(canvas.CurrentClip().max, canvas.Size());
  // Disjoint clips leave nothing to draw into.
  canvas.PushClip({{0, 0}, {10, 10}});
  // No point lies in both, so the intersection has to report itself empty rather than turn into a
  // rectangle with its corners swapped.
  canvas.PushClip({{20, 20}, {30, 30}});
  EXPECT_TRUE(canvas.CurrentClip().Empty());
  // Two clips are still pushed here. Clear drops them along with the vertices, so a missing
  // PopClip cannot carry over into the next frame.
  canvas.Clear();
  EXPECT_TRUE(canvas.Vertices().empty());
  EXPECT_EQ(canvas.CurrentClip().max, canvas.Size()) << "a new frame starts unclipped";
}

// Turning shapes (a wheel's sectors) are triangles: flat, uncut by corners or fills, culled
// like rectangles when they lie outside the clip.
TEST(CanvasGeometry, TrianglesAreFlatAndCulledOutsideTheClip) {
  Canvas canvas;
  canvas.FillTriangle({10, 10}, {110, 10}, {60, 90}, glm::vec4(1, 0, 0, 1));
  ASSERT_EQ(canvas.Vertices().size(), 3u);
  ASSERT_EQ(canvas.Batches().size(), 1u);
  EXPECT_EQ(canvas.Batches()[0].count, 3u);
  EXPECT_EQ(canvas.Vertices()[2].position, glm::vec2(60, 90));
  // Triangles use the same vertex format as rectangles, so the fields for corners and radial cuts
  // must hold neutral values. For shape.w that is 1 or more, the value a full fill carries.
  for (const Canvas::Vertex& v : canvas.Vertices()) {
    EXPECT_EQ(v.kind, 0.0f);
    EXPECT_EQ(v.shape.z, 0.0f) << "no corner radius";
    EXPECT_GE(v.shape.w, 1.0f) << "no radial cut";
  }
  // The triangle spans x 10 to 110 and y 10 to 90, well short of a clip that starts at 500, so the
  // count must stay at the first triangle's three vertices.
  canvas.PushClip({{500, 500}, {600, 600}});
  canvas.FillTriangle({10, 10}, {110, 10}, {60, 90}, glm::vec4(1));
  canvas.FillTriangle({10, 10}, {110, 10}, {60, 90}, glm::vec4(1, 1, 1, 0));  // invisible
  canvas.PopClip();
  EXPECT_EQ(canvas.Vertices().size(), 3u);
}

TEST(CanvasGeometry, FillAmountsCoverTheRightPart) {
  struct Case {
    FillMethod method;
    float amount;
    bool drawn;
    float maxX, maxY;  // of the drawn quad
  };
  // The image spans 100 to 200 on both axes, and straight fills grow from the left or the bottom:
  // a quarter across ends at 100 + 0.25 * 100 = 125, half way up at 150. An amount of 3 counts as
  // 1, and zero or NaN draws nothing.
  const Case cases[] = {
      {FillMethod::Horizontal, 0.25f, true, 125, 200},
      {FillMethod::Vertical, 0.5f, true, 200, 150},
      {FillMethod::Horizontal, 3.0f, true, 200, 200},  // clamped
      {FillMethod::Horizontal, 0.0f, false, 0, 0},
      {FillMethod::Vertical, NAN, false, 0, 0},
      {FillMethod::Radial360, 0.3f, true, 200, 200},   // whole quad, the shader cuts the angle
  };
  for (const Case& c : cases) {
    Canvas canvas;
    canvas.DrawImage({{100, 100}, {200, 200}}, "bar", glm::vec4(1), c.method, c.amount);
    // An assertion rather than an expectation, because the checks below read the first vertex and
    // would run past an empty list.
    ASSERT_EQ(!canvas.Vertices().empty(), c.drawn) << int(c.method) << " " << c.amount;
    if (!c.drawn) continue;
    glm::vec2 hi(-1e9f);
    for (const auto& v : canvas.Vertices()) hi = glm::max(hi, v.position);
    EXPECT_FLOAT_EQ(hi.x, c.maxX);
    EXPECT_FLOAT_EQ(hi.y, c.maxY);
    // Straight fills shorten the quad and leave shape.w at 1; the radial fill keeps the full quad
    // and passes its amount here instead.
    const float radial = canvas.Vertices()[0].shape.w;
    EXPECT_FLOAT_EQ(radial, c.method == FillMethod::Radial360 ? c.amount : 1.0f);
  }
}

using CanvasDraw = test::RenderFixture;

TEST_F(CanvasDraw, ShapesLandWhereTheCanvasPutsThem) {
  // The target is 96 x 160 pixels: the canvas is 1080 x 1800 units at 0.0889 px per unit.
  renderer_->SetUiCallback([](Canvas& c) {
    // Each shape has its own quarter and colour, so a sample identifies the shape it came from.
    c.FillRect({{0, 0}, {540, 900}}, {1, 0, 0, 1});                      // bottom-left quarter
    c.FillRoundedRect({{540, 900}, {1080, 1800}}, 200.0f, {0, 0, 1, 1});  // top-right, round corners
    c.PushClip({{0, 900}, {270, 1800}});
    c.FillRect({{0, 900}, {540, 1800}}, {0, 1, 0, 1});  // clipped to its left half
    c.PopClip();
    c.FillRect({{540, 0}, {1080, 900}}, {1, 1, 1, 0.5f});  // half-transparent white
  });
  Image img = Render();
  // Canvas y runs up while image rows run down from the top, hence the flip: y 0 lands on row kH -
  // 1 = 159. The scale is read from the canvas the renderer used, so it can be called only after
  // Render.
  auto at = [&](float ux, float uy) {  // canvas units -> image pixel
    const float s = renderer_->Ui().Scale();
    return img.Pixel(static_cast<int>(ux * s), kH - 1 - static_cast<int>(uy * s));
  };
  EXPECT_TRUE(IsReddish(at(270, 450)));
  EXPECT_GT(at(810, 1350).b, 200);
  EXPECT_TRUE(IsBackground(at(1075, 1795))) << "the rounded corner is cut";
  EXPECT_GT(at(100, 1350).g, 200);
  EXPECT_TRUE(IsBackground(at(400, 1350))) << "outside the clip";
  const glm::u8vec4 blend = at(810, 450);
  // The grey sky is 128, so half white gives 0.5 * 255 + 0.5 * 128 = 191.5. Alpha must stay 255:
  // blending must not make the picture itself see-through.
  EXPECT_NEAR(blend.r, 191, 4) << "half white over grey";
  EXPECT_EQ(blend.a, 255);
}

TEST_F(CanvasDraw, RadialFillCoversClockwiseFromTheTop) {
  renderer_->SetUiCallback([](Canvas& c) {
    // The square reaches 400 units from its centre, x 140 to 940 and y 500 to 1300. A quarter of
    // the turn, clockwise from twelve o'clock, covers just the top-right part.
    c.DrawImage(UiRect::FromCenter({540, 900}, {800, 800}), "", {1, 0, 0, 1}, FillMethod::Radial360, 0.25f);
  });
  Image img = Render();
  const float s = renderer_->Ui().Scale();
  auto at = [&](float ux, float uy) { return img.Pixel(static_cast<int>(ux * s), kH - 1 - static_cast<int>(uy * s)); };
  // The samples lie 200 units from the centre on both axes, in the middle of their quarters. Red
  // at top-left would mean the fill turns the wrong way, red at bottom-right that it starts at the
  // wrong side or runs too far.
  EXPECT_TRUE(IsReddish(at(740, 1100))) << "top-right quarter filled";
  EXPECT_TRUE(IsBackground(at(340, 1100))) << "top-left empty";
  EXPECT_TRUE(IsBackground(at(740, 700))) << "bottom-right empty";
}

TEST_F(CanvasDraw, ChineseTextIsDrawn) {
  renderer_->SetUiCallback([](Canvas& c) {
    // The bytes are UTF-8. A hex escape takes in every hex digit after it, so a letter from a to f
    // or a digit placed straight after one would change the character; the exclamation mark does
    // not.
    c.DrawText("\xE5\xAD\x98\xE6\xAC\xBE\xE4\xB8\x8D\xE8\xB6\xB3!", {540, 1200}, 160.0f, {1, 1, 1, 1},
               TextAlign::Center);  // 存款不足!
  });
  Image img = Render();
  int white = 0, outside = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool bright = img.Pixel(x, y).r > 200;
      // The band runs from the anchor at 1200 down one line height of 160 to 1040, with two pixels
      // of slack on each side for soft edges. Rows count downwards, so the anchor gives the
      // smaller row number.
      const bool inBand = y > kH - 1 - static_cast<int>(1200 * renderer_->Ui().Scale()) - 2 &&
                          y < kH - 1 - static_cast<int>(1040 * renderer_->Ui().Scale()) + 2;
      // Each bool adds 0 or 1. The grey sky is 128, so a red value above 200 can come only from
      // the white text.
      white += bright && inBand;
      outside += bright && !inBand;
    }
  EXPECT_GT(white, 30);
  EXPECT_EQ(outside, 0) << "the text hangs below its anchor, one line high";
}

}  // namespace
}  // namespace engine

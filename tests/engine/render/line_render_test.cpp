#include <gtest/gtest.h>

#include <vector>

#include "engine/lines/line.h"
#include "render_fixture.h"

namespace engine::test {
namespace {

class LineRender : public RenderFixture {
 protected:
  // Rows of column x whose pixel passes `is`.
  template <class Is>
  static int RowsAt(const Image& img, int x, Is is) {
    int n = 0;
    for (int y = 0; y < kH; ++y) n += is(img.Pixel(x, y));
    return n;
  }
  static bool IsGreen(glm::u8vec4 p) { return p.g > 150 && p.r < 80 && p.b < 80; }
  // A red line with a green cap, drawn.
  Line& AddLine(const char* name, const std::vector<glm::vec3>& pts, float width, const char* cap) {
    Line& line = Line::Create(*scene_, name, pts, width);
    line.color = {0.9f, 0.1f, 0.1f, 1.0f};
    line.endCap = cap;
    line.endCapColor = {0.1f, 0.9f, 0.1f, 1.0f};
    line.Draw();
    return line;
  }
};

// A line is as many pixels wide as it asks, near and far, in its own colour; its cap is drawn
// beyond its end in the cap's colour, three widths across.
TEST_F(LineRender, DrawnAtItsPixelWidthNearAndFarWithItsCap) {
  EndCaps::Define("test-render-cap", {EndCapType::Back, 0, 0, 1, 3, "", "", ""});
  for (float z : {0.0f, 40.0f}) {
    SCOPED_TRACE(z);
    Line& line = AddLine("test line", {{-3, 0, z}, {0, 0, z}}, 6.0f, "test-render-cap");
    const Image img = Render();
    EXPECT_EQ(renderer_->Stats().lines, 1u);
    EXPECT_NEAR(RowsAt(img, kW / 2 - 8, IsReddish), 6, 1);
    EXPECT_NEAR(RowsAt(img, kW / 2 + 4, IsGreen), 18, 1);
    line.Destroy();
  }
  EndCaps::Remove("test-render-cap");
  const Image after = Render();
  EXPECT_EQ(RowsAt(after, kW / 2 - 8, IsReddish), 0) << "a destroyed line is gone";
}

// The cap's texture runs from its base at the line's end to its tip: an image that is
// opaque only in its first columns shows right at the end point, not out at the tip.
TEST_F(LineRender, CapTextureRunsFromTheEndOutwards) {
  Image base;
  base.Resize(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) base.SetPixel(x, y, glm::u8vec4(255, 255, 255, x < 8 ? 255 : 0));
  renderer_->RegisterTexture("test-half", base);
  EndCaps::Define("test-tex-cap", {EndCapType::Back, 0, 0, 1, 3, "", "", "test-half"});
  AddLine("textured", {{-3, 0, 0}, {0, 0, 0}}, 10.0f, "test-tex-cap");  // ends at the centre, going right
  const Image img = Render();
  // The cap is 30 pixels long from the centre: its first half green, its second the sky.
  EXPECT_TRUE(IsGreen(img.Pixel(kW / 2 + 5, kH / 2)));
  EXPECT_TRUE(IsBackground(img.Pixel(kW / 2 + 25, kH / 2)));
  EndCaps::Remove("test-tex-cap");
}

}  // namespace
}  // namespace engine::test

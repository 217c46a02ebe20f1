// The render scale: the 3D scene drawn smaller and stretched over the picture, the canvas at the
// full size, the scaled target made once per size; and the blob-shadow switch.
#include <gtest/gtest.h>

#include <cmath>

#include "render_fixture.h"

namespace engine::test {
namespace {

class RenderScale : public RenderFixture {
 protected:
  // Pixels that are neither the background nor the box's own red: the soft edge.
  static int BlendedPixels(const Image& img) {
    int n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const glm::u8vec4 p = img.Pixel(x, y);
        if (!IsBackground(p) && !(p.r > 200 && p.g < 40 && p.b < 40)) ++n;
      }
    return n;
  }
};

TEST_F(RenderScale, AHalfScaleFillsTheWholePictureWithASofterSceneAndASharpCanvas) {
  AddBox("box", {0, 0, 0}, {1, 0, 0, 1}).material.emission = 1.0f;
  // A canvas bar whose edges lie on pixel boundaries.
  renderer_->SetUiCallback([](Canvas& c) {
    const glm::vec2 px = c.ScreenToCanvas({1, 1}) - c.ScreenToCanvas({0, 0});
    c.FillRect({px * glm::vec2(10, 10), px * glm::vec2(30, 20)}, glm::vec4(0, 0, 1, 1));
  });
  const Image full = Render();
  renderer_->SetRenderScale(0.5f);
  EXPECT_EQ(renderer_->SceneSize(), glm::ivec2(kW / 2, kH / 2));
  const Image half = Render();
  ASSERT_EQ(half.width, kW);
  ASSERT_EQ(half.height, kH);
  EXPECT_TRUE(IsReddish(half.Pixel(kW / 2, kH / 2))) << "the box is where it was";
  EXPECT_TRUE(IsBackground(half.Pixel(2, kH / 2))) << "the sky still fills the edge";
  EXPECT_GT(BlendedPixels(half), BlendedPixels(full)) << "the stretched scene has softer edges";
  // The canvas is drawn after the stretch, at the picture's own pixels (y of the image runs down).
  for (const Image* img : {&full, &half}) {
    EXPECT_EQ(img->Pixel(10, kH - 11), glm::u8vec4(0, 0, 255, 255));
    EXPECT_EQ(img->Pixel(29, kH - 20), glm::u8vec4(0, 0, 255, 255));
    EXPECT_TRUE(IsBackground(img->Pixel(30, kH - 11)));
    EXPECT_TRUE(IsBackground(img->Pixel(9, kH - 11)));
  }
}

TEST_F(RenderScale, TheScaledTargetIsMadeOncePerSizeNeverPerFrame) {
  AddBox("box", {0, 0, 0}, {1, 0, 0, 1});
  Render();
  EXPECT_EQ(renderer_->SceneTargetAllocations(), 0u) << "scale 1 draws straight into the picture";
  renderer_->SetRenderScale(0.5f);
  for (int i = 0; i < 5; ++i) Render();
  EXPECT_EQ(renderer_->SceneTargetAllocations(), 1u);
  renderer_->SetRenderScale(0.75f);
  Render();
  Render();
  EXPECT_EQ(renderer_->SceneTargetAllocations(), 2u);
  renderer_->SetRenderScale(1.0f);
  Render();
  renderer_->SetRenderScale(0.75f);
  Render();
  EXPECT_EQ(renderer_->SceneTargetAllocations(), 2u) << "the target of that size is still there";
}

TEST_F(RenderScale, ScalesOutsideTheRangeAreClampedAndNonsenseIsOne) {
  const struct {
    float asked, kept;
  } cases[] = {{0.0f, Renderer::kMinRenderScale}, {-3.0f, Renderer::kMinRenderScale}, {2.0f, 1.0f},
               {NAN, 1.0f}, {INFINITY, 1.0f}, {0.6f, 0.6f}};
  for (const auto& c : cases) {
    renderer_->SetRenderScale(c.asked);
    EXPECT_FLOAT_EQ(renderer_->RenderScale(), c.kept) << c.asked;
  }
  renderer_->SetRenderScale(Renderer::kMinRenderScale);
  EXPECT_EQ(renderer_->SceneSize(), glm::ivec2(kW / 4, kH / 4));
}

TEST_F(RenderScale, WithoutBlobShadowsTheGroundStaysUnshaded) {
  MeshRenderer& bar = AddBarOverGround();
  const Image plain = Render();
  bar.castShadow = true;
  EXPECT_NE(BesideTheBar(Render()), BesideTheBar(plain));
  renderer_->SetBlobShadows(false);
  EXPECT_EQ(BesideTheBar(Render()), BesideTheBar(plain));
}

}  // namespace
}  // namespace engine::test

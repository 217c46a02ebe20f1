// The showcase layout drawn offscreen at the desktop window's size (540 x 960): the screen
// reads as designed. The PNG is written next to the test program for a person to look at.
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/content/content.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"

namespace engine::ui::test {
namespace {

TEST(UiRenderTest, TheShowcaseReadsAtTheWindowSize) {
  std::string error;
  auto context = OffscreenContext::Create(error);
  if (!context) GTEST_SKIP() << "no offscreen GL context: " << error;
  Scene scene;
  RenderTarget target;
  ASSERT_TRUE(target.Create(540, 960));
  Renderer renderer(scene);
  ASSERT_TRUE(renderer.Ok());
  renderer.SetTarget(&target);
  if (!renderer.GetFont().Loaded()) GTEST_SKIP() << "no font";
  const auto assets = std::filesystem::path(BR_SOURCE_DIR) / "assets";
  ContentErrors errors;
  ASSERT_TRUE(LoadIconSprites(assets, &renderer, errors)) << errors.Text();
  ASSERT_TRUE(LoadLayouts(assets, errors)) << errors.Text();
  Object& root = scene.CreateObject("ui");
  root.AddComponent<RectTransform>();
  UiCanvas& ui = root.AddComponent<UiCanvas>();
  ASSERT_NE(scene.Instantiate(LayoutTemplateName("showcase"), &root), nullptr);
  DrawWithRenderer(renderer, ui);
  scene.Frame(1.0f / 60.0f);
  const engine::Image shot = target.ReadPixels();
  std::error_code ec;
  const auto here = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  ASSERT_TRUE(WritePng((here / "ui_showcase.png").string(), shot, error)) << error;

  // Pixels at canvas points (1080-wide canvas on 540 pixels: half), y from the bottom.
  auto at = [&](glm::vec2 canvas) { return shot.Pixel(int(canvas.x / 2), int(shot.height - 1 - canvas.y / 2)); };
  const glm::u8vec4 card = at({540, 960 + 560});       // the card's white, near its top
  const glm::vec2 nextButton{540, 960 - 700 + 170 + 10};  // the accent button, left of its label
  const glm::u8vec4 next = at(nextButton - glm::vec2(260, 0));
  const glm::u8vec4 backdrop = at({30, 960});
  EXPECT_GT(card.r, 240);
  EXPECT_GT(card.b, 240);
  EXPECT_GT(next.r, 200);  // orange: much red, some green, little blue
  EXPECT_LT(next.b, 80);
  EXPECT_LT(backdrop.r + backdrop.g + backdrop.b, 3 * 128);  // dimmed
}

}  // namespace
}  // namespace engine::ui::test

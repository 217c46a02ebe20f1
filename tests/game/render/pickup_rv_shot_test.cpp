// The rewarded-video pile of cash as a build that shows it would: level 1 played straight, the
// piles the game takes off the track switched on again, and a picture as the runner comes up to
// the one on the centre line. Set BR_PICKUP_RV_SHOT to a PNG path to keep the picture.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "engine/content/content.h"
#include "engine/input/touch_input.h"
#include "engine/platform/platform.h"
#include "engine/platform/viewer.h"
#include "engine/render/image.h"
#include "game/core/shared_values.h"
#include "game/core/variables.h"
#include "game/level/level.h"
#include "game/level/level_content.h"
#include "game/run/character_content.h"
#include "game/run/run_script.h"
#include "game/run/run_session.h"
#include "game/run/track_kinds.h"
#include "game/run/track_objects.h"
#include "shipped_content.h"
#include "support/temp_dir.h"

namespace {

TEST(PickupRvShot, AShownPileOfCashReadsWithItsVideoSign) {
  std::string error;
  if (!engine::OffscreenContext::Create(error)) GTEST_SKIP() << error;
  const std::filesystem::path assetsDir = rendertest::ShippedAssetsDir();
  engine::AssetSet assets;
  engine::ContentErrors errors;
  ASSERT_TRUE(rendertest::LoadShippedLevelContent(assets, errors)) << errors.Text();
  testsupport::TempDir tmp{"br_pickuprvshot"};
  ASSERT_TRUE(tmp.ok());
  engine::ViewerOptions options;
  options.renderer.assetsDir = assetsDir.string();
  const char* keep = getenv("BR_PICKUP_RV_SHOT");
  options.screenshot = keep ? std::string(keep) : (tmp.path() / "pile.png").string();
  options.size = {540, 960};
  // The pile stands 46 units into level 1's second stretch; the runner is 6 units short of it here.
  options.seconds = 11.0f;
  int shown = 0;
  const Variables& vars = *assets.Get<Variables>("Variables");
  const int code = engine::RunSceneViewer(options, [&](engine::Scene& scene, engine::Renderer&, engine::ViewerSetup& setup,
                                                       std::string& err) {
    auto world = std::make_shared<RunWorld>(scene, assets, true);
    setup.owned = {world};
    if (!world->Build(RunWorld::NewPlayerSetup(vars, 1, LevelType::Normal), err)) return false;
    RunSession* session = world->Session();
    auto steer = std::make_shared<SteerScript>(*SteerScript::Parse("none", err));
    setup.owned.push_back(steer);
    setup.beforeFrame = [steer, session, &shown](engine::Scene& s) {
      if (Player* p = session->GetPlayer(); p && p->InputAllowed())
        if (engine::TouchInput* touch = session->Touch()) steer->Drive(*p, *touch, s.GetClock().time);
      // A build that shows the piles switches them on once they have taken themselves off.
      if (LevelBase* level = session->GetLevel(); level && s.GetClock().time > 0.1)
        for (PickupRV* pile : level->GetObject().GetComponentsInChildren<PickupRV>(true))
          if (!pile->GetObject().ActiveSelf()) {
            pile->GetObject().SetActive(true);
            ++shown;
          }
    };
    return true;
  });
  ASSERT_EQ(code, 0);
  ASSERT_GT(shown, 0) << "level 1 holds a pile of cash";
  engine::Image img;
  ASSERT_TRUE(engine::LoadImage(options.screenshot, img, error)) << error;
  int red = 0, green = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const glm::u8vec4 p = img.Pixel(x, y);
      red += p.r > 180 && p.g < 110 && p.b < 110;
      green += p.g > 150 && p.r < 120 && p.b < 140;
    }
  EXPECT_GT(red, 40) << "the video sign's play triangle shows";
  EXPECT_GT(green, 400) << "the notes of the pile show";
}

}  // namespace

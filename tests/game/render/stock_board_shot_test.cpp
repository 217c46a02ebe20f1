// The stock board as a player sees it: level 1 played to its investment stop, the gate's pick
// and the board camera stood in for (as the stock gate and the level mode do), and a picture
// taken halfway through the graph. Set BR_BOARD_SHOT to a PNG path to keep the picture.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "engine/camera/camera.h"
#include "engine/content/content.h"
#include "engine/input/touch_input.h"
#include "engine/platform/platform.h"
#include "engine/platform/viewer.h"
#include "engine/render/image.h"
#include "game/core/camera_shake_manager.h"
#include "game/core/random.h"
#include "game/core/shared_values.h"
#include "game/core/variables.h"
#include "game/level/level.h"
#include "game/level/level_content.h"
#include "game/level/segment.h"
#include "game/run/character_content.h"
#include "game/run/run_cameras.h"
#include "game/run/run_script.h"
#include "game/run/run_session.h"
#include "game/run/stock_board.h"
#include "game/run/track_kinds.h"
#include "shipped_content.h"
#include "support/temp_dir.h"

namespace {

class BoardShot : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!engine::OffscreenContext::Create(error)) GTEST_SKIP() << error;
    engine::ContentErrors errors;
    ASSERT_TRUE(rendertest::LoadShippedLevelContent(assets_, errors)) << errors.Text();
    options_.renderer.assetsDir = rendertest::ShippedAssetsDir().string();
  }
  void TearDown() override { SetActiveLevelContent(nullptr); }

  engine::AssetSet assets_;
  engine::ViewerOptions options_;
};

// Just before the gate the shared draws are seeded, so the board draws the same graph every
// time whatever the track objects drew before; once the runner has picked (the gate starts
// the board), the level mode's board camera takes over.
void PickAtTheGate(RunSession& session, const Variables&, bool& picked, bool& seeded) {
  Player* player = session.GetPlayer();
  SegmentInvest* invest = session.GetLevel()->GetObject().GetComponentInChildren<SegmentInvest>(true);
  if (picked || !player || !invest) return;
  const glm::vec3 ahead = invest->GateRotation() * glm::vec3(0, 0, 1);
  if (!seeded && glm::dot(player->GetPosition() - invest->GatePosition(), ahead) > -3.0f) {
    KovraBase::Random::InitState(12);
    seeded = true;
  }
  if (!session.stockPicked.Value().stock) return;
  picked = true;
  if (RunCameras* cams = session.Cameras()) {
    cams->Deactivate(RunCameras::kFollowMixCam);
    cams->Activate("boardFollowCam");
    if (engine::Object* look = cams->BoardLookAt()) look->SetPosition(invest->BoardLookAt());
  }
}

// Halfway through the graph the board fills the upper screen, its line drawn in the winning
// or losing colour with the white arrow cap at its tip, and the company's name above it.
TEST_F(BoardShot, TheBoardReadsMidGraphAtThePhoneSize) {
  testsupport::TempDir tmp{"br_boardshot"};
  ASSERT_TRUE(tmp.ok());
  const Variables& vars = *assets_.Get<Variables>("Variables");
  const char* keep = getenv("BR_BOARD_SHOT");
  options_.screenshot = keep ? std::string(keep) : (tmp.path() / "board.png").string();
  options_.size = {540, 960};
  // The runner reaches the gate of level 1 at about 14.8 s; the graph is half drawn 2.5 s later.
  options_.seconds = 17.3f;
  bool picked = false, seeded = false;  // the same graph every time, for the picture in docs/
  const int code = engine::RunSceneViewer(options_, [&](engine::Scene& scene, engine::Renderer& renderer,
                                                        engine::ViewerSetup& setup, std::string& error) {
    RegisterBoardImages(renderer, vars);
    auto world = std::make_shared<RunWorld>(scene, assets_, true);
    setup.owned = {world};
    if (!world->Build(RunWorld::NewPlayerSetup(vars, 1, LevelType::Normal), error)) return false;
    RunSession* session = world->Session();
    auto steer = std::make_shared<SteerScript>(*SteerScript::Parse("none", error));
    setup.owned.push_back(steer);
    setup.beforeFrame = [steer, session, &vars, &picked, &seeded](engine::Scene& s) {
      if (Player* p = session->GetPlayer(); p && p->InputAllowed())
        if (engine::TouchInput* touch = session->Touch()) steer->Drive(*p, *touch, s.GetClock().time);
      PickAtTheGate(*session, vars, picked, seeded);
    };
    return true;
  });
  ASSERT_EQ(code, 0);
  ASSERT_TRUE(picked) << "the runner reached the investment stop";
  engine::Image img;
  std::string error;
  ASSERT_TRUE(engine::LoadImage(options_.screenshot, img, error)) << error;
  const auto near = [](glm::u8vec4 p, glm::vec4 c) {
    return std::abs(p.r - c.r * 255.0f) < 40 && std::abs(p.g - c.g * 255.0f) < 40 && std::abs(p.b - c.b * 255.0f) < 40;
  };
  int graph = 0, white = 0;
  for (int y = 0; y < img.height / 2; ++y)
    for (int x = 0; x < img.width; ++x) {
      const glm::u8vec4 p = img.Pixel(x, y);
      graph += near(p, vars.board.positive) || near(p, vars.board.negative);
      white += p.r > 235 && p.g > 235 && p.b > 235;
    }
  EXPECT_GT(graph, 300) << "the graph line shows in the upper half";
  EXPECT_GT(white, 100) << "the name, the change and the cap show in white";
}

}  // namespace

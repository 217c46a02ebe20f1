// The whole game booted, once warm, allocates nothing in a steady frame: at the hub (the main
// panel over the level with the cash display, the online gift's countdown every second and its
// new-day check every 3 s) and
// in a running frame with the in-game panel and a steering finger. Each frame is the scene's
// frame and the interface laid out and batched into a canvas, as the renderer does.
#include <gtest/gtest.h>

#include "engine/input/touch_input.h"
#include "engine/render/canvas.h"
#include "engine/render/font.h"
#include "engine/ui/ui.h"
#include "game/core/ui_manager.h"
#include "game/progress/save_game_manager.h"
#include "game/run/level_mode.h"
#include "game/run/player.h"
#include "game/ui/hub_services.h"
#include "game/ui/main_panel.h"
#include "harness.h"
#include "support/counting_allocator.h"

namespace {

class GameFrames : public ::testing::Test {
 protected:
  void SetUp() override { Boot(9); }
  void Boot(int32_t level) {
    game.reset();  // one game at a time
    std::string error;
    if (!font.Load(engine::Font::DefaultPath(), error)) GTEST_SKIP() << error;
    font.Bake(engine::GameCharset((std::filesystem::path(BR_SOURCE_DIR) / "assets").string()));
    canvas.SetTargetSize({540.0f, 960.0f});
    game = scenario::Boot(dir.path());
    ASSERT_TRUE(game && game->levelMode);
    // The hub shows every widget from level 2 on; odd levels never offer both upgrades.
    game->save->Data().level = level;
    game->levelMode->StartLevel(LevelType::Normal);
    touch = engine::TouchInput::Find(*game->scene);
    ui = KovraBase::UiManager::Instance()->Canvas();
  }
  void Frame() {
    game->scene->Frame(1.0f / 60.0f);
    ui->Render(canvas);
    canvas.Clear();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  scenario::TempDir dir;
  engine::Font font;
  engine::Canvas canvas{&font};
  std::unique_ptr<app::Game> game;
  engine::TouchInput* touch = nullptr;
  engine::ui::UiCanvas* ui = nullptr;
};

TEST_F(GameFrames, ASteadyHubFrameWithTheLevelBehindAllocatesNothing) {
  Frames(4 * 60);  // the level lays its goal's pickups out over its first 2.5 s
  MainPanel* hub = nullptr;
  ASSERT_TRUE(KovraBase::UiManager::Instance()->TryGetCurrentPanel(hub));
  ASSERT_TRUE(hub->GetObject().Find("Hub")->ActiveInHierarchy());
  // Five seconds between the upgrade buttons' 10 s checks: each check asks the channel whether a
  // video is ready, and the channel counts every ready answer as a statistics event
  // ("ad_video_ready"), which the simulated SDK writes as a line; that is the SDK's, not a frame's.
  const long before = testsupport::AllocationCount();
  Frames(5 * 60);
  EXPECT_EQ(testsupport::AllocationCount() - before, 0);
  EXPECT_EQ(game->levelMode->GetPlayer()->State(), GameState::Start);

  // A tap with too little cash says so with a notice: the notices are pooled, so once one has
  // been shown the next comes and goes without allocating.
  Hub::ShowFloatText("存款不足!");
  Frames(90);
  const long notices = testsupport::AllocationCount();
  Hub::ShowFloatText("存款不足!");
  Frames(90);
  EXPECT_EQ(testsupport::AllocationCount() - notices, 0) << "a pooled notice";
}

TEST_F(GameFrames, ASteadyRunningFrameWithTheIngamePanelAllocatesNothing) {
  // Level 1: notes, red floors and gates; a first meeting with a track thing (a slot machine's
  // reel, say) is not a steady frame.
  Boot(1);
  Frames(10);
  touch->InjectDown(0, {540.0f, 400.0f});
  Frames(120);
  ASSERT_EQ(game->levelMode->GetPlayer()->State(), GameState::Ingame);
  float x = 540.0f;
  auto steer = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      x += (i / 30) % 2 ? 6.0f : -6.0f;
      touch->InjectMove(0, {x, 400.0f});
      Frame();
    }
  };
  // The stack makes its notes as it first grows to a size: grow it once past what the track
  // gives, then back, so the frames below never meet a first.
  Player& player = *game->levelMode->GetPlayer();
  player.PickedUpMoney(20000.0f, UpdateMethod::Fast);
  steer(120);
  player.LoseMoney(19000.0f, "Test", UpdateMethod::Fast, false);
  steer(120);
  steer(60);  // past the first hand-over to the next segment (the start stretch is 60 units)
  const long before = testsupport::AllocationCount();
  steer(120);
  EXPECT_EQ(testsupport::AllocationCount() - before, 0);
  EXPECT_EQ(game->levelMode->GetPlayer()->State(), GameState::Ingame) << "still running: the frames were the run's";
}

}  // namespace

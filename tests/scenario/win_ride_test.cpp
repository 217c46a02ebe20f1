// The whole game booted headless, a runner held straight through level 3: a rich one climbs to
// the win vehicle and the level mode's ride cameras take over in turn (boarding, the flight that
// follows the vehicle, the landing on the island); a poor one ends on the stairs as before,
// framed by the game-done camera, with no ride camera ever live.
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "engine/camera/camera.h"
#include "engine/input/touch_input.h"
#include "engine/scene/object.h"
#include "engine/spline/spline_tracer.h"
#include "game/core/random.h"
#include "game/core/ui_manager.h"
#include "game/end/level_win.h"
#include "game/level/level.h"
#include "game/level/track_objects.h"
#include "game/progress/save_game_manager.h"
#include "game/run/level_mode.h"
#include "game/run/player.h"
#include "game/run/run_cameras.h"
#include "game/ui/main_panel.h"
#include "harness.h"

namespace {

constexpr float kRideDt = 1.0f / 60.0f;
constexpr int kRideMaxFrames = 60 * 90;

// The live camera at each moment of the level's end, and the order the cameras went live in.
struct RideSeen {
  std::vector<std::string> order;  // each camera once per time it became live
  bool climbed = false;            // the climber set off for the vehicle
  std::string boarding, takeOff, midFlight, landing, afterLanding;
  float targetOffRider = -1.0f;    // mid-flight: the win target's distance from the rider
  float landedBeside = -1.0f;      // at landing: the win target's distance from the rider
  GameState end = GameState::Start;
};

class WinRide : public ::testing::Test {
 protected:
  // Boots with `startMoney` on the back at every level start, on level 3.
  void Boot(int32_t startMoney) {
    KovraBase::Random::InitState(7);
    app::Options o;
    o.mode = app::Mode::Headless;
    o.saveDir = dir_.path().string();
    o.startMoney = startMoney;
    const std::filesystem::path assetsDir = std::filesystem::path(BR_SOURCE_DIR) / "assets";
    engine::AssetSet& assets = engine::AssetSet::Main();
    engine::ContentErrors errors;
    ASSERT_TRUE(app::LoadGameContent(assetsDir, assets, errors)) << errors.Text();
    game_ = app::BootGame(o, assetsDir, assets);
    ASSERT_TRUE(game_ && game_->levelMode && game_->cameraRig);
    game_->save->Data().level = 3;
    game_->levelMode->StartLevel(LevelType::Normal);
  }
  void TearDown() override {
    if (game_) game_->scene->NotifyApplicationQuit();
    game_.reset();
  }

  std::string Live() const {
    engine::VirtualCamera* live = game_->cameraRig->LiveCamera();
    return live ? live->GetObject().Name() : "";
  }
  PlayerLevelWin* Rider() const {
    SegmentGoal* goal = game_->levelMode->Level() ? game_->levelMode->Level()->GoalSegment() : nullptr;
    LevelWin* win = goal && goal->levelWin ? goal->levelWin->GetComponent<LevelWin>() : nullptr;
    return win ? win->GetPlayerLevelWin() : nullptr;
  }

  // Presses once the runner may start and holds the finger still until a second after GameDone.
  RideSeen Play() {
    RideSeen seen;
    LevelMode& mode = *game_->levelMode;
    engine::TouchInput* touch = engine::TouchInput::Find(*game_->scene);
    for (int i = 0; i < 30 && !mode.GetPlayer()->InputAllowed(); ++i) game_->scene->Frame(kRideDt);
    if (MainPanel* hub = nullptr; KovraBase::UiManager::Instance()->TryGetCurrentPanel(hub)) hub->OnCloseUpgradeClick();
    touch->InjectDown(0, {540.0f, 1400.0f});
    int doneAt = -1;
    for (int i = 0; i < kRideMaxFrames && (doneAt < 0 || i < doneAt + 60); ++i) {
      game_->scene->Frame(kRideDt);
      Note(seen);
      if (doneAt < 0 && mode.GetPlayer()->State() == GameState::GameDone) doneAt = i;
    }
    seen.end = mode.GetPlayer()->State();
    seen.afterLanding = Live();
    return seen;
  }

  void Note(RideSeen& seen) {
    const std::string live = Live();
    if (seen.order.empty() || seen.order.back() != live) seen.order.push_back(live);
    Player* runner = game_->levelMode->GetPlayer();
    seen.climbed = seen.climbed || runner->willReachWinVehicle;
    PlayerLevelWin* rider = Rider();
    if (!rider) return;
    engine::SplineFollower* f = rider->Follower();
    engine::Object* target = game_->levelMode->Cameras()->PlayerWinTarget();
    const float off = glm::distance(target->Position(), rider->GetObject().Position());
    if (seen.boarding.empty() && !runner->GetObject().ActiveSelf()) seen.boarding = live;
    if (seen.takeOff.empty() && f->following) seen.takeOff = live;
    if (seen.midFlight.empty() && f->following && f->Percent() >= 0.5) {
      seen.midFlight = live;
      seen.targetOffRider = off;
    }
    if (seen.landing.empty() && rider->Landed()) {
      seen.landing = live;
      seen.landedBeside = off;
    }
  }

  scenario::TempDir dir_;
  std::unique_ptr<app::Game> game_;
};

// The cameras from the goal's stack camera on, in the order they went live.
std::vector<std::string> FromTheGoal(const std::vector<std::string>& order) {
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == RunCameras::kStackCam) return {order.begin() + static_cast<long>(i), order.end()};
  return {};
}

TEST_F(WinRide, ARichRunnerIsFramedBoardingInFlightAndOnTheIslandByTheRideCameras) {
  Boot(20000);
  const RideSeen seen = Play();
  ASSERT_TRUE(seen.climbed) << "20000 on the back reaches the win vehicle";
  EXPECT_EQ(seen.end, GameState::GameDone);
  const std::vector<std::string> expected = {"stackCam", "playerWinEnterCam", "playerWinCam", "playerWinGameDoneCam"};
  EXPECT_EQ(FromTheGoal(seen.order), expected);
  EXPECT_EQ(seen.boarding, "playerWinEnterCam");
  EXPECT_EQ(seen.takeOff, "playerWinCam") << "the ride camera takes over as the vehicle moves off";
  EXPECT_EQ(seen.midFlight, "playerWinCam");
  EXPECT_GE(seen.targetOffRider, 0.0f);
  EXPECT_LT(seen.targetOffRider, 1e-3f) << "the ride camera's target is on the vehicle in flight";
  EXPECT_EQ(seen.landing, "playerWinGameDoneCam");
  EXPECT_LT(seen.landedBeside, 1e-3f) << "the arrival is framed on the vehicle's pad";
  EXPECT_EQ(seen.afterLanding, "playerWinGameDoneCam") << "the island view holds through the celebration";
}

TEST_F(WinRide, APoorRunnerEndsOnTheStairsFramedByTheGameDoneCameraWithNoRideCamera) {
  Boot(150);  // enough to live through level 3 held straight, far from the top outfit
  const RideSeen seen = Play();
  EXPECT_FALSE(seen.climbed);
  EXPECT_EQ(seen.end, GameState::GameDone);
  const std::vector<std::string> expected = {"stackCam", "gameDoneCam"};
  EXPECT_EQ(FromTheGoal(seen.order), expected);
  EXPECT_TRUE(seen.boarding.empty() && seen.takeOff.empty() && seen.landing.empty()) << "no ride";
  for (const std::string& cam : seen.order) EXPECT_EQ(cam.find("playerWin"), std::string::npos) << cam;
}

}  // namespace

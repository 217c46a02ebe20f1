// The level mode conducting runs on the small level fixture: the cameras and screens of each
// phase in order, the rebuild after a death, revive, and the next level after the goal.
#include "game/run/level_mode.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/camera/camera.h"
#include "game/core/shared_values.h"
#include "game/progress/save_game_manager.h"
#include "game/run/run_cameras.h"
#include "run_fixture.h"
#include "../progress/save_fixture.h"

namespace {

// Records every screen the mode asks for; offers a game-over and a game-done panel only when
// told to.
class RecordingScreens : public LevelScreens {
 public:
  void CacheOverlays() override { calls.push_back("cache overlays"); }
  void ShowMainPanel() override { calls.push_back("MainPanel"); }
  void CheckUpgradeOffer() override { calls.push_back("upgrade offer"); }
  void ShowIdleEarningsPanel() override { calls.push_back("IdleEarningsPanel"); }
  void ShowIngamePanel() override { calls.push_back("IngamePanel"); }
  void ShowCrashOverlay() override { calls.push_back("CrashOverlay"); }
  void ShowExecutiveOverlay() override { calls.push_back("ExecutiveOverlay"); }
  KovraBase::Event* ShowGameOverPanel() override {
    calls.push_back("GameOverPanel");
    // The request is recorded even when no panel is offered. A null answer tells the mode that
    // there is no retry button to wait for, and it rebuilds the level by itself.
    return withGameOver ? &retry : nullptr;
  }
  KovraBase::Event* ShowGameDonePanel() override {
    calls.push_back("GameDonePanel");
    return withGameDone ? &next : nullptr;
  }
  bool StartEndFlow(bool reachedGoal) override {
    // Refusing the flow records nothing, and the mode then goes on to the next level on its own.
    // With the flow accepted, it waits for the panel's next event.
    if (!withGameDone) return false;
    calls.push_back(reachedGoal ? "end flow (goal)" : "end flow");
    return true;
  }
  // The calls since the last look.
  std::string Take() {
    // Joins the calls in the order they came and empties the list, so each look covers only what
    // was asked since the one before. An empty text means no screen was asked for.
    std::string out;
    for (const std::string& c : calls) out += (out.empty() ? "" : ", ") + c;
    calls.clear();
    return out;
  }
  std::vector<std::string> calls;
  bool withGameOver = false;
  bool withGameDone = false;
  KovraBase::Event retry;
  KovraBase::Event next;
};

// Holds every interstitial until the test lets it finish.
class HeldInterstitials : public KovraBase::KovraAdsDummy {
 public:
  void ShowInterstitial(const std::string& placement, std::function<void()> done) override {
    placements.push_back(placement);
    // Only the latest callback is kept. Until a test calls it, whatever the mode does after the
    // interstitial does not happen.
    pending = std::move(done);
  }
  std::vector<std::string> placements;
  std::function<void()> pending;
};

// The main scene in small: a save manager, the touch service, the camera rig and the level
// mode on the controller's object, entered as Main enters it.
struct LevelModeWorld {
  explicit LevelModeWorld(fixture::Assets& assets) {
    engine::ContentErrors errors;
    EXPECT_TRUE(assets.Load(content, errors)) << errors.Text();
    physics = std::make_unique<engine::PhysicsWorld>(scene);
    rig = std::make_unique<engine::CameraRig>(scene);
    rig->SetBlends(runfixture::RigContent().blends);
    touch = &scene.CreateObject("TouchInput").AddComponent<engine::TouchInput>();
    touch->SetScreen({1080.0f, 1920.0f}, 160.0f);
    RegisterLevelRecipes();
    active = std::make_unique<ScopedLevelContent>(content);
    SaveGameManager::Wiring sw;
    // The save goes to a temporary directory of this world, so every test starts from a new save
    // unless it changes the data before entering.
    sw.saveDirectory = dir.Path();
    sw.variables = &runfixture::GameTuning();
    sw.analytics = &analytics;
    sw.WireSharedValues(values);
    save = &scene.CreateObject("SaveGameManager").AddComponent<SaveGameManager>(std::move(sw));
  }
  ~LevelModeWorld() {
    // The rig and the physics were both built on the scene, so they have to go while it still
    // exists.
    rig.reset();
    physics.reset();
  }

  LevelMode& Enter(std::function<int32_t()> startMoney = {}) {
    engine::Object& root = scene.CreateObject("Main");
    mode = &scene.CreateObject("LevelMode", &root).AddComponent<LevelMode>();
    // The wiring has to be complete before GoTo below, because entering the mode builds the first
    // level at once with whatever is set here. An empty startMoney leaves the choice to the save.
    LevelMode::Wiring& w = mode->wiring;
    w.startMoney = std::move(startMoney);
    w.variables = &runfixture::GameTuning();
    w.levelGenerator = &content.generator;
    w.WireSharedValues(values);
    w.cameras = &runfixture::RigContent();
    w.screens = &screens;
    w.analytics = [this] { return &analytics; };
    w.ads = [this] { return &ads; };
    auto& controller = root.AddComponent<KovraBase::GameModeController>(
        std::vector<engine::Ref<KovraBase::GameMode>>{mode});
    controller.GoTo<LevelMode>();
    return *mode;
  }

  // Runs frames until `done` or the seconds are up; true when it happened.
  template <class F>
  bool RunUntil(F done, float seconds) {
    // The condition is asked before each frame and once more after the last, so something that
    // happens on the final frame still counts. One second gives 60 frames and up to 61 checks.
    for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
      if (done()) return true;
      scene.Frame(1.0f / 60.0f);
    }
    return done();
  }
  // Adding 0.5 rounds to the nearest whole frame. Without it a product that falls just under a
  // whole number, as float products can, would lose a frame.
  void Seconds(float s) { scene.RunFrames(static_cast<int>(s * 60.0f + 0.5f)); }
  // A press once the player takes touches, then held.
  void Press() {
    // A failed assertion leaves only this helper, not the test that called it; the test goes on
    // without a press.
    ASSERT_TRUE(RunUntil([this] { return mode->GetPlayer() && mode->GetPlayer()->InputAllowed(); }, 1.0f));
    touch->InjectDown(0, {540.0f, 600.0f});
    scene.Frame(1.0f / 60.0f);
  }
  void Release() { touch->InjectUp(0, {540.0f, 600.0f}); }

  // The level mode's cameras that are switched on, in the rig's order.
  std::string ActiveCameras() const {
    static constexpr std::string_view kNames[] = {
        RunCameras::kStartCam, RunCameras::kBoardFollowCam, RunCameras::kCrashCam, RunCameras::kStackCam,
        RunCameras::kGameDoneCam, RunCameras::kPlayerWinEnterCam, RunCameras::kPlayerWinCam,
        RunCameras::kPlayerWinGameDoneCam, RunCameras::kBonusFollowCam, RunCameras::kBonusGoalIdleCam,
        RunCameras::kFollowMixCam};
    std::string out;
    // Names come out in the table's order, not in the order the cameras were switched on. That is
    // why a crash reads "crashCam followMixCam" although the follow camera was on first.
    for (std::string_view name : kNames)
      if (mode->Cameras()->IsActive(name)) out += (out.empty() ? "" : " ") + std::string(name);
    return out;
  }
  std::string Live() const {
    engine::VirtualCamera* live = rig->LiveCamera();
    return live ? live->GetObject().Name() : "";
  }
  bool Analytics(const std::string& call) const {
    // Exactly once: a call that is missing and a call that was repeated both give false.
    return std::count(analytics.calls.begin(), analytics.calls.end(), call) == 1;
  }

  // What the scene's objects refer to outlives the scene.
  testsupport::StoreTempDir dir;
  LevelContent content;
  std::unique_ptr<ScopedLevelContent> active;
  testsupport::RecordingAnalytics analytics;
  HeldInterstitials ads;
  RecordingScreens screens;
  engine::AssetSet values;
  // The initializer is there for its side effect: it adds the shared values before the references
  // below look them up. Members are initialized in the order they are declared, so this line has
  // to stay between the asset set and those references.
  const bool valuesAdded = (AddSharedValues(values), true);
  GameStateValue& gameState = RequireValue(values, SharedValue::GameState);
  StockPickedValue& stockPicked = RequireValue(values, SharedValue::StockPicked);
  StockResultValue& stockCompleted = RequireValue(values, SharedValue::StockCompleted);
  KovraBase::BoolValue& goToBonus = RequireValue(values, SharedValue::GoToBonusLevel);
  LevelTypeValue& levelType = RequireValue(values, SharedValue::CurrentLevelType);
  engine::Scene scene;
  std::unique_ptr<engine::PhysicsWorld> physics;
  std::unique_ptr<engine::CameraRig> rig;
  engine::TouchInput* touch = nullptr;
  // The scene's objects own this component and the ones pointed to beside it; these plain pointers
  // are valid only as long as the scene is.
  SaveGameManager* save = nullptr;
  LevelMode* mode = nullptr;
};

TEST(LevelModeTest, EachPhaseSwitchesItsCamerasAndScreensInOrder) {
  fixture::Assets assets;
  LevelModeWorld world(assets);
  LevelMode& mode = world.Enter();
  // The steps are one continuous run: each starts from the cameras and the game state the one
  // before left behind. They cannot be reordered or tried alone.
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* cameras;  // switched on afterwards
    const char* screens;  // asked for by the step
  };
  const Step steps[] = {
      {"level built", [] {}, "startCam", "cache overlays, MainPanel"},
      {"first press", [&] { world.Press(); }, "followMixCam", "IngamePanel"},
      {"stock picked", [&] { world.stockPicked.SetAndInvoke(StockPick(nullptr, glm::vec3(1, 2, 3))); }, "boardFollowCam", ""},
      {"stock completed", [&] { world.stockCompleted.SetAndInvoke(StockResult{}); }, "followMixCam", ""},
      {"crash started", [&] { mode.GetPlayer()->StartCrash(); }, "crashCam followMixCam", "CrashOverlay"},
      {"crash ended", [&] { mode.GetPlayer()->EndCrash(); }, "followMixCam", ""},
      {"goal entered", [&] { mode.GoalEntered(); }, "stackCam followMixCam", "GameDonePanel"},
      {"vehicle reached", [&] { mode.LevelVehicleReached(); }, "playerWinEnterCam followMixCam", "ExecutiveOverlay"},
      {"vehicle started", [&] { mode.LevelVehicleStarted(); }, "playerWinCam followMixCam", ""},
      {"game done after the ride", [&] { world.gameState.SetAndInvoke(GameState::GameDone); },
       "playerWinGameDoneCam followMixCam", ""},
  };
  for (const Step& s : steps) {
    s.act();
    // One frame lets work that waits for the next update happen before the cameras and screens are
    // compared.
    world.scene.Frame(1.0f / 60.0f);
    EXPECT_EQ(world.ActiveCameras(), s.cameras) << s.what;
    // Taking the calls at every step empties the record, so a screen asked for too early or too
    // late shows up in the wrong row.
    EXPECT_EQ(world.screens.Take(), s.screens) << s.what;
  }
  EXPECT_TRUE(world.Analytics("event Character:PlayLevel:Male"));
  EXPECT_TRUE(world.Analytics("started 1"));
  EXPECT_EQ(mode.Cameras()->BoardLookAt()->Position(), glm::vec3(1, 2, 3)) << "the board's look-at point of the pick";
  EXPECT_EQ(world.save->Level(), 2) << "GameDone records the win";
}

TEST(LevelModeTest, TheLastSwitchedOnCameraIsLiveAndALevelBuildSwitchesTheRestOff) {
  fixture::Assets assets;
  LevelModeWorld world(assets);
  LevelMode& mode = world.Enter();
  world.Press();
  world.Seconds(0.5f);
  EXPECT_EQ(world.Live(), "followMixCam");
  // Calls the mode's handler directly, so only the camera changes and the player does not really
  // crash. The follow camera stays on beneath; the crash camera is live because it was switched on
  // last.
  mode.CrashStarted();
  world.Seconds(0.2f);
  EXPECT_EQ(world.Live(), "crashCam");
  // Rebuilding in the middle of a crash is the hard case: both the crash and the follow camera are
  // on, and the build must leave neither of them active.
  mode.StartLevel(LevelType::Normal);
  world.Seconds(0.2f);
  EXPECT_EQ(world.ActiveCameras(), "startCam");
  EXPECT_EQ(world.Live(), "startCam");
  EXPECT_EQ(world.gameState.Value(), GameState::Start);
}

TEST(LevelModeTest, ADeathWithoutAGameOverPanelRebuildsTheSameLevelAfterTheWait) {
  fixture::Assets assets;
  LevelModeWorld world(assets);
  LevelMode& mode = world.Enter();
  world.Press();
  world.Seconds(1.0f);
  const int32_t builds = mode.LevelBuilds();
  world.screens.Take();
  mode.GetPlayer()->OnKill("RedFloor");
  EXPECT_EQ(world.gameState.Value(), GameState::Dead);
  // The two waits lie on either side of the 1.2 s: after 1.1 s nothing is rebuilt, after 1.3 s the
  // level has been built exactly once more.
  world.Seconds(1.1f);
  EXPECT_EQ(mode.LevelBuilds(), builds) << "the fall is seen for 1.2 s first";
  world.Seconds(0.2f);
  EXPECT_EQ(mode.LevelBuilds(), builds + 1);
  // The game-over panel is asked for first and refused, since withGameOver is off. Only then does
  // the rebuild bring up the main panel and the upgrade offer.
  EXPECT_EQ(world.screens.Take(), "GameOverPanel, MainPanel, upgrade offer");
  EXPECT_TRUE(world.Analytics("failed 1"));
  EXPECT_EQ(world.save->Level(), 1) << "the same level again";
  EXPECT_EQ(mode.Level()->LevelNumber(), 1);
  EXPECT_EQ(world.gameState.Value(), GameState::Start);
  EXPECT_EQ(world.ActiveCameras(), "startCam");
}

TEST(LevelModeTest, ReviveKeepsTheLevelAndTheNextTouchOnlyShowsTheIngamePanel) {
  fixture::Assets assets;
  LevelModeWorld world(assets);
  world.screens.withGameOver = true;
  LevelMode& mode = world.Enter();
  world.Press();
  // The finger is lifted so that the press after the revive is a new touch and not the old one
  // still held.
  world.Release();
  world.Seconds(1.0f);
  // The second round is what shows that the retry button is not hooked again each time the panel
  // appears, and that the revives are counted up.
  for (int death = 1; death <= 2; ++death) {
    world.screens.Take();
    mode.GetPlayer()->OnKill("RedFloor");
    world.Seconds(1.3f);
    EXPECT_EQ(world.screens.Take(), "GameOverPanel") << "death " << death;
    mode.Revive();
    EXPECT_EQ(world.gameState.Value(), GameState::Revived);
    // The panel is asked for twice in a round: here by the revive itself, and below by the touch
    // that sets the player running again.
    EXPECT_EQ(world.screens.Take(), "IngamePanel");
    world.Press();
    world.Release();
    EXPECT_EQ(world.gameState.Value(), GameState::Ingame);
    EXPECT_EQ(world.screens.Take(), "IngamePanel");
  }
  EXPECT_EQ(mode.ReviveCount(), 2);
  EXPECT_TRUE(world.Analytics("event Character:PlayLevel:Male")) << "once, at the first start only";
  EXPECT_TRUE(world.Analytics("started 1"));
  EXPECT_EQ(mode.AutoEventHandlers().size(), 1u) << "the retry button is hooked once for both showings";
  // The retry button rebuilds the level, which starts with no revives.
  const int32_t builds = mode.LevelBuilds();
  world.screens.retry.Invoke();
  // One press of retry gives one build. Had the event been hooked at both showings, the count
  // would have gone up by two.
  EXPECT_EQ(mode.LevelBuilds(), builds + 1);
  EXPECT_EQ(mode.ReviveCount(), 0);
}

TEST(LevelModeTest, TheGoalWinsTheLevelAndTheNextLevelIsBuilt) {
  fixture::Assets assets;
  LevelModeWorld world(assets);
  LevelMode& mode = world.Enter();
  world.Press();
  ASSERT_TRUE(world.RunUntil([&] { return world.gameState.Value() == GameState::GameDone; }, 60.0f))
      << "the runner reaches the goal";
  EXPECT_EQ(world.ActiveCameras(), "gameDoneCam followMixCam") << "the stack camera gave way to the game-done camera";
  EXPECT_EQ(world.save->Level(), 2);
  EXPECT_TRUE(world.Analytics("completed 1"));
  // Taken on the frame the goal was reached, before the 0.5 s wait has run out, so the build that
  // follows is the only one counted.
  const int32_t builds = mode.LevelBuilds();
  world.Seconds(0.6f);
  EXPECT_EQ(mode.LevelBuilds(), builds + 1) << "without an end flow the next level comes 0.5 s later";
  EXPECT_EQ(mode.Level()->LevelNumber(), 2);
  EXPECT_EQ(world.gameState.Value(), GameState::Start);
}

TEST(LevelModeTest, TheEndFlowRunsOnTheGameDonePanelWhoseNextEventIsHookedOnce) {
  fixture::Assets assets;
  LevelModeWorld world(assets);
  world.screens.withGameDone = true;
  LevelMode& mode = world.Enter();
  world.Press();
  world.screens.Take();
  ASSERT_TRUE(world.RunUntil([&] { return world.gameState.Value() == GameState::GameDone; }, 60.0f));
  EXPECT_EQ(world.screens.Take(), "GameDonePanel") << "up while the stack climbs the goal";
  const int32_t builds = mode.LevelBuilds();
  world.Seconds(0.6f);
  // The panel is asked for a second time when the end flow starts. The request made at the goal
  // was already taken above, so this one belongs to the wait.
  EXPECT_EQ(world.screens.Take(), "GameDonePanel, end flow (goal)");
  EXPECT_EQ(mode.LevelBuilds(), builds) << "the next level waits for the panel's next event";
  EXPECT_EQ(mode.AutoEventHandlers().size(), 1u) << "shown twice, hooked once";
  world.screens.next.Invoke();
  // A single build for one event shows that showing the panel twice did not hook it twice.
  EXPECT_EQ(mode.LevelBuilds(), builds + 1);
  EXPECT_EQ(mode.Level()->LevelNumber(), 2);
}

TEST(LevelModeTest, TheInterstitialComesBeforeTheEndFlowExceptOnLevelOneAndWhenTheRatingIsDue) {
  struct Case {
    int32_t level;
    bool interstitial;
  };
  // Level 1 and level 9, where the rating is due, go on without an interstitial; level 3 stands
  // for the ordinary case.
  for (const Case c : {Case{1, false}, Case{3, true}, Case{9, false}}) {
    fixture::Assets assets;
    LevelModeWorld world(assets);
    // The save has to be changed before Enter, which builds the level the save names.
    world.save->Data().level = c.level;
    LevelMode& mode = world.Enter();
    world.Press();
    ASSERT_TRUE(world.RunUntil([&] { return world.gameState.Value() == GameState::GameDone; }, 120.0f)) << c.level;
    const int32_t builds = mode.LevelBuilds();
    world.Seconds(0.6f);
    EXPECT_EQ(world.ads.placements, c.interstitial ? std::vector<std::string>{"LevelDone"} : std::vector<std::string>{})
        << "level " << c.level;
    if (c.interstitial) {
      EXPECT_EQ(mode.LevelBuilds(), builds) << "the end flow waits for the interstitial";
      // Finishes the interstitial by hand. With no end flow offered, the next level is built
      // within this call, as no frame runs before the count is checked below. On the other levels
      // nothing was stored, and calling the empty function would throw.
      world.ads.pending();
    }
    EXPECT_EQ(mode.LevelBuilds(), builds + 1) << "level " << c.level;
    EXPECT_EQ(mode.Level()->LevelNumber(), c.level + 1);
  }
}

TEST(LevelModeTest, TheBonusLevelHasItsOwnFollowCameraAndLeavesTheSavedLevelAsItWas) {
  fixture::Assets assets;
  LevelModeWorld world(assets);
  LevelMode& mode = world.Enter();
  world.screens.Take();
  // The listeners run inside this call, so the bonus level is already built on the next line
  // without a frame in between.
  world.goToBonus.SetAndInvoke(true);
  ASSERT_TRUE(mode.Level()->IsBonusLevel());
  EXPECT_EQ(world.levelType.Value(), LevelType::Bonus);
  EXPECT_EQ(world.screens.Take(), "MainPanel") << "no upgrade offer on a bonus level";
  world.Press();
  EXPECT_EQ(world.ActiveCameras(), "bonusFollowCam");
  // Sets the end state directly in place of a run to the goal. The saved level is still 1, and
  // after the usual wait the mode builds that normal level again.
  world.gameState.SetAndInvoke(GameState::GameDone);
  EXPECT_EQ(world.save->Level(), 1) << "a bonus level does not advance the saved level";
  world.Seconds(0.6f);
  EXPECT_FALSE(mode.Level()->IsBonusLevel());
  EXPECT_EQ(mode.Level()->LevelNumber(), 1);
  EXPECT_EQ(world.levelType.Value(), LevelType::Normal);
}

TEST(LevelModeTest, EnteringBuildsTheSavedLevelWithItsWinVehicleAndMarksTheIdleRefresh) {
  fixture::Assets assets;
  LevelModeWorld world(assets);
  world.save->Data().level = 2;
  // Written into the save before entering, so that the check on the generator shows the index
  // really travels from the save into the build.
  world.save->Data().winVehicleIndex = 2;
  LevelMode& mode = world.Enter();
  EXPECT_EQ(mode.Level()->LevelNumber(), 2);
  EXPECT_EQ(world.content.generator.WinVehicleIndex(), 2) << "the goal is built with the save's win vehicle";
  EXPECT_EQ(world.screens.Take(), "cache overlays, MainPanel") << "a new save has no idle earnings";
  EXPECT_TRUE(world.save->refreshIdleTime);
  world.Seconds(0.1f);
  EXPECT_FLOAT_EQ(mode.GetPlayer()->Earnings(), static_cast<float>(world.save->GetStartMoney()))
      << "the save's start money";
}

TEST(LevelModeTest, AGivenStartMoneyReplacesTheSavesAtEveryBuild) {
  fixture::Assets assets;
  LevelModeWorld world(assets);
  LevelMode& mode = world.Enter([] { return 77; });
  world.Seconds(0.1f);
  EXPECT_FLOAT_EQ(mode.GetPlayer()->Earnings(), 77.0f);
  // The second build has to ask the function again: falling back to the save's start money after
  // the first one would show here.
  mode.StartLevel(LevelType::Normal);
  world.Seconds(0.1f);
  EXPECT_FLOAT_EQ(mode.GetPlayer()->Earnings(), 77.0f);
}

}  // namespace

namespace {

// The fixture's levels carry no multiplier tokens: only the set-up can clear the last count.
TEST(LevelModeTest, EveryLevelSetUpCountsMultipliersFromNothing) {
  fixture::Assets assets;
  LevelModeWorld world(assets);
  KovraBase::IntValue& collected = RequireValue(world.values, SharedValue::MultipliersCollected);
  // Stands for the count left by an earlier level. It is set before entering, so the first build
  // has something to clear, and again below for the second.
  collected.Set(4);
  LevelMode& mode = world.Enter();
  EXPECT_EQ(collected.Value(), 0);
  collected.Set(3);  // the level's tokens, then the next level
  mode.StartLevel(LevelType::Normal);
  EXPECT_EQ(collected.Value(), 0);
}

}  // namespace

namespace {

TEST(LevelModeTest, TheRenderScalePausesForEachBuildAndStartsThreeFramesAfterIt) {
  fixture::Assets assets;
  LevelModeWorld world(assets);
  std::vector<std::string> heard;
  // Stamps each call with the frame it came on, so the tests below compare both the order of the
  // calls and the distance between them.
  const auto at = [&world] { return std::to_string(world.scene.GetClock().frameCount); };
  engine::Object& root = world.scene.CreateObject("Main");
  // The mode is put together here and not through Enter, which enters the mode before a test could
  // add the two render-scale callbacks; the pause of the first build would be missed.
  LevelMode& mode = world.scene.CreateObject("LevelMode", &root).AddComponent<LevelMode>();
  world.mode = &mode;
  LevelMode::Wiring& w = mode.wiring;
  w.variables = &runfixture::GameTuning();
  w.levelGenerator = &world.content.generator;
  w.WireSharedValues(world.values);
  w.screens = &world.screens;
  w.pauseAdaptive = [&] { heard.push_back("pause@" + at()); };
  w.startAdaptive = [&] { heard.push_back("start@" + at()); };
  root.AddComponent<KovraBase::GameModeController>(std::vector<engine::Ref<KovraBase::GameMode>>{&mode})
      .GoTo<LevelMode>();
  // No frame has run since GoTo, so this is still the number of the frame on which the level was
  // built.
  const uint64_t built = world.scene.GetClock().frameCount;
  world.scene.RunFrames(2);
  // Two frames after the build only the pause has been heard; a start that came too early would
  // make this list longer.
  EXPECT_EQ(heard, std::vector<std::string>{"pause@" + std::to_string(built)}) << "the build's frames are not measured";
  world.scene.RunFrames(3);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1], "start@" + std::to_string(built + 3));

  // Two builds close together start it once, three frames after the second.
  heard.clear();
  mode.StartLevel(LevelType::Normal);
  world.scene.RunFrames(1);
  mode.StartLevel(LevelType::Normal);
  // One frame separates the builds, so the first was on frame second - 1. Its own start would have
  // come on second + 2; the expected list has only the one on second + 3, so the later build
  // replaces the earlier wait.
  const uint64_t second = world.scene.GetClock().frameCount;
  world.scene.RunFrames(6);
  EXPECT_EQ(heard, (std::vector<std::string>{"pause@" + std::to_string(second - 1), "pause@" + std::to_string(second),
                                             "start@" + std::to_string(second + 3)}));
}

}  // namespace

// Game over in the whole game, booted headless on a simulated channel: a death shows the
// game-over panel 1.2 s later; a watched revive video revives the run (every time the video
// is ready), and declining fails the level and builds it again. The channel decides which
// failure interstitial is considered (what reached the SDK is read from its event log).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/input/touch_input.h"
#include "engine/ui/elements.h"
#include "game/core/ui_manager.h"
#include "game/end/game_over_panel.h"
#include "game/progress/save_game_manager.h"
#include "game/run/level_mode.h"
#include "game/run/money_pile.h"
#include "game/run/pilot_choices.h"
#include "game/run/player.h"
#include "game/run/screen_tapper.h"
#include "game/ui/ingame_panel.h"
#include "game/ui/main_panel.h"
#include "harness.h"
#include "sdk/simulator.h"

namespace {

constexpr float kGameOverDt = 1.0f / 60.0f;

// Videos of one second that always fill at once; `revive` says whether the revive video ever does.
sdk::SdkConfig Channel(bool reviveReady, float reviveFailRate = 0.0f) {
  sdk::SdkConfig c;
  c.defaults.videoSeconds = 1.0f;
  c.placements["level_fail_qelt"].ready = reviveReady;
  c.placements["level_fail_qelt"].videoSeconds = 1.0f;
  c.placements["level_fail_qelt"].failRate = reviveFailRate;
  return c;
}

// The ads the SDK was asked to open ("ad_request" lines), in order.
std::vector<std::string> AdsRequested() {
  std::vector<std::string> out;
  for (const std::string& line : sdk::Simulator::Events()) {
    const nlohmann::json j = nlohmann::json::parse(line);
    if (j["kind"] == "ad_request") out.push_back(j["ad"]);
  }
  return out;
}

int Count(const std::vector<std::string>& v, const std::string& what) {
  return static_cast<int>(std::count(v.begin(), v.end(), what));
}

class GameOver : public ::testing::Test {
 protected:
  void Boot(const sdk::SdkConfig& config, const std::string& channel = "normal", int32_t level = 3) {
    sdk::Simulator::Start(config, sdk::SdkSession{channel, {}, false});
    game_ = scenario::Boot(dir_.path());
    ASSERT_TRUE(game_ && game_->levelMode);
    game_->save->Data().level = level;
    game_->levelMode->StartLevel(LevelType::Normal);
    touch_ = engine::TouchInput::Find(*game_->scene);
  }
  void TearDown() override {
    if (game_) game_->scene->NotifyApplicationQuit();
    game_.reset();
    sdk::Simulator::Reset();
  }
  LevelMode& Mode() { return *game_->levelMode; }
  Player& Runner() { return *Mode().GetPlayer(); }
  void Frames(float seconds) { game_->scene->RunFrames(static_cast<int>(seconds / kGameOverDt + 0.5f), kGameOverDt); }
  template <class Done>
  bool FramesUntil(Done done, float seconds = 10.0f) {
    for (int i = 0; i < static_cast<int>(seconds / kGameOverDt) && !done(); ++i) game_->scene->Frame(kGameOverDt);
    return done();
  }
  // A press and release where a thumb starts the run.
  void Touch() {
    touch_->InjectDown(0, {540.0f, 600.0f});
    game_->scene->Frame(kGameOverDt);
    touch_->InjectUp(0, {540.0f, 600.0f});
    game_->scene->Frame(kGameOverDt);
  }
  void StartRun() {
    ASSERT_TRUE(FramesUntil([&] { return Runner().InputAllowed(); }));
    // On even levels the hub may offer both upgrades for a video, over the track; a player who
    // wants to run closes it first.
    if (MainPanel* hub = nullptr; KovraBase::UiManager::Instance()->TryGetCurrentPanel(hub)) hub->OnCloseUpgradeClick();
    Touch();
    ASSERT_EQ(Runner().State(), GameState::Ingame);
  }
  // The stack is emptied after holding money; 1.2 s later the game-over panel is up.
  GameOverPanel* Die() {
    Runner().LoseMoney(Runner().Earnings() + 1000.0f, "RedFloor", UpdateMethod::Fast, true);
    EXPECT_TRUE(FramesUntil([&] { return Runner().State() == GameState::Dead; }, 3.0f));
    Frames(1.0f);
    EXPECT_EQ(Panel(), nullptr) << "the fall is seen first";
    Frames(0.3f);
    return Panel();
  }
  GameOverPanel* Panel() {
    GameOverPanel* p = nullptr;
    return KovraBase::UiManager::Instance()->TryGetCurrentPanel(p) ? p : nullptr;
  }
  static bool Visible(GameOverPanel& p, const char* path) {
    const engine::Object* o = p.GetObject().Find(path);
    return o && o->ActiveInHierarchy();
  }
  engine::ui::Button& ReviveButton(GameOverPanel& p) {
    return *p.GetObject().Find("Revive/Card/ReviveButton")->GetComponent<engine::ui::Button>();
  }

  scenario::TempDir dir_;
  std::unique_ptr<app::Game> game_;
  engine::TouchInput* touch_ = nullptr;
};

TEST_F(GameOver, DyingTwiceOffersARevivePlayedThroughTheVideoBothTimes) {
  Boot(Channel(true));
  StartRun();
  for (int death = 1; death <= 2; ++death) {
    SCOPED_TRACE(death);
    GameOverPanel* panel = Die();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->ReviveOffered());
    EXPECT_TRUE(Visible(*panel, "Revive/Card/ReviveButton"));
    EXPECT_FALSE(Visible(*panel, "GameOver")) << "the bare game-over part stays hidden";
    EXPECT_FALSE(Visible(*panel, "Revive/Card/Continue")) << "declining comes later when a revive is offered";
    EXPECT_EQ(panel->PilotChoice(), "Revive/Card/ReviveButton");
    engine::Object& heart = *panel->GetObject().Find("Revive/Card/Heart");
    auto* animator = heart.GetComponent<ReviveHeartAnimator>();
    ASSERT_NE(animator, nullptr);
    int heartDone = 0;
    engine::Connection c = animator->heartAnimDone.Connect([&heartDone] { ++heartDone; });
    EXPECT_EQ(heartDone, 0) << "the heart is still popping in";
    Frames(2.05f);
    EXPECT_TRUE(Visible(*panel, "Revive/Card/Continue")) << "2 s after the panel";
    EXPECT_EQ(heartDone, 1) << "its animation ended once";
    const float beat = heart.GetComponent<engine::ui::RectTransform>()->scale.x;
    EXPECT_GE(beat, 1.0f);
    EXPECT_LE(beat, 1.09f) << "then it beats gently";

    panel->OnReviveClicked();
    EXPECT_FALSE(ReviveButton(*panel).interactable) << "disabled while the video plays";
    EXPECT_EQ(panel->PilotChoice(), "") << "nothing to tap while the video decides";
    ASSERT_TRUE(FramesUntil([&] { return Runner().State() == GameState::Revived; }, 3.0f));
    EXPECT_EQ(Mode().ReviveCount(), death);
    EXPECT_FLOAT_EQ(Runner().Earnings(), 10.0f);
    IngamePanel* ingame = nullptr;
    EXPECT_TRUE(KovraBase::UiManager::Instance()->TryGetCurrentPanel(ingame)) << "the panel gives way to the run";
    Frames(0.5f);
    EXPECT_EQ(Runner().State(), GameState::Revived) << "the runner waits for a touch";
    Touch();
    EXPECT_EQ(Runner().State(), GameState::Ingame);
  }
  EXPECT_EQ(Count(AdsRequested(), "level_fail_qelt"), 2);
  EXPECT_EQ(game_->vesk->Videos().at("level_fail_qelt").completed, 2) << "the bridge counts what it answered";
}

// --autopilot-revive no: with a video ready the pilot still gives the level up, once the
// decline shows; a player's choices (revive) come back when the pilot's scope ends.
TEST_F(GameOver, APilotThatDoesNotReviveTapsTheDeclineOnceItShows) {
  Boot(Channel(true));
  StartRun();
  {
    AutopilotChoices noRevive;
    noRevive.revive = false;
    const ScopedPilotChoices choices(noRevive);
    GameOverPanel* panel = Die();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->ReviveOffered());
    EXPECT_EQ(panel->PilotChoice(), "") << "the revive is not for this pilot; the decline is not up yet";
    Frames(2.05f);
    EXPECT_EQ(panel->PilotChoice(), "Revive/Card/Continue");
  }
  EXPECT_TRUE(ActivePilotChoices().revive);
  ASSERT_NE(Panel(), nullptr);
  EXPECT_EQ(Panel()->PilotChoice(), "Revive/Card/ReviveButton");
}

TEST_F(GameOver, AFailedVideoGivesTheReviveButtonBackAndThePanelStays) {
  Boot(Channel(true, 1.0f));
  StartRun();
  GameOverPanel* panel = Die();
  ASSERT_NE(panel, nullptr);
  panel->OnReviveClicked();
  Frames(0.2f);
  EXPECT_TRUE(ReviveButton(*panel).interactable);
  EXPECT_EQ(Panel(), panel);
  EXPECT_EQ(Runner().State(), GameState::Dead);
  EXPECT_EQ(Mode().ReviveCount(), 0);
}

TEST_F(GameOver, WithoutAVideoOnlyDecliningIsOfferedAndItRebuildsTheSameLevel) {
  Boot(Channel(false));
  StartRun();
  const int32_t builds = Mode().LevelBuilds();
  GameOverPanel* panel = Die();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->ReviveOffered());
  EXPECT_FALSE(Visible(*panel, "Revive/Card/ReviveButton"));
  EXPECT_TRUE(Visible(*panel, "Revive/Card/Continue")) << "at once";
  EXPECT_EQ(panel->PilotChoice(), "Revive/Card/Continue");

  // Declined through a real tap where the autopilot would tap.
  const std::optional<PilotTap> tap = FindPilotTap(*touch_);
  ASSERT_TRUE(tap);
  EXPECT_EQ(tap->screen, "game_over_panel");
  const glm::vec2 at = tap->at;
  touch_->InjectDown(1, at);
  game_->scene->Frame(kGameOverDt);
  touch_->InjectUp(1, at);
  game_->scene->Frame(kGameOverDt);
  EXPECT_EQ(Mode().LevelBuilds(), builds + 1);
  EXPECT_EQ(game_->save->Level(), 3) << "the same level again";
  EXPECT_EQ(Runner().State(), GameState::Start);
  EXPECT_NE(Panel(), panel);
  int failed = 0;
  for (const std::string& line : sdk::Simulator::Events())
    failed += nlohmann::json::parse(line)["kind"] == "level_fail";
  EXPECT_EQ(failed, 1) << "the failed level was reported";
}

// Which failure interstitial the channel gets: oppo considers "game_fail" when the panel opens,
// the others "level_fail" when the player declines; each only where the rules allow it.
TEST_F(GameOver, TheFailureInterstitialFollowsTheChannelAndTheLevelRules) {
  struct Case {
    const char* channel;
    int32_t level;
    int gameFail, levelFail;
  };
  for (const Case& c : {Case{"oppo", 3, 1, 0}, Case{"normal", 3, 0, 1}, Case{"vivo", 3, 0, 1},
                        Case{"normal", 2, 0, 0}, Case{"oppo", 2, 0, 0}}) {
    SCOPED_TRACE(std::string(c.channel) + " level " + std::to_string(c.level));
    sdk::SdkConfig config = Channel(false);
    config.levelRules["level_fail"].fromLevel = 3;
    config.levelRules["game_fail"].fromLevel = 3;
    Boot(config, c.channel, c.level);
    StartRun();
    GameOverPanel* panel = Die();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Count(AdsRequested(), "game_fail"), c.gameFail) << "when the panel opens";
    EXPECT_EQ(Count(AdsRequested(), "load_msg"), 1) << "the native ad while the panel is up";
    panel->OnReviveContinueClicked();
    EXPECT_EQ(Count(AdsRequested(), "level_fail"), c.levelFail) << "after declining";
    EXPECT_EQ(Count(AdsRequested(), "game_fail"), c.gameFail);
    TearDown();
  }
}

TEST_F(GameOver, TheCrashOverlayRestartsItsFlashAtEveryCrash) {
  Boot(Channel(true));
  KovraBase::UiManager& ui = *KovraBase::UiManager::Instance();
  Mode().CrashStarted();
  CrashOverlay* overlay = nullptr;
  ASSERT_TRUE(ui.TryGetOverlay(overlay));
  ASSERT_NE(overlay->animator.Get(), nullptr);
  engine::Object& flash = *overlay->animator.Get();
  auto* image = flash.GetComponent<engine::ui::Image>();
  ASSERT_NE(image, nullptr);
  const float peak = image->colour.a;
  EXPECT_GT(peak, 0.0f);
  Frames(0.3f);
  EXPECT_LT(image->colour.a, peak) << "fading";
  Mode().CrashStarted();
  EXPECT_FLOAT_EQ(image->colour.a, peak) << "switched off and on: the flash starts from its beginning";
  Frames(0.35f);
  EXPECT_TRUE(flash.ActiveSelf()) << "the first flash would be over by now; the second still plays";
  EXPECT_GT(image->colour.a, 0.0f);
  Frames(0.3f);
  EXPECT_FALSE(flash.ActiveSelf()) << "gone once faded";
  Mode().CrashStarted();
  EXPECT_TRUE(flash.ActiveInHierarchy()) << "and back at the next crash";
  EXPECT_FLOAT_EQ(image->colour.a, peak);
}

}  // namespace

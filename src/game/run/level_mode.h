// The level mode: the game's one game mode and the conductor of every run. It builds each level
// and its player, reacts to the game state as the player starts, dies, revives or finishes,
// switches the virtual cameras that frame each phase, moves their targets every frame, shows
// the screens of each phase and loops from one level to the next. Gameplay reaches it through
// TryGetCurrentGameMode<LevelMode> and calls its phase operations (crash, goal, win vehicle,
// bonus goal); end-of-level screens call back for revive, retry and the next level.
//
// Rules a caller relies on:
// - A level build (StartLevel) destroys the old level with its player (gone at the end of the
//   frame), writes Start silently, builds the saved level number, puts the player on the first
//   segment's path, switches every camera off and cuts to the start camera.
// - The screens live in layers above the run: the one who builds the main scene hands them
//   over as a LevelScreens. Without screens nothing is shown, and the phases whose screen
//   would decide what comes next go on by themselves (a death rebuilds the level, the end of a
//   level builds the next one).
// - The timed steps (game over after a death, the end flow after a level) are routines of the
//   mode: rebuilding the level does not stop them.
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: the mode lives for the process; its level and player for one level build.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/routine/routine.h"
#include "engine/scene/entity.h"
#include "game/core/game_mode.h"
#include "game/core/values.h"
#include "game/run/player.h"  // GoalHooks

namespace engine {
class AssetSet;
class TemplateRef;
struct CameraRigContent;
}  // namespace engine
namespace KovraBase {
class KovraAds;
class KovraAnalytics;
}  // namespace KovraBase
struct Variables;
class LevelBase;
class LevelGenerator;
struct TrackSetUp;
class RunCameras;
class SaveGameManager;

// The screens of a run, shown by type through the panel manager by whoever implements this.
// The base shows nothing: every call does nothing and there is no game-over or game-done panel.
class LevelScreens {
 public:
  virtual ~LevelScreens() = default;
  // The overlays whose drawing order is fixed when the mode is entered: DowngradeOverlay,
  // UpgradeOverlay, CrashOverlay and ChestRoom, in this order.
  virtual void CacheOverlays() {}
  virtual void ShowMainPanel() {}
  // MainPanel.OnCheckUpgrade: the main panel may offer both upgrades for a video.
  virtual void CheckUpgradeOffer() {}
  virtual void ShowIdleEarningsPanel() {}
  virtual void ShowIngamePanel() {}
  virtual void ShowCrashOverlay() {}
  virtual void ShowExecutiveOverlay() {}
  // Shows the GameOverPanel; its retry button's click event, or null when there is no panel.
  virtual KovraBase::Event* ShowGameOverPanel() { return nullptr; }
  // Shows the GameDonePanel; its next event, or null when there is no panel.
  virtual KovraBase::Event* ShowGameDonePanel() { return nullptr; }
  // True when the current panel is exactly the GameDonePanel.
  virtual bool GameDonePanelIsCurrent() { return false; }
  // Starts the game-done panel's end flow. False when there is no panel to run it.
  virtual bool StartEndFlow(bool /*reachedGoal*/) { return false; }
};

class LevelMode : public KovraBase::GameMode {
 public:
  // Scene wiring, set before the mode is entered. The values, tuning and catalogue must
  // outlive the mode; a missing camera rig leaves the run without cameras (headless).
  struct Wiring {
    const Variables* variables = nullptr;
    LevelGenerator* levelGenerator = nullptr;
    GameStateValue* gameState = nullptr;
    StockPickedValue* stockPicked = nullptr;
    StockResultValue* stockCompleted = nullptr;
    KovraBase::FloatValue* playerWealth = nullptr;
    LevelTypeValue* currentLevelType = nullptr;
    KovraBase::BoolValue* goToBonusLevel = nullptr;
    KovraBase::IntValue* startMoneyBought = nullptr;  // for the player
    KovraBase::BoolValue* genderChanged = nullptr;    // for the player
    KovraBase::IntValue* multipliersCollected = nullptr;  // reset at every level set-up
    // The bonus level's goal sequence and the stack's pour into the income.
    BonusGoalProgressValue* bonusGoalProgress = nullptr;
    KovraBase::IntValue* bonusGoalTapResult = nullptr;
    KovraBase::FloatValue* bonusMoneyPileCount = nullptr;
    // The adaptive render scale: paused while a level is built; three frames after the build
    // it judges the last run (its quality level) and starts measuring again. Empty: nothing.
    std::function<void()> pauseAdaptive;
    std::function<void()> startAdaptive;
    // The money on the back at each start; empty: the save's start money (its upgrades).
    std::function<int32_t()> startMoney;
    // The goal's climb and win ride for the player (set by the composition root; empty: the
    // runner stops at the goal's foot). The mode chains its ride cameras onto them.
    GoalHooks goal;
    const engine::CameraRigContent* cameras = nullptr;
    LevelScreens* screens = nullptr;  // null: no screens
    // The studio services come from the composition root, which creates them while the mode
    // is entered; empty (or null) ones: no interstitial, no analytics.
    std::function<KovraBase::KovraAds*()> ads;
    std::function<KovraBase::KovraAnalytics*()> analytics;

    // Wires every value above to the game's shared values (core/shared_values.h) in `values`.
    void WireSharedValues(const engine::AssetSet& values);
  };
  Wiring wiring;

  void OnEnter() override;
  void OnExit() override;

  // Replaces the level by a new one of `levelType` for the saved level number.
  void StartLevel(LevelType levelType);
  LevelBase* Level() const;
  Player* GetPlayer() const;
  RunCameras* Cameras() const;
  int32_t ReviveCount() const { return reviveCount; }
  // Level builds since the mode was created; a new number means a new level and player.
  int32_t LevelBuilds() const { return levelBuilds_; }

  void Revive();
  void DontRevive();
  void OnGameOver();
  void ActivateTrustFund();
  void CrashStarted();
  void CrashEnded();
  void GoalEntered();
  void LevelVehicleReached();
  void LevelVehicleStarted();
  void ActivateBonusGoalCam();
  void ActivateBonusGoalWalkCam();
  void RunEndFlow();
  void ShowGameDonePanel();
  void OnNextClicked();
  void OnRetryClicked();
  void TestStartLv();

  // Moves the cameras' targets to the player (and the win target to the goal's anchor).
  void UpdateFollowTarget();
  void LateUpdate() override { UpdateFollowTarget(); }

  void OnGameStateUpdated(const GameState& state);
  void OnStockPicked(const StockPick& stock);
  void OnStockCompleted(const StockResult& stock);
  void OnGoToBonusLevel(const bool& value);

 private:
  void SetupLevel(LevelType levelType);
  bool SpawnPlayer(LevelType levelType);
  PlayerWiring MakePlayerWiring();
  TrackSetUp MakeTrackSetUp(int32_t levelNr);
  // Design events to the studio's analytics, when the composition root gave one.
  std::function<void(const std::string&)> DesignEvents() const;
  const engine::TemplateRef& PlayerTemplate(LevelType levelType) const;
  void BuildCameras();
  void OnFirstIngame();
  void GameOverRoutine();
  void AdaptiveStartRoutine();
  void EndInterstitialRoutine();
  SaveGameManager* Save() const;
  LevelScreens& Screens() const;

  engine::Ref<LevelBase> level_;
  engine::RoutineHandle adaptiveStart_;
  engine::Ref<Player> player_;
  engine::Ref<RunCameras> cameras_;
  int32_t reviveCount = 0;
  bool firstIn = true;
  bool listening_ = false;
  int32_t levelBuilds_ = 0;
};

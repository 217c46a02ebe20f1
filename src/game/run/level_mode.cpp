/*
 * Runs the loop of levels: build a level and its player, follow the run through the shared game
 * state, and end in the next level or a retry. StartLevel is the single way in for every new
 * level; it tears down the old one and hands over to SetupLevel. From there control arrives from
 * outside, as game state changes, stock events and callbacks given to the player and the track
 * objects, and each switches cameras, shows screens or informs the save. Screens, cameras, save,
 * ads and analytics may all be absent, and the run still goes on.
 */
#include "game/run/level_mode.h"

#include <string>

#include "engine/audio/audio.h"
#include "engine/log/log.h"
#include "engine/routine/routine.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/channel/kovra_ads.h"
#include "game/core/camera_shake_manager.h"
#include "game/core/shared_values.h"
#include "game/core/variables.h"
#include "game/level/level.h"
#include "game/level/segment.h"
#include "game/level/track_objects.h"
#include "game/progress/save_game_manager.h"
#include "game/run/player.h"
#include "game/run/player_recipe.h"
#include "game/run/run_cameras.h"
#include "game/run/track_objects.h"

namespace {
// The waits of the run's end: the fall is seen before the game-over panel, the goal's last
// moment before the end flow.
constexpr float kGameOverDelay = 1.2f;
constexpr float kEndInterstitialDelay = 0.5f;
// Compared with the save's CurrentLevel at the end of a level: 1 shows no interstitial, 2 is the
// first that may.
constexpr int32_t kFirstLevelWithInterstitial = 2;
constexpr int kAdaptiveStartFrames = 3;

// The win cameras frame the ride by its heading alone: a target that pitched with the flight
// path would swing the chase camera overhead as the vehicle climbs and dives.
glm::quat HeadingOf(const engine::Object& anchor) {
  const glm::vec3 f = anchor.Forward();
  const glm::vec3 flat(f.x, 0.0f, f.z);
  // Pointing almost straight up or down leaves a flattened vector too short to normalize (squared
  // length under 1e-8, so length under 0.0001); the anchor's own rotation is used then.
  if (glm::dot(flat, flat) < 1e-8f) return anchor.Rotation();
  return engine::LookRotation(glm::normalize(flat));
}

}  // namespace

// Always gives a usable object, so callers need no null check. The ones that get an event back
// still have to handle a null one.
LevelScreens& LevelMode::Screens() const {
  static LevelScreens none;  // shows nothing
  return wiring.screens ? *wiring.screens : none;
}

void LevelMode::Wiring::WireSharedValues(const engine::AssetSet& values) {
  gameState = WireValue(values, SharedValue::GameState);
  stockPicked = WireValue(values, SharedValue::StockPicked);
  stockCompleted = WireValue(values, SharedValue::StockCompleted);
  playerWealth = WireValue(values, SharedValue::Wealth);
  currentLevelType = WireValue(values, SharedValue::CurrentLevelType);
  goToBonusLevel = WireValue(values, SharedValue::GoToBonusLevel);
  startMoneyBought = WireValue(values, SharedValue::StartMoneyBought);
  genderChanged = WireValue(values, SharedValue::GenderChanged);
  multipliersCollected = WireValue(values, SharedValue::MultipliersCollected);
  bonusGoalProgress = WireValue(values, SharedValue::BonusGoalProgress);
  bonusGoalTapResult = WireValue(values, SharedValue::BonusGoalTapResult);
  bonusMoneyPileCount = WireValue(values, SharedValue::BonusMoneyPileCount);
}

// Looked up on each call and possibly null; callers check it and go on without saving.
SaveGameManager* LevelMode::Save() const { return SaveGameManager::Instance(); }
LevelBase* LevelMode::Level() const { return level_.Get(); }
Player* LevelMode::GetPlayer() const { return player_.Get(); }
RunCameras* LevelMode::Cameras() const { return cameras_.Get(); }

// --- Enter and exit --------------------------------------------------------------------------

void LevelMode::OnEnter() {
  GameMode::OnEnter();
  // These four are used further down without null checks; the other shared values are optional and
  // tested where they are used.
  BR_ASSERT(wiring.variables && wiring.levelGenerator && wiring.gameState && wiring.currentLevelType,
            "LevelMode needs its tuning, level catalogue, game state and level type wired before it is entered");
  // Guards against adding the listeners twice when the mode is entered again without an exit
  // between. They go in before StartLevel, which already sets the game state.
  if (!listening_) {
    wiring.gameState->AddListener(this, &LevelMode::OnGameStateUpdated);
    if (wiring.stockPicked) wiring.stockPicked->AddListener(this, &LevelMode::OnStockPicked);
    if (wiring.stockCompleted) wiring.stockCompleted->AddListener(this, &LevelMode::OnStockCompleted);
    if (wiring.goToBonusLevel) wiring.goToBonusLevel->AddListener(this, &LevelMode::OnGoToBonusLevel);
    listening_ = true;
  }
  Screens().CacheOverlays();
  BuildCameras();
  StartLevel(LevelType::Normal);
  SaveGameManager* save = Save();
  // The refresh of the idle time is switched on here only when nothing waits to be claimed;
  // otherwise the panel is shown and the flag is left as it is.
  if (save && save->HasIdleEarningsToClaim()) Screens().ShowIdleEarningsPanel();
  else if (save) save->refreshIdleTime = true;
}

void LevelMode::OnExit() {
  GameMode::OnExit();
  // An exit without a completed enter has nothing to remove, and gameState may not even be wired.
  if (!listening_) return;
  wiring.gameState->RemoveListener(this, &LevelMode::OnGameStateUpdated);
  if (wiring.stockPicked) wiring.stockPicked->RemoveListener(this, &LevelMode::OnStockPicked);
  if (wiring.stockCompleted) wiring.stockCompleted->RemoveListener(this, &LevelMode::OnStockCompleted);
  if (wiring.goToBonusLevel) wiring.goToBonusLevel->RemoveListener(this, &LevelMode::OnGoToBonusLevel);
  listening_ = false;
}

// The rig's cameras live under the mode for the process; the level build switches them.
void LevelMode::BuildCameras() {
  // Built on the first enter only. Without a camera setup there is no rig, which is why every use
  // of cameras_ tests it.
  if (cameras_ || !wiring.cameras) return;
  auto& cams = GetScene().CreateObject("Cameras", &GetObject()).AddComponent<RunCameras>();
  cams.Build(*wiring.cameras, *wiring.variables);
  // The targets are moved by this mode's UpdateFollowTarget, which also places the win target on
  // the goal's rider.
  cams.movesTargetsItself = false;
  cameras_ = &cams;
}

// --- Level build -----------------------------------------------------------------------------

void LevelMode::StartLevel(LevelType levelType) {
  if (wiring.pauseAdaptive) wiring.pauseAdaptive();
  // The player is created under the level object and goes with it. The cameras hang under the
  // mode, so they outlive the level and must be given the new player.
  if (LevelBase* old = level_.Get()) GetScene().Destroy(&old->GetObject());
  // Cleared before the build, so anything that asks for the level or player meanwhile gets null
  // and not the one being destroyed.
  level_ = nullptr;
  player_ = nullptr;
  SetupLevel(levelType);
}

// Builds in a fixed order: state and counters reset, build inputs handed over, level, player,
// cameras, then save and screens. A failure of level or player returns early, leaving the later
// steps undone and firstIn unchanged.
void LevelMode::SetupLevel(LevelType levelType) {
  ++levelBuilds_;
  // Zero marks the next Ingame state as the level's first, which is what triggers OnFirstIngame.
  reviveCount = 0;
  wiring.gameState->Set(GameState::Start);
  SaveGameManager* save = Save();
  const int32_t levelNr = save ? save->Level() : 1;
  // The goal builds the win vehicle the save has reached.
  if (save) wiring.levelGenerator->SetWinVehicleIndex(save->WinVehicleIndex());
  // Must come before BuildLevel, so that the track objects find this level's values and callbacks
  // when they are built.
  SetUpLevelTrackObjects(MakeTrackSetUp(levelNr));
  level_ = BuildLevel(GetScene(), *wiring.levelGenerator, levelNr, levelType, &GetObject());
  if (!level_) return;  // BuildLevel has said why
  // Read back from the level that was built, not from the request. The shared level type and the
  // player template both follow this answer, and the save is later told the shared type.
  const bool bonus = level_->IsBonusLevel();
  wiring.currentLevelType->Set(bonus ? LevelType::Bonus : LevelType::Normal);
  if (!SpawnPlayer(bonus ? LevelType::Bonus : LevelType::Normal)) return;
  if (RunCameras* cams = cameras_.Get()) {
    cams->SetPlayer(player_.Get());
    cams->FrameTheStart();
  }
  // Places the targets at once, so the first frame does not show them where the previous level
  // left them.
  UpdateFollowTarget();
  if (save) save->OnLevelCreated(wiring.currentLevelType->Value());
  Screens().ShowMainPanel();
  AdaptiveStartRoutine();
  // The upgrade offer is skipped on the first level built by this mode and on bonus levels.
  if (!firstIn && !bonus) Screens().CheckUpgradeOffer();
  firstIn = false;
}

// The bonus level's own player (the tuning's bonus template); a template that names no recipe
// (content the check would refuse) leaves the bonus level to the standard player.
const engine::TemplateRef& LevelMode::PlayerTemplate(LevelType levelType) const {
  const engine::TemplateRef& bonus = wiring.variables->bonus.playerTemplate;
  if (levelType != LevelType::Bonus) return wiring.variables->player.playerTemplate;
  if (bonus.HasRecipe()) return bonus;
  engine::log::Warning("The bonus level's player '{}' has no recipe; the standard player runs the bonus level",
                       bonus.Recipe());
  return wiring.variables->player.playerTemplate;
}

// What the player is wired to: the shared values, the save's start money and character, the
// shakes by name, and this mode's crash camera and goal entry.
PlayerWiring LevelMode::MakePlayerWiring() {
  PlayerWiring w;
  w.variables = wiring.variables;
  w.gameState = wiring.gameState;
  w.earnings = wiring.playerWealth;
  w.stockPicked = wiring.stockPicked;
  w.stockCompleted = wiring.stockCompleted;
  w.upgradeStartMoneyBought = wiring.startMoneyBought;
  w.currentLevelType = wiring.currentLevelType;
  w.genderChanged = wiring.genderChanged;
  // A wired source of start money replaces the save's. The fallback asks the save at the time of
  // the call, so money bought after the wiring was made still counts, and gives 0 without a save.
  w.startMoney = wiring.startMoney ? wiring.startMoney : [] {
    SaveGameManager* save = SaveGameManager::Instance();
    return save ? save->GetStartMoney() : 0;
  };
  w.characterTemplate = []() -> const engine::TemplateRef* {
    SaveGameManager* save = SaveGameManager::Instance();
    return save ? save->GetCurrentCharacterTemplate() : nullptr;
  };
  w.shake = [](std::string_view name) {
    if (CameraShakeManager* shakes = CameraShakeManager::Instance()) shakes->Shake(name);
  };
  // The callbacks below hold this reference instead of a bare pointer: one that fires after the
  // mode is gone finds null and does nothing.
  engine::Ref<LevelMode> self(this);
  w.crashCamera = [self](bool on) {
    if (LevelMode* mode = self.Get()) on ? mode->CrashStarted() : mode->CrashEnded();
  };
  w.goalEntered = [self] {
    if (LevelMode* mode = self.Get()) mode->GoalEntered();
  };
  w.goal = wiring.goal;
  w.winVehicleReached = [self] {
    if (LevelMode* mode = self.Get()) mode->LevelVehicleReached();
  };
  w.winVehicleStarted = [self] {
    if (LevelMode* mode = self.Get()) mode->LevelVehicleStarted();
  };
  w.designEvent = DesignEvents();
  w.bonus.progress = wiring.bonusGoalProgress;
  w.bonus.tapResult = wiring.bonusGoalTapResult;
  w.bonus.moneyPileCount = wiring.bonusMoneyPileCount;
  w.bonus.walkCamera = [self] {
    if (LevelMode* mode = self.Get()) mode->ActivateBonusGoalWalkCam();
  };
  return w;
}

// The track objects' values, key rules (the save's) and design events, for level `levelNr`.
TrackSetUp LevelMode::MakeTrackSetUp(int32_t levelNr) {
  TrackSetUp t;
  t.variables = wiring.variables;
  t.multipliersCollected = wiring.multipliersCollected;
  t.gameState = wiring.gameState;
  t.level = levelNr;
  t.designEvent = DesignEvents();
  t.bonusGoalProgress = wiring.bonusGoalProgress;
  t.bonusGoalTapResult = wiring.bonusGoalTapResult;
  engine::Ref<LevelMode> self(this);
  // Together with walkCamera in the player wiring this splits the bonus goal: the track side asks
  // for the idle camera, the player side for the walking one.
  t.bonusGoalCamera = [self] {
    if (LevelMode* mode = self.Get()) mode->ActivateBonusGoalCam();
  };
  t.ads = wiring.ads;
  return t;
}

std::function<void(const std::string&)> LevelMode::DesignEvents() const {
  // Captures the analytics source and not the mode, so the function stays valid on its own. The
  // source is asked again for each event; if it is empty or returns null the event is dropped.
  return [analytics = wiring.analytics](const std::string& name) {
    if (KovraBase::KovraAnalytics* a = analytics ? analytics() : nullptr) a->TrackDesignEvent(name, 0.0f);
  };
}

// The player template of the level's type, under the level, on the first segment's path.
bool LevelMode::SpawnPlayer(LevelType levelType) {
  // Registered again for every spawn and before Instantiate, so the recipe builds the player with
  // this mode's current wiring.
  RegisterPlayerRecipe(MakePlayerWiring());
  const engine::TemplateRef& fab = PlayerTemplate(levelType);
  engine::Object* root = fab.Instantiate(GetScene(), &level_->GetObject());
  // Null both when the template builds nothing and when the built object has no Player; the check
  // below reports either case together with a missing path.
  player_ = root ? root->GetComponent<Player>() : nullptr;
  engine::SplinePath* path = level_->GetFirstSpline();
  if (!player_ || !path) {
    engine::log::Error("Level {}: the player template '{}' builds no player on the first segment's path",
                       level_->LevelNumber(), fab.Recipe());
    return false;
  }
  player_->Init(*path);
  return true;
}

// --- Per frame -------------------------------------------------------------------------------

void LevelMode::UpdateFollowTarget() {
  RunCameras* cams = cameras_.Get();
  if (!cams) return;
  // Set on each call because every level brings a new player.
  cams->SetPlayer(player_.Get());
  cams->UpdateFollowTarget();
  // The win cameras follow the goal's rider, through the flight and on the island.
  SegmentGoal* goal = level_ ? level_->GoalSegment() : nullptr;
  engine::Object* anchor = goal ? goal->playerLevelWinAnchor.Get() : nullptr;
  engine::Object* target = cams->PlayerWinTarget();
  // Needs both a goal with a rider anchor and a win target in the rig; otherwise the target keeps
  // its last placement. Position is taken as it is, rotation only as a heading.
  if (anchor && target) target->SetPositionAndRotation(anchor->Position(), HeadingOf(*anchor));
}

// --- Game state ------------------------------------------------------------------------------

void LevelMode::OnGameStateUpdated(const GameState& state) {
  switch (state) {
    case GameState::Ingame:
      // Ingame can come again after a revive. The count is above zero then, so the level's start
      // is not reported twice.
      if (reviveCount == 0) OnFirstIngame();
      Screens().ShowIngamePanel();
      break;
    case GameState::Dead: GameOverRoutine(); break;
    case GameState::GameDone: {
      if (RunCameras* cams = cameras_.Get()) {
        // Two endings meet here: with the win vehicle's camera running its own closing camera
        // takes over, otherwise the run ended on the stack camera.
        if (cams->IsActive(RunCameras::kPlayerWinCam)) {
          cams->Deactivate(RunCameras::kPlayerWinCam);
          cams->Activate(RunCameras::kPlayerWinGameDoneCam);
        } else {
          cams->Deactivate(RunCameras::kStackCam);
          cams->Activate(RunCameras::kGameDoneCam);
        }
      }
      // The save is told before the routine starts, because after its wait the routine reads
      // CurrentLevel and the rate overlay's wish from the same save.
      if (SaveGameManager* save = Save()) save->OnLevelDone(wiring.currentLevelType->Value());
      EndInterstitialRoutine();
      break;
    }
    default: break;
  }
}

void LevelMode::OnFirstIngame() {
  const LevelType type = wiring.currentLevelType->Value();
  SaveGameManager* save = Save();
  if (save) save->OnLevelStarted(type);
  // The source may be unwired or return null; the character event also needs a save for the name.
  KovraBase::KovraAnalytics* analytics = wiring.analytics ? wiring.analytics() : nullptr;
  if (analytics && save) analytics->TrackDesignEvent(std::string("Character:PlayLevel:") + save->GetCharacterName(), 0.0f);
  if (RunCameras* cams = cameras_.Get()) cams->FollowTheRun(type == LevelType::Bonus);
}

// The build's frames are no measure of the run's: the scale starts three frames in.
void LevelMode::AdaptiveStartRoutine() {
  if (!wiring.startAdaptive) return;
  // A level started again within the three frames would otherwise leave two waits running, and the
  // older one would switch the scale on during the new build.
  StopRoutine(adaptiveStart_);
  adaptiveStart_ = StartRoutine([](LevelMode* self) -> engine::Routine {
    for (int i = 0; i < kAdaptiveStartFrames; ++i) co_await engine::NextFrame{};
    if (self->wiring.startAdaptive) self->wiring.startAdaptive();
  }(this));
}

// After the delay the panel decides the path: if it returns its retry event the routine ends and
// waits for the click, if it returns null the loss is settled at once through DontRevive.
void LevelMode::GameOverRoutine() {
  StartRoutine([](LevelMode* self) -> engine::Routine {
    co_await engine::WaitSeconds{kGameOverDelay};
    if (KovraBase::Event* retry = self->Screens().ShowGameOverPanel()) {
      self->AddUniqueAutoEventListener(*retry, self, &LevelMode::OnRetryClicked);
      co_return;
    }
    // No game-over panel to offer a revive: the level is lost as if it was declined.
    self->DontRevive();
  }(this));
}

void LevelMode::EndInterstitialRoutine() {
  StartRoutine([](LevelMode* self) -> engine::Routine {
    co_await engine::WaitSeconds{kEndInterstitialDelay};
    SaveGameManager* save = self->Save();
    // No ad without a save, before the second level, or when the rate overlay is due, so the
    // player does not get both.
    const bool noAd = !save || save->CurrentLevel() < kFirstLevelWithInterstitial || save->WantsToShowRateOverlay();
    KovraBase::KovraAds* ads = self->wiring.ads ? self->wiring.ads() : nullptr;
    if (noAd || !ads) {
      self->RunEndFlow();
      co_return;
    }
    // The callback comes after this routine has ended, when the mode may be gone, hence the
    // reference. On this path the end flow starts only from the callback.
    engine::Ref<LevelMode> mode(self);
    ads->ShowInterstitial("LevelDone", [mode] {
      if (LevelMode* m = mode.Get()) m->RunEndFlow();
    });
  }(this));
}

void LevelMode::RunEndFlow() {
  // When the goal was entered, GoalEntered has already shown the panel; showing it again is
  // avoided here. Runs that end without the goal get it now.
  if (!Screens().GameDonePanelIsCurrent()) ShowGameDonePanel();
  Player* player = player_.Get();
  // Told whether the goal was reached. A false answer means nothing will lead on to the next
  // level, so the code below does it.
  if (Screens().StartEndFlow(player && player->ReachedGoal())) return;
  // No end flow to run: its last step, the next button, comes at once.
  OnNextClicked();
}

// Screens without this panel return null, and no next button is connected; RunEndFlow then moves
// on by itself if there is no end flow either.
void LevelMode::ShowGameDonePanel() {
  if (KovraBase::Event* next = Screens().ShowGameDonePanel())
    AddUniqueAutoEventListener(*next, this, &LevelMode::OnNextClicked);
}

// --- Revive and game over --------------------------------------------------------------------

void LevelMode::Revive() {
  Player* player = player_.Get();
  if (!player) return;
  // Raised before the player is revived: should the revival set the state to Ingame, it must not
  // pass for the first start of the level.
  ++reviveCount;
  player->Revive();
  if (RunCameras* cams = cameras_.Get()) {
    // Both cameras start afresh on the revived player instead of flying in from where they were at
    // the fall.
    cams->InvalidatePreviousState(RunCameras::kFollowMixCam);
    cams->InvalidatePreviousState(RunCameras::kCrashCam);
  }
  Screens().ShowIngamePanel();
}

void LevelMode::DontRevive() {
  wiring.gameState->Set(GameState::GameOver);
  // The failure is recorded before StartLevel, which overwrites the shared level type: a lost
  // bonus level is reported as Bonus although a normal one follows.
  if (SaveGameManager* save = Save()) save->OnLevelFailed(wiring.currentLevelType->Value());
  StartLevel(LevelType::Normal);
}

// Records the failure without building anything, while OnRetryClicked builds without recording.
// DontRevive does both.
void LevelMode::OnGameOver() {
  if (SaveGameManager* save = Save()) save->OnLevelFailed(wiring.currentLevelType->Value());
}

void LevelMode::ActivateTrustFund() {
  if (Player* player = player_.Get()) player->RecieveTrustFund();
}

// --- Stocks ----------------------------------------------------------------------------------

void LevelMode::OnStockPicked(const StockPick& stock) {
  RunCameras* cams = cameras_.Get();
  if (!cams) return;
  // Hands the view from the run to the stock board; OnStockCompleted reverses exactly these two
  // switches. The look-at point is moved to the picked board, as the same rig serves them all.
  cams->Deactivate(RunCameras::kFollowMixCam);
  cams->Activate(RunCameras::kBoardFollowCam);
  if (engine::Object* lookAt = cams->BoardLookAt()) lookAt->SetPosition(stock.boardLookAt);
}

void LevelMode::OnStockCompleted(const StockResult&) {
  RunCameras* cams = cameras_.Get();
  if (!cams) return;
  cams->Activate(RunCameras::kFollowMixCam);
  cams->Deactivate(RunCameras::kBoardFollowCam);
}

// --- Phases ----------------------------------------------------------------------------------

void LevelMode::CrashStarted() {
  // No other camera is switched off here, so CrashEnded only has to drop this one to give the view
  // back.
  if (RunCameras* cams = cameras_.Get()) cams->Activate(RunCameras::kCrashCam);
  Screens().ShowCrashOverlay();
}

void LevelMode::CrashEnded() {
  if (RunCameras* cams = cameras_.Get()) cams->Deactivate(RunCameras::kCrashCam);
}

void LevelMode::GoalEntered() {
  if (RunCameras* cams = cameras_.Get()) {
    // The stack camera is fully prepared before it is activated: offset snapped, old state
    // dropped, targets moved to the current position. Activated earlier, it would start from stale
    // values and drift into place.
    cams->SnapStackOffset();
    cams->InvalidatePreviousState(RunCameras::kStackCam);
    UpdateFollowTarget();
    cams->Activate(RunCameras::kStackCam);
  }
  ShowGameDonePanel();
}

// First step of the vehicle ending: the stack camera gives way to the enter camera,
// LevelVehicleStarted goes on to the win camera, and GameDone closes with the win ending's own
// camera. Each step switches off the one before, so their order matters.
void LevelMode::LevelVehicleReached() {
  engine::AudioService::Instance().Play("vehicle_reached");
  if (RunCameras* cams = cameras_.Get()) {
    cams->Deactivate(RunCameras::kStackCam);
    cams->Activate(RunCameras::kPlayerWinEnterCam, true);
  }
  // The goal's rider is already on its way: the goal climb hands over before it calls this.
  Screens().ShowExecutiveOverlay();
}

void LevelMode::LevelVehicleStarted() {
  if (RunCameras* cams = cameras_.Get()) {
    cams->Deactivate(RunCameras::kPlayerWinEnterCam);
    cams->Activate(RunCameras::kPlayerWinCam);
  }
}

void LevelMode::ActivateBonusGoalCam() {
  if (RunCameras* cams = cameras_.Get()) {
    // GameDone turned this camera on if the win camera was not active; it has to go before the
    // goal's own view takes over.
    cams->Deactivate(RunCameras::kGameDoneCam);
    // Placed afresh over the goal (the rig still blends to it), not flown in from where it last was.
    cams->InvalidatePreviousState(RunCameras::kBonusGoalIdleCam);
    cams->Activate(RunCameras::kBonusGoalIdleCam);
  }
}

void LevelMode::ActivateBonusGoalWalkCam() {
  if (RunCameras* cams = cameras_.Get()) {
    // Expects ActivateBonusGoalCam to have run: it takes over from the idle camera as the player
    // walks.
    cams->Deactivate(RunCameras::kBonusGoalIdleCam);
    cams->Activate(RunCameras::kBonusFollowCam);
  }
}

void LevelMode::OnGoToBonusLevel(const bool&) { StartLevel(LevelType::Bonus); }
// The same call as a retry. Which level is built depends on the save, whose Level() SetupLevel
// reads, and after a bonus level the run returns to a normal one.
void LevelMode::OnNextClicked() { StartLevel(LevelType::Normal); }
void LevelMode::OnRetryClicked() { StartLevel(LevelType::Normal); }
void LevelMode::TestStartLv() { StartLevel(LevelType::Normal); }

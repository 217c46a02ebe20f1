/*
 * Builds a level, its player and optionally its cameras in a scene, and plays them frame by frame.
 * RunWorld sets up physics, animation and the touch service, then makes a RunSession, which holds
 * the level and the player and wires them to the shared values. The session must be built before
 * either play loop runs. Both loops let a driver inject touches, run one fixed frame and then look
 * at the player: PlayHeadless follows a steering pattern for a set time and writes a report, while
 * PlayToEnd stops at the goal, a death or a limit and returns the outcome.
 */
#include "game/run/run_session.h"

#include "engine/camera/camera.h"
#include "engine/content/asset_set.h"
#include "engine/anim/animator.h"
#include "engine/input/touch_input.h"
#include "engine/physics/physics.h"
#include "engine/log/log.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/core/audio_sfx.h"
#include "game/core/camera_shake_manager.h"
#include "game/core/kovra_analytics.h"
#include "game/core/misc_math.h"
#include "game/core/variables.h"
#include "game/level/level.h"
#include "game/level/level_content.h"
#include "game/level/segment.h"
#include "game/run/bonus_goal.h"
#include "game/run/player_recipe.h"
#include "game/run/run_cameras.h"
#include "game/progress/save_game_manager.h"
#include "game/run/run_script.h"
#include "game/run/stock_board.h"
#include "game/run/track_objects.h"

RunSession::RunSession(engine::Scene& scene, LevelContent& content, const Variables& variables,
                       const engine::AssetSet& values)
    : gameState(RequireValue(values, SharedValue::GameState)),
      wealth(RequireValue(values, SharedValue::Wealth)),
      levelType(RequireValue(values, SharedValue::CurrentLevelType)),
      stockPicked(RequireValue(values, SharedValue::StockPicked)),
      stockResult(RequireValue(values, SharedValue::StockCompleted)),
      startMoneyBought(RequireValue(values, SharedValue::StartMoneyBought)),
      genderChanged(RequireValue(values, SharedValue::GenderChanged)),
      multipliersCollected(RequireValue(values, SharedValue::MultipliersCollected)),
      bonusGoalProgress(RequireValue(values, SharedValue::BonusGoalProgress)),
      bonusGoalTapResult(RequireValue(values, SharedValue::BonusGoalTapResult)),
      bonusMoneyPileCount(RequireValue(values, SharedValue::BonusMoneyPileCount)),
      scene_(scene),
      content_(content),
      variables_(variables) {}

// Needs the player from Build: the cameras get it before FrameTheStart, which moves the targets to
// it. The game state listener is added only here, so a run without cameras does no switching at
// the first touch.
void RunSession::BuildCameras(const engine::CameraRigContent& content) {
  auto& cams = scene_.CreateObject("RunCameras").AddComponent<RunCameras>();
  cams.Build(content, variables_);
  cams.SetPlayer(player_.Get());
  cams.FrameTheStart();
  cameras_ = &cams;
  gameState.AddListener(this, &RunSession::OnGameState);
}

LevelBase* RunSession::GetLevel() const { return level_.Get(); }

RunCameras* RunSession::Cameras() const { return cameras_.Get(); }

// The first touch, as the level mode takes it: the run camera takes over.
void RunSession::OnGameState(const GameState& state) {
  RunCameras* cams = cameras_.Get();
  if (cams && state == GameState::Ingame) cams->FollowTheRun(levelType.Value() == LevelType::Bonus);
}

void RunSession::SwitchCameras(std::string_view off, std::string_view on) {
  if (RunCameras* cams = cameras_.Get()) {
    cams->Deactivate(off);
    // Invalidated while still off, so the new camera is placed afresh when it goes live instead of
    // damping from where it last stood.
    cams->InvalidatePreviousState(on);
    cams->Activate(on);
  }
}

// The set-up handed out callbacks that capture this session, so the listener and the wirings are
// dropped before the cameras, player and level are destroyed.
RunSession::~RunSession() {
  gameState.RemoveListener(this, &RunSession::OnGameState);
  SetTrackWiring({});
  SetBonusGoalWiring({});
  if (RunCameras* c = cameras_.Get()) scene_.Destroy(&c->GetObject());
  if (Player* p = player_.Get()) scene_.Destroy(&p->GetObject());
  if (LevelBase* l = level_.Get()) scene_.Destroy(&l->GetObject());
  // Outside a frame nothing guarantees that another frame will follow to clear the destroyed
  // objects, so they are flushed here. Inside one they are left to the scene.
  if (!scene_.InFrame()) scene_.FlushDestroyed();
}

engine::TouchInput* RunSession::Touch() const { return engine::TouchInput::Find(scene_); }

// The report gets the event only while PlayHeadless runs, as report_ is null at other times; its
// time counts from the report's start.
void RunSession::DesignEvent(const std::string& name) {
  if (analytics_) analytics_->TrackDesignEvent(name, 0.0f);
  if (report_) report_->Design(scene_.GetClock().time - report_->StartTime(), name);
}

void RunSession::OnMultipliersCollected(const int32_t& count) {
  if (report_ && player_)
    report_->Encounter(*player_, scene_.GetClock().time - report_->StartTime(),
                       ::Encounter{"multiplier", static_cast<float>(count), {}});
}

// The order matters: shared values and recipes first, then the level, one frame to lay it out, and
// last the player, who needs the first segment's spline. On failure `error` is set, and what was
// built so far stays until the session is destroyed.
bool RunSession::Build(const RunSessionSetup& setup, std::string& error) {
  // The shared values outlive every run: each build starts silently from Start, as the level
  // mode's set-up does.
  gameState.Set(GameState::Start);
  levelType.Set(setup.type);
  // The level's investment boards are made with it: their template first.
  DefineGraphArrowCap(variables_);
  // The level number is worked out when the board asks for it: the save manager's current level if
  // one is registered, otherwise the level of this set-up.
  RegisterBoardRecipes(BoardWiring{&variables_, &stockResult, [level = setup.level] {
                                     const SaveGameManager* save = SaveGameManager::InstanceIfRegistered();
                                     return save ? save->CurrentLevel() : level;
                                   }});
  analytics_ = setup.analytics;
  TrackSetUp track;
  track.variables = &variables_;
  track.multipliersCollected = &multipliersCollected;
  track.gameState = &gameState;
  track.level = setup.level;
  // This callback and the camera one below capture the session itself, so it must stay alive and
  // in place as long as the track can call them.
  track.designEvent = [this](const std::string& name) { DesignEvent(name); };
  track.keysWithoutSave = &keysCollected;
  track.bonusGoalProgress = &bonusGoalProgress;
  track.bonusGoalTapResult = &bonusGoalTapResult;
  track.bonusGoalCamera = [this] { SwitchCameras(RunCameras::kGameDoneCam, RunCameras::kBonusGoalIdleCam); };
  SetUpLevelTrackObjects(track);
  level_ = BuildLevel(scene_, content_.generator, setup.level, setup.type);
  if (!level_) {
    error = "level " + std::to_string(setup.level) + " could not be built";
    return false;
  }
  // The level lays out and connects its segments in its first frame.
  scene_.Frame(1.0f / 60.0f);
  // Read only after the frame above, since the segments are not laid out before it.
  const std::vector<Segment*> segments = level_->Segments();
  if (segments.empty() || !segments.front()->Spline()) {
    error = "level " + std::to_string(setup.level) + " has no track to run on";
    return false;
  }
  PlayerWiring w;
  w.variables = &variables_;
  w.gameState = &gameState;
  w.earnings = &wealth;
  w.stockPicked = &stockPicked;
  w.stockCompleted = &stockResult;
  w.upgradeStartMoneyBought = &startMoneyBought;
  w.currentLevelType = &levelType;
  w.genderChanged = &genderChanged;
  w.startMoney = setup.startMoney;
  w.characterTemplate = setup.characterTemplate;
  w.shake = setup.shake;
  w.goal = setup.goal;
  w.designEvent = [this](const std::string& name) { DesignEvent(name); };
  w.bonus.progress = &bonusGoalProgress;
  w.bonus.tapResult = &bonusGoalTapResult;
  w.bonus.moneyPileCount = &bonusMoneyPileCount;
  w.bonus.walkCamera = [this] { SwitchCameras(RunCameras::kBonusGoalIdleCam, RunCameras::kBonusFollowCam); };
  // The player's template is built through its recipe, so the wiring has to be registered before
  // Instantiate below.
  RegisterPlayerRecipe(w);
  const bool bonus = level_->IsBonusLevel();
  // The built level has the last word on the type: whatever the set-up asked for becomes Bonus or
  // Normal here, and the player's template is chosen to match.
  levelType.Set(bonus ? LevelType::Bonus : LevelType::Normal);
  const engine::TemplateRef& fab = bonus ? variables_.bonus.playerTemplate : variables_.player.playerTemplate;
  engine::Object* p = fab.Instantiate(scene_);
  player_ = p ? p->GetComponent<Player>() : nullptr;
  if (!player_) {
    error = "the player template \"" + fab.Recipe() + "\" builds no player";
    return false;
  }
  player_->Init(*segments.front()->Spline());
  return true;
}

// Plays for the full `seconds`, going on past a goal or a death, unlike PlayToEnd. A pattern that
// does not parse fails before any frame runs, with the parser's sentence in `error`.
bool RunSession::PlayHeadless(double seconds, std::string_view steer, std::string& out, std::string& error) {
  std::optional<SteerScript> script = SteerScript::Parse(steer, error);
  Player* player = player_.Get();
  engine::TouchInput* touch = Touch();
  if (!script) return false;
  if (!player || !touch) {
    error = "the run has no player or no touch service";
    return false;
  }
  // Kept in track order, because the report names a segment by its index in this list.
  std::vector<const engine::SplinePath*> paths;
  for (Segment* s : level_->Segments()) paths.push_back(s->Spline());
  const double start = scene_.GetClock().time;
  RunReport report(&out, paths, start);
  player->onEvent = [&](std::string_view e) { report.Event(*player, scene_.GetClock().time - start, e); };
  const std::vector<Board*> boards = level_->GetObject().GetComponentsInChildren<Board>(true);
  for (Board* b : boards)
    b->onStock = [&](const StockPlay& play, StockPlayStep step) {
      report.Stock(*player, scene_.GetClock().time - start, play, step);
    };
  player->onEncounter = [&](const ::Encounter& e) { report.Encounter(*player, scene_.GetClock().time - start, e); };
  report_ = &report;
  multipliersCollected.AddListener(this, &RunSession::OnMultipliersCollected);
  // The press comes once the player takes touches (its start routine ends a few frames in).
  while (scene_.GetClock().time - start < seconds) {
    // The driver gets the time before the frame and the report the time after it, so the first
    // sample lies one frame in and not at 0.
    const double t = scene_.GetClock().time - start;
    script->Drive(*player, *touch, t);
    scene_.Frame(kFrameTime);
    report.Sample(*player, scene_.GetClock().time - start);
  }
  // The hooks capture this function's locals by reference and must be gone before it returns. The
  // boards are looked up again because a pointer in the earlier list would dangle if its board was
  // destroyed during the run.
  player->onEvent = nullptr;
  for (Board* b : level_->GetObject().GetComponentsInChildren<Board>(true)) b->onStock = nullptr;
  player->onEncounter = nullptr;
  multipliersCollected.RemoveListener(this, &RunSession::OnMultipliersCollected);
  report_ = nullptr;
  return true;
}

RunWorld::RunWorld(engine::Scene& scene, engine::AssetSet& assets, bool withCameras)
    : scene_(scene), assets_(assets), withCameras_(withCameras) {
  physics_ = std::make_unique<engine::PhysicsWorld>(scene);
  if (auto* layers = assets.Get<engine::LayerCollisionMatrix>("LayerCollisionMatrix"))
    physics_->SetLayerCollisionMatrix(*layers);
  animation_ = std::make_unique<engine::AnimationSystem>(scene);
  auto* rigContent = assets.Get<engine::CameraRigContent>("CameraRigContent");
  if (withCameras && rigContent) {
    rig_ = std::make_unique<engine::CameraRig>(scene);
    rig_->SetBlends(rigContent->blends);
    CreateCameraShakeManager(scene, *rigContent);
  }
  // RunSession::Touch finds this component in the scene, and neither play loop runs a frame
  // without it.
  scene.CreateObject("TouchInput").AddComponent<engine::TouchInput>();
  // What Main does on its first frame in the game, once per process.
  static const AudioSfxGroup* registered = nullptr;
  // Compared by address, so further worlds with the same group do not add it again, while a
  // different group is added.
  if (auto* sfx = assets.Get<AudioSfxGroup>("AudioSfxGroup"); sfx && sfx != registered) {
    sfx->AddToAudioController();
    registered = sfx;
  }
}

RunWorld::~RunWorld() {
  // The session goes first, so its level and player are destroyed while physics and animation
  // still exist.
  session_.reset();
  rig_.reset();
  animation_.reset();
  physics_.reset();
}

RunSessionSetup RunWorld::NewPlayerSetup(const Variables& vars, int level, LevelType type,
                                         std::optional<int32_t> given) {
  RunSessionSetup s = SetupFromSave(vars, level, type, SaveData100{});
  // A given amount replaces the one from the upgrades, even when it is 0; only an empty optional
  // keeps the new save's amount.
  if (given) {
    const int32_t startMoney = *given;
    s.startMoney = [startMoney] { return startMoney; };
  }
  return s;
}

RunSessionSetup RunWorld::SetupFromSave(const Variables& vars, int level, LevelType type, const SaveData100& save) {
  RunSessionSetup s;
  s.level = level;
  s.type = type;
  // Worked out once and captured by value, so later changes to the save do not reach this set-up.
  const int32_t startMoney = StartMoneyForUpgrades(vars, save.startMoneyUpgrades);
  s.startMoney = [startMoney] { return startMoney; };
  const int64_t count = static_cast<int64_t>(vars.player.characters.size());
  // Wraps a saved index into the list, negative ones too: with 3 characters, 4 becomes 1 and -1
  // becomes 2. An empty list gives 0, which the template callback below never uses.
  const size_t character = count ? static_cast<size_t>(((save.character % count) + count) % count) : 0;
  // Refers to `vars` and returns a pointer into it, so the tuning must outlive the set-up.
  s.characterTemplate = [&vars, character] {
    return vars.player.characters.empty() ? nullptr : &vars.player.characters[character];
  };
  // The manager is looked up at each shake, so in a world without one the shake is simply skipped.
  s.shake = [](std::string_view name) {
    if (CameraShakeManager* m = CameraShakeManager::InstanceIfRegistered()) m->Shake(name);
  };
  return s;
}

bool RunWorld::Build(const RunSessionSetup& setup, std::string& error) {
  auto* content = assets_.Get<LevelContent>("LevelContent");
  auto* vars = assets_.Get<Variables>("Variables");
  if (!content || !vars) {
    error = "the game's content is not loaded";
    return false;
  }
  // An earlier session is destroyed by this assignment, so its destructor empties the wirings
  // before the new session's Build fills them.
  session_ = std::make_unique<RunSession>(scene_, *content, *vars, assets_);
  if (!session_->Build(setup, error)) return false;
  if (auto* rigContent = assets_.Get<engine::CameraRigContent>("CameraRigContent"); rigContent && withCameras_)
    session_->BuildCameras(*rigContent);
  return true;
}

bool PlayLevelHeadless(engine::AssetSet& assets, const RunSessionSetup& setup, double seconds, std::string_view steer,
                       std::string& out, std::string& error) {
  // Declared before the world so that it is destroyed after it; the world's destructor still works
  // on the scene.
  engine::Scene scene;
  RunWorld world(scene, assets, false);
  return world.Build(setup, error) &&
         world.Session()->PlayHeadless(seconds, steer, out, error);
}

namespace {

// Counts the track things the player's volume meets and that stay on the track (it sits on
// the player's object, which hears every trigger contact; pickups are gone before it hears
// them and are counted from the player's events).
class ContactTally : public engine::Component {
 public:
  // Points at PlayToEnd's local outcome. It is set to null after the loop, because this component
  // stays on the player and would otherwise write to a variable that is gone.
  RunOutcome* outcome = nullptr;
  void OnTriggerEnter(engine::Collider& other) override {
    float value = 1.0f;
    const std::optional<TrackThing> thing = ClassifyTrackThing(other, value);
    if (!thing || !outcome) return;
    ++outcome->met[static_cast<size_t>(*thing)];
  }
};

}  // namespace

const char* ToString(RunOutcome::End end) {
  switch (end) {
    case RunOutcome::End::Won: return "won";
    case RunOutcome::End::Died: return "died";
    case RunOutcome::End::Stuck: return "stuck";
    case RunOutcome::End::Stopped: return "stopped";
  }
  return "?";
}

RunOutcome::End EndOf(const Player& player, double seconds, double maxSeconds) {
  // The goal is tested first, so a player who reached it counts as won whatever the state or the
  // time. Only a run with neither goal nor death is judged by its time.
  if (player.ReachedGoal()) return RunOutcome::End::Won;
  if (player.State() == GameState::Dead) return RunOutcome::End::Died;
  return seconds >= maxSeconds ? RunOutcome::End::Stuck : RunOutcome::End::Stopped;
}

// Without a player or a touch service no frame is run and an untouched outcome is returned.
RunOutcome RunSession::PlayToEnd(RunDriver& driver, double maxSeconds, std::optional<uint64_t> exactFrames) {
  RunOutcome outcome;
  Player* player = player_.Get();
  engine::TouchInput* touch = Touch();
  if (!player || !touch) return outcome;
  ContactTally& tally = player->GetObject().AddComponent<ContactTally>();
  tally.outcome = &outcome;
  // The hooks already set are kept, called from the new ones and put back after the loop, so a
  // caller's own listeners miss nothing.
  std::function<void(std::string_view)> seen = player->onEvent;
  player->onEvent = [&](std::string_view e) {
    if (e == "goal") outcome.wealthAtGoal = player->Earnings();
    if (seen) seen(e);
  };
  std::function<void(const ::Encounter&)> met = player->onEncounter;
  player->onEncounter = [&](const ::Encounter& e) {
    if (e.kind == "money") ++outcome.pickups;
    if (met) met(e);
  };
  const double start = scene_.GetClock().time;
  const uint64_t startFrame = scene_.GetClock().frameCount;
  auto played = [&] { return scene_.GetClock().frameCount - startFrame; };
  // With `exactFrames` only the frame count decides: 300 plays 300 frames, even past a goal or a
  // death, and `maxSeconds` no longer ends the loop. Without it the time limit applies, along with
  // the break below.
  while (exactFrames ? played() < *exactFrames : scene_.GetClock().time - start < maxSeconds) {
    driver.Drive(*player, *touch, scene_.GetClock().time - start);
    scene_.Frame(kFrameTime);
    // Tested after the frame, so the frame that brought the goal or the death is part of
    // outcome.frames.
    if (!exactFrames && (player->ReachedGoal() || player->State() == GameState::Dead)) break;
  }
  tally.outcome = nullptr;
  player->onEvent = seen;
  player->onEncounter = met;
  outcome.gameSeconds = scene_.GetClock().time - start;
  outcome.end = EndOf(*player, outcome.gameSeconds, maxSeconds);
  if (outcome.end == RunOutcome::End::Died) outcome.cause = player->LastLooseMoneyId();
  outcome.wealth = player->Earnings();
  outcome.frames = played();
  return outcome;
}

// The bonus level's small vault and the main scene in small that plays it through the level
// mode, for the bonus level's tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/camera/camera.h"
#include "game/core/shared_values.h"
#include "game/progress/save_game_manager.h"
#include "game/run/bonus_goal.h"
#include "game/run/level_mode.h"
#include "game/run/player_behaviour_bonus.h"
#include "run_fixture.h"
#include "../progress/save_fixture.h"

namespace bonusworld {

inline constexpr float kDt = 1.0f / 60.0f;

// A screen set that keeps the end of the level waiting, as the end-of-level panel does.
class WaitingEndScreens : public LevelScreens {
 public:
  KovraBase::Event* ShowGameDonePanel() override { return &next; }
  bool StartEndFlow(bool) override { return true; }
  KovraBase::Event next;
};

// The small vault: a start with the bonus gate and six notes on the centre line, then the
// segments a test lists, then the bonus goal.
inline std::string BonusLevel(const std::vector<std::string>& middle) {
  std::string list = "\"bstart\"";
  for (const std::string& s : middle) list += ", \"" + s + "\"";
  return "{\"bonus\": true, \"segments\": [" + list + ", \"bgoal\"]}";
}

inline void AddVaultSegments(fixture::Assets& assets) {
  auto& f = assets.files;
  f["segments/bstart.json"] = fixture::Straight(
      "start", R"({"kind": "BonusStartGate", "at": 4}, {"kind": "Money", "at": 9, "x": 0, "line": {"count": 6, "step": 1.5}})", 30.0f);
  f["segments/down.json"] = R"({"kind": "normal", "path": [[0,0,0],[0,0,4],[0,-8,30],[0,-8,36],[0,-8,40]], "objects": []})";
  f["segments/flatmoney.json"] = fixture::Straight("normal", R"({"kind": "Money", "at": 6, "x": 0, "line": {"count": 3, "step": 2}})");
  f["segments/flat.json"] = fixture::Straight("normal", "");
  f["segments/climb.json"] =
      R"({"kind": "normal", "path": [[0,0,0],[0,0,5],[0,30,100],[0,60,200],[0,60,210],[0,60,215]], "objects": []})";
  f["segments/bgoal.json"] = fixture::Straight("goal", R"({"kind": "GoalStairs", "at": 2, "steps": 8, "levelWin": false},
      {"kind": "BonusGoal", "at": 2, "steps": 8})");
}

// The main scene in small, as the level mode runs it: a save manager at level 5, the touch
// service, the camera rig, the level mode entered on its controller.
struct BonusWorld {
  explicit BonusWorld(const std::vector<std::string>& middle) {
    AddVaultSegments(assets);
    assets.files["levels/bonus.json"] = BonusLevel(middle);
    engine::ContentErrors errors;
    EXPECT_TRUE(assets.Load(content, errors)) << errors.Text();
    physics = std::make_unique<engine::PhysicsWorld>(scene);
    rig = std::make_unique<engine::CameraRig>(scene);
    touch = &scene.CreateObject("TouchInput").AddComponent<engine::TouchInput>();
    touch->SetScreen({1080.0f, 1920.0f}, 160.0f);
    active = std::make_unique<ScopedLevelContent>(content);
    SaveGameManager::Wiring sw;
    sw.saveDirectory = dir.Path();
    sw.variables = &runfixture::GameTuning();
    sw.WireSharedValues(values);
    save = &scene.CreateObject("SaveGameManager").AddComponent<SaveGameManager>(std::move(sw));
    save->Data().level = 5;
    engine::Object& root = scene.CreateObject("Main");
    mode = &scene.CreateObject("LevelMode", &root).AddComponent<LevelMode>();
    LevelMode::Wiring& w = mode->wiring;
    w.variables = &runfixture::GameTuning();
    w.levelGenerator = &content.generator;
    w.WireSharedValues(values);
    w.cameras = &runfixture::RigContent();
    w.screens = &screens;
    root.AddComponent<KovraBase::GameModeController>(std::vector<engine::Ref<KovraBase::GameMode>>{mode}).GoTo<LevelMode>();
  }
  ~BonusWorld() {
    rig.reset();
    physics.reset();
  }

  // The offer's choice: the bonus level is built, then pressed on once it takes touches.
  void StartBonusRun() {
    goToBonus.SetAndInvoke(true);
    ASSERT_TRUE(mode->Level()->IsBonusLevel());
    for (int i = 0; i < 30 && !mode->GetPlayer()->InputAllowed(); ++i) scene.Frame(kDt);
    touch->InjectDown(0, {540.0f, 600.0f});
    scene.Frame(kDt);
    ASSERT_EQ(gameState.Value(), GameState::Ingame);
  }
  template <class F>
  bool RunUntil(F done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
      if (done()) return true;
      scene.Frame(kDt);
    }
    return done();
  }
  Player& Runner() const { return *mode->GetPlayer(); }
  float Speed() const { return Runner().Follower()->followSpeed; }
  PlayerBehaviourBonus& Behaviour() const { return *Runner().GetObject().GetComponent<PlayerBehaviourBonus>(); }
  BonusGoal* Goal() const { return scene.FindFirst<BonusGoal>(); }

  fixture::Assets assets;
  testsupport::StoreTempDir dir;
  LevelContent content;
  std::unique_ptr<ScopedLevelContent> active;
  WaitingEndScreens screens;
  engine::AssetSet values;
  const bool valuesAdded = (AddSharedValues(values), true);
  GameStateValue& gameState = RequireValue(values, SharedValue::GameState);
  KovraBase::BoolValue& goToBonus = RequireValue(values, SharedValue::GoToBonusLevel);
  BonusGoalProgressValue& progress = RequireValue(values, SharedValue::BonusGoalProgress);
  KovraBase::IntValue& tapResult = RequireValue(values, SharedValue::BonusGoalTapResult);
  engine::Scene scene;
  std::unique_ptr<engine::PhysicsWorld> physics;
  std::unique_ptr<engine::CameraRig> rig;
  engine::TouchInput* touch = nullptr;
  SaveGameManager* save = nullptr;
  LevelMode* mode = nullptr;
};

}  // namespace bonusworld

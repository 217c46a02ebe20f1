// A level from the small level fixture with a player on it, wired to values of its own, the
// game's tuning and characters, a physics world, the animation service and the touch service; fingers are injected
// as the platform would.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/camera/camera_content.h"
#include "engine/content/asset_set.h"
#include "engine/input/touch_input.h"
#include "engine/physics/physics.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/core/audio_sfx.h"
#include "game/core/shared_values.h"
#include "game/core/variables.h"
#include "game/level/level.h"
#include "game/level/level_content.h"
#include "game/level/segment.h"
#include "game/run/character_content.h"
#include "game/run/player_recipe.h"
#include "game/run/track_objects.h"
#include "game/level/fixture.h"
#include "game/end/goal_climb.h"
#include "game/end/level_win.h"

namespace runfixture {

// The shipped camera rig, loaded once for the whole program.
inline const engine::CameraRigContent& RigContent() {
  static const engine::CameraRigContent content = [] {
    engine::CameraRigContent c;
    engine::ContentErrors errors;
    EXPECT_TRUE(engine::LoadCameraRigContent(std::filesystem::path(BR_SOURCE_DIR) / "assets", c, errors)) << errors.Text();
    return c;
  }();
  return content;
}

inline const Variables& GameTuning() {
  static const std::unique_ptr<Variables> vars = [] {
    auto v = std::make_unique<Variables>();
    engine::ContentErrors errors;
    const std::filesystem::path assets = std::filesystem::path(BR_SOURCE_DIR) / "assets";
    EXPECT_TRUE(LoadVariables(assets, *v, errors)) << errors.Text();
    RegisterCharacterRecipes(LoadCharacters(assets, errors));
    if (AudioSfxGroup* sfx = LoadSfxAssets(assets, engine::AssetSet::Main(), errors)) sfx->AddToAudioController();
    EXPECT_TRUE(errors.Empty()) << errors.Text();
    return v;
  }();
  return *vars;
}

// The asset set a run is built from, as the game fills it: the small fixture level whose one
// straight segment (`length` long) holds `objects`, the game's tuning and the shared values.
// The level's content is the active one while this lives.
struct OneStraightLevel {
  OneStraightLevel(const std::string& objects, float length) {
    assets.files["segments/straight.json"] = fixture::Straight("normal", objects, length);
    engine::ContentErrors errors;
    auto content = std::make_unique<LevelContent>();
    EXPECT_TRUE(assets.Load(*content, errors)) << errors.Text();
    active = std::make_unique<ScopedLevelContent>(*content);
    RegisterLevelRecipes();
    set.Add("LevelContent", std::move(content));
    set.Add("Variables", std::make_unique<Variables>(GameTuning()));
    AddSharedValues(set);
  }

  fixture::Assets assets;
  std::unique_ptr<ScopedLevelContent> active;
  engine::AssetSet set;
};

struct PlayerRun {
  // `withLevelWin`: the level reads the game's level tuning, so its goal has a level-win set.
  explicit PlayerRun(fixture::Assets& assets, int levelNr = 1, int startMoney = 5, bool withLevelWin = false)
      : startMoney_(startMoney) {
    engine::ContentErrors errors;
    EXPECT_TRUE(assets.Load(content, errors)) << errors.Text();
    if (withLevelWin) content.variables = &GameTuning();
    physics = std::make_unique<engine::PhysicsWorld>(scene);
    animation = std::make_unique<engine::AnimationSystem>(scene);
    touch = &scene.CreateObject("TouchInput").AddComponent<engine::TouchInput>();
    touch->SetScreen({1080.0f, 1920.0f}, 160.0f);
    RegisterLevelRecipes();
    RegisterLevelWinRecipes();
    // The track objects reach the run's values, the key rule and the analytics through these.
    TrackWiring t;
    t.variables = &GameTuning();
    t.multipliersCollected = &multipliersCollected;
    t.gameState = &gameState;
    t.designEvent = [this](const std::string& name) { designEvents.push_back(name); };
    t.levelNumber = [levelNr] { return levelNr; };
    t.canCollectKeys = [this] { return keysAllowed; };
    t.keyCollected = [this] { ++keys; };
    SetTrackWiring(std::move(t));
    ResetLevelCounters(multipliersCollected);
    active = std::make_unique<ScopedLevelContent>(content);
    level = BuildLevel(scene, content.generator, levelNr, LevelType::Normal);
    EXPECT_NE(level, nullptr);
    scene.Frame(1.0f / 60.0f);
    PlayerWiring w;
    w.variables = &GameTuning();
    w.gameState = &gameState;
    w.earnings = &wealth;
    w.currentLevelType = &levelType;
    w.startMoney = [this] { return startMoney_; };
    w.characterTemplate = [] { return &GameTuning().player.characters[0]; };
    w.shake = [this](std::string_view name) { shakes.emplace_back(name); };
    WireGoalClimb(w.goal);
    w.stockPicked = &stockPicked;
    w.stockCompleted = &stockResult;
    w.designEvent = [this](const std::string& name) { designEvents.push_back(name); };
    RegisterPlayerRecipe(w);
    engine::Object* p = scene.Instantiate("Player");
    player = p ? p->GetComponent<Player>() : nullptr;
    EXPECT_NE(player, nullptr);
    if (player) {
      player->onEvent = [this](std::string_view e) { events.emplace_back(e); };
      player->onEncounter = [this](const Encounter& e) {
        encounters.push_back({std::string(e.kind), e.amount, std::string(e.tag)});
      };
      player->Init(*level->Segments().front()->Spline());
    }
  }

  // The level and the player listen to values declared after the scene: they go first.
  ~PlayerRun() {
    if (player) scene.Destroy(&player->GetObject());
    if (level) scene.Destroy(&level->GetObject());
    scene.FlushDestroyed();
    SetTrackWiring({});
  }

  void Frames(int n) { scene.RunFrames(n); }
  void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }
  // A press in the middle of the screen, held.
  void Press() {
    touch->InjectDown(0, finger);
    Frames(1);
  }
  void Drag(float dxPixels) {
    finger.x += dxPixels;
    touch->InjectMove(0, finger);
    Frames(1);
  }
  int Count(std::string_view event) const {
    int n = 0;
    for (const std::string& e : events) n += e == event;
    return n;
  }

  engine::Scene scene;
  LevelContent content;
  std::unique_ptr<ScopedLevelContent> active;
  std::unique_ptr<engine::PhysicsWorld> physics;
  std::unique_ptr<engine::AnimationSystem> animation;
  engine::TouchInput* touch = nullptr;
  LevelBase* level = nullptr;
  Player* player = nullptr;
  GameStateValue gameState{GameState::Start};
  KovraBase::FloatValue wealth{0.0f};
  LevelTypeValue levelType{LevelType::Normal};
  std::vector<std::string> events;
  std::vector<std::string> shakes;
  struct Met {
    std::string kind;
    float amount;
    std::string tag;
  };
  std::vector<Met> encounters;
  std::vector<std::string> designEvents;
  KovraBase::IntValue multipliersCollected{0};
  StockPickedValue stockPicked;
  StockResultValue stockResult;
  bool keysAllowed = true;
  int keys = 0;
  glm::vec2 finger{540.0f, 600.0f};

 private:
  int startMoney_;
};

}  // namespace runfixture

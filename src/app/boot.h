// Start-up of the game: finds the assets folder, loads and validates the content (one loader
// for every mode), then builds the main scene with its singletons in the order the game needs
// (the channel bridge, the save manager, then Main with the game-mode controller). The
// bridge takes its settings from the SDK session started before (app/channel_start.h).
// May include the engine and every game layer.
// State: the returned Game owns the scene for the process.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>

#include "app/options.h"
#include "engine/content/content.h"
#include "engine/scene/scene.h"

namespace engine {
class AnimationSystem;
class TouchInput;
class CameraRig;
class PhysicsWorld;
struct LayerCollisionMatrix;
}  // namespace engine
namespace KovraBase {
class UiElementsCollection;
}
class AdaptiveRenderScale;
class LevelMode;
class LevelScreens;
class Main;
class EndFlowFollowUps;
class SaveGameManager;
class VeskManager;

namespace app {

struct Game {
  Game();
  ~Game();
  std::filesystem::path assetsDir;
  std::unique_ptr<KovraBase::UiElementsCollection> screens;  // outlives the scene's UiManager
  std::unique_ptr<LevelScreens> levelScreens;                 // outlives the level mode
  std::unique_ptr<EndFlowFollowUps> endFlowScreens;           // bound while the game lives
  std::unique_ptr<engine::Scene> scene;
  std::unique_ptr<engine::PhysicsWorld> physics;  // goes before the scene
  std::unique_ptr<engine::CameraRig> cameraRig;   // goes before the scene
  std::unique_ptr<engine::AnimationSystem> animation;  // goes before the scene
  Main* main = nullptr;
  SaveGameManager* save = nullptr;
  LevelMode* levelMode = nullptr;
  VeskManager* vesk = nullptr;  // the channel bridge
  AdaptiveRenderScale* adaptiveRenderScale = nullptr;
};

// The assets folder the options lead to: --assets, else BR_ASSETS_DIR, else the folders near
// the program. Without one (no `dir`) it has printed why and set `exitCode`: 2 when --assets
// names a folder that is not an assets folder (a bad argument), 1 when none is found.
engine::AssetsDirResult ResolveAssetsDir(const Options& options, int& exitCode);

// Loads every kind of content the game has (tuning, sounds, item catalogue, levels, physics
// layers) into `assets`, skipping what it holds already. The game, the level viewer and the
// level description all start from here. False when anything is bad; the problems are in
// `errors`. The icon atlas comes from the build's baked file in `bakedDir` when it matches
// (engine::BakedDir() for the game; empty: rasterized when first drawn).
bool LoadGameContent(const std::filesystem::path& assetsDir, engine::AssetSet& assets, engine::ContentErrors& errors,
                     const std::filesystem::path& bakedDir = {});

// Reads assets/physics/layers.json (pairs of layers that do not collide).
bool LoadLayerMatrix(const std::filesystem::path& assetsDir, engine::LayerCollisionMatrix& out,
                     engine::ContentErrors& errors);
// Registers the "physics" content check.
void RegisterPhysicsContentCheck();
// Registers the "templates" content check: every template the tuning and the catalogue name
// must have a recipe (or be listed as not built yet). Register every recipe first.
void RegisterTemplateContentCheck();

// Builds the main scene from content LoadGameContent has put into `assets`. Main enters the
// level mode, which builds the saved level (options.level, when given, is made the saved
// level first: the game starts there).
// With `clockAt` the device clock the game reads (the save manager's, the online gifts') stands
// at that instant at boot and moves on with the scene's real time: recorded and replayed runs
// of the whole game.
std::unique_ptr<Game> BootGame(const Options& options, const std::filesystem::path& assetsDir,
                               engine::AssetSet& assets,
                               std::optional<std::chrono::system_clock::time_point> clockAt = std::nullopt);

// The same build in steps, so that a loading scene can show it coming (the window's start):
// the scene with physics and animation; the scene-wide services and touch; the screens, the
// channel bridge and its ad slots; the save manager. Activation is Main's creation, which
// enters the level mode and builds the level. The options, folder and assets must outlive it.
class MainSceneBuild {
 public:
  static constexpr int kSteps = 4;
  // What Progress reports once every step is done and activation waits.
  static constexpr float kBuilt = 0.9f;

  // `clockAt`: as for BootGame.
  MainSceneBuild(const Options& options, const std::filesystem::path& assetsDir, engine::AssetSet& assets,
                 std::optional<std::chrono::system_clock::time_point> clockAt = std::nullopt);
  ~MainSceneBuild();
  MainSceneBuild(const MainSceneBuild&) = delete;
  MainSceneBuild& operator=(const MainSceneBuild&) = delete;

  // Does the next step; false once none is left.
  bool Step();
  // 0 to kBuilt by the steps done.
  float Progress() const;
  // Does what is left and creates Main; hands the game over (call once).
  std::unique_ptr<Game> Activate();

 private:
  void BuildWorld();
  void BuildServices();
  void BuildScreensAndBridge();
  void BuildSave();
  // The pinned device clock; null without `clockAt` (the system clock).
  std::function<std::chrono::system_clock::time_point()> DeviceClock() const;

  const Options& options_;
  std::filesystem::path assetsDir_;
  engine::AssetSet& assets_;
  std::unique_ptr<Game> game_;
  engine::TouchInput* touch_ = nullptr;
  int done_ = 0;
  std::optional<std::chrono::system_clock::time_point> clockAt_;
};

}  // namespace app

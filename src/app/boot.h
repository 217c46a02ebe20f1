// Start-up of the game: loads and validates the content, then builds the main scene with its
// singletons in the order the game needs (save manager first, then Main with the game-mode
// controller). Used by every mode that plays.
// State: the returned Game owns the scene for the process.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "engine/scene/scene.h"

namespace engine {
class CameraRig;
class ContentErrors;
class PhysicsWorld;
struct LayerCollisionMatrix;
}  // namespace engine
class Main;
class SaveGameManager;

namespace app {

struct Game {
  Game();
  ~Game();
  std::filesystem::path assetsDir;
  std::unique_ptr<engine::Scene> scene;
  std::unique_ptr<engine::PhysicsWorld> physics;  // goes before the scene
  std::unique_ptr<engine::CameraRig> cameraRig;   // goes before the scene
  Main* main = nullptr;
  SaveGameManager* save = nullptr;
};

// Loads all content into the process's asset set. On bad content prints one line per problem
// and returns false (the caller exits with code 1).
bool LoadContent(const std::filesystem::path& assetsDir);

// Reads assets/physics/layers.json (pairs of layers that do not collide).
bool LoadLayerMatrix(const std::filesystem::path& assetsDir, engine::LayerCollisionMatrix& out,
                     engine::ContentErrors& errors);
// Registers the "physics" content check.
void RegisterPhysicsContentCheck();

// Finds the assets folder, loads the content and builds the main scene. Returns null after
// printing why when the game cannot start.
std::unique_ptr<Game> BootGame(const Options& options, const std::vector<std::string>& rawArgs);

// The assets folder from --assets, the environment, or the folders near the program.
bool ResolveAssetsDir(const Options& options, const std::vector<std::string>& rawArgs, std::filesystem::path& out);

}  // namespace app

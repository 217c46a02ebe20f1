// Named camera shakes: game code names a shake ("lava", "game_over", ...) and never describes
// it; each name is an impulse emitter among the manager's children, built from the shakes of
// assets/camera/rig.json, so shakes are tuned without code changes.
// May include the engine; never game/ above core.
// State: a scene singleton for the process; its emitters are its children.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "engine/camera/camera.h"
#include "engine/content/content.h"
#include "game/core/singleton.h"

class CameraShakeManager : public KovraBase::Singleton<CameraShakeManager> {
 public:
  // Every shake the game's code fires; the content check wants an emitter for each.
  static constexpr std::array<std::string_view, 4> kGameShakes = {"lava", "game_over", "gold_digger", "heli_land"};

  // The main camera: the scene's camera rig, whose view the shakes start from.
  engine::CameraRig* camera = nullptr;
  // One entry per impulse emitter among the descendants (inactive ones too), by object name.
  std::map<std::string, engine::Ref<engine::ImpulseEmitter>, std::less<>> shakes;

  // Fires the emitter of `key` at the camera, pushing straight down the screen (along the
  // camera's own down, however it is rolled). An unknown key does nothing, silently.
  void Shake(std::string_view key);

 protected:
  void OnAwake() override;
};

// Builds the manager's object with one emitter child per shake of `content`. The scene must
// have its camera rig already (the manager looks it up when created).
CameraShakeManager& CreateCameraShakeManager(engine::Scene& scene, const engine::CameraRigContent& content);

// Loads assets/camera/rig.json into the asset set as "CameraRigContent".
engine::CameraRigContent* LoadCameraAssets(const std::filesystem::path& assetsDir, engine::AssetSet& assets,
                                           engine::ContentErrors& errors);
// The content check "camera": the rig file, and an emitter for every shake in kGameShakes.
void CheckCameraContent(const std::filesystem::path& assetsDir, engine::ContentErrors& errors);
void RegisterCameraContentCheck();

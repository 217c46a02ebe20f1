// Main: the root object of the main scene. Its creation step creates the do-nothing advertising
// and analytics services, initialises the game-mode controller on its own object and enters the
// first game mode. Its first frame runs the start-up steps listed in docs/bootstrap.md.
// Creation order: SaveGameManager, UiManager, AdaptiveRenderScale and CameraShakeManager must be
// created before Main (the main scene's recipe adds them first).
// May include the engine and every game layer (main is the top one).
// State: lives for the process (one main scene).
#pragma once

#include <memory>
#include <optional>
#include <typeindex>
#include <typeinfo>

#include "engine/scene/entity.h"
#include "game/core/game_mode.h"
#include "game/core/singleton.h"

namespace engine {
class TouchInput;
}
namespace KovraBase {
class KovraAds;
class KovraAnalytics;
}  // namespace KovraBase
struct Variables;
struct TestVariables;
struct WorldCollection;
struct MetaData;
class AudioSfxGroup;
class SaveGameManager;
class VeskManager;

class Main : public KovraBase::Singleton<Main> {
 public:
  Main();
  ~Main() override;

  // Scene wiring (set by the main scene's recipe before the creation step runs).
  engine::Ref<engine::TouchInput> touchInput;
  const ::Variables* variables = nullptr;
  const ::TestVariables* testVariables = nullptr;
  const WorldCollection* worlds = nullptr;
  ::MetaData* metaData = nullptr;
  AudioSfxGroup* sfxs = nullptr;
  // The mode entered by the creation step; empty means the first entry of the controller's
  // gameModeList (the game has exactly one mode, the level mode).
  std::optional<std::type_index> firstGameMode;
  template <class T>
  void SetFirstGameMode() { firstGameMode = std::type_index(typeid(T)); }

  engine::TouchInput* TouchInput() const;
  const ::Variables* Variables() const { return variables; }
  const ::TestVariables* TestVariables() const { return testVariables; }
  const WorldCollection* Worlds() const { return worlds; }
  ::MetaData* MetaData() const { return metaData; }
  KovraBase::GameModeController* GameController() const { return gameController_.Get(); }
  KovraBase::KovraAds* KovraAds() const { return kovraAds_.get(); }
  KovraBase::KovraAnalytics* KovraAnalytics() const { return analytics_.get(); }

  // Makes the device vibrate once (for scene wiring; no code calls it).
  void NoFunction();

 protected:
  void OnAwake() override;
  // The first frame's start-up steps.
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Ref<KovraBase::GameModeController> gameController_;
  std::unique_ptr<KovraBase::KovraAds> kovraAds_;
  std::unique_ptr<KovraBase::KovraAnalytics> analytics_;
  engine::Ref<SaveGameManager> analyticsUser_;  // holds analytics_ until Main goes
  engine::Ref<VeskManager> bridge_;             // so does the channel bridge
};

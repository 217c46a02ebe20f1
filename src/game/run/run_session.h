// One run on one level outside the game's loop: a new player (no save) on level L, standing in
// the Start state on the first segment, played headless with a steering script and a report
// (--run) or handed to the offscreen picture. The game's runs, in the window and in autoplay,
// are the level mode's (level_mode.h); the camera switches here are the same RunCameras calls.
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: one session per run; the values it holds are the shared ones of the asset set.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/core/shared_values.h"
#include "game/core/values.h"
#include "game/run/autopilot.h"
#include "game/run/player.h"

namespace engine {
class AnimationSystem;
struct CameraRigContent;
class Scene;
class TouchInput;
}  // namespace engine
namespace KovraBase {
class KovraAnalytics;
}
class RunCameras;
class RunReport;
struct LevelContent;
struct Variables;
class LevelBase;
class RunDriver;
struct SaveData100;

// How a run played to its end went. Until the goal climb exists, entering the goal is a win.
struct RunOutcome {
  // Stopped: a recording (of the window) ended before the run did.
  enum class End { Won, Died, Stuck, Stopped };
  End end = End::Stuck;
  std::string cause;         // the tag of the last loss when the player died
  float wealthAtGoal = 0.0f;  // the wealth when the goal was entered (won runs)
  float wealth = 0.0f;        // at the end
  double gameSeconds = 0.0;
  uint64_t frames = 0;
  // Track things the player's volume met and that stay on the track, by kind; pickups taken.
  std::array<int, static_cast<size_t>(TrackThing::Count)> met{};
  int pickups = 0;
};
const char* ToString(RunOutcome::End end);
// How a run stands after `seconds` of it: won once the goal is entered, died when dead, stuck
// at `maxSeconds`, else stopped.
RunOutcome::End EndOf(const Player& player, double seconds, double maxSeconds);

namespace engine {
class AssetSet;
class CameraRig;
class PhysicsWorld;
}  // namespace engine

struct RunSessionSetup {
  int level = 1;
  LevelType type = LevelType::Normal;
  std::function<int32_t()> startMoney;
  std::function<const engine::TemplateRef*()> characterTemplate;
  std::function<void(std::string_view)> shake;
  // The goal's side of the run's end (game/end sets it); empty: the run ends at the goal's foot.
  GoalHooks goal;
  // The studio's analytics for the run's design events (Main's in the game); null: they go to
  // the headless report only.
  KovraBase::KovraAnalytics* analytics = nullptr;
};

class RunSession {
 public:
  // `values`: the asset set holding the shared values (AddSharedValues); the session and its
  // player are wired to them by name.
  RunSession(engine::Scene& scene, LevelContent& content, const Variables& variables, const engine::AssetSet& values);
  // Takes the level and the player down with it: they listen to the values it owns.
  ~RunSession();
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;
  // Builds the level (its first frame runs) and the player; false with `error` set otherwise.
  bool Build(const RunSessionSetup& setup, std::string& error);

  // The rig's cameras for a window or a picture: the start camera, then the follow mix once the
  // run starts. Without this the session runs camera-less (headless).
  void BuildCameras(const engine::CameraRigContent& content);
  RunCameras* Cameras() const;

  // Plays `seconds` of game time at the fixed frame time with the steering pattern, writing
  // the report's lines to `out`. False with `error` for a bad pattern.
  bool PlayHeadless(double seconds, std::string_view steer, std::string& out, std::string& error);
  // Plays at the fixed frame time until the goal is entered, the player dies, or
  // `maxSeconds` of game time have gone by (stuck); with `exactFrames`, exactly that many
  // frames whatever happens (a replay plays as many as its recording). The driver runs before
  // every frame.
  RunOutcome PlayToEnd(RunDriver& driver, double maxSeconds, std::optional<uint64_t> exactFrames = std::nullopt);

  // The fixed frame time of headless runs.
  static constexpr float kFrameTime = 1.0f / 60.0f;

  Player* GetPlayer() const { return player_.Get(); }
  LevelBase* GetLevel() const;
  engine::TouchInput* Touch() const;

  GameStateValue& gameState;
  KovraBase::FloatValue& wealth;
  LevelTypeValue& levelType;
  StockPickedValue& stockPicked;
  StockResultValue& stockResult;
  KovraBase::IntValue& startMoneyBought;
  KovraBase::BoolValue& genderChanged;
  KovraBase::IntValue& multipliersCollected;
  BonusGoalProgressValue& bonusGoalProgress;
  KovraBase::IntValue& bonusGoalTapResult;
  KovraBase::FloatValue& bonusMoneyPileCount;
  // Keys picked up in a run without a save manager (headless runs and pictures).
  int32_t keysCollected = 0;

 private:
  engine::Scene& scene_;
  LevelContent& content_;
  const Variables& variables_;
  engine::Ref<LevelBase> level_;
  engine::Ref<Player> player_;
  engine::Ref<RunCameras> cameras_;
  void OnGameState(const GameState& state);
  // The bonus goal's two camera switches, as the level mode makes them.
  void SwitchCameras(std::string_view off, std::string_view on);
  void OnMultipliersCollected(const int32_t& count);
  void DesignEvent(const std::string& name);
  RunReport* report_ = nullptr;  // while PlayHeadless runs
  KovraBase::KovraAnalytics* analytics_ = nullptr;
};

// A run's scene made whole outside the main scene (the window and picture of one level, and
// headless runs): physics with the game's layer matrix, the animation service, the touch
// service, the camera rig and its shakes when `withCameras`, and the session. `assets` holds the loaded game content.
class RunWorld {
 public:
  RunWorld(engine::Scene& scene, engine::AssetSet& assets, bool withCameras);
  // The run's objects go before the services they use.
  ~RunWorld();
  RunWorld(const RunWorld&) = delete;
  RunWorld& operator=(const RunWorld&) = delete;

  bool Build(const RunSessionSetup& setup, std::string& error);
  RunSession* Session() const { return session_.get(); }

  // A new player's start on level L: the first character, shakes by name, and the start money
  // of no upgrades unless `startMoney` gives one.
  static RunSessionSetup NewPlayerSetup(const Variables& variables, int level, LevelType type,
                                        std::optional<int32_t> startMoney = std::nullopt);
  // The start a save gives: its start money and its character.
  static RunSessionSetup SetupFromSave(const Variables& variables, int level, LevelType type, const SaveData100& save);

 private:
  engine::Scene& scene_;
  engine::AssetSet& assets_;
  bool withCameras_;
  std::unique_ptr<engine::PhysicsWorld> physics_;
  std::unique_ptr<engine::AnimationSystem> animation_;
  std::unique_ptr<engine::CameraRig> rig_;
  std::unique_ptr<RunSession> session_;
};

// `bullrun --headless --level L --run SECONDS [--steer PATTERN]`: plays the level for SECONDS of
// game time at the fixed frame time and writes the report's lines to `out`. False with `error`
// set (one sentence) when the level or the pattern is bad.
bool PlayLevelHeadless(engine::AssetSet& assets, const RunSessionSetup& setup, double seconds, std::string_view steer,
                       std::string& out, std::string& error);

// The win ride at the top of the goal's stairs: the level-win set (a flight path from the goal
// top to the landing on the island, with two weaving lines of money along it), the player who
// steers the ride, and the three win vehicles: helicopter, rocket and superbike, each a model of
// primitives with its own motion, speed-up and landing.
// May include the engine, end/ and the game layers below it (docs/layers.md).
// State: a level-win set lives with its goal segment (one level); its pickups are made hidden
// shortly after the level starts and shown during the ride.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/scene/entity.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween.h"
#include "game/run/player.h"

namespace engine {
class ContentErrors;
class SplineFollower;
class SplinePath;
}  // namespace engine
class Pickup;
class PlayerLevelWin;

class WinVehicleBase : public engine::Component {
 public:
  engine::Ref<PlayerLevelWin> player;
  float speed = 0.0f;

  float Speed() const { return speed; }
  // The kind's name in reports: "helicopter", "rocket", "superbike".
  virtual const char* KindName() const = 0;
  virtual void Activate() = 0;
  virtual void StartVehicle() = 0;
  virtual void StartMove() = 0;
  virtual void ReachedIsland() = 0;

  void Update() override;
  bool Landing() const { return landing; }
  // The animator's last trigger ("start", "land", "end"); empty before the first.
  const std::string& LastTrigger() const { return lastTrigger_; }

 protected:
  // The kind's top speed, its speed-up ease and the remaining path below which it lands.
  struct Motion {
    float topSpeed;
    engine::Ease ease;
    float landingBelow;
  };
  virtual Motion KindMotion() const = 0;
  virtual void OnLandingStarted() {}
  // The model's own motion each frame (rotor, flame, wheels).
  virtual void Animate(float dt) = 0;
  void SpeedUp();
  void Trigger(const char* name) { lastTrigger_ = name; }

  bool landing = false;
  engine::Tween speedTween_;
  std::string lastTrigger_;
};

class WinVehicleHelicopter : public WinVehicleBase {
 public:
  engine::Ref<engine::Object> rotationHat;  // the body, kept level, looking along the flight
  engine::Ref<engine::Object> rotor;
  void Start() override { landing = false; }
  void Activate() override {}
  void StartVehicle() override { Trigger("start"); }
  void StartMove() override { SpeedUp(); }
  void ReachedIsland() override {}
  void LateUpdate() override;

 protected:
  const char* KindName() const override { return "helicopter"; }
  Motion KindMotion() const override { return {20.0f, engine::Ease::InOutSine, 5.0f}; }
  void OnLandingStarted() override { Trigger("land"); }
  void Animate(float dt) override;
  float spin_ = 0.0f;
};

class WinVehicleRocket : public WinVehicleBase {
 public:
  engine::Ref<engine::Object> flame;
  void Activate() override {}
  void StartVehicle() override { Trigger("start"); }
  void StartMove() override { SpeedUp(); }
  void ReachedIsland() override {}

 protected:
  const char* KindName() const override { return "rocket"; }
  Motion KindMotion() const override { return {35.0f, engine::Ease::OutCubic, 1.0f}; }
  void Animate(float dt) override;
  float time_ = 0.0f;
};

class WinVehicleSuperBike : public WinVehicleBase {
 public:
  engine::Ref<engine::Object> female;
  engine::Ref<engine::Object> male;
  std::vector<engine::Ref<engine::Object>> wheels;
  engine::Ref<engine::Object> body;  // leans into the steer
  // The saved character (1 the female one); the ride shows its rider.
  std::function<int()> characterIndex;
  void Start() override;
  void Activate() override;
  void StartVehicle() override { Trigger("start"); }
  void StartMove() override { SpeedUp(); }
  void ReachedIsland() override;

 protected:
  const char* KindName() const override { return "superbike"; }
  Motion KindMotion() const override { return {30.0f, engine::Ease::InOutCubic, 1.0f}; }
  void Animate(float dt) override;
  float wheelTurn_ = 0.0f;
};

class PlayerLevelWin : public PlayerBase {
 public:
  engine::Ref<engine::SplineFollower> follower;
  engine::Ref<WinVehicleBase> vehicle;
  bool inputAllowed = false;
  float wantedX = 0.0f;
  float inputToMove = 0.0f;
  bool inputReceived = false;
  // Set by the goal when the climber hands over: the run's character, shakes and report.
  std::function<const engine::TemplateRef*()> characterTemplate;
  std::function<void(std::string_view)> shake;
  std::function<void(std::string_view)> onEvent;
  // The level mode's LevelVehicleStarted: the ride camera takes over as the vehicle moves off.
  std::function<void()> vehicleStarted;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override { RemoveTouch(); }
  void OnTriggerEnter(engine::Collider& other) override;
  void OnFingerDown(const engine::Finger&) override {}
  void OnFingerUpdate(const engine::Finger& finger) override;
  void OnFingerUp(const engine::Finger&) override {}
  void PickedUpMoney(float amount, UpdateMethod pileUpdate) override;

  engine::SplineFollower* Follower() const { return follower.Get(); }
  // The ride: the vehicle starts, speeds up along the flight path and lands on the island.
  void Activate();
  bool Landed() const { return landed_; }
  float MoneyInFlight() const { return moneyInFlight_; }

 private:
  void Land();
  void Report(std::string_view event) const {
    if (onEvent) onEvent(event);
  }
  bool landed_ = false;
  float moneyInFlight_ = 0.0f;
};

class LevelWin : public engine::Component {
 public:
  static constexpr float START_OFFSET = 3.0f;
  static constexpr float END_OFFSET = 5.0f;
  static constexpr float COLLECTIBLE_DISTANCE = 1.0f;
  static constexpr float WAVE_LENGTH = 20.0f;
  static constexpr float MAX_X = 2.5f;
  static constexpr float LINE_DISTANCE = 1.2f;
  static constexpr float DISTRIBUTE_DURATION = 1.0f;

  float pickupY = 1.0f;
  engine::Ref<engine::Object> floor;
  engine::Ref<engine::SplinePath> spline;
  engine::Ref<PlayerLevelWin> playerLevelWin;
  const Variables* variables = nullptr;
  float endZ = 0.0f;
  float lastCreationZ = 0.0f;
  engine::Ref<engine::Object> spawnerVisual;
  std::vector<engine::Ref<Pickup>> _collectibles;
  // Where the ride lands: the island when it is built, else a landing pad at the path's end.
  engine::Ref<engine::Object> Island;

  void Awake() override;
  void Start() override;
  engine::SplinePath* Spline() const { return spline.Get(); }
  PlayerLevelWin* GetPlayerLevelWin() const { return playerLevelWin.Get(); }
  glm::vec3 GetSpawnPosition(float z, float xOffset) const;
  // Lays the hidden pairs of pickups along the path (after a short delay, over two seconds).
  void DistributeCollectibles();
  // Sweeps the spawner along the path and shows the pickups behind it.
  void ShowCollectibles();
  // The island's spot for the landed character (its "PlayerSpawn"), or null.
  engine::Object* LandingSpot() const;

 private:
  void PlaceIsland();
  void PutSpawnOffsetAtPathEnd(engine::Object& island);
  void CreateUpTo(float t);
  void ShowUpTo(float t);
  engine::Tween distributeTween_;
  engine::Tween showTween_;
};

// Registers the level-win sets' recipes ("LevelWinHelicopter", "LevelWinRocket",
// "LevelWinSuperBike"), their pickup ("MoneyPickupWin"), spawner, landing effect and landing pad.
void RegisterLevelWinRecipes();
// Checks the level tuning's level-win sets: each names a flight path of at least two points.
void CheckLevelWins(const Variables& variables, engine::ContentErrors& errors);

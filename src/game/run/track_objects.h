// Track objects of the run: the components that mark what a trigger volume is, carry the data
// fields of their kind (values, tax, jump distance, enemy animation...) and play their own part
// of an encounter (sound, motion, effect, removal); the money each one moves is the player's
// contact handling (player.h). The kinds that the level's own rules touch (keys, collectibles,
// checkpoints, the stock gate, the goal stairs) are in game/level/track_objects.h.
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: components live with their level.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/content/content_types.h"
#include "engine/scene/component.h"
#include "engine/scene/entity.h"
#include "game/level/track_objects.h"

struct AlbumContent;
struct CollectibleLook;

namespace engine {
class Collider;
struct Collision;
class Rigidbody;
class SplineFollower;
}  // namespace engine

// Defaults of the content format, shared by the components and their kinds' parameters.
inline constexpr float kDefaultTax = -20.0f;          // percent: the wealth drops to 80 %
inline constexpr float kDefaultJumpDistance = 6.0f;   // path distance of a jump pad's jump
inline constexpr int32_t kDefaultObstacleValue = -1;  // a surfboard costs one note
// What meeting a gold digger and a negative note costs (the player's contact table).
inline constexpr float kEnemyLoss = 20.0f;
inline constexpr float kNegativeLoss = 5.0f;

class GoldDigger;

// Turns its object slowly about the up axis, so pickups catch the eye on the track.
class Spin : public engine::Component {
 public:
  float degreesPerSecond = 120.0f;
  void Update() override;
};

// The model a money or negative pickup shows: the album's chosen pair's, built when the level
// starts and again whenever the player chooses another model of its kind.
class CollectibleModel : public engine::Component {
 public:
  bool positive = true;
  int32_t value = 1;  // a bigger value is a bigger bundle
  // Shows model `index` of the album (clamped to its pairs); without an album the bank note.
  void SetModel(int32_t index);
  int32_t ShownIndex() const { return shown_; }

 protected:
  void Start() override;

 private:
  int32_t shown_ = -1;
  engine::Ref<engine::Object> look_;
  engine::Connection changed_;
};
// Builds the look of `look` under `root` (as its "Look" child); defined with the track kinds.
engine::Object& BuildCollectibleLook(engine::Object& root, const CollectibleLook& look, int32_t value);
// The album's pairs the collectibles show; set once at start-up (null: the bank note).
void SetCollectibleAlbum(const AlbumContent* album);

class MoneyPickup : public Collectible {};
class NegativePickup : public Collectible {};
class PickupOther : public Pickup {
 public:
  void OnPickUp(engine::Object&) override { PlayAndRemove(); }
};

// A pile of cash that pays its value after a watched rewarded video. The game never shows it:
// it takes itself off the track on its first frame in play, and a build that shows it
// activates it again.
class PickupRV : public Pickup {
 public:
  static constexpr const char* kPlacement = "PileOfCash";
  engine::Ref<engine::Object> sign, signWithText;  // its look; the code does not use them
  void Start() override;
  // Off the track; when a video is ready it is shown, and a watched one pays the player.
  void OnPickUp(engine::Object& by) override;
};

// An obstacle the player runs into: it stops the player, gives one prize (an amount and its
// tag) and then says it is done.
class ObstacleBase : public engine::Component {
 public:
  using GivePrize = std::function<void(int32_t value, std::string_view obstacleId)>;
  int32_t value = kDefaultObstacleValue;
  // Runs the obstacle's routine: `givePrize` once, then `done`.
  virtual void OnCollision(GivePrize givePrize, std::function<void()> done) = 0;
};

class ObstacleSlotMachine : public ObstacleBase {
 public:
  std::vector<int32_t> possibleValues;
  engine::Ref<engine::Collider> collider;
  engine::Ref<engine::Object> display;  // the window that flashes the outcome
  std::string triggerSfx = "slot_trigger", winSfx = "slot_win", loseSfx = "slot_lose";
  // Seconds from the pull to the prize, and from the prize to letting the player go.
  static constexpr float kSpinTime = 0.75f;
  static constexpr float kAfterPrize = 0.3f;

  void OnCollision(GivePrize givePrize, std::function<void()> done) override;
  // A random entry of the values (the shared random source); 0 for a machine without values.
  int32_t Draw() const;
};

class ObstacleSurfboard : public ObstacleBase {
 public:
  engine::Ref<engine::Object> model;
  engine::Ref<engine::Object> destroyParticle;
  std::string collisionSfx = "surfboard";
  static constexpr float kHoldTime = 0.8f;

  void OnCollision(GivePrize givePrize, std::function<void()> done) override;
};

class MoneyBag : public engine::Component {
 public:
  static constexpr int32_t MAX_SPAWN = 8;
  static constexpr float FORCE = 30.0f;
  // The bag drops a note every this many units it rolls, and shrinks to this share of its size.
  static constexpr float kSpawnDistance = 1.5f;
  static constexpr float kEndScale = 0.7f;

  const engine::TemplateRef* moneyFab = nullptr;  // the tuning's, wired by the level set-up
  const engine::TemplateRef* fxBagHide = nullptr;
  std::string kickedSfx = "bag_kick";
  float lastKickTime = -100.0f;
  float scaleVelocity = 0.0f;
  float distanceMovedSinceLastSpawn = 0.0f;
  glm::vec3 lastPosition{0.0f};
  bool initialized = false;
  int32_t spawnCount = 0;
  bool activated = false;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  // Sets the bag rolling along `direction` (normalised) at FORCE.
  void Kick(const glm::vec3& direction);

 private:
  void DropNote();
  engine::Ref<engine::Rigidbody> body_;
};

class JumpPad : public engine::Component {
 public:
  engine::Ref<engine::Object> jumpEndMarker;
  float jumpDistance = kDefaultJumpDistance;
  std::string triggerSfx = "jump_pad";
  float JumpDistance() const { return jumpDistance; }
  void Awake() override;
  // Sound, and the pad springs (a quick squash of its look).
  void Activate();
};

enum class BaseAnimation : int32_t { Idle = 0, WalkCircle = 1, WalkStraight = 2 };
const char* ToString(BaseAnimation a);

class Enemy : public engine::Component {
 public:
  // An idle gold digger waves once when the player comes this close.
  static constexpr float kWaveDistance = 25.0f;
  BaseAnimation baseAnimation = BaseAnimation::Idle;
  float normalizedAnimatonOffset = 0.0f;
  float speed = 1.0f;
  engine::Ref<engine::Object> goldDigger;  // the model that turns and reacts
  bool activated = false;
  bool triggered = false;

  void Awake() override;
  void Start() override;
  void Update() override;
  // The player met it: colliders off, it stops and turns to face `wantedLookDir`.
  void Triggered(const glm::vec3& wantedLookDir);
  // Its gold-digger model on `goldDigger` (null for a bare enemy).
  GoldDigger* Model() const;

 private:
  std::vector<engine::Ref<engine::Collider>> colliders_;
  engine::Ref<engine::SplineFollower> walker_;
};

class Multiplier : public engine::Component {
 public:
  // Sideways spread from the centre line, either side.
  static constexpr float kSideRange = 2.4f;
  static constexpr float kShrinkTime = 0.5f;
  engine::TemplateRef fxPickup;
  std::vector<engine::Ref<engine::Object>> models;
  std::string pickupSfx = "multiplier";
  std::vector<float> sfxPitches{0.0f, 1.0f, 2.0f, 3.0f};

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void MultiplierCollected(const int32_t& amount);
  void SetModel(int32_t index);
  void OnGameStateChanged(const GameState& state);
  // The pitch factor of the pickup sound after `collected` others: a semitone ladder that wraps.
  float PitchFor(int32_t collected) const;

 private:
  KovraBase::IntValue* multipliersCollected_ = nullptr;
  GameStateValue* gameState_ = nullptr;
};

class TaxGate : public engine::Component {
 public:
  engine::Ref<engine::Object> visuals;
  float tax = kDefaultTax;
  float Tax() const { return tax; }
  void Hide();
};

// Marks a red floor (its box sits on the RedFloor layer) and a wall (WallTrigger); the player
// probes them every frame.
class RedFloorArea : public engine::Component {};
class Wall : public engine::Component {};

class BonusStartGate : public engine::Component {
 public:
  engine::Ref<engine::Object> banner;
  // The gate's banner springs up as the bonus run starts.
  void Triggered();
};

// Resets what a level counts from nothing: the multipliers collected, silently.
void ResetLevelCounters(KovraBase::IntValue& multipliersCollected);

// What a level set-up gives the track objects it is about to build.
struct TrackSetUp {
  const Variables* variables = nullptr;
  KovraBase::IntValue* multipliersCollected = nullptr;
  GameStateValue* gameState = nullptr;
  int32_t level = 1;
  std::function<void(const std::string&)> designEvent;
  std::function<KovraBase::KovraAds*()> ads;
  // Keys held, counted here when there is no save manager (headless runs and pictures).
  int32_t* keysWithoutSave = nullptr;
  // The bonus goal's values and the level mode's bonus goal camera (empty: none).
  BonusGoalProgressValue* bonusGoalProgress = nullptr;
  KovraBase::IntValue* bonusGoalTapResult = nullptr;
  std::function<void()> bonusGoalCamera;
};
// Every level set-up calls this before it builds the level (the level mode, the run session):
// the multipliers collected start from nothing, so a level without tokens never multiplies by
// the last level's count, and the track objects get the run's values, the save's key rules and
// the design events.
void SetUpLevelTrackObjects(const TrackSetUp& setUp);

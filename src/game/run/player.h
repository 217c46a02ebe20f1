// The player: runs the character along the track's paths, steered by a finger dragged
// sideways; hands over from one segment's path to the next; owns the run's speeds, the crash
// hop and slide, the jump-pad jump, the red floor that eats money, the revive reset and its
// invincibility window, the start money and the positions the cameras follow. The money it
// carries is the stack (money_pile.h); the look is the character (character.h).
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: one player per level; the level mode rebuilds it for every level.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/content/content_types.h"
#include "engine/scene/component.h"
#include "engine/scene/entity.h"
#include "engine/spline/spline_tracer.h"
#include "engine/tween/tween.h"
#include "game/core/values.h"
#include "game/run/money_pile.h"

namespace engine {
class CapsuleCollider;
class Collider;
class Object;
class ParticleSystem;
class Rigidbody;
class SplinePath;
struct Finger;
class TouchInput;
struct Collision;
}  // namespace engine
struct Variables;
class AudioSfx;
class Character;
class Enemy;
class JumpPad;
class MoneyPickupFeedback;
class PlayerInvestFeedback;
class ObstacleBase;
class PlayerBehaviour;
class Pickup;

class Player;

// How the climb up the goal's stairs is paced: the notes kept (as tall as the step aimed for),
// the path distance per note spent, and whether the climber goes on to the win vehicle.
struct GoalClimbPlan {
  bool willReachWinVehicle = false;
  int notesKept = 0;
  float unitsPrGoalMoneyLost = 0.0f;
};

// The goal's side of the end of a run. The end-of-level layer sets them (it sits above run/);
// with none set the run ends at the foot of the goal.
struct GoalHooks {
  // The gate was run into: its confetti and sound.
  std::function<void(engine::Object& gate)> entered;
  // The climb's plan for a normalized wealth; false when the goal has no level-win set.
  std::function<bool(engine::Object& gate, float normalizedWealth, const MoneyPile& pile, GoalClimbPlan& plan)> plan;
  // Whether a world position has reached the level-win set along the goal.
  std::function<bool(engine::Object& gate, const glm::vec3& position)> pastLevelWin;
  // The climber reached the win vehicle: true when its ride takes over from the player; false
  // (or empty) when there is none, and the run is won where the climb ended.
  std::function<bool(engine::Object& gate, Player& player)> vehicleReached;
  // The step (1 the bottom one; 0 before the stairs) under a world position.
  std::function<int(engine::Object& gate, const glm::vec3& position)> stepAt;
};

// The bonus level's values and the level mode's walk camera, for the bonus player's behaviour.
struct BonusPlayerWiring {
  BonusGoalProgressValue* progress = nullptr;
  KovraBase::IntValue* tapResult = nullptr;
  KovraBase::FloatValue* moneyPileCount = nullptr;
  // The level mode's ActivateBonusGoalWalkCam; empty: no camera switch.
  std::function<void()> walkCamera;
};

// What the player reads from the rest of the game; wired by the player's template.
struct PlayerWiring {
  const Variables* variables = nullptr;
  GameStateValue* gameState = nullptr;
  KovraBase::FloatValue* earnings = nullptr;
  StockPickedValue* stockPicked = nullptr;
  StockResultValue* stockCompleted = nullptr;
  KovraBase::IntValue* upgradeStartMoneyBought = nullptr;
  LevelTypeValue* currentLevelType = nullptr;
  KovraBase::BoolValue* genderChanged = nullptr;
  // The save's start money (the start-money curve at the upgrades bought) and its character.
  std::function<int32_t()> startMoney;
  std::function<const engine::TemplateRef*()> characterTemplate;
  // Named camera shakes, the level mode's crash camera (true: crash started, false: ended),
  // its goal entry and the win ride's two moments (the climber handed over to the ride; the
  // vehicle moving off), which switch its ride cameras; empty ones do nothing.
  std::function<void(std::string_view)> shake;
  std::function<void(bool)> crashCamera;
  std::function<void()> goalEntered;
  std::function<void()> winVehicleReached;
  std::function<void()> winVehicleStarted;
  GoalHooks goal;
  BonusPlayerWiring bonus;
  // A design event for the studio's analytics ("PlayerDeath:RedFloor"); empty: none is sent.
  std::function<void(const std::string&)> designEvent;
};

// One encounter with a track object, as the run's report and tests see it: what was met, the
// money it moved (signed; a percentage for stock and tax) and the loss tag or company.
struct Encounter {
  std::string_view kind;
  float amount = 0.0f;
  std::string_view tag;
};

class PlayerBase : public engine::Component {
 public:
  const Variables* variables = nullptr;
  GameStateValue* gameState = nullptr;
  KovraBase::FloatValue* earnings = nullptr;

  virtual void OnFingerDown(const engine::Finger& finger) = 0;
  virtual void OnFingerUpdate(const engine::Finger& finger) = 0;
  virtual void OnFingerUp(const engine::Finger& finger) = 0;
  virtual void PickedUpMoney(float /*amount*/, UpdateMethod /*pileUpdate*/) {}

  // Subscribes the three finger handlers to the scene's touch service (once).
  void AddTouch();
  void RemoveTouch();
  bool HasTouch() const { return static_cast<bool>(touchConnections_[0]); }
  // The scene's touch service, found once (a scene walk is too dear for every finger move).
  engine::TouchInput* Touch();
  float Earnings() const { return earnings ? earnings->Value() : 0.0f; }
  GameState State() const { return gameState ? gameState->Value() : GameState::Start; }

 private:
  engine::Connection touchConnections_[3];  // finger down, update, up; dropped with the player
  engine::Ref<engine::TouchInput> touch_;
};

class Player : public PlayerBase {
 public:
  PlayerWiring wiring;
  engine::Ref<engine::Object> turnHat;
  engine::Ref<engine::CapsuleCollider> capsule;
  engine::Ref<MoneyPile> moneyPile;
  engine::Ref<engine::Object> fxMoneyLoseGoal;
  engine::Ref<MoneyPickupFeedback> moneyPickupFeedback;
  engine::Ref<PlayerInvestFeedback> investFeedback;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnCollisionEnter(const engine::Collision& collision) override;

  // Places the player `startOffset` along the first segment's path, standing.
  void Init(engine::SplinePath& spline);
  void OnFingerDown(const engine::Finger& finger) override;
  void OnFingerUpdate(const engine::Finger& finger) override;
  void OnFingerUp(const engine::Finger&) override {}
  void OnNode(std::span<const engine::PassedNode> passed);
  void SwitchSpline(const engine::JunctionConnection& from, const engine::JunctionConnection& to);
  void PauseMovement();
  void ResumeMovement(float speed, bool startOnFullSpeed);
  void StartCrash();
  void EndCrash();
  void Jump();
  void JumpPadJump(JumpPad& jumpPad);
  void JumpPadJumpCo(float distance);
  void Revive();
  void RecieveTrustFund();
  void OnStartMoneyBought(int32_t startMoney);
  void SetCharacter();
  // The goal climb: entry (crouch, climb on the stack), the stack spent step by step, the end.
  void OnGoal();
  // A reaction on the character's upper body is ending: its layer fades out.
  void DoneStockCelebrate();
  void OnGameDone();
  float OutfitNormalizedWealth() const;

  // Money: the wealth value changes (listeners called) and the stack follows.
  void PickedUpMoney(float amount, UpdateMethod pileUpdate) override;
  void LoseMoney(float amount, std::string_view elementId, UpdateMethod pileUpdate, bool instantDown);
  // Signed changes: a gain, or a loss tagged "Unknown", `id` or `obstacleId`.
  void HandlePrize(float value);
  void HandlePrize(float value, std::string_view id);
  void HandlePrize(float value, std::string_view obstacleId, UpdateMethod pileUpdate, bool instantDowngrades);
  void OnKill(std::string_view killedBy);

  // Encounters: the player stops, is pushed back and reacts; an obstacle gives its prize and
  // lets the player go, an enemy takes 20 and lets go after 0.8 s of real time.
  void OnObstacle(ObstacleBase& obstacle);
  void HandlePrizeWithAnimation(int32_t value, std::string_view obstacleId);
  void OnObstacleDone();
  void OnEnemy(Enemy& enemy);
  // Percentage changes of the wealth: a stock result, a tax.
  void OnStockCompleted(const StockResult& stock);
  void HandleInvestOutcome(float change);
  void HandleTaxCo(float tax);
  void OnBonusStarted();

  // What the cameras follow.
  glm::vec3 GetPosition() const;
  glm::quat GetRotation() const;
  glm::vec3 GetCharacterPosition() const;
  float GetGoalStackHeight() const;
  // The goal step the character stands over (1 the bottom one; 0 before the stairs).
  int GoalStepReached() const;

  Character* GetCharacter() const;
  bool ReachedGoal() const { return inGoal; }
  // The goal gate the player ran into; null before.
  engine::Object* GoalGate() const { return goalGate_.Get(); }
  int Level() const;
  int StackHeight() const;
  bool Invincible() const;
  const engine::SplineSample& CurrentSplineSample() const;
  engine::SplineFollower* Follower() const { return follower_.Get(); }
  float WantedSpeed() const { return wantedSpeed; }
  void SetWantedSpeed(float speed) { wantedSpeed = speed; }
  float WantedPlayerX() const { return wantedPlayerX; }
  bool InputAllowed() const { return inputAllowed; }
  bool InCrash() const { return inCrash; }
  bool InJump() const { return inJump; }
  const std::string& LastLooseMoneyId() const { return lastLooseMoneyId; }

  // Seen by the run's report and tests: fired after each event the player goes through, and
  // after each encounter with a track object (its money already applied).
  std::function<void(std::string_view event)> onEvent;
  std::function<void(const Encounter& encounter)> onEncounter;

 private:
  friend class PlayerBehaviour;
  void RunStartRoutine();
  // Hands the character animator's state behaviours this player.
  void LinkCharacterBehaviours();
  void SteerTurn(float move);
  void UpdateSpeed();
  void RedFloorRule();
  void OutfitRule();
  void DeathRule();
  void WallRule(float& move);
  void PlaceStack(float move);
  void StartGoalClimb();
  void GoalClimbStep();
  void OnGoalStep(engine::Object& step);
  glm::vec3 GoalSlotPosition(int count) const;
  void Report(std::string_view event) const;
  void Report(const Encounter& encounter) const;
  // The contact table's rows, by layer; true when the row handled the contact.
  bool DispatchPickups(engine::Collider& other, bool invincible);
  bool DispatchGates(engine::Collider& other);
  bool DispatchRunEvents(engine::Collider& other, bool invincible);
  // Stopped where it stands, steering off; pushed 2 units back along the path.
  void StopForEncounter();
  void PushBack();
  void DesignEvent(const std::string& name) const;
  // The floating counter over the character for a money change.
  void ShowAmount(float amount) const;
  float Now() const;
  void OnGenderChanged(const bool& value);
  void OnStartMoneyBoughtValue(const int32_t& value);

  engine::Ref<engine::Rigidbody> body_;
  engine::Ref<engine::SplineFollower> follower_;
  engine::Ref<PlayerBehaviour> behaviour_;
  engine::Ref<Character> character_;
  engine::Tween jumpTween_;
  bool behavioursLinked_ = false;
  engine::Ref<engine::Object> goalGate_;
  bool gameDone_ = false;
  bool goalClimbing_ = false;  // mirrors fxMoneyLoseGoal being shown
  int goalNotesKept_ = 0;
  engine::Tween pushTween_;

 public:
  // Fields of the run, named as the design names them (tests and the goal climb read them).
  float wantedSpeed = 0.0f;
  float speedVelocity = 0.0f;
  float lastRedLossTime = 0.0f;
  float wantedPlayerX = 0.0f;
  float wantedRotation = 0.0f;
  float rotationVelocity = 0.0f;
  float upgradeRotTime = 0.0f;
  bool inCrash = false;
  float crashJumpTime = 0.0f;
  bool inGoal = false;
  float lastGoalMoneyLostTime = 0.0f;
  float inputToMove = 0.0f;
  float unitsPrGoalMoneyLost = 0.0f;
  float lastGoalMoneyLost = 0.0f;
  bool inputAllowed = false;
  bool instantDowngrade = false;
  float reviveTime = -100.0f;
  bool inJump = false;
  std::string lastLooseMoneyId;
  bool willReachWinVehicle = false;
};

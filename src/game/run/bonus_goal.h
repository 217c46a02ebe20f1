// The bonus level's goal: the overview flight over the goal, the tap that picks one of its piles
// of gold, and the walk paths to them. The shared bonus goal progress drives it:
//   Start -> Overview (the bonus runner entered the goal and the run is done)
//         -> TapTime (the overview camera's flight and a moment on the goal are over)
//         -> Walk (a tap, or the pointer stopping by itself, wrote the tap result)
//         -> End (the bonus runner reached the end of its walk path; player_behaviour_bonus.h).
// BonusGoal runs the overview; BonusGoalTap is the goal's tap control (a pointer sweeping over
// the piles) and BonusGoalEntry the volume that sees the runner come in: the two stand where a
// designer's scene would bind the overview's start and the tap.
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: lives with the goal segment (one level). The wiring is set before a level is built.
#pragma once

#include <functional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene/component.h"
#include "engine/scene/entity.h"
#include "engine/value/event.h"
#include "game/core/values.h"

namespace engine {
class Collider;
class Object;
class SplinePath;
struct Finger;
}  // namespace engine
struct BonusVars;

// What the bonus goal reaches of the run, set by the level set-up (SetUpLevelTrackObjects).
struct BonusGoalWiring {
  const BonusVars* tuning = nullptr;
  GameStateValue* gameState = nullptr;
  BonusGoalProgressValue* progress = nullptr;
  KovraBase::IntValue* tapResult = nullptr;
  // The level mode's ActivateBonusGoalCam: the game-done camera off, the goal's idle camera on.
  std::function<void()> goalCamera;
};
void SetBonusGoalWiring(BonusGoalWiring wiring);
const BonusGoalWiring& CurrentBonusGoalWiring();

// One walk target at the goal: the first spline path on it or below it, taken when created.
class BonusLevelWin : public engine::Component {
 public:
  void Awake() override;
  engine::SplinePath* Spline() const;

 private:
  engine::Ref<engine::SplinePath> spline_;
};

class BonusGoal : public engine::Component {
 public:
  // The overview camera's object (a virtual camera, inactive until the overview) and the shots it
  // flies through: positions and the points they look at, in the goal's own space.
  engine::Ref<engine::Object> overviewCam;
  std::vector<glm::vec3> shotPositions;
  std::vector<glm::vec3> shotLookAts;
  std::vector<engine::Ref<BonusLevelWin>> bonusLevelWins;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void BonusGoalProgressChanged(const BonusGoalProgress& state);
  const std::vector<engine::Ref<BonusLevelWin>>& BonusLevelWins() const { return bonusLevelWins; }
  // The bonus runner ran into the goal: once its run is done the overview starts.
  void PlayerEntered() { playerEntered_ = true; }
  bool OverviewRunning() const { return overviewRunning_; }

 private:
  void RunOverview();
  void PlaceOverviewCam(float t);
  BonusGoalProgressValue* progress_ = nullptr;
  bool playerEntered_ = false;
  bool overviewRunning_ = false;
};

// The volume at the goal's gate that tells its BonusGoal the runner came in.
class BonusGoalEntry : public engine::Component {
 public:
  engine::Ref<BonusGoal> goal;
  void OnTriggerEnter(engine::Collider& other) override;
};

// The tap at the goal: in TapTime a pointer sweeps across the walk targets and back; a tap
// stops it, and the target nearest to it is the tap result. No tap by the tuning's timeout:
// it stops where it is. The middle pile is the biggest (`BestTarget`).
class BonusGoalTap : public engine::Component {
 public:
  engine::Ref<BonusGoal> goal;
  engine::Ref<engine::Object> pointer;
  // The pointer's x at each walk target's pile, in the goal's own space (left to right).
  std::vector<float> targetX;
  glm::vec3 pointerAt{0.0f};  // the pointer's height and depth over the piles (goal space)
  int bestTarget = 1;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void OnProgress(const BonusGoalProgress& state);
  // Stops the pointer now; the target under it becomes the tap result and the walk begins.
  void Tap();
  bool WaitingForTap() const { return waiting_; }
  // The target nearest to the pointer now.
  int PointerTarget() const;
  int BestTarget() const { return bestTarget; }
  // The pointer's place across the targets: 0 the first, 1 the last (a triangle wave in time).
  static float SweepAt(float seconds, float sweepSeconds);

 private:
  void OnFingerDown(const engine::Finger& finger);
  void StopWaiting();
  BonusGoalProgressValue* progress_ = nullptr;
  engine::Connection touch_;
  bool waiting_ = false;
  float elapsed_ = 0.0f;
  float sweep_ = 0.0f;
};

// Builds the goal's parts under `root`: the three walk paths and their piles of gold (the middle
// one up the stairs `stairsHeight` high and `stairsDepth` deep, starting `stairsFrom` ahead),
// the entry volume, the overview camera and its shots, and the tap pointer.
void BuildBonusGoal(engine::Object& root, float stairsFrom, float stairsHeight, float stairsDepth, float spread,
                    float triggerDepth);

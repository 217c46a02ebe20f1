/*
 * Turns the player's wealth into a place on the goal's stairs, works out how the money pile is
 * used up on the way there, and starts the win ride at the top. WireGoalClimb fills the hooks;
 * those that need the stairs find the SegmentGoal above the gate they are given and report false
 * or step 0 when it is missing. Distances are compared in the segment's local space, with z along
 * the climb and y up. Nothing is kept here between calls.
 */
#include "game/end/goal_climb.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/log/assert.h"
#include "engine/scene/object.h"
#include "engine/spline/spline_path.h"
#include "game/core/variables.h"
#include "game/end/level_win.h"
#include "game/level/track_objects.h"

namespace {
// Past the top step the climber aims just short of the level-win set.
constexpr float kShortOfLevelWin = 1.0f;
// A wealth on a whole step aims a little into it, so it never rests on the step's very edge.
constexpr float kLeastIntoStep = 0.1f;
// A normalized wealth above this reaches the vehicle (the top outfit, nearly full).
constexpr float kVehicleWealth = 4.8f;

glm::vec3 LocalOf(const SegmentGoal& goal, const glm::vec3& world) { return goal.GetObject().InverseTransformPoint(world); }

SegmentGoal* GoalOfGate(engine::Object& gate) { return gate.GetComponentInParent<SegmentGoal>(); }

// The rider plays on the climber's values, character, shakes and report.
void HandOver(const Player& player, PlayerLevelWin& rider) {
  rider.variables = player.variables;
  rider.gameState = player.gameState;
  rider.earnings = player.earnings;
  rider.characterTemplate = player.wiring.characterTemplate;
  rider.shake = player.wiring.shake;
  rider.onEvent = player.onEvent;
  rider.vehicleStarted = player.wiring.winVehicleStarted;
  if (auto* bike = rider.GetObject().GetComponent<WinVehicleSuperBike>()) {
    const engine::TemplateRef* chosen = player.wiring.characterTemplate ? player.wiring.characterTemplate() : nullptr;
    // Compared by address: the template getter must return the entry of the variables' own list,
    // since a copy would never match. The result is captured now, so a later change of character
    // doesn't reach the bike.
    const bool female = chosen && player.variables && player.variables->player.characters.size() > 1 &&
                        chosen == &player.variables->player.characters[1];
    bike->characterIndex = [female] { return female ? 1 : 0; };
  }
}
}  // namespace

// Prefers the spawn point, then the last step that still exists, then the segment's origin.
glm::vec3 GetHelicopterLocalPosition(const SegmentGoal& goal) {
  if (const engine::Object* spawn = goal.levelWinSpawn.Get()) return LocalOf(goal, spawn->Position());
  for (auto it = goal.steps.rbegin(); it != goal.steps.rend(); ++it)
    if (const GoalFloor* f = it->Get()) return LocalOf(goal, f->FloorPosition());
  return glm::vec3(0.0f);
}

glm::vec3 GetSpotFromNormalizedSteps(const SegmentGoal& goal, float normalizedSteps) {
  const int count = static_cast<int>(goal.steps.size());
  BR_ASSERT(count > 0, "the goal segment has no steps; give its GoalStairs at least as many steps as the character has outfits");
  const float n = std::max(0.0f, normalizedSteps);
  const int i = std::min(static_cast<int>(std::floor(n)), count - 1);
  const GoalFloor* a = goal.steps[static_cast<size_t>(i)].Get();
  const glm::vec3 A = a ? LocalOf(goal, a->FloorPosition()) : glm::vec3(0.0f);
  glm::vec3 B;
  if (i + 1 < count && goal.steps[static_cast<size_t>(i + 1)])
    B = LocalOf(goal, goal.steps[static_cast<size_t>(i + 1)]->FloorPosition());
  else
    B = GetHelicopterLocalPosition(goal) - glm::vec3(0, 0, kShortOfLevelWin);
  // Keeps the spot level with its own step, so the height changes only from step to step, not
  // along one.
  B.y = A.y;
  return A + (B - A) * std::clamp(n - static_cast<float>(i), 0.0f, 1.0f);
}

GoalClimbPlan PlanGoalClimb(float normalizedWealth, const glm::vec3& spot, int notes, float layerHeight, int notesPerLayer) {
  GoalClimbPlan plan;
  plan.willReachWinVehicle = normalizedWealth > kVehicleWealth;
  const int perLayer = std::max(1, notesPerLayer);
  // The notes kept are the full layers that fit under the spot's height. With y = 3, layers 0.25
  // high and 6 notes each, that is 12 layers and 72 notes; a pile of 100 spends 28, and over z =
  // 14 loses one every 0.5 units.
  const int layers = layerHeight > 0.0f ? static_cast<int>(std::floor(spot.y / layerHeight)) : 0;
  plan.notesKept = std::max(0, layers * perLayer);
  const int spent = notes - plan.notesKept;
  // When the pile holds no more than the notes to keep, the divisor is 1 and the whole distance
  // counts for a single note.
  plan.unitsPrGoalMoneyLost = spot.z / static_cast<float>(spent >= 1 ? spent : 1);
  return plan;
}

// Counts from 1, with 0 meaning before the first step. With floors at z 10, 14 and 18, a position
// at 15 gives 2. The last match wins, so the steps must be listed in climbing order.
int GoalStepUnder(const SegmentGoal& goal, const glm::vec3& position) {
  const float z = LocalOf(goal, position).z;
  int step = 0;
  for (size_t i = 0; i < goal.steps.size(); ++i)
    if (const GoalFloor* f = goal.steps[i].Get(); f && z >= LocalOf(goal, f->FloorPosition()).z) step = static_cast<int>(i) + 1;
  return step;
}

void OnGoalTriggered(Goal& goal) {
  if (engine::Object* confetti = goal.confettiHat.Get()) confetti->SetActive(true);
  if (!goal.enterSfx.empty()) engine::AudioService::Instance().Play(goal.enterSfx);
}

void WireGoalClimb(GoalHooks& h) {
  h.entered = [](engine::Object& gate) {
    if (Goal* g = gate.GetComponentInParent<Goal>()) OnGoalTriggered(*g);
  };
  h.plan = [](engine::Object& gate, float normalizedWealth, const MoneyPile& pile, GoalClimbPlan& plan) {
    SegmentGoal* goal = GoalOfGate(gate);
    // Empty stairs are refused here, before GetSpotFromNormalizedSteps would assert on them. The
    // caller's plan is left untouched on false.
    if (!goal || !goal->levelWinSpawn || goal->steps.empty()) return false;
    // Raises 3.0 or 3.05 to 3.1 and leaves 3.4 alone. Only the spot uses the raised value; the
    // vehicle test gets the real wealth.
    const float a = std::max(normalizedWealth, std::floor(normalizedWealth) + kLeastIntoStep);
    const glm::vec3 spot = GetSpotFromNormalizedSteps(*goal, a);
    const glm::ivec2 layer = pile.layerSize;
    plan = PlanGoalClimb(normalizedWealth, spot, pile.Count(), pile.MoneySize().y, layer.x * layer.y);
    return true;
  };
  h.pastLevelWin = [](engine::Object& gate, const glm::vec3& position) {
    SegmentGoal* goal = GoalOfGate(gate);
    if (!goal || !goal->levelWinSpawn) return false;
    // Measured against the level-win set itself, not the aiming point one unit before it.
    return goal->GetObject().InverseTransformPoint(position).z >= GetHelicopterLocalPosition(*goal).z;
  };
  h.vehicleReached = [](engine::Object& gate, Player& player) {
    SegmentGoal* goal = GoalOfGate(gate);
    LevelWin* win = goal && goal->levelWin ? goal->levelWin->GetComponent<LevelWin>() : nullptr;
    PlayerLevelWin* rider = win ? win->GetPlayerLevelWin() : nullptr;
    // Everything the ride needs is checked before the rider is touched, including a path of at
    // least two points, so false leaves it unchanged.
    if (!rider || !win->Spline() || win->Spline()->PointCount() < 2) return false;
    // Must come before Activate, so the rider already has the player's values and callbacks when
    // it starts.
    HandOver(player, *rider);
    rider->Activate();
    return true;
  };
  h.stepAt = [](engine::Object& gate, const glm::vec3& position) {
    SegmentGoal* goal = GoalOfGate(gate);
    return goal ? GoalStepUnder(*goal, position) : 0;
  };
}

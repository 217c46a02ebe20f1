// The goal's side of the climb up the stairs at the end of a normal level: where on the stairs a
// wealth comes to rest, how many notes the climber keeps and how fast it spends the rest, the
// gate's confetti and sound, and the hooks that hand all this to the run's player.
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: none of its own; reads the goal segment the player ran into.
#pragma once

#include <glm/glm.hpp>

#include "game/run/player.h"

class Goal;
class SegmentGoal;

// The level-win set's place in the goal segment's own space; the top step's when the goal has
// no level-win set.
glm::vec3 GetHelicopterLocalPosition(const SegmentGoal& goal);
// A point on step floor(n)'s height, part of the way (the fraction of n) towards the next step,
// or towards the level-win set from the top step. In the goal segment's own space.
glm::vec3 GetSpotFromNormalizedSteps(const SegmentGoal& goal, float normalizedSteps);
// The climb towards `spot` with `notes` on the stack, `layerHeight` the height of one layer of
// `notesPerLayer` notes: the notes kept are those that stack as tall as the spot; the rest are
// spent evenly over the spot's distance along the goal.
GoalClimbPlan PlanGoalClimb(float normalizedWealth, const glm::vec3& spot, int notes, float layerHeight, int notesPerLayer);

// The step (1 the bottom one, 0 before the stairs) whose front a world position has passed.
int GoalStepUnder(const SegmentGoal& goal, const glm::vec3& position);
// The gate was run into: confetti shown, its sound played.
void OnGoalTriggered(Goal& goal);
// Sets the player's goal hooks to this layer's functions; keeps a `vehicleReached` already set.
void WireGoalClimb(GoalHooks& hooks);

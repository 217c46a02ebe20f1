// The track-object kinds, one row each: its name, a typed parameter record with the defaults of the
// content format, the reader that fills the record from a segment file's object (checking every
// field and its limits) and the builder that makes the object from the record. Level content checks
// objects with the same reader the builder uses, so the two cannot drift. Adding a kind means
// adding a row here; no level file changes.
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: the rows are registered once at start-up into the level's kind table
// (game/level/track_kind.h) and engine::Templates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "game/level/level_content.h"
#include "game/run/track_objects.h"

// Parameters of each kind, as a segment file gives them (placement aside). Every default
// here is the one the content format promises.
struct PickupParams {
  int32_t value = 1;
};
struct NoParams {};
struct AreaParams {  // red floors and walls: a box laid along the track from the object's spot
  float length = 0.0f;  // required
  float width = 0.0f;   // required
  float height = 1.5f;  // walls only
};
struct TaxGateParams {
  float tax = kDefaultTax;
  float width = kTrackWidth;
};
struct EnemyParams {
  BaseAnimation animation = BaseAnimation::Idle;
  float speed = 1.0f;
  float offset = 0.0f;  // normalised start time of its animation
  float walk = 2.0f;    // half-length (WalkStraight) or radius (WalkCircle) of its own path
  std::vector<glm::vec3> path;  // or its own path's points (two at least); empty: from `walk`
};
struct MultiplierParams {
  std::vector<float> pitches{0.0f, 1.0f, 2.0f, 3.0f};  // semitones, cycled per pickup
};
struct SlotMachineParams {
  std::vector<int32_t> values;  // required, not empty
};
struct SurfboardParams {
  int32_t value = kDefaultObstacleValue;
};
struct JumpPadParams {
  float distance = kDefaultJumpDistance;
};
struct WidthParams {  // gates and checkpoints across the track
  float width = kTrackWidth;
};
struct GoalStairsParams {
  int32_t steps = kMinGoalSteps;  // required
  float stepHeight = 0.6f;
  float stepDepth = 2.0f;
  float width = kTrackWidth;
  bool levelWin = true;
  // How deep the gate's volume reaches along the track: the bonus slide comes in fast enough
  // to pass a thin one between two physics steps.
  float triggerDepth = 0.5f;
};
struct BonusGoalParams {  // the bonus level's goal, standing where its GoalStairs stand
  int32_t steps = kMinGoalSteps;  // the stairs' own numbers, so the middle walk climbs them
  float stepHeight = 0.6f;
  float stepDepth = 2.0f;
  float spread = 2.7f;  // the side piles' distance from the centre line
  float triggerDepth = 0.5f;  // as the stairs' gate
};

// Registers every kind (idempotent). Call once at start-up, before level content is loaded.
void RegisterTrackKinds();

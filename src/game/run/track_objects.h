// Track objects of the run: the components that mark what a trigger volume is and carry the data
// fields of their kind (values, tax, jump distance, enemy animation...). How each one reacts when
// the player touches it comes with the run's contact handling (docs/levels.md lists which reactions
// are still to come). The kinds that the level's own rules touch (keys, collectibles, checkpoints,
// the stock gate, the goal stairs) are in game/level/track_objects.h.
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: components live with their level.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/entity.h"
#include "game/level/track_objects.h"

// Defaults of the content format, shared by the components and their kinds' parameters.
inline constexpr float kDefaultTax = -20.0f;          // percent: the wealth drops to 80 %
inline constexpr float kDefaultJumpDistance = 6.0f;   // path distance of a jump pad's jump
inline constexpr int32_t kDefaultObstacleValue = -1;  // a surfboard costs one note

class MoneyPickup : public Collectible {};
class NegativePickup : public Collectible {};
class PickupOther : public Pickup {};
class ObstacleBase : public engine::Component {
 public:
  int32_t value = kDefaultObstacleValue;
};
class ObstacleSlotMachine : public ObstacleBase {
 public:
  std::vector<int32_t> possibleValues;
};
class ObstacleSurfboard : public ObstacleBase {};

class MoneyBag : public engine::Component {
 public:
  static constexpr int32_t MAX_SPAWN = 8;
  static constexpr float FORCE = 30.0f;
};

class JumpPad : public engine::Component {
 public:
  engine::Ref<engine::Object> jumpEndMarker;
  float jumpDistance = kDefaultJumpDistance;
  float JumpDistance() const { return jumpDistance; }
};

enum class BaseAnimation : int32_t { Idle = 0, WalkCircle = 1, WalkStraight = 2 };
const char* ToString(BaseAnimation a);

class Enemy : public engine::Component {
 public:
  BaseAnimation baseAnimation = BaseAnimation::Idle;
  float normalizedAnimatonOffset = 0.0f;
  float speed = 1.0f;
};

class Multiplier : public engine::Component {
 public:
  std::vector<float> sfxPitches{0.0f, 1.0f, 2.0f, 3.0f};
};

class TaxGate : public engine::Component {
 public:
  engine::Ref<engine::Object> visuals;
  float tax = kDefaultTax;
  float Tax() const { return tax; }
};

// Marks a red floor (its box sits on the RedFloor layer) and a wall (WallTrigger); the player
// probes them every frame.
class RedFloorArea : public engine::Component {};
class Wall : public engine::Component {};

class BonusStartGate : public engine::Component {};

// The autopilot: plays a run like a player, through finger events only. It looks ahead along
// the player's path (into the next segments past each junction), scores lanes across the track
// by the track objects it will meet, and steers for money and multipliers, away from red
// floors, walls, enemies, surfboards, negative pickups and tax gates; it picks a stock gate's
// better-looking half. Its skill (0..1) adds a reaction delay, a wandering thumb and a slower
// finger, so 0.5 plays like an average player and 1 (the default) like a sharp one. Every draw
// comes from its own seeded generator: the same seed and skill give the same run.
// How it looks ahead and the skill model: docs/autopilot.md. Its numbers are content
// (assets/tuning/autopilot.json).
// May include the engine, game/core, game/level and the run's own files; never higher layers.
// State: one autopilot per autoplay; the track map it caches lives for one level and is
// rebuilt when the player runs on another level.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/content/content_reader.h"
#include "engine/scene/entity.h"
#include "engine/spline/spline_tracer.h"
#include "game/core/random.h"
#include "game/run/pilot_choices.h"
#include "game/run/run_driver.h"

namespace engine {
class Collider;
class SplinePath;
}  // namespace engine
class BonusGoalTap;
class LevelBase;
class GatePart;

// What the autopilot can meet on the track, each with a weight in the tuning.
enum class TrackThing : uint8_t {
  Money, Multiplier, MoneyBag, Key, JumpPad, SlotMachine,  // worth running into (or neutral)
  Negative, RedFloor, Wall, Enemy, Surfboard, Tax,         // worth avoiding
  StockGate,                                               // the pick: scored by the chosen half
  Count
};
const char* ToString(TrackThing thing);
// What a trigger volume is, by its layer and the component the contact handling looks for
// there; `value` scales its weight: a money pickup's value, a surfboard's cost in notes, a slot
// machine's mean prize (1 otherwise). Nothing for other volumes.
std::optional<TrackThing> ClassifyTrackThing(const engine::Collider& volume, float& value);

struct AutopilotTuning {
  SkillRange lookAhead;      // path units scored ahead of the player
  float step = 1.0f;         // path units per row of the lane grid
  int32_t lanes = 9;         // lanes across the track, edge to edge
  // Beyond the player's own radius: how far off a thing to avoid must stay, and how far
  // inside a thing to take must come, to count as met.
  float avoidMargin = 0.15f;
  float takeMargin = 0.1f;
  float planSpeedShare = 0.6f;  // share of the finger's speed the plan counts on (time to spare)
  float moveCost = 0.05f;    // per lane changed, so the autopilot does not weave for nothing
  float lateMoveCost = 0.1f;  // extra share of moveCost per row ahead: it moves early, not last minute
  float distanceFalloff = 0.97f;  // weight kept per row further ahead (near things count more)
  float gateWeight = 40.0f;       // for the chosen half of a stock gate (the other gets minus)
  std::array<float, static_cast<size_t>(TrackThing::Count)> weights{};
  SkillRange fingerSpeed;    // lateral units per second the finger can move the player
  SkillRange reactionDelay;  // seconds from seeing to acting
  SkillRange aimNoise;       // units: how far the thumb wanders from where it means to be
  float aimNoiseTime = 0.6f;  // seconds the wander takes to change course
  SkillRange betterGateChance;  // chance of choosing the better-looking stock
  float tapInterval = 0.5f;     // seconds between two taps on a screen
  MeterTapTuning meterTap;      // its timing on the tap-time meter (pilot_choices.h)
};

// Reads assets/tuning/autopilot.json. False with the problems in `errors`.
bool LoadAutopilotTuning(const std::filesystem::path& assetsDir, AutopilotTuning& out, engine::ContentErrors& errors);
// Registers the "autopilot" content check (the file is checked with the rest of the content).
void RegisterAutopilotContentCheck();

// The track objects of one level in path space, gathered once per level: each segment's
// things with the stretch of its path they cover and how far they reach to either side.
class TrackMap {
 public:
  struct Item {
    TrackThing thing = TrackThing::Money;
    float from = 0.0f, to = 0.0f;    // path distance on the segment's path
    float left = 0.0f, right = 0.0f;  // lateral offsets it covers (right positive)
    float value = 1.0f;               // scales its weight (ClassifyTrackThing)
    float worst = 0.0f;               // a slot machine's worst loss (positive), else 0
    float percent = 0.0f;             // a tax gate's change of the wealth, in percent
    float jump = 0.0f;                // a jump pad's jump, in path units
    bool area = false;                // met on every row it covers (floors, walls, walkers)
    const GatePart* gateLeft = nullptr;  // a stock gate's left half
    // A walker (an enemy on a path of its own): where it will be is foreseen from its
    // follower; `offset` is its volume's centre from the walker, `half` its half extents,
    // `origin` and `across` the track's centre and right at `from`..`to`.
    engine::Ref<engine::SplineFollower> walker;
    glm::vec3 offset{0.0f}, half{0.0f}, origin{0.0f}, across{1.0f, 0.0f, 0.0f};
  };
  struct Track {
    const engine::SplinePath* path = nullptr;
    float length = 0.0f;
    std::vector<Item> items;  // by `from`
  };

  // Walks the level's segments (in track order) and their track objects' colliders.
  void Build(const LevelBase& level);
  const LevelBase* Level() const;
  const std::vector<Track>& Tracks() const { return tracks_; }
  // The index of the segment whose path is `path`, or -1.
  int IndexOf(const engine::SplinePath* path) const;

 private:
  engine::Ref<LevelBase> level_;
  std::vector<Track> tracks_;
};

class Autopilot : public RunDriver {
 public:
  // Where the screen on show wants a tap (its next or continue button), in screen pixels, or
  // nothing while no screen waits for one. The autoplay sets it (screen_tapper.h).
  using ScreenTapFinder = std::function<std::optional<glm::vec2>()>;

  Autopilot(const AutopilotTuning& tuning, float skill, int32_t seed);

  void Drive(Player& player, engine::TouchInput& touch, double t) override;
  // A new level begins: the finger of the last one is lifted and old plans are dropped (the
  // generator carries on, so a run of levels stays one sequence of draws).
  void Begin(engine::TouchInput& touch);

  ScreenTapFinder screenTap;

  float Skill() const { return skill_; }
  // The lateral offset the last decision aimed for (before delay and wander), for tests.
  float PlannedX() const { return planned_; }
  const TrackMap& Map() const { return map_; }

 private:
  bool TapScreen(engine::TouchInput& touch, double t);
  // At the bonus goal: taps when the goal's pointer is over the biggest pile.
  void TapBonusGoal(Player& player, engine::TouchInput& touch);
  // The tap control of the goal `gate` belongs to (a bonus goal's), or null.
  BonusGoalTap* GoalTap(engine::Object* gate);
  void Steer(Player& player, engine::TouchInput& touch, double t, double dt);
  float Plan(const Player& player);
  void FillGrid(int track, float distance, float runSpeed);
  void AddItem(const TrackMap::Item& item, float start, float runSpeed);
  void CoverLanes(int first, int last, float left, float right, float weight);
  int BestLane(float current, float runSpeed);
  float Wander(double t, double dt);
  bool ChooseLeftHalf(const GatePart* left);
  float LaneX(int lane) const;

  const AutopilotTuning& tuning_;
  float skill_;
  KovraBase::SeededRandom rng_;
  TrackMap map_;
  SteeringFinger finger_;
  int rows_ = 0;
  float maxX_ = 0.0f;
  float radius_ = 0.0f;  // the player's contact radius
  float wealth_ = 0.0f;  // the player's wealth this frame (what a gamble may cost)
  std::vector<float> grid_, value_;  // rows x lanes
  std::deque<std::pair<double, float>> plans_;  // (time planned, x), for the reaction delay
  float planned_ = 0.0f;
  float wander_ = 0.0f, wanderTarget_ = 0.0f;
  double nextWander_ = 0.0, lastTap_ = -1e9, lastT_ = 0.0;
  // A tap is finger 1 down for one frame, then up where it went down.
  bool tapDown_ = false;
  glm::vec2 tapAt_{0.0f};
  std::vector<std::pair<const GatePart*, bool>> gateChoices_;  // a gate's left half, chose left
  engine::Ref<engine::Object> goalGate_;  // the goal gate GoalTap last looked under
  engine::Ref<BonusGoalTap> goalTap_;
};

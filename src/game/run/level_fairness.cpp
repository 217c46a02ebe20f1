#include "game/run/level_fairness.h"

#include <algorithm>
#include <cstddef>

#include <fmt/format.h>

#include "game/core/variables.h"
#include "game/run/autopilot.h"
#include "game/run/track_objects.h"

namespace {

constexpr float kBagNotes = static_cast<float>(MoneyBag::MAX_SPAWN);  // a money bag drops one note per spawn
// Red-floor slices closer than this, along or across the path, belong to one floor.
constexpr float kFloorJoin = 0.6f;
// A lane this wide beside a red floor lets a player pass it; one who strays onto it is off
// again within this many seconds.
constexpr float kFreeLane = 0.8f;
constexpr float kStrayOnFloor = 1.0f;

// What meeting `item` costs, 0 for things that cost nothing.
float LossOf(const TrackMap::Item& item) {
  switch (item.thing) {
    case TrackThing::Enemy: return kEnemyLoss;
    case TrackThing::Negative: return kNegativeLoss;
    case TrackThing::Surfboard: return item.value;
    case TrackThing::SlotMachine: return item.worst;
    case TrackThing::Money: return item.value < 0.0f ? -item.value : 0.0f;
    default: return 0.0f;
  }
}

// One red floor as met in path order: its slices joined while they touch along the path and
// overlap across it, with the stack a perfect run held where it began.
struct FloorMet {
  float from = 0.0f, to = 0.0f, left = 0.0f, right = 0.0f, stackAtStart = 0.0f;
};

// Walks one segment's things in path order, keeping the perfect stack and noting the faults.
struct FairnessWalk {
  float stack = 0.0f;
  float floorCostPerUnit = 0.0f;  // red floor: money lost per unit crossed at run speed
  float runSpeed = 1.0f;
  float maxX = 0.0f;              // the running width either side of the centre line
  std::vector<FloorMet> floors;   // floors still being met
  float jumpFrom = -1.0f, jumpTo = -1.0f;  // the last jump pad's jump on this segment
  std::vector<UnfairLoss> faults;

  void Check(int segment, float at, const char* kind, float loss, float held) {
    if (loss > 0.0f && loss >= held) faults.push_back(UnfairLoss{segment, at, kind, loss, held});
  }

  // A floor across the whole running width is crossed end to end by a run that misses its
  // jump; one with a free lane beside it costs a second on it (a player who strays onto it
  // steers off within that).
  void CloseFloor(int segment, const FloorMet& f) {
    const bool across = f.left <= -maxX + kFreeLane && f.right >= maxX - kFreeLane;
    // A jump over a floor must land past it: a perfect run cannot dodge where it lands.
    if (across && f.from >= jumpFrom && f.from <= jumpTo && jumpTo < f.to)
      faults.push_back(UnfairLoss{segment, jumpTo, "jumpPad landing on redFloor", (f.to - jumpTo) * floorCostPerUnit, 0.0f, true});
    const float crossed = across ? f.to - f.from : std::min(f.to - f.from, runSpeed * kStrayOnFloor);
    Check(segment, f.from, "redFloor", crossed * floorCostPerUnit, f.stackAtStart);
  }

  void AddFloorSlice(const TrackMap::Item& item) {
    for (FloorMet& f : floors)
      if (item.from <= f.to + kFloorJoin && item.left <= f.right + kFloorJoin && item.right >= f.left - kFloorJoin) {
        f.to = std::max(f.to, item.to);
        f.left = std::min(f.left, item.left);
        f.right = std::max(f.right, item.right);
        return;
      }
    floors.push_back(FloorMet{item.from, item.to, item.left, item.right, stack});
  }

  void CloseFloorsBefore(int segment, float at) {
    for (size_t i = 0; i < floors.size();) {
      if (at > floors[i].to + kFloorJoin) {
        CloseFloor(segment, floors[i]);
        floors.erase(floors.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
  }

  void Segment(int index, const std::vector<TrackMap::Item>& items) {
    jumpFrom = jumpTo = -1.0f;
    for (const TrackMap::Item& item : items) {
      CloseFloorsBefore(index, item.from);
      if (item.thing == TrackThing::RedFloor) {
        AddFloorSlice(item);
        continue;
      }
      if (item.thing == TrackThing::JumpPad) {
        jumpFrom = item.from;
        jumpTo = item.from + item.jump;
      }
      Check(index, item.from, ToString(item.thing), LossOf(item), stack);
      if (item.thing == TrackThing::Money && item.value > 0.0f) stack += item.value;
      if (item.thing == TrackThing::MoneyBag) stack += kBagNotes;
      if (item.thing == TrackThing::Tax) stack *= 1.0f + item.percent / 100.0f;
    }
    CloseFloorsBefore(index, 1e30f);
  }
};

}  // namespace

std::string UnfairLoss::Line() const {
  if (unavoidable) return fmt::format("segment {} at {:.1f}: {} costs {:.0f} even on a perfect run", segment, at, kind, loss);
  return fmt::format("segment {} at {:.1f}: {} costs {:.0f}, a perfect run holds at most {:.0f} there", segment, at, kind,
                     loss, perfectStack);
}

std::vector<UnfairLoss> FindUnfairLosses(const LevelBase& level, const Variables& variables, float startMoney) {
  TrackMap map;
  map.Build(level);
  FairnessWalk walk;
  walk.stack = startMoney;
  const float speed = std::max(variables.player.speed, 0.1f);
  walk.floorCostPerUnit = 1.0f / (speed * std::max(variables.player.timePrRedLoss, 1e-3f));
  walk.runSpeed = speed;
  walk.maxX = variables.player.maxX;
  const std::vector<TrackMap::Track>& tracks = map.Tracks();
  for (size_t i = 0; i < tracks.size(); ++i) walk.Segment(static_cast<int>(i), tracks[i].items);
  return walk.faults;
}

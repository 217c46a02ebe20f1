// Headless autoplay: plays levels one after another through the level mode at the fixed frame
// time, with a pilot moving a finger through the touch service as a player would, and
// records how each level ended: "won" (the goal), "died" (the level was lost), or "stuck" (no
// end after kStuckSeconds of game time; the level is rebuilt and play goes on).
// The pilot is the one seam for whatever plays: the autopilot, which reads the track
// (AutopilotPilot), or a steering pattern (SteerPilot).
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: one Autoplay per call; it listens to the game state only while it plays.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/run/autopilot.h"
#include "game/run/pilot_choices.h"
#include "game/run/run_script.h"

namespace engine {
class Scene;
class TouchInput;
}  // namespace engine
class LevelMode;
class Player;

// What plays a level: it only ever moves a finger through the touch service.
class LevelPilot {
 public:
  virtual ~LevelPilot() = default;
  // A new level was built: the finger from the last level is lifted.
  virtual void Begin(engine::TouchInput& touch) = 0;
  // Once per frame while the level runs; `t` is the game time since the level was built.
  virtual void Drive(Player& player, engine::TouchInput& touch, double t) = 0;
  // Where the screens want a tap; a pilot that plays the screens taps there. The base ignores it.
  virtual void SetScreenTap(Autopilot::ScreenTapFinder) {}

  // What it chooses where a screen leaves the choice to the player (active while it plays).
  AutopilotChoices choices;
};

// Steers by a pattern of run_script.h ("none", "sine", "t:x,...").
class SteerPilot : public LevelPilot {
 public:
  explicit SteerPilot(SteerScript script) : script_(std::move(script)) {}
  void Begin(engine::TouchInput& touch) override { script_.Release(touch); }
  void Drive(Player& player, engine::TouchInput& touch, double t) override { script_.Drive(player, touch, t); }

 private:
  SteerScript script_;
};

// The autopilot (autopilot.h), keeping its own copy of the tuning. Its choices on screens play
// at its skill, with draws of their own seeded with its seed.
class AutopilotPilot : public LevelPilot {
 public:
  AutopilotPilot(AutopilotTuning tuning, float skill, int32_t seed)
      : tuning_(std::move(tuning)), pilot_(tuning_, skill, seed) {
    choices.skill = pilot_.Skill();
    choices.meterTap = tuning_.meterTap;
    choices.random = KovraBase::SeededRandom(seed);
  }
  void Begin(engine::TouchInput& touch) override { pilot_.Begin(touch); }
  void Drive(Player& player, engine::TouchInput& touch, double t) override { pilot_.Drive(player, touch, t); }
  void SetScreenTap(Autopilot::ScreenTapFinder find) override { pilot_.screenTap = std::move(find); }

 private:
  AutopilotTuning tuning_;
  Autopilot pilot_;
};

struct AutoplayLevel {
  int32_t level = 0;
  bool bonus = false;   // the bonus level (played at the saved level, which it never advances)
  std::string world;
  std::string outcome;  // "won", "died" or "stuck"
  // "goal"; "speed" (a bonus slide that stopped short of the goal); the loss that emptied the
  // stack; "time"
  std::string cause;
  float topSpeed = 0.0f;  // a bonus slide's highest speed
  int32_t wealthAtGoal = 0;
  int32_t goalStep = -1;   // the goal step the climb ended on (-1: no climb)
  std::string vehicle;     // the win vehicle ridden ("" none)
  int32_t flightMoney = 0; // money collected in flight
  int32_t income = 0;   // money earned during the level (the net worth it added: the credit, chest cash, gifts)
  double gameSeconds = 0.0;  // from the level's build to the next one
  double runSeconds = 0.0;   // played: the first touch to the end of the goal climb (or the death)
  int32_t revives = 0;
  std::string firstDeath;  // the cause of the level's first death, revived or not ("" none)
  // Bought at the hub before this level's first touch, by tapping the upgrade buttons the hub
  // names (MainPanel::PilotChoice: the cheaper upgrade while cash covers it); income counts
  // from the first touch, so neither this nor an idle-earnings claim is part of it.
  int32_t upgradesBought = 0;
  int32_t cashSpent = 0;
  // From the level's build to the next one, its end-of-level screens and the hub before it
  // included (economy_watch.h says where each is counted).
  std::map<std::string, int32_t> videosWatched;  // rewarded videos that gave their reward, by placement
  int32_t videos = 0;                            // their sum
  int32_t multipliersWon = 0;
  int32_t giftsTaken = 0;
  int32_t itemsBought = 0;
  int32_t itemsWon = 0;
  int32_t keysSpent = 0;  // chests opened with the player's keys
  int32_t chestsOpened = 0;  // with the player's keys or a more-keys video's
  int32_t prizesWon = 0;     // chests that paid cash or an item
  int32_t itemPrizes = 0;    // the items among them
  int32_t prizeCash = 0;     // the cash of the others
  int32_t pairsUnlocked = 0;
};

struct AutoplayResult {
  std::vector<AutoplayLevel> levels;
  int32_t finalLevel = 0;  // the saved level number afterwards
  int32_t finalCash = 0;
};

inline constexpr double kStuckSeconds = 600.0;

// Plays `count` levels from the level the mode has built. `onLevel` sees each level as it
// ends. The scene runs frames of `dt` game seconds. The pilot is given the screens' taps
// (screen_tapper.h): the autopilot plays through game over and the end of a level like a player,
// making the pilot's choices (its `choices` are the active ones while it plays).
AutoplayResult Autoplay(engine::Scene& scene, LevelMode& mode, LevelPilot& pilot, int count,
                        const std::function<void(const AutoplayLevel&)>& onLevel, float dt = 1.0f / 60.0f);

// The line printed for a level and the JSON report of a whole autoplay.
std::string AutoplayLine(const AutoplayLevel& level);
std::string AutoplayReportJson(const AutoplayResult& result);

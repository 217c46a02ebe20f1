// The fairness rule every level keeps: no single loss on the track is as big as the stack a
// perfect run can hold where it stands, so one mistake never ends a run that was going well.
// A perfect run holds the start money of a new player and every note before the loss (money
// bags count their eight), less what the gates it cannot avoid take (tax). A loss is an
// enemy's 20, a negative note's 5, a surfboard's cost, a slot machine's worst draw, and for a
// red floor at run speed its whole crossing when it spans the running width (a missed jump),
// else one second on it (a player who strays onto it steers off). A jump pad's jump over a red floor
// across the running width must land past its end. Random levels keep it because every segment
// keeps it right after the start segment (docs/balance.md).
// May include the engine, game/core, game/level and the run's own files; never higher layers.
// State: none; a check reads a built, laid-out level.
#pragma once

#include <string>
#include <vector>

class LevelBase;
struct Variables;

struct UnfairLoss {
  int segment = 0;         // index in track order
  float at = 0.0f;         // path distance into that segment
  std::string kind;        // the autopilot's name of the thing ("enemy", "redFloor"...)
  float loss = 0.0f;       // what meeting it costs
  float perfectStack = 0.0f;  // the most a perfect run holds there
  bool unavoidable = false;  // a perfect run meets it too (a jump landing on a red floor)
  std::string Line() const;
};

// The losses of `level` that a perfect run from `startMoney` could not survive.
std::vector<UnfairLoss> FindUnfairLosses(const LevelBase& level, const Variables& variables, float startMoney);

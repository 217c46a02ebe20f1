// Scripted runs: a steering pattern that drives the player through the touch service as a
// finger would, and a report of the run as JSON lines (a sample every half second of game
// time and a line per event), the same bytes for the same level, pattern and length.
// Steering patterns: "none"; "sine" (a slow weave across the track); or "t:x,t:x,..." — from
// game time t (seconds) on, aim for lateral offset x (units, right positive).
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: one script and one report per run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/run/run_driver.h"

namespace engine {
class SplinePath;
}  // namespace engine
class Player;
struct StockPlay;
enum class StockPlayStep : uint8_t;
struct Encounter;

class SteerScript : public RunDriver {
 public:
  // Parses a pattern; nullopt with `error` set (one sentence) when it is not one.
  static std::optional<SteerScript> Parse(std::string_view pattern, std::string& error);

  // The lateral offset the pattern wants at game time t, or nullopt for "no steering".
  std::optional<float> WantedAt(double t) const;
  // Moves the finger so the player aims for the pattern's offset this frame (presses first
  // when no finger is down yet).
  void Drive(Player& player, engine::TouchInput& touch, double t) override;
  // Lifts the finger if it is down; the next Drive presses again.
  void Release(engine::TouchInput& touch);

 private:
  enum class Kind { None, Sine, Points } kind_ = Kind::None;
  std::vector<std::pair<double, float>> points_;
  SteeringFinger finger_;
};

class RunReport {
 public:
  // `segments` are the level's paths in track order (a sample names the index it runs on).
  RunReport(std::string* out, std::vector<const engine::SplinePath*> segments, double startTime = 0.0)
      : out_(out), segments_(std::move(segments)), startTime_(startTime) {}
  double StartTime() const { return startTime_; }
  // Call once per frame after the frame ran; writes the half-second samples.
  void Sample(const Player& player, double t);
  // One event line (the player's own events and the outfit changes seen by Sample).
  void Event(const Player& player, double t, std::string_view event);
  // The stock board's hook: notes the wealth before the result is applied, and writes the
  // play's line ("event":"stock": company, duration, result in percent, wealth before and after).
  void Stock(const Player& player, double t, const StockPlay& play, StockPlayStep step);
  // One line per encounter: what was met, the money it moved, the wealth and the stack's
  // notes after it (the notes the wealth calls for), the loss tag or company.
  void Encounter(const Player& player, double t, const ::Encounter& encounter);
  // An analytics design event of the run ("PlayerDeath:RedFloor").
  void Design(double t, const std::string& name);

 private:
  void Line(const std::string& text);
  int SegmentIndex(const Player& player) const;
  std::string* out_;
  std::vector<const engine::SplinePath*> segments_;
  double startTime_ = 0.0;
  double nextSample_ = 0.0;
  int lastOutfit_ = -2;
  float wealthBeforeStock_ = 0.0f;
};

// A number with `digits` decimals and never "-0": the same value always gives the same bytes.
std::string FixedText(double v, int digits);

// The name a game state has in the report ("Start", "Ingame", ...): its ToString.
const char* GameStateName(int state);

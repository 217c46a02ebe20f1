// Replays: every input of a run as it reached the touch service's injection point (the one
// place the platform, scripts and the autopilot all inject), with the frame it came before,
// plus what the run started from (the game's version, the level, the seed, the frame time and
// the starting save) and what it ended in (the final state and its hash). Playing the inputs
// back into the same start gives the same final state, so the hash checks the replay.
// The file format is in docs/autopilot.md.
// May include the engine, game/core and the run's own files; never higher layers.
// State: a recorder and a replay driver live for one run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/touch_input.h"
#include "engine/value/event.h"
#include "game/core/values.h"
#include "game/run/run_driver.h"

namespace engine {
class AssetSet;
}
struct SaveData100;
#include "game/run/run_session.h"

struct ReplayInput {
  uint64_t frame = 0;  // frames of the run played before this input was injected
  engine::TouchPhase phase = engine::TouchPhase::Down;
  int id = 0;
  glm::vec2 position{0.0f};
  bool operator==(const ReplayInput&) const = default;
};

struct Replay {
  // What was recorded: "run", one level in a run world of its own (the autopilot's level, the
  // window's --record); "game", the whole game booted headless (scripts, autoplays of many
  // levels): level mode, screens, the simulated channel and the save manager, the device clock
  // pinned to `clockMs` at the start and moving with the frames' real time.
  std::string kind = "run";
  std::string game;     // the version of the game that recorded it
  int32_t level = 1;
  LevelType type = LevelType::Normal;
  int64_t seed = 0;     // of the shared generator
  float frameTime = 0.0f;
  // The touch service's screen: steering turns pixels into inches by its dpi.
  glm::vec2 screenSize{0.0f};
  float dpi = 0.0f;
  std::string save;     // the starting save record, as JSON text
  // "game" only: the preferences file (JSON text), the channel asked for ("" : the config's),
  // the channel SDK's config (JSON text) and the device clock at the start.
  std::string prefs = "{}";
  std::string channel;
  std::string sdkConfig = "{}";
  int64_t clockMs = 0;
  std::vector<ReplayInput> inputs;
  uint64_t frames = 0;  // frames the run played
  std::string finalState;  // FinalStateText of the end
  std::string hash;        // StateHash of finalState, 16 hex digits
};

// The replay as file text (JSON, one input per line).
std::string WriteReplay(const Replay& replay);
// Reads file text. Nothing, with one plain sentence in `error`, for text that is cut short or
// damaged, not a replay, or recorded by another version of the game (`gameVersion`).
std::optional<Replay> ReadReplay(std::string_view text, std::string_view gameVersion, std::string& error);

// The run's end as one JSON line: outcome, frames, where the player is, wealth, stack, outfit.
std::string FinalStateText(const Player& player, const RunOutcome& outcome);
// FNV-1a (64-bit) of the text, as 16 lowercase hex digits.
std::string StateHash(std::string_view text);

// A run played headless from a replay's start (level, type, seed, save), with its inputs as
// recorded at the touch service and its end.
struct PlayedRun {
  bool played = false;  // false: the level or its player could not be built (`error` says why)
  std::string error;
  RunOutcome outcome;
  std::vector<ReplayInput> inputs;
  std::string finalState;
  std::string hash;
};
// Game seconds after which a run that has not ended is stopped as stuck.
inline constexpr double kMaxRunSeconds = 600.0;

// Plays `start`'s level in a run world of its own with the loaded game content in `assets`:
// the shared generator seeded with `start.seed`, the player's start from `start.save`, and
// `driver` before every frame, until the run ends (goal, death, or stuck). A start with a
// screen (size and dpi above 0) gives it to the touch service; the screen the run had is
// written back into `start`.

// With `exact`, it plays exactly `start.frames` frames (a replay of a recording).
PlayedRun PlayFromStart(engine::AssetSet& assets, Replay& start, RunDriver& driver, bool exact = false);

// The replay's starting save record (fields that do not read take a new record's values).
SaveData100 StartingSave(const Replay& replay);
// Readies a run's touch service for a replay: the recorded screen, and the platform held off.
void PrepareReplayTouch(engine::TouchInput& touch, const Replay& replay);

// Records what is injected into a touch service while it lives, stamped with the frames the
// scene has run since Start.
class ReplayRecorder {
 public:
  void Start(engine::TouchInput& touch);
  void Stop() { connection_.Disconnect(); }
  const std::vector<ReplayInput>& Inputs() const { return inputs_; }

 private:
  void Record(const engine::InjectedTouch& e);
  engine::Ref<engine::TouchInput> touch_;
  uint64_t startFrame_ = 0;
  std::vector<ReplayInput> inputs_;
  engine::Connection connection_;
};

// Injects one recorded input into the touch service, as it was injected when recorded.
void InjectReplayInput(engine::TouchInput& touch, const ReplayInput& input);

// Plays recorded inputs back: before frame k of the run it injects the inputs stamped k.
class ReplayDriver : public RunDriver {
 public:
  explicit ReplayDriver(const std::vector<ReplayInput>& inputs) : inputs_(inputs) {}
  void Drive(Player& player, engine::TouchInput& touch, double t) override;
  // Inputs not played yet (stamped past the frames run).
  size_t Remaining() const { return inputs_.size() - next_; }

 private:
  const std::vector<ReplayInput>& inputs_;
  size_t next_ = 0;
  uint64_t frame_ = 0;
};

// Recordings of the whole game: a script (headless, offscreen, or in the window at the fixed
// frame time) or an autoplay of many levels, kept as the inputs that reached the touch service
// (the hub's taps among them) with what the game started from: the save, the preferences, the
// channel and its SDK config, the seed and the device clock. A replay boots the game headless
// into that start in a folder of its own and plays the inputs to the same final state.
// The device clock is pinned: idle earnings and the save's dates read it, so a recorded game
// runs on a clock that starts where the recording started and moves with the frames' real
// time, and its replay runs on the same clock (docs/autopilot.md says what this leaves out).
// May include the engine and every game layer. State: one recording or replay per run.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/options.h"
#include "game/run/replay.h"

namespace app {

struct Game;

class GameRecording {
 public:
  // The start, read from the save folder and the channel's config as they are now; nothing,
  // after one line on stderr, when either cannot be read.
  static std::optional<GameRecording> Begin(const Options& options, const std::filesystem::path& assetsDir);
  // The device clock's instant at the start: boot the game with it.
  std::chrono::system_clock::time_point Clock() const;
  // Right after boot (and after the screen is set), before the first frame.
  void Listen(Game& game);
  // After the last frame, before the game quits: writes the file. 0, or 1 after a line on
  // stderr when it cannot be written.
  int Write(Game& game, const std::string& file);

 private:
  Replay replay_;
  ReplayRecorder recorder_;
  uint64_t startFrame_ = 0;
};

// The whole game's end as one JSON line: frames, level builds, the game state, the panel on
// show, the player (where, wealth, notes) and the save record.
std::string GameFinalState(Game& game, uint64_t frames);

// Plays a recording of the whole game back headless; prints the final state and its hash.
// 1 when it cannot be played or no longer gives the recorded hash (said plainly).
int PlayGameReplay(const std::filesystem::path& assetsDir, const Replay& replay, const std::string& file);

}  // namespace app

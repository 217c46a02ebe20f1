// Headless runs played by the autopilot (recorded to a replay file or not) and the playback of
// replay files. Until the level mode's autoplay takes over, `--headless --record FILE` and
// `--headless --autopilot-skill S` play one level (--level, else the saved level).
// State: each call builds its own run world and ends with it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "app/options.h"

namespace engine {
class AssetSet;
}
class LevelPilot;

namespace app {

// The seed of headless runs (the shared generator and the autopilot) when --seed gives none.
inline constexpr uint32_t kHeadlessSeed = 20261223;

// The level mode's autoplay played by the autopilot (--autopilot-skill, --seed); null after
// the content problems are printed when its tuning does not load.
std::unique_ptr<LevelPilot> MakeAutoplayPilot(const Options& options, const std::filesystem::path& assetsDir);

// Plays one level with the autopilot and prints its end; writes the replay when --record asks.
// Exit code 0, or 1 when the save cannot be read, the level cannot be played or the replay
// file cannot be written.
int RunAutopilotLevel(const Options& options, const std::filesystem::path& assetsDir, engine::AssetSet& assets);

// `--record FILE` in the window: the player plays the level (--level, else the saved one) from
// the save on disk, at the fixed frame time so that the recording replays exactly; the replay
// is written when the window closes. Exit code as the window's, or 1 when the save cannot be
// read or the file cannot be written.
int RecordWindow(const Options& options, const std::filesystem::path& assetsDir, engine::AssetSet& assets);

// Plays a replay file back headless, prints its final state and hash; 1 when the file is cut
// short, damaged, from another version of the game, or no longer gives the recorded hash.
// With --window it shows the replay in the window instead (no hash: it is there to watch).
int RunReplay(const Options& options, const std::filesystem::path& assetsDir, engine::AssetSet& assets);

}  // namespace app

/*
 * Plays single levels for the command line, and records and replays them. A Replay carries a run
 * from start to end: RecordingStart fills in level, seed, frame time and save, the autopilot or
 * the window plays, and the finished recording goes to WriteRecording. RunReplay goes the other
 * way: it reads the file, plays the inputs from the stored start and compares the hashes. The
 * functions that run a mode return an exit code and report failures on stderr, which leaves stdout
 * for results.
 */
#include "app/play_modes.h"

#include "app/game_replay.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/content/content.h"
#include "engine/log/format.h"
#include "engine/store/atomic_file.h"
#include "game/core/version.h"
#include "game/level/level.h"
#include "game/level/level_content.h"
#include "game/progress/save_data.h"
#include "game/render/level_viewer.h"
#include "game/progress/save_game_manager.h"
#include "game/run/autopilot.h"
#include "game/run/autoplay.h"
#include "game/run/replay.h"

namespace app {
namespace {

// "won, wealth at goal 57.00, 41.30 game seconds; pickups 40, redFloor 3, stockGate 1".
std::string OutcomeLine(const RunOutcome& o) {
  std::string line = ToString(o.end);
  if (o.end == RunOutcome::End::Won) line += fmt::format(", wealth at goal {:.2f}", o.wealthAtGoal);
  if (o.end == RunOutcome::End::Died) line += fmt::format(" ({})", o.cause.empty() ? "no loss before" : o.cause);
  line += fmt::format(", {:.2f} game seconds; pickups {}", o.gameSeconds, o.pickups);
  // The index doubles as the TrackThing value, so met has to keep the order of that enum. Things
  // met zero times are left out.
  for (size_t i = 0; i < o.met.size(); ++i)
    if (o.met[i]) line += fmt::format(", {} {}", ToString(static_cast<TrackThing>(i)), o.met[i]);
  return line;
}

// The window plays the replay at its fixed step, its inputs in place of the mouse.
int ShowReplay(const Options& o, const std::filesystem::path& assetsDir, engine::AssetSet& assets, const Replay& replay) {
  LevelViewerOptions v;
  v.level = replay.level;
  v.bonus = replay.type == LevelType::Bonus;
  // The viewer gets a pointer, not a copy. The replay belongs to RunReplay, which holds it until
  // the viewer returns.
  v.replay = &replay;
  if (o.size) {
    v.width = o.size->first;
    v.height = o.size->second;
  }
  v.renderer.assetsDir = assetsDir.string();
  return RunLevelViewer(v, assets);
}

// RecordWindow prints the same two lines from its own recording, so a change of format belongs in
// both places.
void PrintEnd(const PlayedRun& run) {
  std::printf("final state: %s\nhash: %s\n", run.finalState.c_str(), run.hash.c_str());
}

// The start of a recorded run: the level (--level, else the saved one), the seed, the fixed
// frame time and the save as it is on disk (read, never written). Nothing, after one line on
// stderr, when the save cannot be read.
std::optional<Replay> RecordingStart(const Options& o) {
  std::string problem;
  const std::optional<SaveData100> save = ReadSaveRecordReadOnly(o.saveDir.value_or(""), problem);
  if (!save) {
    std::fprintf(stderr, "bullrun: the save cannot be read (%s); nothing was played\n", problem.c_str());
    return std::nullopt;
  }
  Replay start;
  start.game = std::string(kGameVersion);
  start.level = o.level.value_or(save->level);
  start.type = o.bonus ? LevelType::Bonus : LevelType::Normal;
  // Without --seed this is a fixed number, so repeated runs from the same save and level start
  // alike.
  start.seed = o.seed.value_or(kHeadlessSeed);
  // RunReplay compares this value for equality, so a changed kFrameTime makes it refuse recordings
  // made before the change.
  start.frameTime = RunSession::kFrameTime;
  // The save travels inside the replay as JSON text, so the file brings its own starting state.
  start.save = SaveDataToJson(*save).dump();
  return start;
}

int WriteRecording(const std::string& file, const Replay& replay) {
  const engine::store::IoResult written = engine::store::WriteFileAtomic(file, WriteReplay(replay), {false, true});
  if (written.ok) return 0;
  std::fprintf(stderr, "bullrun: the replay could not be written to %s: %s\n", file.c_str(), written.error.c_str());
  return 1;
}

}  // namespace

// Returns nullptr after reporting the content errors, so the caller has to test the result.
// Without options the pilot plays at full skill and takes the revive.
std::unique_ptr<LevelPilot> MakeAutoplayPilot(const Options& o, const std::filesystem::path& assetsDir) {
  engine::ContentErrors errors;
  AutopilotTuning tuning;
  if (!LoadAutopilotTuning(assetsDir, tuning, errors)) {
    engine::ReportContentErrors(errors);
    return nullptr;
  }
  auto pilot = std::make_unique<AutopilotPilot>(std::move(tuning), o.autopilotSkill.value_or(1.0f),
                                                static_cast<int32_t>(o.seed.value_or(kHeadlessSeed)));
  pilot->choices.revive = o.autopilotRevive.value_or(true);
  return pilot;
}

// Needs o.record to be set, as it is read without a test at the end. The viewer fills the
// recording through a pointer, and its done flag, false at first, tells whether there is a run to
// write.
int RecordWindow(const Options& o, const std::filesystem::path& assetsDir, engine::AssetSet& assets) {
  std::optional<Replay> start = RecordingStart(o);
  if (!start) return 1;
  ViewerRecording recording{*start, false};
  LevelViewerOptions v;
  v.level = start->level;
  v.record = &recording;
  if (o.size) {
    v.width = o.size->first;
    v.height = o.size->second;
  }
  v.renderer.assetsDir = assetsDir.string();
  // A failed viewer ends the mode with its own exit code, before the recording is looked at or
  // written.
  if (const int code = RunLevelViewer(v, assets)) return code;
  if (!recording.done) {
    std::fprintf(stderr, "bullrun: the window closed before the run began; nothing was recorded\n");
    return 1;
  }
  std::printf("final state: %s\nhash: %s\n", recording.replay.finalState.c_str(), recording.replay.hash.c_str());
  return WriteRecording(*o.record, recording.replay);
}

// The exit code tells whether the level could be played, not how it went: a run that ends in Died
// still prints its outcome and returns 0. Without --record the result is only printed.
int RunAutopilotLevel(const Options& o, const std::filesystem::path& assetsDir, engine::AssetSet& assets) {
  std::optional<Replay> found = RecordingStart(o);
  if (!found) return 1;
  Replay& start = *found;
  engine::ContentErrors errors;
  AutopilotTuning tuning;
  if (!LoadAutopilotTuning(assetsDir, tuning, errors)) return engine::ReportContentErrors(errors);
  Autopilot pilot(tuning, o.autopilotSkill.value_or(1.0f), static_cast<int32_t>(start.seed));
  const PlayedRun run = PlayFromStart(assets, start, pilot);
  if (!run.played) {
    std::fprintf(stderr, "bullrun: %s\n", run.error.c_str());
    return 1;
  }
  std::printf("level %d: %s\n", start.level, OutcomeLine(run.outcome).c_str());
  PrintEnd(run);
  if (!o.record) return 0;
  // The results go in after the run because the same object served as its starting point. The
  // skill is not added: playback feeds the stored inputs through ReplayDriver and needs no
  // autopilot.
  start.inputs = run.inputs;
  start.frames = run.outcome.frames;
  start.finalState = run.finalState;
  start.hash = run.hash;
  return WriteRecording(*o.record, start);
}

int RunReplay(const Options& o, const std::filesystem::path& assetsDir, engine::AssetSet& assets) {
  std::string text, error;
  if (engine::store::ReadWholeFile(o.replay, text, error) != engine::store::ReadStatus::Ok) {
    // An empty error here is reported as a missing file. The string joined for the other case is a
    // temporary that lives until fprintf returns, so its c_str() holds for the call.
    std::fprintf(stderr, "bullrun: the replay %s cannot be read%s\n", o.replay.c_str(),
                 error.empty() ? ": there is no such file" : (": " + error).c_str());
    return 1;
  }
  std::optional<Replay> replay = ReadReplay(text, kGameVersion, error);
  if (!replay) {
    std::fprintf(stderr, "bullrun: the replay %s cannot be played: %s\n", o.replay.c_str(), error.c_str());
    return 1;
  }
  // Compared without a tolerance, and before the branches below, so it also holds for whole-game
  // recordings and for the window.
  if (replay->frameTime != RunSession::kFrameTime) {
    std::fprintf(stderr, "bullrun: the replay %s cannot be played: it was played at %g seconds a frame, this game plays "
                 "headless at %g\n", o.replay.c_str(), replay->frameTime, RunSession::kFrameTime);
    return 1;
  }
  if (replay->kind == "game") {
    if (o.window) {
      std::fprintf(stderr, "bullrun: the replay %s is a recording of the whole game, which plays back headless only; "
                   "leave out --window\n", o.replay.c_str());
      return 1;
    }
    return PlayGameReplay(assetsDir, *replay, o.replay);
  }
  // Leaves before the hash comparison below, so the exit code of a shown replay is the viewer's.
  if (o.window) return ShowReplay(o, assetsDir, assets, *replay);
  ReplayDriver driver(replay->inputs);
  const PlayedRun run = PlayFromStart(assets, *replay, driver, true);
  if (!run.played) {
    std::fprintf(stderr, "bullrun: the replay %s cannot be played: %s\n", o.replay.c_str(), run.error.c_str());
    return 1;
  }
  PrintEnd(run);
  // The state and hash are printed before this test, so a replay that no longer matches still
  // shows where it ended.
  if (run.hash != replay->hash) {
    std::fprintf(stderr,
                 "bullrun: the replay %s no longer gives the recorded result: its inputs end in hash %s, the "
                 "recording ended in %s\n",
                 o.replay.c_str(), run.hash.c_str(), replay->hash.c_str());
    return 1;
  }
  return 0;
}

}  // namespace app

/*
 * Records a whole game's start, its touch inputs and its end state, and plays such a recording
 * back to see whether it ends the same way. Begin comes before the boot, as it captures the save,
 * preferences and clock the game will start from; Listen follows once the scene exists, and Write
 * closes the recording. PlayGameReplay lays that start out in a temporary folder, feeds the inputs
 * in by frame number and compares hashes. Both sides describe the end through GameFinalState, so a
 * change to its text makes earlier recordings mismatch.
 */
#include "app/game_replay.h"

#include <unistd.h>

#include <cstdio>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/boot.h"
#include "app/channel_start.h"
#include "app/play_modes.h"
#include "engine/input/touch_input.h"
#include "engine/log/format.h"
#include "engine/store/atomic_file.h"
#include "game/channel/vesk_channel.h"
#include "game/core/random.h"
#include "game/core/ui_manager.h"
#include "game/core/version.h"
#include "game/progress/save_data.h"
#include "game/progress/save_game_manager.h"
#include "game/progress/save_location.h"
#include "game/run/level_mode.h"
#include "game/run/player.h"
#include "game/run/run_script.h"
#include "game/run/run_session.h"
#include "sdk/sdk_config.h"

namespace app {
namespace {

using SystemClock = std::chrono::system_clock;

// A file's text, or `fallback` when there is no such file.
bool ReadOptionalFile(const std::filesystem::path& path, const std::string& fallback, std::string& text,
                      std::string& error) {
  // A missing file is a normal case and counts as success; only a failed read returns false, with
  // the reason in `error`.
  const engine::store::ReadStatus status = engine::store::ReadWholeFile(path.string(), text, error);
  if (status == engine::store::ReadStatus::Missing) text = fallback;
  return status != engine::store::ReadStatus::Failed;
}

std::string PlayerText(const Player* p) {
  // The JSON literal, so the text stays valid when it is put unquoted into the final state.
  if (!p) return "null";
  const glm::vec3 at = p->GetObject().Position();
  return fmt::format("{{\"state\":\"{}\",\"position\":[{},{},{}],\"wealth\":{},\"notes\":{}}}",
                     GameStateName(static_cast<int>(p->State())), FixedText(at.x, 4), FixedText(at.y, 4),
                     FixedText(at.z, 4), FixedText(p->Earnings(), 4), p->StackHeight());
}

// The replay's own save folder with the recorded save and preferences in it; removed when it goes.
class ReplayFolder {
 public:
  // The process id in the name keeps replays that run at the same time out of each other's
  // folders.
  ReplayFolder() : path_(std::filesystem::temp_directory_path() / fmt::format("bullrun-replay-{}", ::getpid())) {}
  ~ReplayFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ReplayFolder(const ReplayFolder&) = delete;
  ReplayFolder& operator=(const ReplayFolder&) = delete;

  bool Fill(const Replay& r, std::string& error) {
    // Clears whatever an earlier process with the same id left behind. The two folder calls do not
    // report through `ec`; a folder that could not be made shows up as a failed write below.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    std::filesystem::create_directories(path_, ec);
    const nlohmann::json save = nlohmann::json::parse(r.save, nullptr, false);
    // The recording holds the bare save data, so it is wrapped under its key again to give the
    // save file its shape.
    const std::string record = nlohmann::json{{"SaveData100", save}}.dump();
    for (const auto& [name, text] : {std::pair{kSaveFileName, record}, std::pair{kPreferencesFileName, r.prefs}}) {
      const engine::store::IoResult written = engine::store::WriteFileAtomic((path_ / name).string(), text);
      if (!written.ok) {
        error = fmt::format("its start could not be laid out in {}: {}", path_.string(), written.error);
        return false;
      }
    }
    return true;
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

// Prints the reason and returns nothing when any part of the start cannot be read, so no run is
// played that could not be replayed.
std::optional<GameRecording> GameRecording::Begin(const Options& o, const std::filesystem::path& assetsDir) {
  GameRecording rec;
  Replay& r = rec.replay_;
  r.kind = "game";
  r.game = std::string(kGameVersion);
  r.clockMs = std::chrono::duration_cast<std::chrono::milliseconds>(SystemClock::now().time_since_epoch()).count();
  std::string problem;
  const std::optional<SaveData100> save = ReadSaveRecordReadOnly(o.saveDir.value_or(""), problem);
  if (!save) {
    std::fprintf(stderr, "bullrun: the save cannot be read (%s); nothing was played\n", problem.c_str());
    return std::nullopt;
  }
  r.save = SaveDataToJson(*save).dump();
  // Stores the level the boot will really start on: the option wins over the save. The replay
  // passes it back as its own level option.
  r.level = o.level.value_or(save->level);
  // Stored even when it is the default, so the replay does not depend on that default staying the
  // same.
  r.seed = o.seed.value_or(kHeadlessSeed);
  r.frameTime = RunSession::kFrameTime;
  r.channel = o.channel.value_or("");
  const std::filesystem::path dir(o.saveDir.value_or(DefaultSaveDirectory()));
  std::string error;
  // Both files are kept as text, so later edits to the preferences or the channel config do not
  // reach the replay.
  if (!ReadOptionalFile(dir / kPreferencesFileName, "{}", r.prefs, error) ||
      !ReadOptionalFile(SdkConfigFile(o, assetsDir), "{}", r.sdkConfig, error)) {
    std::fprintf(stderr, "bullrun: the run's start cannot be recorded: %s; nothing was played\n", error.c_str());
    return std::nullopt;
  }
  return rec;
}

// Built from the stored milliseconds and not from the finer time read in Begin, so the recorded
// run and its replay can start at exactly the same instant.
SystemClock::time_point GameRecording::Clock() const {
  const auto sinceEpoch = std::chrono::duration_cast<SystemClock::duration>(std::chrono::milliseconds(replay_.clockMs));
  return SystemClock::time_point(sinceEpoch);
}

void GameRecording::Listen(Game& game) {
  engine::TouchInput& touch = *engine::TouchInput::Find(*game.scene);
  replay_.screenSize = touch.ScreenSize();
  replay_.dpi = touch.Dpi();
  // Frames are counted from here: with 3 frames already run now and 103 when Write is called, the
  // recording is 100 frames long.
  startFrame_ = game.scene->GetClock().frameCount;
  recorder_.Start(touch);
}

int GameRecording::Write(Game& game, const std::string& file) {
  recorder_.Stop();
  // The window sets its screen as it opens: the one the inputs were made on is the last.
  const engine::TouchInput& touch = *engine::TouchInput::Find(*game.scene);
  replay_.screenSize = touch.ScreenSize();
  replay_.dpi = touch.Dpi();
  replay_.inputs = recorder_.Inputs();
  // Set before the final state is made, because the frame count is part of that text and so of the
  // hash.
  replay_.frames = game.scene->GetClock().frameCount - startFrame_;
  replay_.finalState = GameFinalState(game, replay_.frames);
  replay_.hash = StateHash(replay_.finalState);
  std::printf("final state: %s\nhash: %s\n", replay_.finalState.c_str(), replay_.hash.c_str());
  const engine::store::IoResult written = engine::store::WriteFileAtomic(file, WriteReplay(replay_), {false, true});
  if (written.ok) return 0;
  std::fprintf(stderr, "bullrun: the replay could not be written to %s: %s\n", file.c_str(), written.error.c_str());
  return 1;
}

// Describes the end as one line of JSON that is hashed as text, so field order and number format
// count. What is absent gets a fixed value: without a level mode there are 0 builds, the state
// Start and a null player; without a save, null.
std::string GameFinalState(Game& game, uint64_t frames) {
  LevelMode* mode = game.levelMode;
  const KovraBase::UiManager* ui = KovraBase::UiManager::InstanceIfRegistered();
  const KovraBase::BasePanel* panel = ui ? ui->GetCurrentPanel() : nullptr;
  const GameStateValue* state = mode ? mode->wiring.gameState : nullptr;
  const GameState now = state ? state->Value() : GameState::Start;
  // The panel's name goes through the JSON library to be quoted and escaped, while the player and
  // the save are finished JSON already.
  return fmt::format("{{\"frames\":{},\"builds\":{},\"state\":\"{}\",\"panel\":{},\"player\":{},\"save\":{}}}", frames,
                     mode ? mode->LevelBuilds() : 0, GameStateName(static_cast<int>(now)),
                     nlohmann::json(panel ? panel->LayoutName() : std::string()).dump(),
                     PlayerText(mode ? mode->GetPlayer() : nullptr),
                     game.save ? SaveDataToJson(game.save->Data()).dump() : std::string("null"));
}

// Returns 0 only when the hashes match; a replay that cannot be played and one that ends
// differently both give 1.
int PlayGameReplay(const std::filesystem::path& assetsDir, const Replay& replay, const std::string& file) {
  auto fail = [&file](const std::string& why) {
    std::fprintf(stderr, "bullrun: the replay %s cannot be played: %s\n", file.c_str(), why.c_str());
    return 1;
  };
  sdk::SdkConfig config;
  std::string error;
  if (!sdk::ParseSdkConfig(replay.sdkConfig, VeskVideoStr::All(), config, error))
    return fail("its channel config does not read (" + error + ")");
  // Declared before the game, so it is destroyed after it: the save folder is still there while
  // the game shuts down.
  ReplayFolder folder;
  if (!folder.Fill(replay, error)) return fail(error);
  Options o;
  o.mode = Mode::Headless;
  o.saveDir = folder.Path().string();
  o.level = replay.level;
  if (!replay.channel.empty()) o.channel = replay.channel;
  // The seed and the SDK session both come before the boot, which builds the level and reads the
  // session's config for the channel bridge.
  KovraBase::Random::InitState(static_cast<uint64_t>(replay.seed));
  StartChannelSdk(o, std::move(config));
  std::unique_ptr<Game> game = BootGame(o, assetsDir, engine::AssetSet::Main(),
                                        SystemClock::time_point(std::chrono::milliseconds(replay.clockMs)));
  if (!game) return fail("the game did not boot");
  engine::TouchInput& touch = *engine::TouchInput::Find(*game->scene);
  PrepareReplayTouch(touch, replay);
  // Inputs stamped k were injected before frame k ran; those stamped with the frame count came
  // after the last frame (a script's closing lift) and are injected as they were.
  size_t next = 0;
  // With 2 frames and inputs stamped 0, 1 and 2, the first two passes each inject one input and
  // run a frame; the third injects the last input and leaves before running another. An input
  // stamped above the frame count is never injected.
  for (uint64_t frame = 0;; ++frame) {
    // `next` only moves forward, so the inputs have to be in frame order; one stamped earlier than
    // its predecessor waits for that predecessor.
    for (; next < replay.inputs.size() && replay.inputs[next].frame <= frame; ++next)
      InjectReplayInput(touch, replay.inputs[next]);
    if (frame >= replay.frames) break;
    game->scene->Frame(replay.frameTime);
  }
  const std::string finalState = GameFinalState(*game, replay.frames);
  const std::string hash = StateHash(finalState);
  std::printf("final state: %s\nhash: %s\n", finalState.c_str(), hash.c_str());
  if (hash == replay.hash) return 0;
  std::fprintf(stderr,
               "bullrun: the replay %s no longer gives the recorded result: its inputs end in hash %s, the recording "
               "ended in %s\n",
               file.c_str(), hash.c_str(), replay.hash.c_str());
  return 1;
}

}  // namespace app

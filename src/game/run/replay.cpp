/*
 * Turns a recorded run into JSON text and back, and plays a run from a recorded start.
 * PlayFromStart restores the save and the seed, builds the world, and lets a driver play while
 * ReplayRecorder notes each injected touch. ReplayDriver is the driver that feeds recorded touches
 * back in frame by frame. The end of a run is reduced to a fixed text and its hash, so two runs
 * can be compared by either. Input frames count from the recorder's start, and they must not
 * decrease for playback to work.
 */
#include "game/run/replay.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/content/asset_set.h"
#include "engine/log/format.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/spline/spline_tracer.h"
#include "game/core/random.h"
#include "game/core/variables.h"
#include "game/level/level_generator.h"
#include "game/progress/save_data.h"
#include "game/run/character.h"
#include "game/run/player.h"
#include "game/run/run_script.h"
#include "game/run/run_session.h"

namespace {

constexpr const char* kFormat = "bullrun-replay";
// ReadReplay demands exactly this number, so raising it makes every earlier recording unreadable.
constexpr int kFormatVersion = 1;
// The order must match engine::TouchPhase: PhaseOf casts an index to the enum and InputLine
// indexes with the enum's value. The loop bound in PhaseOf has to grow with the list.
constexpr const char* kPhaseNames[] = {"down", "move", "up", "back"};

std::optional<engine::TouchPhase> PhaseOf(std::string_view name) {
  for (int i = 0; i < 4; ++i)
    if (name == kPhaseNames[i]) return static_cast<engine::TouchPhase>(i);
  return std::nullopt;
}

// Exact: the float's own value as a double, which reads back to the same float.
std::string Exact(float v) { return nlohmann::json(static_cast<double>(v)).dump(); }

std::string InputLine(const ReplayInput& in) {
  return fmt::format("[{},\"{}\",{},{},{}]", in.frame, kPhaseNames[static_cast<int>(in.phase)], in.id,
                     Exact(in.position.x), Exact(in.position.y));
}

// Appends the entries to out and stops at the first bad one, leaving those already read in place;
// ReadReplay then discards the whole replay. Errors count inputs from 1.
bool ReadInputs(const nlohmann::json& list, std::vector<ReplayInput>& out, std::string& error) {
  for (size_t i = 0; i < list.size(); ++i) {
    const nlohmann::json& e = list[i];
    ReplayInput in;
    const bool shaped = e.is_array() && e.size() == 5 && e[0].is_number_unsigned() && e[1].is_string() &&
                        e[2].is_number_integer() && e[3].is_number() && e[4].is_number();
    // The text is fetched only once the shape is known to be right, because get throws on a wrong
    // type. A wrong shape and an unknown phase name thus end in the same error.
    const std::optional<engine::TouchPhase> phase = shaped ? PhaseOf(e[1].get<std::string>()) : std::nullopt;
    if (!phase) {
      error = fmt::format("input {} is not [frame, \"down|move|up|back\", finger, x, y]", i + 1);
      return false;
    }
    in.frame = e[0].get<uint64_t>();
    // Equal frames are allowed, since several touches can fall in one frame: 5, 5, 7 passes and 5,
    // 4 is refused. ReplayDriver stops at the first input still ahead of it, so an unordered list
    // would delay the ones behind.
    if (!out.empty() && in.frame < out.back().frame) {
      error = fmt::format("input {} goes back in time (frame {} after frame {})", i + 1, in.frame, out.back().frame);
      return false;
    }
    in.phase = *phase;
    in.id = e[2].get<int>();
    in.position = glm::vec2(static_cast<float>(e[3].get<double>()), static_cast<float>(e[4].get<double>()));
    out.push_back(in);
  }
  return true;
}

// The key is checked before it is read, because operator[] on a const object has undefined
// behaviour for a missing key. Takes the type test as a member pointer, so one helper serves all
// the kinds.
bool Has(const nlohmann::json& j, const char* key, bool (nlohmann::json::*is)() const) {
  return j.contains(key) && (j[key].*is)();
}

constexpr const char* kRunKind = "run";
constexpr const char* kGameKind = "game";

// An object as JSON text (comments allowed, as in content files); {} for text that is not one.
nlohmann::json ObjectOf(const std::string& text) {
  // Parsing is told not to throw; failed text yields a discarded value, which is not an object and
  // so becomes {}.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false, true);
  return j.is_object() ? j : nlohmann::json::object();
}

// The whole game's start, between the save and the inputs: "prefs", "channel", "sdk", "clock".
std::string GameStartText(const Replay& r) {
  // Every entry ends in a comma because WriteReplay puts "inputs" straight after this text.
  return fmt::format("\"prefs\":{},\n\"channel\":{},\n\"sdk\":{},\n\"clock\":{},\n",
                     ObjectOf(r.prefs).dump(), nlohmann::json(r.channel).dump(), ObjectOf(r.sdkConfig).dump(), r.clockMs);
}

// Fills the fields that only a whole-game recording has. All four are checked before the first is
// stored, so on failure r is left untouched.
bool ReadGameStart(const nlohmann::json& j, Replay& r, std::string& error) {
  if (!Has(j, "prefs", &nlohmann::json::is_object) || !Has(j, "channel", &nlohmann::json::is_string) ||
      !Has(j, "sdk", &nlohmann::json::is_object) || !Has(j, "clock", &nlohmann::json::is_number_integer)) {
    error = "it is a recording of the whole game that lacks some of prefs, channel, sdk and clock";
    return false;
  }
  r.prefs = j["prefs"].dump();
  r.channel = j["channel"].get<std::string>();
  r.sdkConfig = j["sdk"].dump();
  r.clockMs = j["clock"].get<int64_t>();
  return true;
}

}  // namespace

std::string WriteReplay(const Replay& r) {
  // Save text that does not parse is written as an empty object, which keeps the whole file valid
  // JSON.
  nlohmann::json save = nlohmann::json::parse(r.save, nullptr, false);
  if (save.is_discarded()) save = nlohmann::json::object();
  // Doubled braces are fmt's escape for a single one. The game version goes through dump, which
  // adds the quotes and any escapes. Any kind other than "game" is written as "run".
  std::string text = fmt::format(
      "{{\"format\":\"{}\",\"formatVersion\":{},\"kind\":\"{}\",\"game\":{},\"level\":{},\"type\":\"{}\","
      "\"seed\":{},\"frameTime\":{},\"screen\":[{},{},{}],\n\"save\":{},\n",
      kFormat, kFormatVersion, r.kind == kGameKind ? kGameKind : kRunKind, nlohmann::json(r.game).dump(), r.level,
      ToString(r.type), r.seed, Exact(r.frameTime), Exact(r.screenSize.x), Exact(r.screenSize.y), Exact(r.dpi),
      save.dump());
  if (r.kind == kGameKind) text += GameStartText(r);
  text += "\"inputs\":[";
  // The separator goes before each input except the first, so there is no trailing comma, and an
  // empty list still gives a valid array.
  for (size_t i = 0; i < r.inputs.size(); ++i) text += (i ? ",\n" : "\n") + InputLine(r.inputs[i]);
  text += fmt::format("\n],\n\"frames\":{},\n\"final\":{},\n\"hash\":\"{}\"}}\n", r.frames,
                      nlohmann::json(r.finalState).dump(), r.hash);
  return text;
}

// Returns nothing and sets error at the first check that fails. The checks run from general to
// specific: whole JSON, format, version, presence and type of fields, then their values. The
// version comes before the fields, so a file from another version gets that message and not one
// about missing fields.
std::optional<Replay> ReadReplay(std::string_view text, std::string_view gameVersion, std::string& error) {
  const nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) {
    error = "it is cut short or damaged (not whole JSON)";
    return std::nullopt;
  }
  if (!j.is_object() || !j.contains("format") || j["format"] != kFormat) {
    error = "it is not a Bull Run replay";
    return std::nullopt;
  }
  if (!Has(j, "game", &nlohmann::json::is_string) || j["game"].get<std::string>() != gameVersion ||
      !Has(j, "formatVersion", &nlohmann::json::is_number_integer) || j["formatVersion"] != kFormatVersion) {
    // The recorded version is shown through dump because it may not be a string at this point.
    error = fmt::format("it was recorded by another version of the game ({}, this is {}); replays play back only "
                        "in the version that recorded them",
                        j.contains("game") ? j["game"].dump() : "unknown", nlohmann::json(gameVersion).dump());
    return std::nullopt;
  }
  // Each later get relies on this type check, as get throws on a mismatch. The frame count must be
  // unsigned, so a negative one is refused here.
  const bool complete = Has(j, "level", &nlohmann::json::is_number_integer) &&
                        Has(j, "type", &nlohmann::json::is_string) && Has(j, "seed", &nlohmann::json::is_number_integer) &&
                        Has(j, "frameTime", &nlohmann::json::is_number) && Has(j, "save", &nlohmann::json::is_object) &&
                        Has(j, "screen", &nlohmann::json::is_array) &&
                        Has(j, "inputs", &nlohmann::json::is_array) &&
                        Has(j, "frames", &nlohmann::json::is_number_unsigned) &&
                        Has(j, "final", &nlohmann::json::is_string) && Has(j, "hash", &nlohmann::json::is_string);
  if (!complete) {
    error = "it lacks some of level, type, seed, frameTime, screen, save, inputs, frames, final and hash";
    return std::nullopt;
  }
  Replay r;
  r.game = j["game"].get<std::string>();
  r.level = j["level"].get<int32_t>();
  if (r.level < 1 || r.level > kMaxLevelNumber) {
    error = fmt::format("its level {} is not a level number from 1 to {}", r.level, kMaxLevelNumber);
    return std::nullopt;
  }
  const std::string type = j["type"].get<std::string>();
  if (type != ToString(LevelType::Normal) && type != ToString(LevelType::Bonus)) {
    error = fmt::format("its level type \"{}\" is neither Normal nor Bonus", type);
    return std::nullopt;
  }
  r.type = type == ToString(LevelType::Bonus) ? LevelType::Bonus : LevelType::Normal;
  r.seed = j["seed"].get<int64_t>();
  r.frameTime = static_cast<float>(j["frameTime"].get<double>());
  const nlohmann::json& screen = j["screen"];
  // The size and number tests come first, so the values are read only when all three are numbers.
  if (screen.size() != 3 || !screen[0].is_number() || !screen[1].is_number() || !screen[2].is_number() ||
      !(screen[0].get<double>() > 0 && screen[1].get<double>() > 0 && screen[2].get<double>() > 0)) {
    error = "its screen is not [width, height, dpi] with each above 0";
    return std::nullopt;
  }
  r.screenSize = glm::vec2(static_cast<float>(screen[0].get<double>()), static_cast<float>(screen[1].get<double>()));
  r.dpi = static_cast<float>(screen[2].get<double>());
  // The save is kept as JSON text; StartingSave parses it when a run is set up.
  r.save = j["save"].dump();
  r.frames = j["frames"].get<uint64_t>();
  r.finalState = j["final"].get<std::string>();
  r.hash = j["hash"].get<std::string>();
  // A file with no kind, or one that is not a string, is read as a single run; an unknown string
  // is refused.
  const std::string kind = j.contains("kind") && j["kind"].is_string() ? j["kind"].get<std::string>() : kRunKind;
  if (kind != kRunKind && kind != kGameKind) {
    error = fmt::format("its kind \"{}\" is neither {} nor {}", kind, kRunKind, kGameKind);
    return std::nullopt;
  }
  r.kind = kind;
  if (!ReadInputs(j["inputs"], r.inputs, error)) return std::nullopt;
  if (kind == kGameKind && !ReadGameStart(j, r, error)) return std::nullopt;
  return r;
}

// StateHash is taken over this exact text, so changing a field, its order or its number of
// decimals changes the hash of an otherwise identical run. Measured values are fixed to four
// decimals. A missing follower reads as 0 and a missing character as outfit -1.
std::string FinalStateText(const Player& player, const RunOutcome& outcome) {
  const engine::SplineFollower* f = player.Follower();
  const glm::vec3 p = player.GetObject().Position();
  const Character* c = player.GetCharacter();
  return fmt::format(
      "{{\"outcome\":\"{}\",\"cause\":{},\"frames\":{},\"gameSeconds\":{},\"state\":\"{}\",\"distance\":{},"
      "\"x\":{},\"position\":[{},{},{}],\"wealth\":{},\"notes\":{},\"outfit\":{}}}",
      ToString(outcome.end), nlohmann::json(outcome.cause).dump(), outcome.frames, FixedText(outcome.gameSeconds, 4),
      GameStateName(static_cast<int>(player.State())), FixedText(f ? f->DistanceFromStart() : 0.0f, 4),
      FixedText(f ? f->MotionOffset().x : 0.0f, 4), FixedText(p.x, 4), FixedText(p.y, 4), FixedText(p.z, 4),
      FixedText(player.Earnings(), 4), player.StackHeight(), c ? c->OutfitIndex() : -1);
}

// This is 64-bit FNV-1a: XOR the byte in, then multiply, with overflow wrapping. The bytes are
// read as unsigned because a signed char above 0x7f would be sign-extended and disturb the upper
// bits. The result is padded to 16 hex digits.
std::string StateHash(std::string_view text) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char ch : text) {
    h ^= ch;
    h *= 0x100000001b3ULL;
  }
  return fmt::format("{:016x}", h);
}

// Drops earlier inputs and makes the current frame the zero point: started at frame 120, a touch
// at frame 135 is stored as 15. The handler captures this, so the recorder must not move or be
// destroyed while connected.
void ReplayRecorder::Start(engine::TouchInput& touch) {
  touch_ = engine::Ref<engine::TouchInput>(&touch);
  startFrame_ = touch.GetScene().GetClock().frameCount;
  inputs_.clear();
  connection_ = touch.OnInjected().Connect([this](const engine::InjectedTouch& e) { Record(e); });
}

void ReplayRecorder::Record(const engine::InjectedTouch& e) {
  const engine::TouchInput* touch = touch_.Get();
  // With the touch source gone there is no clock to date the event by, so it is dropped.
  if (!touch) return;
  inputs_.push_back({touch->GetScene().GetClock().frameCount - startFrame_, e.phase, e.id, e.position});
}

void InjectReplayInput(engine::TouchInput& touch, const ReplayInput& in) {
  switch (in.phase) {
    case engine::TouchPhase::Down: touch.InjectDown(in.id, in.position); break;
    case engine::TouchPhase::Move: touch.InjectMove(in.id, in.position); break;
    case engine::TouchPhase::Up: touch.InjectUp(in.id, in.position); break;
    // Back carries no finger or position, so the id and coordinates stored with it are not used.
    case engine::TouchPhase::Back: touch.InjectBack(); break;
  }
}

void ReplayDriver::Drive(Player&, engine::TouchInput& touch, double) {
  // Injects every input due by now, then counts the frame. Starting from frame_ 0, inputs at
  // frames 0, 0 and 3 give two on the first call, none on the next two and one on the fourth.
  for (; next_ < inputs_.size() && inputs_[next_].frame <= frame_; ++next_) InjectReplayInput(touch, inputs_[next_]);
  ++frame_;
}

// Save text that does not parse starts from an empty object. The warnings are collected because
// SaveDataFromJson takes the list, and they are not passed on.
SaveData100 StartingSave(const Replay& replay) {
  std::vector<std::string> warnings;
  const nlohmann::ordered_json save = nlohmann::ordered_json::parse(replay.save, nullptr, false);
  return SaveDataFromJson(save.is_discarded() ? nlohmann::ordered_json::object() : save, std::chrono::system_clock::now(),
                          warnings);
}

// The recorded screen is applied only when its size and dpi are all above zero; otherwise the
// touch input keeps its own.
void PrepareReplayTouch(engine::TouchInput& touch, const Replay& replay) {
  if (replay.screenSize.x > 0.0f && replay.screenSize.y > 0.0f && replay.dpi > 0.0f)
    touch.SetScreen(replay.screenSize, replay.dpi);
  touch.HoldPlatform(true);
}

// Plays one run in a scene of its own. The start is also an output: its screen fields are
// overwritten with the ones in use. played is set at the very end, so the early returns leave it
// unset and carry an error.
PlayedRun PlayFromStart(engine::AssetSet& assets, Replay& start, RunDriver& driver, bool exact) {
  PlayedRun run;
  const Variables* vars = assets.Get<Variables>("Variables");
  if (!vars) {
    run.error = "the game's content is not loaded";
    return run;
  }
  const SaveData100 save = StartingSave(start);
  // The seed is set before the world is built, so random draws made while building follow it as
  // well as those made during play.
  KovraBase::Random::InitState(static_cast<uint64_t>(start.seed));
  engine::Scene scene;
  RunWorld world(scene, assets, false);
  if (!world.Build(RunWorld::SetupFromSave(*vars, start.level, start.type, save), run.error)) return run;
  RunSession& session = *world.Session();
  engine::TouchInput& touch = *session.Touch();
  PrepareReplayTouch(touch, start);
  // Read back after PrepareReplayTouch, so a start that came without a usable screen now holds the
  // one the run is really played with.
  start.screenSize = touch.ScreenSize();
  start.dpi = touch.Dpi();
  ReplayRecorder recorder;
  recorder.Start(touch);
  // With exact, the recorded frame count is handed to the session; otherwise it gets none.
  // kMaxRunSeconds is passed in both cases.
  run.outcome = session.PlayToEnd(driver, kMaxRunSeconds, exact ? std::optional<uint64_t>(start.frames) : std::nullopt);
  recorder.Stop();
  run.inputs = recorder.Inputs();
  // The player belongs to the local scene, so its final state is copied out as text before the
  // function returns.
  run.finalState = FinalStateText(*session.GetPlayer(), run.outcome);
  run.hash = StateHash(run.finalState);
  run.played = true;
  return run;
}

// Command-line options of the bullrun executable, parsed once into typed values that every
// mode takes as they are.
// May include the engine and every game layer. State: parsed once at start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

// What the program does; the command line picks at most one.
enum class Mode { Window, Screenshot, Headless, DescribeLevel, CheckContent, PrintSave, Replay };

struct Options {
  bool help = false;
  Mode mode = Mode::Window;
  std::optional<int32_t> autoplay;  // --autoplay N (headless)
  std::optional<float> run;         // --run SECONDS (headless, with --level)
  std::optional<std::string> steer; // --steer PATTERN (with --run or --screenshot)
  std::optional<int32_t> startMoney;  // --start-money N (a level played without the save)
  std::optional<uint32_t> seed;     // --seed S: the shared generator's seed (headless)
  std::optional<std::string> report;  // --report FILE.json (autoplay; never empty)
  std::optional<int32_t> level;     // --level L, or the L of --describe-level L
  bool bonus = false;               // --bonus
  std::string screenshot;           // --screenshot FILE.png (Mode::Screenshot)
  std::optional<float> seconds;     // --seconds S
  std::optional<std::string> panel; // --panel NAME: a screen layout over the level (window, screenshot)
  std::optional<std::pair<int, int>> size;  // --size WxH
  std::optional<std::string> saveDir;       // --save-dir DIR (never empty)
  std::optional<std::string> assetsDir;     // --assets DIR (never empty)
  std::optional<std::string> sdkConfig;     // --sdk-config FILE: the simulated channel (never empty)
  std::optional<std::string> channel;       // --channel NAME: one of the channels the bridge knows
  bool sdkLog = false;                      // --sdk-log: every SDK event also on stderr
  std::optional<float> autopilotSkill;      // --autopilot-skill S, 0 to 1 (headless)
  std::optional<bool> autopilotRevive;      // --autopilot-revive yes|no (autoplay; default yes)
  std::optional<std::string> record;        // --record FILE: the run's inputs (window, headless)
  std::string replay;                       // --replay FILE (Mode::Replay)
  bool window = false;                      // --window: show a replay instead of playing it headless
  std::optional<std::string> script;        // --script FILE: steps played in the window or headless
  bool offscreen = false;                   // --offscreen: the script's pictures drawn without a window
  bool trace = false;                       // --trace: a line per finger event and game state change
  std::optional<float> renderScale;         // --render-scale S: the 3D scene's scale held (window, screenshot)
  bool showRenderScale = false;             // --show-render-scale: the scale in force on screen (window)
};

// Parses argv. On a bad command line returns nullopt and fills `error` with one clear sentence.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

std::string HelpText();

}  // namespace app

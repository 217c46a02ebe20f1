// Input scripts: a plain text file of steps that plays the game as a finger would, through the
// touch service, and checks what it sees (docs/scripts.md). The same runner plays a script in
// the window, headless and in the scenario tests.
// Coordinates are pixels of the 1080 x 1920 reference canvas, origin top-left, y down (as on a
// screenshot), mapped to the real screen by the canvas fit.
// May include the engine and every game layer (main is the top one).
// State: a parsed script is plain data; a runner lives for one play of its script.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "game/core/values.h"

namespace engine {
class Object;
class Scene;
class TouchInput;
}  // namespace engine
class LevelMode;

struct ScriptStep {
  enum class Kind { Wait, WaitState, Press, Drag, Release, Tap, ExpectState, ExpectVisible, ExpectLevel, PrintSave, Screenshot };
  Kind kind = Kind::Wait;
  int line = 0;           // in the file, from 1
  std::string source;     // the line as written, trimmed
  float seconds = 0.0f;   // wait, wait state (its limit), drag
  glm::vec2 from{0.0f};   // press, drag (reference pixels)
  glm::vec2 to{0.0f};     // drag
  std::string panel;      // tap, expect visible: the layout name
  std::string element;    // tap, expect visible: the path below the layout's root ("" = the root)
  std::string file;       // screenshot
  GameState state = GameState::Start;  // wait state, expect state
  int32_t level = 0;      // expect level
};

struct InputScript {
  std::string name;  // as shown in messages (the file name)
  std::vector<ScriptStep> steps;
};

// Parses a script. Nullopt on the first bad line, with `error` one sentence naming the line
// ("FILE:LINE: ...").
std::optional<InputScript> ParseInputScript(std::string_view text, std::string_view name, std::string& error);
// Reads and parses a file; a file that cannot be read is an error too.
std::optional<InputScript> LoadInputScript(const std::string& path, std::string& error);
// Checks every tap and expect visible against the loaded layouts (engine::ui::LoadLayouts):
// false with one sentence naming the line when a panel or element does not exist.
bool CheckScriptElements(const InputScript& script, std::string& error);

// The name of a game state as scripts write it, and back.
std::optional<GameState> GameStateFromName(std::string_view name);

// Plays a script, one call per frame before the scene's frame. Finished, passed or not, once
// every step has run or an expect failed.
class ScriptRunner {
 public:
  enum class Status { Running, Passed, Failed, Bad };
  struct Hooks {
    std::function<void(const std::string&)> print;  // one line of output (print save, trace)
    // Captures the next frame into a PNG; false (with why) when it cannot. Null: no pictures.
    std::function<bool(const std::string& file, std::string& why)> screenshot;
  };

  // `mode` may be null (a scene without the game): state and level checks then fail.
  ScriptRunner(InputScript script, engine::Scene& scene, LevelMode* mode, Hooks hooks);
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // Runs the steps that are due; `dt` is the game time the coming frame advances.
  Status Advance(float dt);
  Status GetStatus() const { return status_; }
  // Why it failed: "FILE:LINE: expect state Ingame: the state is Start".
  const std::string& Message() const { return message_; }
  // The process exit code for the status: 0 passed, 1 an expect failed, 2 a bad script.
  int ExitCode() const;

 private:
  bool Begin(const ScriptStep& step);        // false: the step needs more frames
  bool Continue(const ScriptStep& step, float dt);
  void Fail(const ScriptStep& step, const std::string& saw, Status status = Status::Failed);
  void OnState(const GameState& state);
  glm::vec2 ToScreen(glm::vec2 reference) const;
  bool TapElement(const ScriptStep& step);
  void CheckVisible(const ScriptStep& step);
  bool PutFingerDown(const ScriptStep& step);  // false: a drag that takes its time
  void CheckLevel(const ScriptStep& step);
  void PrintSave(const ScriptStep& step);
  engine::Object* VisibleElement(const ScriptStep& step);
  std::optional<GameState> CurrentState() const;  // nullopt without a level mode
  std::string StateText() const;
  void Move(glm::vec2 reference);

  InputScript script_;
  engine::Scene& scene_;
  LevelMode* mode_;
  engine::TouchInput* touch_;
  Hooks hooks_;
  size_t next_ = 0;
  bool inStep_ = false;     // the step at next_ has begun and needs more frames
  float elapsed_ = 0.0f;    // in the current step
  bool down_ = false;       // the script's finger
  glm::vec2 finger_{0.0f};  // reference pixels
  glm::vec2 tapAt_{0.0f};   // screen pixels of the tap in progress
  float lastDt_ = 0.0f;     // the frame time given to the last Advance
  std::vector<GameState> seen_;  // states entered since the current step began
  Status status_ = Status::Running;
  std::string message_;
};

// A line per finger event and per game state change, with the player's lateral offset, for
// checking a real window's play from outside (`--trace`).
class InputTrace {
 public:
  InputTrace(engine::Scene& scene, LevelMode& mode, std::function<void(const std::string&)> print);
  ~InputTrace();
  InputTrace(const InputTrace&) = delete;
  InputTrace& operator=(const InputTrace&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

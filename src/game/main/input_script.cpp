/*
 * Plays a written list of steps against the running game as if a player touched the screen, and
 * can print what touches and states occur. Text becomes steps in ParseInputScript,
 * CheckScriptElements compares their screen names with the layouts, and ScriptRunner then works
 * through them, one Advance call per frame. The first failing step sets the status and message and
 * ends the run. Runner and trace both listen to the level mode's game state value and use the
 * scene's touch service, which must exist before the runner is made.
 */
#include "game/main/input_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/input/touch_input.h"
#include "engine/log/format.h"
#include "engine/render/canvas.h"
#include "engine/scene/scene.h"
#include "engine/spline/spline_tracer.h"
#include "engine/ui/layout_file.h"
#include "engine/ui/ui.h"
#include "game/core/ui_manager.h"
#include "game/level/level.h"
#include "game/progress/save_data.h"
#include "game/progress/save_game_manager.h"
#include "game/run/level_mode.h"
#include "game/run/player.h"
#include "game/run/run_script.h"

namespace {

using Kind = ScriptStep::Kind;

// The longest wait or drag a script may ask for, in game seconds.
constexpr float kMaxStepSeconds = 3600.0f;
// Taps use their own finger so a held drag is not lifted by them.
constexpr int kDragFinger = 0;
constexpr int kTapFinger = 1;

// The states a script can name. GameStateFromName tries just these, so a new state must be added
// here, and to the list in LineParser's message, before a step can use it.
constexpr GameState kStates[] = {GameState::Start,    GameState::Ingame, GameState::GameDone,
                                 GameState::GameOver, GameState::Dead,   GameState::Revived};

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Lines are split at '\n' alone, so '\r' has to go here: otherwise a blank line of a file with
// CRLF line ends would not count as empty and would reach the parser without a word.
std::string_view Trim(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// The whole word must be a number: "1.5s" fails because parsing stops before the s, and "inf"
// fails the finite test. `out` may have been written even when the result is false.
bool ParseNumber(const std::string& s, float& out) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

// Reads one line's words into a step; on a fault returns the sentence's tail.
class LineParser {
 public:
  LineParser(std::vector<std::string> words, ScriptStep& step) : w_(std::move(words)), step_(step) {}

  // Needs at least one word, as w_[0] is read unchecked; ParseInputScript skips lines that are
  // empty after trimming. An empty result means the step is complete.
  std::string Parse() {
    const std::string& verb = w_[0];
    // Tested before the plain wait, which would try to read the word "state" as its seconds.
    if (verb == "wait" && w_.size() > 1 && w_[1] == "state") return WaitState();
    if (verb == "wait") return Then(Args(1, "wait SECONDS"), [&] { return Seconds(1, step_.seconds, Kind::Wait); });
    if (verb == "press") return Then(Args(2, "press X Y"), [&] { return Point(1, step_.from, Kind::Press); });
    if (verb == "drag") return Drag();
    if (verb == "release") return Then(Args(0, "release"), [&] { return Set(Kind::Release); });
    if (verb == "tap") return Then(Args(1, "tap PANEL/ELEMENT"), [&] { return Element(1, Kind::Tap); });
    if (verb == "expect") return Expect();
    if (verb == "print") return w_.size() == 2 && w_[1] == "save" ? Set(Kind::PrintSave) : "print takes one word: print save";
    if (verb == "screenshot") return Then(Args(1, "screenshot FILE.png"), [&] { return Screenshot(); });
    return fmt::format("unknown step '{}' (wait, press, drag, release, tap, expect, print save, screenshot)", verb);
  }

 private:
  // The first fault: `fault` when there is one, else what `next` finds.
  template <class Next>
  static std::string Then(std::string fault, Next&& next) {
    // The word count has already been checked when this runs, because `fault` is evaluated as an
    // argument. `next` is called only if that check passed, which keeps its reads of w_ in range.
    return fault.empty() ? next() : fault;
  }
  // "" when the verb has `n` arguments.
  std::string Args(size_t n, const char* form) const {
    // The verb itself is not counted: "drag 1 2" has three words and is reported as got 2, while
    // "wait state Ingame 5" counts as 3.
    if (w_.size() - 1 == n) return {};
    return fmt::format("'{}' takes {} argument{} ({}), got {}", w_[0], n, n == 1 ? "" : "s", form, w_.size() - 1);
  }
  // The step's name as messages say it: "expect level", "wait state", "press".
  std::string Verb() const {
    const bool two = w_.size() > 1 && (w_[0] == "expect" || (w_[0] == "wait" && w_[1] == "state"));
    return two ? w_[0] + " " + w_[1] : w_[0];
  }
  // Returns the empty string so that callers can pass it straight on as "no fault".
  std::string Set(Kind kind) {
    step_.kind = kind;
    return {};
  }
  std::string Number(size_t i, float lo, float hi, float& out, const char* what) {
    BR_ASSERT(i < w_.size(), "Check the step's word count with Args before reading its words");
    // Both bounds are allowed values. `out` is filled before the range is tested, so it means
    // nothing after a fault.
    if (!ParseNumber(w_[i], out) || out < lo || out > hi)
      return fmt::format("{} expects {} from {} to {}, got '{}'", Verb(), what, lo, hi, w_[i]);
    return {};
  }
  std::string Seconds(size_t i, float& out, Kind kind) {
    std::string e = Number(i, 0.0f, kMaxStepSeconds, out, "seconds");
    return e.empty() ? Set(kind) : e;
  }
  std::string Point(size_t i, glm::vec2& out, Kind kind) {
    // Points are given in the canvas's reference size, whatever the real screen is; ToScreen
    // converts them when the step plays.
    std::string e = Number(i, 0.0f, engine::Canvas::kReferenceSize.x, out.x, "an x");
    if (e.empty()) e = Number(i + 1, 0.0f, engine::Canvas::kReferenceSize.y, out.y, "a y");
    return e.empty() ? Set(kind) : e;
  }
  std::string Drag() {
    // Each line runs only while no fault has been found, so the first one is reported. Zero
    // seconds is accepted and makes the finger jump to the end point.
    std::string e = Args(5, "drag X0 Y0 X1 Y1 SECONDS");
    if (e.empty()) e = Point(1, step_.from, Kind::Drag);
    if (e.empty()) e = Point(3, step_.to, Kind::Drag);
    if (e.empty()) e = Seconds(5, step_.seconds, Kind::Drag);
    return e;
  }
  std::string State(size_t i, Kind kind) {
    BR_ASSERT(i < w_.size(), "Check the step's word count with Args before reading its words");
    const std::optional<GameState> s = GameStateFromName(w_[i]);
    if (!s) return fmt::format("no game state '{}' (Start, Ingame, GameDone, GameOver, Dead, Revived)", w_[i]);
    step_.state = *s;
    return Set(kind);
  }
  std::string WaitState() {
    std::string e = Args(3, "wait state NAME SECONDS");
    if (e.empty()) e = State(2, Kind::WaitState);
    if (e.empty()) e = Seconds(3, step_.seconds, Kind::WaitState);
    return e;
  }
  std::string Element(size_t i, Kind kind) {
    BR_ASSERT(i < w_.size(), "Check the step's word count with Args before reading its words");
    const std::string& path = w_[i];
    // Splits at the first slash: "Hud/Top/Button" is panel "Hud" and element "Top/Button". "Hud"
    // alone means the whole screen, while "Hud/" and "/Button" are faults.
    const size_t slash = path.find('/');
    step_.panel = path.substr(0, slash);
    step_.element = slash == std::string::npos ? "" : path.substr(slash + 1);
    if (step_.panel.empty() || (slash != std::string::npos && step_.element.empty()))
      return fmt::format("{} expects PANEL/ELEMENT (a layout name and an element path), got '{}'", w_[0], path);
    return Set(kind);
  }
  std::string Expect() {
    if (w_.size() < 2) return "expect needs what to check: state NAME, visible PANEL/ELEMENT or level N";
    const std::string& what = w_[1];
    if (what == "state") return Then(Args(2, "expect state NAME"), [&] { return State(2, Kind::ExpectState); });
    if (what == "visible")
      return Then(Args(2, "expect visible PANEL/ELEMENT"), [&] { return Element(2, Kind::ExpectVisible); });
    if (what == "level") {
      std::string e = Args(2, "expect level N");
      float n = 0;
      if (e.empty()) e = Number(2, 1.0f, 1000000.0f, n, "a level number");
      // The number is read as a float, which holds whole numbers up to the limit of 1000000
      // exactly, so comparing with the floor rejects 2.5 and lets every whole level through.
      if (e.empty() && std::floor(n) != n) e = fmt::format("expect level expects a whole number, got '{}'", w_[2]);
      step_.level = static_cast<int32_t>(n);
      return e.empty() ? Set(Kind::ExpectLevel) : e;
    }
    return fmt::format("unknown check 'expect {}' (state, visible or level)", what);
  }
  std::string Screenshot() {
    const std::string& f = w_.size() > 1 ? w_[1] : w_[0];
    // Five characters at least, so that a name stands before the ending; ".png" alone is refused,
    // and so is "a.PNG".
    if (f.size() < 5 || f.substr(f.size() - 4) != ".png")
      return fmt::format("screenshot expects a file name ending in .png, got '{}'", f);
    step_.file = f;
    return Set(Kind::Screenshot);
  }

  std::vector<std::string> w_;
  ScriptStep& step_;
};

}  // namespace

std::optional<GameState> GameStateFromName(std::string_view name) {
  // The match is exact, including upper and lower case.
  for (GameState s : kStates)
    if (name == GameStateName(static_cast<int>(s))) return s;
  return std::nullopt;
}

std::optional<InputScript> ParseInputScript(std::string_view text, std::string_view name, std::string& error) {
  InputScript script;
  script.name = std::string(name);
  int lineNumber = 0;
  size_t pos = 0;
  // A last line without '\n' still counts, since `end` falls back to the text's size and `pos`
  // then steps past it. For "a\nb" (size 3) `end` is 1, then 3, and `pos` 4 stops the loop. A text
  // without steps gives an empty script, which passes on the first Advance.
  while (pos <= text.size()) {
    const size_t end = std::min(text.find('\n', pos), text.size());
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    // A '#' starts a comment anywhere in the line, even inside a word, so no argument can contain
    // one.
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = Trim(line);
    if (line.empty()) continue;
    ScriptStep step;
    // Blank and comment lines are counted too, so the number matches what an editor shows.
    step.line = lineNumber;
    step.source = std::string(line);
    const std::string why = LineParser(Words(line), step).Parse();
    if (!why.empty()) {
      error = fmt::format("{}:{}: {}", name, lineNumber, why);
      return std::nullopt;
    }
    script.steps.push_back(std::move(step));
  }
  return script;
}

// The path doubles as the script's name and so stands at the front of every later message about a
// step.
std::optional<InputScript> LoadInputScript(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = fmt::format("the script {} cannot be read", path);
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  return ParseInputScript(text.str(), path, error);
}

bool CheckScriptElements(const InputScript& script, std::string& error) {
  for (const ScriptStep& s : script.steps) {
    // Only these two kinds name a screen. Passing here means that the names exist in the layouts;
    // whether the element is on screen is decided by VisibleElement when the step plays.
    if (s.kind != Kind::Tap && s.kind != Kind::ExpectVisible) continue;
    const engine::ui::LayoutSpec* layout = engine::ui::FindLayout(s.panel);
    if (!layout) {
      error = fmt::format("{}:{}: no screen layout '{}' (assets/ui/layouts)", script.name, s.line, s.panel);
      return false;
    }
    if (!s.element.empty() && !engine::ui::FindElement(layout->root, s.element)) {
      error = fmt::format("{}:{}: the layout {} has no element '{}'", script.name, s.line, s.panel, s.element);
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The runner

namespace {
// Null without a level mode and also when the mode has no state value wired, so callers test one
// pointer for both cases.
GameStateValue* StateOf(LevelMode* mode) { return mode ? mode->wiring.gameState : nullptr; }
}  // namespace

// Listens for state changes from the start. A script with a screenshot step but no hook for it is
// marked Bad here, so Advance returns at once and no step plays; Begin can therefore call the hook
// without testing it. The mode must outlive the runner, because the destructor goes through it
// again.
ScriptRunner::ScriptRunner(InputScript script, engine::Scene& scene, LevelMode* mode, Hooks hooks)
    : script_(std::move(script)), scene_(scene), mode_(mode), touch_(engine::TouchInput::Find(scene)),
      hooks_(std::move(hooks)) {
  BR_ASSERT(touch_ != nullptr, "A script plays through the touch service; create it before the runner");
  if (GameStateValue* s = StateOf(mode_)) s->AddListener(this, &ScriptRunner::OnState);
  for (const ScriptStep& s : script_.steps)
    if (s.kind == Kind::Screenshot && !hooks_.screenshot) {
      Fail(s, "there is no picture headless; run the script in the window or with --offscreen", Status::Bad);
      return;
    }
}

ScriptRunner::~ScriptRunner() {
  // Looks the value up anew, so the mode must still be wired to the value the constructor listened
  // to.
  if (GameStateValue* s = StateOf(mode_)) s->RemoveListener(this, &ScriptRunner::OnState);
}

int ScriptRunner::ExitCode() const {
  switch (status_) {
    case Status::Passed: return 0;
    case Status::Bad: return 2;
    // Covers a script that is still running as well as a failed one: a run cut short does not
    // count as passed.
    default: return 1;
  }
}

// Keeps each state announced since the step began, so that a state entered and left between two
// Advance calls is not missed by a wait.
void ScriptRunner::OnState(const GameState& state) { seen_.push_back(state); }

std::optional<GameState> ScriptRunner::CurrentState() const {
  const GameStateValue* s = StateOf(mode_);
  // Without a state value the result is empty and equals no state: a wait then runs out its time
  // and an expect fails.
  return s ? std::optional<GameState>(s->Value()) : std::nullopt;
}

std::string ScriptRunner::StateText() const {
  const std::optional<GameState> s = CurrentState();
  return s ? GameStateName(static_cast<int>(*s)) : "unknown (the game has no level mode)";
}

// Ends the run, as Advance stops once the status is no longer Running. The message reads like
// "run.txt:3: expect level 2: the level is 1".
void ScriptRunner::Fail(const ScriptStep& step, const std::string& saw, Status status) {
  status_ = status;
  message_ = fmt::format("{}:{}: {}: {}", script_.name, step.line, step.source, saw);
}

// Plays as many steps as finish at once and stops at the first that needs another frame. With
// frames of 0.5 s, "wait 1" begins in one call, has 0.5 s in the next and 1.0 s in the one after,
// where the steps behind it begin too.
ScriptRunner::Status ScriptRunner::Advance(float dt) {
  // Time is counted after the frame it passed in: a step begun now sees this frame next call.
  const float passed = lastDt_;
  lastDt_ = dt;
  while (status_ == Status::Running) {
    if (next_ >= script_.steps.size()) {
      status_ = Status::Passed;
      break;
    }
    const ScriptStep& step = script_.steps[next_];
    const bool done = inStep_ ? Continue(step, passed) : Begin(step);
    // Checked before `done`, because a failing step also reports itself done; next_ then stays on
    // the step that failed.
    if (status_ != Status::Running) break;
    if (!done) {
      inStep_ = true;
      break;
    }
    inStep_ = false;
    ++next_;
  }
  return status_;
}

// Reference points count y down from the top, the touch service's screen points up from the
// bottom. At scale 0.5 on a screen 1000 high, (100, 200) becomes (50, 900).
glm::vec2 ScriptRunner::ToScreen(glm::vec2 reference) const {
  const glm::vec2 screen = touch_->ScreenSize();
  const float scale = engine::FitCanvas(screen).scale;
  return glm::vec2(reference.x * scale, screen.y - reference.y * scale);
}

void ScriptRunner::Move(glm::vec2 reference) {
  // Remembered in reference units, so a later release lifts the finger at this place even if the
  // screen size has changed since.
  finger_ = reference;
  touch_->InjectMove(kDragFinger, ToScreen(reference));
}

// Starts a step and returns true when it is finished within this call; on false, Advance goes on
// with Continue in the next frame.
bool ScriptRunner::Begin(const ScriptStep& step) {
  elapsed_ = 0.0f;
  // States from before this step must not satisfy its wait; the current state still does, as the
  // wait below tests it directly.
  seen_.clear();
  switch (step.kind) {
    case Kind::Wait: return step.seconds <= 0.0f;
    case Kind::WaitState: return CurrentState() == step.state;
    case Kind::Press:
    case Kind::Drag: return PutFingerDown(step);
    case Kind::Release:
      // A release with no finger down is allowed and does nothing.
      if (down_) touch_->InjectUp(kDragFinger, ToScreen(finger_));
      down_ = false;
      return true;
    case Kind::Tap: return TapElement(step);
    case Kind::ExpectVisible: CheckVisible(step); return true;
    case Kind::ExpectState:
      if (CurrentState() != step.state) Fail(step, "the state is " + StateText());
      return true;
    case Kind::ExpectLevel: CheckLevel(step); return true;
    case Kind::PrintSave: PrintSave(step); return true;
    case Kind::Screenshot: {
      std::string why;
      if (!hooks_.screenshot(step.file, why)) Fail(step, why);
      return true;
    }
  }
  return true;
}

// A press or the start of a drag: a finger already down moves to the step's start.
bool ScriptRunner::PutFingerDown(const ScriptStep& step) {
  // Presses and drags leave the finger down until a release step, so drags written one after
  // another form a single touch that changes direction.
  if (down_) {
    Move(step.from);
  } else {
    finger_ = step.from;
    touch_->InjectDown(kDragFinger, ToScreen(step.from));
    down_ = true;
  }
  // A drag of zero seconds ends here, which also keeps Continue from dividing by zero.
  if (step.kind == Kind::Drag && step.seconds <= 0.0f) Move(step.to);
  return step.kind == Kind::Press || step.seconds <= 0.0f;
}

void ScriptRunner::CheckLevel(const ScriptStep& step) {
  const LevelBase* level = mode_ ? mode_->Level() : nullptr;
  if (!level) Fail(step, "no level is built");
  else if (level->LevelNumber() != step.level) Fail(step, fmt::format("the level is {}", level->LevelNumber()));
}

void ScriptRunner::PrintSave(const ScriptStep& step) {
  const SaveGameManager* save = SaveGameManager::Instance();
  // With no print hook the step passes without output.
  if (!save) Fail(step, "the game has no save manager");
  else if (hooks_.print) hooks_.print(SaveDataToJson(save->Data()).dump());
}

// `dt` is the length of the frame that has just passed. Returns true when the step is over,
// whether it succeeded or failed.
bool ScriptRunner::Continue(const ScriptStep& step, float dt) {
  elapsed_ += dt;
  switch (step.kind) {
    case Kind::Wait: return elapsed_ >= step.seconds;
    case Kind::WaitState: {
      // Looks at the state before the time, so one reached in the very frame that uses up the
      // limit still counts. A state that was only passed through counts as well: Dead followed by
      // Revived in one frame ends a wait for Dead.
      if (CurrentState() == step.state || std::find(seen_.begin(), seen_.end(), step.state) != seen_.end()) return true;
      if (elapsed_ < step.seconds) return false;
      Fail(step, fmt::format("after {:.2f} s the state is {}", elapsed_, StateText()));
      return true;
    }
    case Kind::Drag: {
      // Follows elapsed time, not the number of frames: 0.5 s into a 2 s drag from x 100 to 300, t
      // is 0.25 and x is 150. The cap at 1 stops a long last frame from carrying the finger past
      // the end point.
      const float t = std::min(elapsed_ / step.seconds, 1.0f);
      Move(step.from + (step.to - step.from) * t);
      return t >= 1.0f;
    }
    case Kind::Tap:
      // The press was delivered in the frame that passed; lift where it went down.
      touch_->InjectUp(kTapFinger, tapAt_);
      return true;
    default: return true;
  }
}

namespace {

// The panel built from `layout`, or null when none has been made yet.
KovraBase::BasePanel* FindPanel(const std::string& layout) {
  // Searches the canvas's direct children only and takes the first panel with that layout name,
  // hidden or not; VisibleElement tells the two apart.
  KovraBase::UiManager* ui = KovraBase::UiManager::Instance();
  engine::ui::UiCanvas* canvas = ui ? ui->Canvas() : nullptr;
  if (!canvas) return nullptr;
  const engine::Object& root = canvas->GetObject();
  for (size_t i = 0; i < root.ChildCount(); ++i)
    if (auto* p = root.Child(i).GetComponent<KovraBase::BasePanel>(); p && p->LayoutName() == layout) return p;
  return nullptr;
}

}  // namespace

// The element when it is on screen, else null after failing the step with what was seen.
engine::Object* ScriptRunner::VisibleElement(const ScriptStep& step) {
  KovraBase::BasePanel* panel = FindPanel(step.panel);
  if (!panel) {
    Fail(step, fmt::format("the screen {} has not been shown", step.panel));
    return nullptr;
  }
  engine::Object* o = step.element.empty() ? &panel->GetObject() : panel->GetObject().Find(step.element);
  if (!o) {
    Fail(step, fmt::format("the screen {} has no element {}", step.panel, step.element));
    return nullptr;
  }
  // Also catches an element that is active itself but sits under a hidden parent. The message then
  // says whether the element or its whole screen is hidden.
  if (!o->ActiveInHierarchy()) {
    Fail(step, panel->IsShown() ? "it is hidden" : fmt::format("the screen {} is hidden", step.panel));
    return nullptr;
  }
  return o;
}

void ScriptRunner::CheckVisible(const ScriptStep& step) { VisibleElement(step); }

bool ScriptRunner::TapElement(const ScriptStep& step) {
  engine::Object* o = VisibleElement(step);
  // True ends the step, and the failure already recorded ends the run.
  if (!o) return true;
  const auto* rt = o->GetComponent<engine::ui::RectTransform>();
  KovraBase::UiManager* ui = KovraBase::UiManager::Instance();
  if (!rt || !ui || !ui->Canvas()) {
    Fail(step, "it is not a laid-out element");
    return true;
  }
  // Headless nothing draws, so nothing lays out: lay out now, as the next drawing would.
  ui->Canvas()->Layout(ui->Canvas()->Size());
  // Kept because Continue lifts the finger at this same point one frame later, even if the element
  // has moved by then.
  tapAt_ = rt->Rect().Center() * engine::FitCanvas(touch_->ScreenSize()).scale;
  touch_->InjectDown(kTapFinger, tapAt_);
  // Not done yet: down and up go out in separate frames, so the game has a frame in which the
  // finger is held.
  return false;
}

// ---------------------------------------------------------------------------------------------
// The trace

struct InputTrace::Impl {
  // Plain references, so the scene and the mode must outlive the trace.
  engine::Scene& scene;
  LevelMode& mode;
  std::function<void(const std::string&)> print;
  engine::Connection down, update, up;

  // Reads the player anew for each line, since there may be none yet; the offset is then given as
  // 0.
  float PlayerX() const {
    const Player* p = mode.GetPlayer();
    const engine::SplineFollower* f = p ? p->Follower() : nullptr;
    return f ? f->MotionOffset().x : 0.0f;
  }
  void Line(const std::string& what) {
    // A finger line looks like "trace t=1.50 down 0 540 960 x=0.25": time, phase, finger id,
    // screen position and the player's sideways offset.
    print(fmt::format("trace t={:.2f} {} x={:.2f}", scene.GetClock().time, what, PlayerX()));
  }
  void Finger(const char* phase, const engine::Finger& f) {
    Line(fmt::format("{} {} {:.0f} {:.0f}", phase, f.id, f.screenPosition.x, f.screenPosition.y));
  }
  void OnState(const GameState& s) { Line(fmt::format("state {}", GameStateName(static_cast<int>(s)))); }
};

InputTrace::InputTrace(engine::Scene& scene, LevelMode& mode, std::function<void(const std::string&)> print)
    : impl_(new Impl{scene, mode, std::move(print), {}, {}, {}}) {
  // The callbacks and the state listener keep the address of this Impl, so it lives on the heap
  // and must not be replaced while they are connected.
  Impl& i = *impl_;
  // Without a touch service the trace still prints the state changes.
  if (engine::TouchInput* touch = engine::TouchInput::Find(scene)) {
    i.down = touch->OnFingerDown().Connect([&i](const engine::Finger& f) { i.Finger("down", f); });
    i.update = touch->OnFingerUpdate().Connect([&i](const engine::Finger& f) { i.Finger("move", f); });
    i.up = touch->OnFingerUp().Connect([&i](const engine::Finger& f) { i.Finger("up", f); });
  }
  if (GameStateValue* s = mode.wiring.gameState) s->AddListener(impl_.get(), &Impl::OnState);
}

InputTrace::~InputTrace() {
  // The state value holds a raw pointer to the Impl, which has to be taken out before the Impl is
  // destroyed.
  if (GameStateValue* s = impl_->mode.wiring.gameState) s->RemoveListener(impl_.get(), &Impl::OnState);
}

// Scenario scripts (tests/scenario/scripts) played by the same runner as `bullrun --script`,
// on the whole game booted headless at the fixed frame time.
#include <gtest/gtest.h>

#include "game/main/input_script.h"
#include "game/progress/save_game_manager.h"
#include "game/run/level_mode.h"
#include "game/run/player.h"
#include "harness.h"

namespace {

// The script clock and the scene are stepped by this same amount, so the seconds written in a
// script match the seconds played.
constexpr float kDt = 1.0f / 60.0f;

// Appended in place: GCC 12 misreads the inlined `string + const char*` here as out of bounds.
std::string ScriptPath(const char* name) {
  // BR_SOURCE_DIR has to be a string literal, as it is joined to the folder at compile time.
  std::string path = BR_SOURCE_DIR "/tests/scenario/scripts/";
  path += name;
  return path;
}

// Plays `script` on `game` to its end; what it printed goes to `printed`.
ScriptRunner::Status Play(app::Game& game, InputScript script, std::string& message, std::string* printed = nullptr) {
  ScriptRunner::Hooks hooks;
  // The hook copies the pointer, so a null `printed` drops the lines. Each line gets its own
  // newline here, which the test of `print save` counts.
  hooks.print = [printed](const std::string& line) { if (printed) *printed += line + "\n"; };
  // The runner takes the script over, so one parsed script serves one run. In the loop below the
  // script advances before each frame, so what it does is in place when that frame runs, and no
  // further frame runs once the script has ended.
  ScriptRunner runner(std::move(script), *game.scene, game.levelMode, hooks);
  while (runner.Advance(kDt) == ScriptRunner::Status::Running) game.scene->Frame(kDt);
  message = runner.Message();
  return runner.GetStatus();
}

// A script that can't be loaded or names unknown elements ends as Bad with the reason in
// `message`, so a test that expects Passed prints why instead of playing anything.
ScriptRunner::Status PlayFile(app::Game& game, const char* name, std::string& message) {
  std::string error;
  std::optional<InputScript> script = LoadInputScript(ScriptPath(name), error);
  // The order matters: the element check dereferences the script, which is empty when loading
  // failed.
  if (!script || !CheckScriptElements(*script, error)) {
    message = error;
    return ScriptRunner::Status::Bad;
  }
  return Play(game, std::move(*script), message);
}

TEST(ScenarioScript, TheFirstPressShowsTheIngamePanelAndFingersOnItStillSteer) {
  scenario::TempDir dir;
  auto game = scenario::Boot(dir.path());
  ASSERT_TRUE(game);
  std::string message;
  EXPECT_EQ(PlayFile(*game, "first_press.txt", message), ScriptRunner::Status::Passed) << message;
  ASSERT_NE(game->levelMode->GetPlayer(), nullptr);
  EXPECT_GT(game->levelMode->GetPlayer()->WantedPlayerX(), 0.0f) << "the drag to the right steered";
}

TEST(ScenarioScript, LevelOneIsPlayedFromTheFirstPressToTheGoalAndTheNextLevel) {
  scenario::TempDir dir;
  {
    // This scope destroys the first game before the second one boots on the same folder.
    auto game = scenario::Boot(dir.path());
    ASSERT_TRUE(game);
    std::string message;
    EXPECT_EQ(PlayFile(*game, "level1.txt", message), ScriptRunner::Status::Passed) << message;
    // The quit has to come before the game is destroyed, as the second boot reads what it wrote.
    game->scene->NotifyApplicationQuit();
  }
  auto again = scenario::Boot(dir.path());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->save->Level(), 2) << "the quit wrote the save on level 2";
}

TEST(ScenarioScript, AFailedExpectNamesTheStepAndWhatItSaw) {
  scenario::TempDir dir;
  auto game = scenario::Boot(dir.path());
  ASSERT_TRUE(game);
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"wait 0.2\nexpect state Ingame\nexpect level 1", "s.txt:2: expect state Ingame: the state is Start"},
      {"expect level 3", "s.txt:1: expect level 3: the level is 1"},
      {"expect visible tutorial_overlay/Card", "s.txt:1: expect visible tutorial_overlay/Card: the screen tutorial_overlay has not been shown"},
      {"wait state Dead 0.5", "s.txt:1: wait state Dead 0.5: after 0.50 s the state is Start"},
  };
  for (const Case& c : cases) {
    std::string error, message;
    std::optional<InputScript> script = ParseInputScript(c.text, "s.txt", error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(Play(*game, std::move(*script), message), ScriptRunner::Status::Failed) << c.text;
    EXPECT_EQ(message, c.message);
  }
}

TEST(ScenarioScript, PrintSaveWritesTheSaveRecordAsOneLineOfJson) {
  scenario::TempDir dir;
  auto game = scenario::Boot(dir.path());
  ASSERT_TRUE(game);
  std::string error, message, printed;
  std::optional<InputScript> script = ParseInputScript("wait 0.1\nprint save", "s.txt", error);
  ASSERT_TRUE(script);
  EXPECT_EQ(Play(*game, std::move(*script), message, &printed), ScriptRunner::Status::Passed) << message;
  // The comma closes the number, so level 10 or 12 would not match.
  EXPECT_NE(printed.find("\"level\":1,"), std::string::npos) << printed;
  // The print hook adds one newline per call, so a count of one means a single call whose text has
  // no line break inside.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
}

}  // namespace

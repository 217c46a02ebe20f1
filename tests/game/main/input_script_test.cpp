// Input scripts: every bad line named with one sentence, elements checked against the loaded
// layouts, and a tap that reaches a named button through the touch service.
#include <gtest/gtest.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "engine/content/content.h"
#include "engine/input/touch_input.h"
#include "engine/scene/scene.h"
#include "engine/ui/layout_file.h"
#include "engine/ui/ui.h"
#include "game/core/ui_manager.h"
#include "game/main/input_script.h"

namespace {

// The script has a comment line, a blank line, a trailing comment and both forms of "wait", so the
// step count, line numbers and kinds checked below also show what the parser skips.
TEST(InputScript, EveryStepParses) {
  std::string error;
  const auto s = ParseInputScript(
      "# a comment\n"
      "wait 0.5\n"
      "\n"
      "press 540 1400   # trailing comment\n"
      "drag 540 1400 700 1400 0.25\n"
      "release\n"
      "tap ingame_panel/CoinBadge/Icon\n"
      "expect state Ingame\n"
      "expect visible ingame_panel\n"
      "expect level 2\n"
      "wait state GameDone 90\n"
      "print save\n"
      "screenshot out.png\n",
      "s.txt", error);
  ASSERT_TRUE(s) << error;
  // Thirteen lines give eleven steps, because the comment line and the blank line produce none.
  // This has to be an ASSERT: the loop below indexes kinds by the step count, and the later checks
  // use fixed indexes.
  ASSERT_EQ(s->steps.size(), 11u);
  using K = ScriptStep::Kind;
  // The kinds stand in script order. A "wait" followed by a number and a "wait state" share their
  // first word but are different kinds.
  const K kinds[] = {K::Wait, K::Press, K::Drag, K::Release, K::Tap, K::ExpectState, K::ExpectVisible,
                     K::ExpectLevel, K::WaitState, K::PrintSave, K::Screenshot};
  for (size_t i = 0; i < s->steps.size(); ++i) EXPECT_EQ(s->steps[i].kind, kinds[i]) << s->steps[i].source;
  EXPECT_EQ(s->steps[1].line, 4) << "lines are counted in the file, comments and blanks included";
  // The stored source ends before the trailing comment, without the spaces in front of it. Failure
  // messages quote this text.
  EXPECT_EQ(s->steps[1].source, "press 540 1400");
  EXPECT_EQ(s->steps[2].to, glm::vec2(700, 1400));
  EXPECT_FLOAT_EQ(s->steps[2].seconds, 0.25f);
  EXPECT_EQ(s->steps[4].panel, "ingame_panel");
  // Only the first slash separates the panel from the element, so ingame_panel/CoinBadge/Icon
  // keeps CoinBadge/Icon as a nested path.
  EXPECT_EQ(s->steps[4].element, "CoinBadge/Icon");
  // "expect visible" accepts a bare panel name and leaves the element empty. "tap" is stricter and
  // rejects a target with either half missing.
  EXPECT_EQ(s->steps[6].element, "");
  EXPECT_EQ(s->steps[7].level, 2);
  EXPECT_EQ(s->steps[8].state, GameState::GameDone);
}

// Covers wrong argument counts, values out of range, words that are not numbers and unknown names.
// Each text must fail to parse and leave its reason in the error string.
TEST(InputScript, BadLinesAreNamedInOneSentence) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Argument counts include the sub-word: "expect state" counts as one argument and "wait state
  // GameDone" as two of three. A number must fill its whole word, so 5x is refused, and 1921 is
  // one past the largest y.
  const Case cases[] = {
      {"wait 1\njump 3", "s.txt:2: unknown step 'jump' (wait, press, drag, release, tap, expect, print save, screenshot)"},
      {"wait soon", "s.txt:1: wait expects seconds from 0 to 3600, got 'soon'"},
      {"wait -1", "s.txt:1: wait expects seconds from 0 to 3600, got '-1'"},
      {"wait nan", "got 'nan'"},
      {"wait", "s.txt:1: 'wait' takes 1 argument (wait SECONDS), got 0"},
      {"press 540", "s.txt:1: 'press' takes 2 arguments (press X Y), got 1"},
      {"press 540 1400 3", "takes 2 arguments"},
      {"press 2000 100", "press expects an x from 0 to 1080, got '2000'"},
      {"press 10 1921", "press expects a y from 0 to 1920, got '1921'"},
      {"press 5x 10", "got '5x'"},
      {"drag 0 0 10 10", "s.txt:1: 'drag' takes 5 arguments (drag X0 Y0 X1 Y1 SECONDS), got 4"},
      {"expect state", "s.txt:1: 'expect' takes 2 arguments (expect state NAME), got 1"},
      {"tap a/b c", "s.txt:1: 'tap' takes 1 argument (tap PANEL/ELEMENT), got 2"},
      {"drag 0 0 10 10 forever", "drag expects seconds from 0 to 3600, got 'forever'"},
      {"release now", "'release' takes 0 arguments"},
      {"tap", "'tap' takes 1 argument"},
      {"tap /Close", "tap expects PANEL/ELEMENT"},
      {"tap settings/", "tap expects PANEL/ELEMENT"},
      {"expect", "expect needs what to check"},
      {"expect state Flying", "no game state 'Flying'"},
      {"expect colour red", "unknown check 'expect colour'"},
      {"expect level 1.5", "expect level expects a whole number, got '1.5'"},
      {"expect level 0", "s.txt:1: expect level expects a level number from 1 to 1000000, got '0'"},
      {"wait state Dead -2", "wait state expects seconds from 0 to 3600"},
      {"wait state GameDone", "'wait' takes 3 arguments (wait state NAME SECONDS)"},
      {"print cash", "print takes one word: print save"},
      {"screenshot out.jpg", "screenshot expects a file name ending in .png, got 'out.jpg'"},
  };
  // A case naming the file is the whole message; the others are a part of it.
  for (const Case& c : cases) {
    // A new string for each case, so a message left by an earlier one cannot satisfy a later
    // check.
    std::string error;
    EXPECT_FALSE(ParseInputScript(c.text, "s.txt", error)) << c.text;
    // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
    // test.
    if (std::string_view(c.error).rfind("s.txt:", 0) == 0) {
      EXPECT_EQ(error, c.error) << c.text;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.text << "\n  said: " << error;
    }
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
  }
}

TEST(InputScript, AFileThatCannotBeReadIsSaidPlainly) {
  std::string error;
  EXPECT_FALSE(LoadInputScript("/nonexistent/script.txt", error));
  EXPECT_EQ(error, "the script /nonexistent/script.txt cannot be read");
}

TEST(InputScript, TapsAndVisibleChecksNameElementsOfTheLoadedLayouts) {
  engine::ContentErrors errors;
  // The names are checked against the real layouts in the source tree, so renaming an element used
  // below breaks this test. Without the layouts the remaining checks would mean nothing, hence the
  // ASSERT.
  ASSERT_TRUE(engine::ui::LoadLayouts(std::filesystem::path(BR_SOURCE_DIR) / "assets", errors));
  struct Case {
    const char* text;
    const char* error;  // "" when the script is good
  };
  const Case cases[] = {
      {"tap ingame_panel/CoinBadge\nexpect visible tutorial_overlay/Card/Hint", ""},
      {"expect visible ingame_panel", ""},
      {"wait 1\ntap ingame_panel/Settings", "s.txt:2: the layout ingame_panel has no element 'Settings'"},
      {"expect visible shop/Buy", "s.txt:1: no screen layout 'shop' (assets/ui/layouts)"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto s = ParseInputScript(c.text, "s.txt", error);
    // Even scripts with unknown names must parse here: parsing checks the form of a target, and
    // CheckScriptElements checks that it exists.
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(CheckScriptElements(*s, error), *c.error == 0) << c.text;
    if (*c.error) {
      EXPECT_EQ(error, c.error);
    }
  }
}

// A scene with the touch service and the panel manager, one panel of a button.
struct TapPanel : KovraBase::BasePanel {};

// Builds a small scene without a window. Tests show the panel themselves, so they can also cover a
// screen that was never built.
class ScriptTapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace engine::ui;
    ElementSpec root;
    root.name = "TapPanel";
    root.anchorMin = glm::vec2(0.0f);
    root.anchorMax = glm::vec2(1.0f);
    ElementSpec ok;
    ok.kind = ElementKind::Button;
    ok.name = "Ok";
    // Equal anchors pin the button to a point, and size then gives its extent. On a canvas 1080
    // wide the anchor's x is 0.25 * 1080 = 270.
    ok.anchorMin = ok.anchorMax = glm::vec2(0.25f, 0.75f);  // left, top quarter
    ok.size = glm::vec2(200.0f, 200.0f);
    root.children.push_back(ok);
    // root is captured by value because the builder runs after SetUp has returned, when a panel is
    // first shown.
    engine::Templates::Register(LayoutTemplateName("test_tap"),
                                [root](engine::Object& o, const nlohmann::json&) { BuildElements(root, o); });
    elements_.Add<TapPanel>("test_tap");
    scene_ = std::make_unique<engine::Scene>();
    touch_ = &scene_->CreateObject("input").AddComponent<engine::TouchInput>();
    // With the window at half the canvas, script positions and window pixels differ by a factor of
    // two, so a missing conversion would make the taps miss.
    touch_->SetScreen(glm::vec2(540.0f, 960.0f), 160.0f);  // the window's size: half the canvas
    // Counts the fingers that get past the UI to gameplay listeners.
    playerDowns_ = touch_->OnFingerDown().Connect([this](const engine::Finger&) { ++playerDowns; });
    scene_->CreateObject("ui").AddComponent<KovraBase::UiManager>(&elements_);
    scene_->RunFrames(1);
  }

  // Steps the script and the scene together until the script ends. The limit of 100 frames is
  // about 1.67 seconds of script time; a longer script returns Running, so the caller's check
  // fails instead of hanging.
  ScriptRunner::Status Play(ScriptRunner& runner) {
    // Advance comes before Frame, so input queued by a step is handled by the scene in the same
    // pass.
    for (int i = 0; i < 100 && runner.Advance(1.0f / 60.0f) == ScriptRunner::Status::Running; ++i)
      scene_->Frame(1.0f / 60.0f);
    return runner.GetStatus();
  }
  std::unique_ptr<ScriptRunner> Runner(const char* text) {
    std::string error;
    auto s = ParseInputScript(text, "tap.txt", error);
    EXPECT_TRUE(s) << error;
    // The null argument and the empty hooks leave the runner with no level mode and no picture,
    // and the messages expected in the last two tests depend on that.
    return std::make_unique<ScriptRunner>(std::move(*s), *scene_, nullptr, ScriptRunner::Hooks{});
  }
  // Looks the button up afresh through the current panel, and gives null if there is no panel, no
  // such element or no Button on it.
  engine::ui::Button* Ok() {
    KovraBase::BasePanel* p = KovraBase::UiManager::Instance()->GetCurrentPanel();
    engine::Object* o = p ? p->GetObject().Find("Ok") : nullptr;
    return o ? o->GetComponent<engine::ui::Button>() : nullptr;
  }

  // Declared before scene_ so that it is destroyed after it, since the UiManager in the scene was
  // given a pointer to this collection.
  KovraBase::UiElementsCollection elements_;
  std::unique_ptr<engine::Scene> scene_;
  // Borrowed: the component belongs to an object in scene_.
  engine::TouchInput* touch_ = nullptr;
  engine::Connection playerDowns_;
  int playerDowns = 0;
};

TEST_F(ScriptTapTest, ATapOnANamedButtonClicksItAndNeverReachesGameplay) {
  KovraBase::UiManager::Instance()->ShowPanel<TapPanel>();
  ASSERT_NE(Ok(), nullptr);
  int clicks = 0;
  Ok()->clickSound.clear();
  Ok()->onClick.AddListener(engine::Handler<>::Keyed(&clicks, [&clicks] { ++clicks; }));
  // The closing wait keeps frames running after the tap, about six at 1/60 s, so the press and
  // release can reach the button before the script passes.
  auto runner = Runner("expect visible test_tap/Ok\ntap test_tap/Ok\nwait 0.1");
  EXPECT_EQ(Play(*runner), ScriptRunner::Status::Passed) << runner->Message();
  EXPECT_EQ(runner->ExitCode(), 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(playerDowns, 0) << "the UI took the finger";
  // A press away from the button is the player's.
  auto press = Runner("press 900 1700\nwait 0.05\nrelease");
  EXPECT_EQ(Play(*press), ScriptRunner::Status::Passed) << press->Message();
  // Both counters run on from the first script, so the click count must still be 1. At x 900 the
  // press is far from a button 200 wide anchored at 270.
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(playerDowns, 1);
}

TEST_F(ScriptTapTest, TappingAHiddenOrUnbuiltScreenFailsWithWhatItSaw) {
  // This has to run before any ShowPanel call in the test, as the message for a screen never shown
  // differs from the one for a hidden screen.
  auto unbuilt = Runner("wait 0.1\ntap test_tap/Ok");
  EXPECT_EQ(Play(*unbuilt), ScriptRunner::Status::Failed);
  EXPECT_EQ(unbuilt->ExitCode(), 1);
  EXPECT_EQ(unbuilt->Message(), "tap.txt:2: tap test_tap/Ok: the screen test_tap has not been shown");
  // Showing and then hiding leaves a panel that exists but is not visible.
  KovraBase::UiManager::Instance()->ShowPanel<TapPanel>()->Hide();
  auto hidden = Runner("expect visible test_tap/Ok");
  EXPECT_EQ(Play(*hidden), ScriptRunner::Status::Failed);
  EXPECT_EQ(hidden->Message(), "tap.txt:1: expect visible test_tap/Ok: the screen test_tap is hidden");
  auto state = Runner("expect state Ingame");
  EXPECT_EQ(Play(*state), ScriptRunner::Status::Failed);
  EXPECT_EQ(state->Message(), "tap.txt:1: expect state Ingame: the state is unknown (the game has no level mode)");
}

TEST_F(ScriptTapTest, AScreenshotWithoutAPictureIsABadScriptBeforeAnythingRuns) {
  auto runner = Runner("press 10 10\nscreenshot a.png");
  EXPECT_EQ(runner->GetStatus(), ScriptRunner::Status::Bad);
  // Exit codes separate the outcomes: 0 for passed, 1 for a failed step, 2 for a script that
  // cannot be run.
  EXPECT_EQ(runner->ExitCode(), 2);
  EXPECT_EQ(runner->Message(), "tap.txt:2: screenshot a.png: there is no picture headless; run the script in the window or with --offscreen");
  // Bad is final: advancing again neither changes the status nor starts the steps.
  EXPECT_EQ(runner->Advance(1.0f / 60.0f), ScriptRunner::Status::Bad);
  EXPECT_EQ(touch_->QueuedEventCount(), 0u) << "nothing was pressed";
}

}  // namespace

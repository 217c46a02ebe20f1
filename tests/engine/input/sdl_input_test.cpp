/*
 * Feeds hand-made SDL events through the translator into a TouchInput and compares the finger
 * events that come out as text lines. Translation only queues input; the handlers run in the scene
 * frame that Feed starts after the last event, so one Feed call is one frame. No window or device
 * is needed, since the window size and pixel scale are set directly.
 */
#include "engine/input/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/touch_input.h"
#include "engine/log/format.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace {

using engine::Finger;

// SDL_Event is a union: motion and button events keep their coordinates in different members, so
// the one that fits the type must be filled. x and y are window units from the top left.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

// SDL gives touch positions as fractions of the window, 0 to 1 from the top left. The default
// device stands for a real touch screen; SDL_MOUSE_TOUCHID marks touches made up from the mouse.
SDL_Event Touch(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID device = 5) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = device;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// A nonzero repeat marks a key event sent because the key is held down.
SDL_Event Key(SDL_Keycode sym, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat;
  return e;
}

class SdlInputTest : public ::testing::Test {
 protected:
  SdlInputTest() : input(scene.CreateObject("input").AddComponent<engine::TouchInput>()) {
    auto add = [this](const char* what) {
      return [this, what](const Finger& f) {
        lines.push_back(fmt::format("{} {} {},{}", what, f.id, f.screenPosition.x, f.screenPosition.y));
      };
    };
    connections.push_back(input.OnFingerDown().Connect(add("down")));
    connections.push_back(input.OnFingerUpdate().Connect(add("update")));
    connections.push_back(input.OnFingerUp().Connect(add("up")));
    connections.push_back(input.OnBack().Connect([this] { lines.push_back("back"); }));
    // 500 x 1000 window units at scale 2 make 1000 x 2000 pixels, with y flipped: the mouse at
    // (100, 900) becomes (200, (1000 - 900) * 2) = (200, 200).
    sdl.SetWindow({500, 1000}, 2.0f);
  }
  void Feed(std::initializer_list<SDL_Event> events) {
    for (const SDL_Event& e : events) sdl.Translate(e, input);
    scene.Frame(1.0f / 60.0f);
  }

  // Must stay declared before input, whose initialiser creates an object in this scene.
  engine::Scene scene;
  engine::TouchInput& input;
  engine::SdlInputTranslator sdl;
  std::vector<std::string> lines;
  std::vector<engine::Connection> connections;
};

TEST_F(SdlInputTest, MouseIsFingerZeroInPixelsFromTheBottomLeft) {
  Feed({Mouse(SDL_MOUSEMOTION, 1, 1),  // hovering is not a touch
        Mouse(SDL_MOUSEBUTTONDOWN, 100, 900), Mouse(SDL_MOUSEMOTION, 150, 900),
        Mouse(SDL_MOUSEBUTTONUP, 150, 880)});
  // The motion to (300, 200) and the lift at (300, 240) fall in one frame, so a single update
  // carries the finger straight to the final spot.
  EXPECT_EQ(lines, (std::vector<std::string>{"down 0 200,200", "update 0 300,240", "up 0 300,240"}));
}

TEST_F(SdlInputTest, TouchesGetSmallReusedIdsAndSynthesisedDuplicatesAreIgnored) {
  Feed({Touch(SDL_FINGERDOWN, 9001, 0.5f, 0.5f), Mouse(SDL_MOUSEBUTTONDOWN, 250, 500, SDL_TOUCH_MOUSEID),
        Touch(SDL_FINGERDOWN, 42, 0.0f, 1.0f), Touch(SDL_FINGERDOWN, 1, 0.1f, 0.1f, SDL_MOUSE_TOUCHID)});
  EXPECT_EQ(lines, (std::vector<std::string>{"down 1 500,1000", "down 2 0,0"}));

  lines.clear();
  Feed({Touch(SDL_FINGERUP, 9001, 0.5f, 0.5f), Touch(SDL_FINGERMOTION, 77, 0.3f, 0.3f),  // never went down
        Touch(SDL_FINGERDOWN, 555, 0.25f, 0.75f)});
  // Lifting 9001 frees id 1, and the next new finger takes it although id 2 is still held. Its
  // position is 0.25 * 1000 = 250 and (1 - 0.75) * 2000 = 500.
  EXPECT_EQ(lines, (std::vector<std::string>{"up 1 500,1000", "down 1 250,500"}));
}

TEST_F(SdlInputTest, EscapeIsTheBackKeyOncePerPressAndFocusLossLiftsFingers) {
  Feed({Key(SDLK_ESCAPE), Key(SDLK_ESCAPE, 1), Key(SDLK_SPACE)});
  EXPECT_EQ(lines, (std::vector<std::string>{"back"}));

  lines.clear();
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  Feed({Mouse(SDL_MOUSEBUTTONDOWN, 10, 990), Touch(SDL_FINGERDOWN, 3, 0.5f, 0.5f), focus,
        Mouse(SDL_MOUSEMOTION, 20, 990)});  // button state is unknown after focus loss
  // Both fingers are lifted where they last were, and the later mouse motion gives no update
  // because finger 0 is no longer down.
  EXPECT_EQ(lines, (std::vector<std::string>{"down 0 20,20", "down 1 500,1000", "up 0 20,20", "up 1 500,1000"}));
}

}  // namespace

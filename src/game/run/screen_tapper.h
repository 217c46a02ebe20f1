// The autopilot's eyes on the screens: which element of the screens on show a player would tap
// now, and where that is on the screen. The front-most shown screen that names an element
// (BasePanel::PilotChoice) wins; a screen that names nothing lets the ones behind it speak.
// The autopilot presses there with a real injected touch (autopilot.h), so the tap goes
// through the same touch routing as a finger: an overlay above the element gets it instead.
// May include the engine, run/ and the game layers below it (docs/layers.md); it sees the panel
// manager in core/, never a screen type. State: none.
#pragma once

#include <optional>
#include <string>

#include <glm/vec2.hpp>

namespace engine {
class TouchInput;
}

struct PilotTap {
  std::string screen;   // the screen's layout ("game_over_panel")
  std::string element;  // the path below it ("Revive/Card/ReviveButton")
  glm::vec2 at{0.0f};   // the element's centre in screen pixels of `touch`
};

// The tap the screens ask for, or nothing (no panel manager, no screen asking, or the element
// named is missing or hidden). Lays the canvas out first: headless, nothing else does.
std::optional<PilotTap> FindPilotTap(const engine::TouchInput& touch);

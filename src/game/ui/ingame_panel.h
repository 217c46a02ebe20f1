// The run's two plain screens: the in-game panel, shown while the runner runs (from the first
// press and again after a revive), and the tutorial overlay, shown during the win ride until the
// first drag. Neither has behaviour of its own: what they show is their layout
// (assets/ui/layouts/ingame_panel.json, tutorial_overlay.json), and neither takes a touch, so
// every finger still steers.
// May include the engine, ui/ and the game layers below it (docs/layers.md).
// State: made once by the panel manager and kept for the process.
#pragma once

#include "game/core/ui_manager.h"

class IngamePanel : public KovraBase::BasePanel {
 public:
  static constexpr const char* kLayout = "ingame_panel";
};

class TutorialOverlay : public KovraBase::BasePanel {
 public:
  static constexpr const char* kLayout = "tutorial_overlay";
};

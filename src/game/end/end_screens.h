// The end-of-level screens by type: the game-over panel (1.2 s after a death, with its revive
// offer and retry button), the crash overlay, and the game-done panel with its end flow. The
// level mode shows them by these types and hooks the two events below; their layouts and
// behaviour come with the game-over and end-of-level screens. Until their templates are listed
// the panel manager reports that they do not exist in its list, and the level mode goes on
// without them (docs/level_mode.md).
// May include the engine, end/ and the game layers below it (docs/layers.md).
// State: made once by the panel manager and kept for the process.
#pragma once

#include "engine/ui/elements.h"
#include "game/core/ui_manager.h"

class GameOverPanel : public KovraBase::BasePanel {
 public:
  // Its click starts the level again; the level mode listens.
  engine::Ref<engine::ui::Button> retryButton;
};

class CrashOverlay : public KovraBase::BasePanel {};

class GameDonePanel : public KovraBase::BasePanel {
 public:
  // Raised when the end flow is over; the level mode builds the next level on it.
  KovraBase::Event OnNextClicked;
};

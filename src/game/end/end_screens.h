// The end-of-level screens by type: the game-over panel (1.2 s after a death, with its revive
// offer and retry button) and the crash overlay (game_over_panel.h), and the game-done panel
// with its end flow (game_done_panel.h). The level mode shows them by these types and hooks the
// retry button's click and the game-done panel's next event. A type whose template is not listed
// gets the panel manager's "does not exist in list", and the level mode goes on without it
// (docs/level_mode.md).
// May include the engine, end/ and the game layers below it (docs/layers.md).
// State: made once by the panel manager and kept for the process.
#pragma once

#include "engine/ui/elements.h"
#include "game/core/ui_manager.h"
#include "game/end/game_done_panel.h"
#include "game/end/game_over_panel.h"

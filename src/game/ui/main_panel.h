// The main panel: the hub shown at every level build while the runner waits for the first
// press. The level mode shows it by this type; its layout, its buttons and its upgrade offer
// come with the hub. Until its template is listed the panel manager reports that it does not
// exist in its list, and the level shows without a hub.
// May include the engine, ui/ and the game layers below it (docs/layers.md).
// State: made once by the panel manager and kept for the process.
#pragma once

#include "game/core/ui_manager.h"

class MainPanel : public KovraBase::BasePanel {};

// The executive overlay, shown when the runner reaches the win vehicle; it comes with the
// options and rating screens.
class ExecutiveOverlay : public KovraBase::BasePanel {};

// The chest room by type: the level mode caches it when it is entered, so that it draws above
// the overlays made later. Its layout and behaviour come with the chest room; until its template
// is listed the panel manager reports that it does not exist in its list.
// May include the engine, meta/ and the game layers below it (docs/layers.md).
// State: made once by the panel manager and kept for the process.
#pragma once

#include "game/core/ui_manager.h"

class ChestRoom : public KovraBase::BasePanel {};

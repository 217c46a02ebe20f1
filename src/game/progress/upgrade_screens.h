// The screens of the upgrades and idle earnings by type: the idle-earnings panel (shown on start
// when offline income waits) and the upgrade and downgrade overlays, which the level mode caches
// when it is entered. Their layouts and behaviour come with the upgrade screens; until their
// templates are listed the panel manager reports that they do not exist in its list.
// May include the engine, progress/ and the game layers below it (docs/layers.md).
// State: made once by the panel manager and kept for the process.
#pragma once

#include "game/core/ui_manager.h"

class IdleEarningsPanel : public KovraBase::BasePanel {};
class UpgradeOverlay : public KovraBase::BasePanel {};
class DowngradeOverlay : public KovraBase::BasePanel {};

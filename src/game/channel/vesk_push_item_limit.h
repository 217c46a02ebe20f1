// A marker on every overlay that must hide the main screen's push item while it is open: when
// enabled it hides the push item and registers with the bridge; when disabled it unregisters,
// and the last one to go lets the main screen show the push item again (VeskGameEvent::checkPush).
// May include the engine, sdk/, channel/ and the game layers below it (docs/layers.md).
// State: none of its own; lives with its overlay.
#pragma once

#include "engine/scene/component.h"

class VeskPushItemLimit : public engine::Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
};

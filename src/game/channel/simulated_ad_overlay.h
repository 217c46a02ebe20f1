// The desktop's picture of the simulated channel's full-screen ad (docs/sdk.md): shown while
// the SDK plays one, labelled as a stand-in, with its placement, a countdown of whole seconds
// and a close button that ends it early (a rewarded video closed early gives no reward). The
// presenter on the bridge's object shows it when an ad starts; it hides itself when none plays.
// May include the engine, sdk/, channel/ and the game layers below it (docs/layers.md).
// State: a screen of the panel manager, made once, for the process.
#pragma once

#include "engine/scene/component.h"
#include "game/core/ui_manager.h"

namespace engine::ui {
class Text;
}

class SimulatedAdOverlay : public KovraBase::BasePanel {
 public:
  static constexpr const char* kLayout = "simulated_ad_overlay";

  void Awake() override;
  void Show() override;
  void Update() override;

 private:
  void Refresh();
  void OnClose();
  engine::ui::Text* placement_ = nullptr;
  engine::ui::Text* countdown_ = nullptr;
  int shownSeconds_ = -1;
};

// Shows the overlay whenever the SDK plays a full-screen ad.
class SimulatedAdPresenter : public engine::Component {
 public:
  void Update() override;
};

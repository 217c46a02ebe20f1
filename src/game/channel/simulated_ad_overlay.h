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

// The desktop's picture of the banner and the native ads: the bridge's slots (the main
// screen's push item, the "load_msg" slot of result and dialog screens, the banner's
// placeholder) live here, and while the SDK shows an ad in one of them a labelled stand-in
// rectangle is drawn where the SDK was told to draw it. Above every screen but the full-screen
// ad; it takes no touch, so nothing under it is blocked.
class AdStandInOverlay : public KovraBase::BasePanel {
 public:
  static constexpr const char* kLayout = "ad_stand_ins";

  void Awake() override;
  void Update() override;

  // The slots the bridge is wired to (null when the layout lacks one).
  engine::Object* PushItemSlot() const { return pushItem_; }
  engine::Object* LoadMsgSlot() const { return loadMsg_; }
  engine::Object* BannerPlaceholder() const { return bannerPlaceholder_; }

 private:
  engine::Object* pushItem_ = nullptr;
  engine::Object* loadMsg_ = nullptr;
  engine::Object* bannerPlaceholder_ = nullptr;
  engine::Object* bannerAd_ = nullptr;
  engine::Object* loadMsgAd_ = nullptr;
  engine::Object* miniVideoAd_ = nullptr;
};

// Shows the overlay whenever the SDK plays a full-screen ad, and keeps the ad stand-ins above
// every screen and below the full-screen ad.
class SimulatedAdPresenter : public engine::Component {
 public:
  void Update() override;
};

class VeskManager;
namespace KovraBase {
class UiManager;
}
// Makes the stand-in overlay and wires the bridge's slots to it (pushItem, load_msg, Banner,
// and slotRect: a slot's laid-out rectangle). Call once the panel manager and the bridge exist,
// before any screen is shown.
void WireAdSlots(KovraBase::UiManager& ui, VeskManager& vesk);

/*
 * Starts the game from one scene singleton: waking creates the ad and analytics services, prepares
 * the mode controller on the same object and enters the first mode. Start then asks for the
 * banner, using the ad service made during waking.
 */
#include "game/core/main.h"

#include "engine/input/touch_input.h"
#include "engine/log/log.h"
#include "game/channel/kovra_ads.h"
#include "game/core/vibration_manager.h"

Main::Main() = default;
Main::~Main() = default;

engine::TouchInput* Main::TouchInput() const { return touchInput.Get(); }

void Main::OnAwake() {
  KovraBase::Singleton<Main>::OnAwake();
  // The services are created before the early returns and before GoTo, so they exist even when no
  // mode can be entered, and already when the first mode's OnEnter runs.
  kovraAds_ = std::make_unique<KovraBase::KovraAdsDummy>();
  analytics_ = std::make_unique<KovraBase::KovraAnalyticsDummy>();

  KovraBase::GameModeController* controller = GetObject().GetComponent<KovraBase::GameModeController>();
  if (!controller) {
    engine::log::Error("Main on {}: no GameModeController on the same object; no game mode is entered",
                       GetObject().Name());
    return;
  }
  gameController_ = engine::Ref<KovraBase::GameModeController>(controller);
  // GoTo needs the controller's map, and its Awake may not have run yet. Init works only once, so
  // the later call is harmless.
  controller->Init();

  // A preset type wins; otherwise the first entry of the list that is present is used. A preset
  // type that is not registered enters no mode, since GoTo ignores it.
  std::optional<std::type_index> mode = firstGameMode;
  if (!mode) {
    for (const engine::Ref<KovraBase::GameMode>& m : controller->gameModeList)
      if (KovraBase::GameMode* gm = m.Get()) {
        // The dynamic type, matching the key under which the controller registered the mode.
        mode = std::type_index(typeid(*gm));
        break;
      }
  }
  if (!mode) {
    engine::log::Error("Main on {}: the GameModeController has no game mode to enter", GetObject().Name());
    return;
  }
  controller->GoTo(*mode);
}

void Main::Start() {
  // The other first-frame steps (sound registration, mute from the save, the "arrow" line cap)
  // join here with their services; see docs/bootstrap.md for their order.
  if (kovraAds_) kovraAds_->ShowBanner({});
}

void Main::NoFunction() { VibrationManager::Haptic(HapticKind::MediumImpact); }

#include "game/main/main.h"

#include "engine/audio/audio.h"
#include "game/core/audio_sfx.h"
#include "game/progress/save_game_manager.h"
#include "game/run/stock_board.h"

#include "engine/input/touch_input.h"
#include "engine/log/log.h"
#include "game/channel/kovra_ads.h"
#include "game/channel/vesk_manager.h"
#include "game/core/vibration_manager.h"

Main::Main() = default;
Main::~Main() = default;

engine::TouchInput* Main::TouchInput() const { return touchInput.Get(); }

void Main::OnAwake() {
  KovraBase::Singleton<Main>::OnAwake();
  // Haptic pulses are throttled on this scene's game clock.
  VibrationManager::UseGameClockOf(*this);
  kovraAds_ = std::make_unique<KovraBase::KovraAdsDummy>();
  analytics_ = std::make_unique<KovraBase::KovraAnalyticsDummy>();
  // The save manager is created first and sits below Main: it gets the service handed over.
  if (SaveGameManager* save = SaveGameManager::InstanceIfRegistered()) {
    save->SetAnalytics(analytics_.get());
    analyticsUser_ = save;
  }
  // So is the channel bridge, which reports logged errors to the service.
  if (VeskManager* vesk = VeskManager::Instance()) {
    vesk->SetAnalytics(analytics_.get());
    bridge_ = vesk;
  }

  KovraBase::GameModeController* controller = GetObject().GetComponent<KovraBase::GameModeController>();
  if (!controller) {
    engine::log::Error("Main on {}: no GameModeController on the same object; no game mode is entered",
                       GetObject().Name());
    return;
  }
  gameController_ = engine::Ref<KovraBase::GameModeController>(controller);
  controller->Init();

  std::optional<std::type_index> mode = firstGameMode;
  if (!mode) {
    for (const engine::Ref<KovraBase::GameMode>& m : controller->gameModeList)
      if (KovraBase::GameMode* gm = m.Get()) {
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
  // The first-frame steps, in order (docs/bootstrap.md).
  if (sfxs) sfxs->AddToAudioController();
  SaveGameManager* save = SaveGameManager::Instance();
  bool soundOn = save ? save->SoundOn() : true;
  if (soundOn) engine::AudioService::Instance().UnmuteAll();
  else engine::AudioService::Instance().MuteAll();
  if (kovraAds_) kovraAds_->ShowBanner({});
  if (variables) DefineGraphArrowCap(*variables);
}

void Main::OnDestroy() {
  // The service dies with Main; the save manager must not keep calling it.
  if (SaveGameManager* save = analyticsUser_.Get()) save->SetAnalytics(nullptr);
  if (VeskManager* vesk = bridge_.Get()) vesk->SetAnalytics(nullptr);
}

void Main::NoFunction() { VibrationManager::Haptic(HapticKind::MediumImpact); }

/*
 * Binds the overlays' widgets to their actions. Each Awake looks its widgets up by layout path and
 * keeps the connections in wires_; a widget that is not found is skipped. The options overlay
 * fills its switches and channel blocks again on each Show, and its toggle handlers pass a change
 * on to the save record, the audio service or the vibration manager. The executive overlay closes
 * itself by a timer, and the exit panel picks its action by whether the channel bridge holds it as
 * its quit dialog.
 */
#include "game/ui/options_overlay.h"

#include "engine/audio/audio.h"
#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/channel/vesk_manager.h"
#include "game/core/vibration_manager.h"
#include "game/progress/save_game_manager.h"
#include "game/ui/hub_services.h"

namespace {
// The executive overlay's entrance: pop in, hold, then go.
constexpr float kExecutivePop = 0.4f;
constexpr float kExecutiveHold = 1.6f;

// Tolerates a null button, so a layout without one of the paths still works and simply has no such
// action.
template <class Fn>
void WireButton(engine::ui::Button* b, std::vector<engine::Connection>& into, Fn fn) {
  if (b) into.push_back(b->onClick.Connect(std::move(fn)));
}
}  // namespace

void OptionsOverlay::Awake() {
  if (auto* o = Element<engine::ui::Image>("Card/Vivo")) vivoObj = &o->GetObject();
  if (auto* o = Element<engine::ui::Image>("Card/Oppo")) oppoObj = &o->GetObject();
  oppoTxt = Element<engine::ui::Text>("Card/Oppo/Serve");
  hapticToggle = Element<engine::ui::Toggle>("Card/Switches/Haptics/Toggle");
  soundToggle = Element<engine::ui::Toggle>("Card/Switches/Sound/Toggle");
  if (hapticToggle) wires_.push_back(hapticToggle->onValueChanged.Connect([this](bool on) { OnHapticToggled(on); }));
  if (soundToggle) wires_.push_back(soundToggle->onValueChanged.Connect([this](bool on) { OnSoundToggled(on); }));
  WireButton(Element<engine::ui::Button>("Card/Back"), wires_, [this] { OnBackClicked(); });
  WireButton(Element<engine::ui::Button>("Card/Links/Privacy"), wires_, [this] { OnRestoreClicked(); });
  WireButton(Element<engine::ui::Button>("Card/Links/Agreement"), wires_, [this] { OnGdprClicked(); });
  WireButton(Element<engine::ui::Button>("Card/Vivo/Feedback"), wires_, [this] { OnVivoFeedBackClick(); });
  WireButton(Element<engine::ui::Button>("Card/Vivo/MoreGames"), wires_, [this] { OnMoreGameClick(); });
}

void OptionsOverlay::Show() {
  BasePanel::Show();
  const SaveGameManager* save = SaveGameManager::InstanceIfRegistered();
  // The haptics state comes from the member OnHapticToggled writes, so it survives closing the
  // overlay but not a restart. Sound comes from the save record and shows as on when there is
  // none.
  if (hapticToggle) hapticToggle->SetIsOn(isHapticsOn, false);
  if (soundToggle) soundToggle->SetIsOn(save ? save->SoundOn() : true, false);
  Hub::ShowNativeAd();
  const std::string channel = Hub::ChannelName();
  // At most one of the two blocks shows; on another channel both are hidden.
  if (vivoObj) vivoObj->SetActive(channel == "vivo");
  if (oppoObj) oppoObj->SetActive(channel == "oppo");
  if (oppoTxt) oppoTxt->SetText(Hub::OppoConfig());
}

void OptionsOverlay::Hide() {
  BasePanel::Hide();
  Hub::HideNativeAd();
}

void OptionsOverlay::OnSoundToggled(bool isOn) {
  // The choice is stored first, and the mute below applies even without a save manager.
  if (SaveGameManager* save = SaveGameManager::InstanceIfRegistered()) save->SetSoundOn(isOn);
  // Music and effects alike.
  if (isOn) engine::AudioService::Instance().UnmuteAll();
  else engine::AudioService::Instance().MuteAll();
}

void OptionsOverlay::OnHapticToggled(bool isOn) {
  isHapticsOn = isOn;
  VibrationManager::SetHapticsActive(isOn);
}

void OptionsOverlay::OnRestoreClicked() { Hub::OpenLink(Hub::Link::PrivacyPolicy); }
void OptionsOverlay::OnGdprClicked() { Hub::OpenLink(Hub::Link::UserAgree); }
void OptionsOverlay::OnMoreGameClick() { Hub::OpenLink(Hub::Link::MoreGame); }
void OptionsOverlay::OnVivoFeedBackClick() { Hub::OpenLink(Hub::Link::VivoFeedback); }

void OptionsOverlay::OnBackClicked() {
  // Raised before hiding, so listeners run while the overlay is still up. Hide does not raise it:
  // code that closes the overlay another way must not count on this event.
  overlayClosed.Invoke();
  if (KovraBase::UiManager* ui = KovraBase::UiManager::InstanceIfRegistered()) ui->HideOverlay<OptionsOverlay>();
  else Hide();
}

// ---- RateOverlay

void RateOverlay::Awake() {
  WireButton(Element<engine::ui::Button>("Card/Later"), wires_, [this] { OnLaterClicked(); });
  WireButton(Element<engine::ui::Button>("Card/RateNow"), wires_, [this] { OnRateNowClicked(); });
}

void RateOverlay::OnLaterClicked() { Hide(); }

void RateOverlay::OnRateNowClicked() {
  // Closes the prompt first; the rating is then recorded only if a save manager exists.
  Hide();
  if (SaveGameManager* save = SaveGameManager::InstanceIfRegistered()) save->OnGameRated();
}

// ---- ExecutiveOverlay

void ExecutiveOverlay::Show() {
  BasePanel::Show();
  engine::TweenRunner& tw = GetScene().Tweens();
  // Drops the tweens and the delayed close of an earlier Show. Otherwise, showing the overlay
  // again after 1.5 s would let the old timer close it 0.5 s later.
  tw.KillAll(*this);
  if (auto* card = Element<engine::ui::RectTransform>("Card")) {
    engine::Ref<engine::ui::RectTransform> r(card);
    // Holds the card by handle, so a step of the tween does nothing once the card is gone.
    tw.Float(*this, 0.3f, 1.0f, kExecutivePop, [r](float v) { if (auto* x = r.Get()) x->scale = glm::vec2(v); })
        .SetEase(engine::Ease::OutBack);
  }
  // Counts from Show, not from the end of the pop: 0.4 + 1.6 = 2 s in all.
  tw.DelayedCall(*this, kExecutivePop + kExecutiveHold, [this] { OnAnimDone(); });
}

void ExecutiveOverlay::OnAnimDone() {
  if (KovraBase::UiManager* ui = KovraBase::UiManager::InstanceIfRegistered()) ui->HideOverlay<ExecutiveOverlay>();
  else Hide();
}

// ---- ExitPanel

void ExitPanel::Awake() {
  WireButton(Element<engine::ui::Button>("Card/Sure"), wires_, [this] { SureClick(); });
  WireButton(Element<engine::ui::Button>("Card/Cancel"), wires_, [this] { CancleClick(); });
}

// Compares objects, not types: true only for the very panel the bridge holds in quitObj, and false
// without a bridge.
bool ExitPanel::IsBridgeDialog() const {
  const VeskManager* vesk = VeskManager::Instance();
  return vesk && vesk->quitObj.Get() == &GetObject();
}

void ExitPanel::SureClick() {
  VeskManager* vesk = VeskManager::Instance();
  if (!vesk) {
    engine::log::Warning("ExitPanel: the game was asked to quit, but nothing ends the application here");
    return;
  }
  // The bridge's own dialog must end through QuitGame; elsewhere the quitApplication hook is
  // called, if one is set.
  if (IsBridgeDialog()) vesk->QuitGame();
  else if (vesk->quitApplication) vesk->quitApplication();
}

void ExitPanel::CancleClick() {
  // Instance() needs no null check here, because IsBridgeDialog is true only when the bridge
  // exists.
  if (IsBridgeDialog()) VeskManager::Instance()->CloseQuit();
  else GetObject().SetActive(false);
}

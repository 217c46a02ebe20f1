// The options overlay (sound and haptics switches, the channel's pages), the rating prompt, the
// executive overlay shown when the win vehicle is reached and the exit panel. Layouts:
// options_overlay.json, rate_overlay.json, executive_overlay.json, exit_panel.json.
// The sound switch is saved (the save record's soundOn); the haptics switch is not: it is on
// again after every start.
// May include the engine and the game layers below ui/ (docs/layers.md).
// State: one instance of each for the process; every Show re-initialises from the save record.
#pragma once

#include <string>
#include <vector>

#include "engine/value/event.h"
#include "game/core/ui_manager.h"

namespace engine::ui {
class Text;
class Toggle;
}  // namespace engine::ui

class OptionsOverlay : public KovraBase::BasePanel {
 public:
  // Raised when the back button closes the overlay (the hub shows its widgets again).
  engine::Event<> overlayClosed;
  bool isHapticsOn = true;

  void Show() override;
  void Hide() override;
  void OnHapticToggled(bool isOn);
  void OnSoundToggled(bool isOn);
  void OnRestoreClicked();
  void OnGdprClicked();
  void OnBackClicked();
  void OnVivoFeedBackClick();
  void OnMoreGameClick();

 protected:
  void Awake() override;

 private:
  engine::Object* vivoObj = nullptr;
  engine::Object* oppoObj = nullptr;
  engine::ui::Text* oppoTxt = nullptr;
  engine::ui::Toggle* hapticToggle = nullptr;
  engine::ui::Toggle* soundToggle = nullptr;
  std::vector<engine::Connection> wires_;
};

// Asks for a rating: later, or rate now (which marks the game rated).
class RateOverlay : public KovraBase::BasePanel {
 public:
  void OnLaterClicked();
  void OnRateNowClicked();

 protected:
  void Awake() override;

 private:
  std::vector<engine::Connection> wires_;
};

// Shown when the win vehicle is reached: plays its entrance and hides itself when done.
class ExecutiveOverlay : public KovraBase::BasePanel {
 public:
  void Show() override;
  void OnAnimDone();
};

// The quit confirmation. The channel bridge shows it as its quit dialog when the back key is
// pressed on a channel without an exit dialog of its own (the hub hands it over): then sure is
// the bridge's QuitGame (the time scale back to 1, the application ends) and cancel its
// CloseQuit. Anywhere else sure ends the application and cancel hides the panel.
class ExitPanel : public KovraBase::BasePanel {
 public:
  void SureClick();
  void CancleClick();
  // Cancel: the way out a player takes from a dialog opened by mistake.
  std::string PilotChoice() const override { return "Card/Cancel"; }

 protected:
  void Awake() override;

 private:
  bool IsBridgeDialog() const;
  std::vector<engine::Connection> wires_;
};

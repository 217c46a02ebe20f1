// The idle-earnings panel, shown once at start-up (before the hub) when offline income is due:
// the amount earned while away, claimed plainly or tripled by a video. Claiming restarts the
// idle period and leads to the hub; there is no other way out. Layout: idle_earnings_panel.json.
// May include the engine and the game layers below ui/ (docs/layers.md).
// State: one instance for the process; Show reads the amount again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/value/event.h"
#include "game/core/ui_manager.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

class IdleEarningsPanel : public KovraBase::BasePanel {
 public:
  void Show() override;
  void Hide() override;
  void OnClaimClicked();
  void OnDoubleClicked();
  int32_t Earnings() const { return earnings; }
  // What a player taps here: the triple claim while its video is offered and has not failed,
  // else the plain claim once it shows; nothing while a video plays.
  std::string PilotChoice() const override;

 protected:
  void Awake() override;

 private:
  void Claim(int64_t amount);
  engine::ui::Text* earningsText = nullptr;
  engine::ui::Button* norBtn = nullptr;
  engine::ui::Button* doubleBtn = nullptr;
  int32_t earnings = 0;
  bool videoFailed_ = false;  // since the panel was shown
  std::vector<engine::Connection> wires_;
};

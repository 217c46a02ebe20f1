// Game over: the panel shown 1.2 s after a death, offering a revive for the "level_fail_qelt"
// video or giving the level up; the crash overlay that flashes at every crash; and the relay
// for the end of the revive heart's animation. Layouts: game_over_panel.json,
// crash_overlay.json.
//
// Rules a caller relies on:
// - Show asks the bridge whether the revive video is ready. Ready: the revive button is
//   offered and the decline button comes 2 s (game time) later. Not ready: no revive button,
//   the decline button at once. Every showing offers again: revives have no limit.
// - A revive click disables the button and plays the video; success calls the level mode's
//   Revive(), failure gives the button back. An answer that comes after the panel was hidden
//   (or shown again) is ignored.
// - Decline calls the level mode's DontRevive(); then, except on oppo, the "level_fail"
//   interstitial when the channel's rules allow it at the current level. On oppo the
//   "game_fail" interstitial is considered when the panel opens instead.
// - The panel shows the bridge's "load_msg" native ad while it is up.
// May include the engine, end/ and the game layers below it (docs/layers.md).
// State: screens made once by the panel manager and kept for the process; the heart's
// animation belongs to its object.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/routine/routine.h"
#include "engine/scene/entity.h"
#include "engine/tween/tween.h"
#include "engine/value/event.h"
#include "game/channel/vesk_channel.h"
#include "game/core/game_mode.h"
#include "game/core/ui_manager.h"

namespace engine::ui {
class Button;
}
class LevelMode;

// The heart of the revive offer: pops in each time its object is enabled, and when that
// animation ends raises heartAnimDone (the game-over panel then lets it beat).
class ReviveHeartAnimator : public engine::Component {
 public:
  KovraBase::Event heartAnimDone;

  // The end of the pop-in; raises heartAnimDone.
  void OnAnimationDone();
  // A slow heartbeat until the object is disabled.
  void Beat();

  void OnEnable() override;
  void OnDisable() override;

 private:
  void KillTweens();
  engine::Tween popIn_;
  engine::Tween beat_;
};

class GameOverPanel : public KovraBase::BasePanel {
 public:
  static constexpr const char* kLayout = "game_over_panel";
  static constexpr const char* kReviveVideo = VeskVideoStr::level_fail_qelt;

  // Scene wiring (found by name in Awake).
  engine::Ref<engine::Object> gameOver;     // hidden when the panel opens
  engine::Ref<engine::Object> revive;       // the revive group, shown when the panel opens
  engine::Ref<engine::Object> continueBtn;  // the decline button's object
  engine::Ref<engine::ui::Button> reviveButton;
  // Its click event is OnRetryClicked: the level mode listens and starts the level again.
  engine::Ref<engine::ui::Button> retryButton;
  // The current level mode (set by whoever builds the main scene); null: nothing to revive.
  std::function<LevelMode*()> currentLevelMode;

  void Show() override;
  void Hide() override;
  void OnReviveClicked();
  void OnReviveContinueClicked();

  // The revive while it is offered and usable (unless the pilot's choices say not to revive,
  // pilot_choices.h), else the decline once it shows.
  std::string PilotChoice() const override;
  // The offer of this showing (for tests and the autopilot).
  bool ReviveOffered() const { return reviveOffered_; }

 protected:
  void Awake() override;

 private:
  engine::Routine ShowContinueLater();
  void ConsiderOppoFailAd() const;
  LevelMode* Mode() const;
  bool reviveOffered_ = false;
  // Each showing's number: a video answer for an earlier showing is dropped.
  uint32_t showing_ = 0;
  std::vector<engine::Connection> wires_;
};

// Flashes over the run at every crash: its animation restarts from the beginning each time.
class CrashOverlay : public KovraBase::BasePanel {
 public:
  static constexpr const char* kLayout = "crash_overlay";

  engine::Ref<engine::Object> animator;  // the object whose animation plays

  void Show() override;

 protected:
  void Awake() override;
};

// The flash of the crash overlay: on every enable it flashes in and fades out.
class CrashFlash : public engine::Component {
 public:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Tween fade_;
  float peak_ = -1.0f;
};

// Declares the elements the two screens look up (for --check-content).
void DeclareGameOverElements();

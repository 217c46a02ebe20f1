// The multiplier games of the end of a level. Between showing the income and crediting it the
// end flow offers to multiply the income for a rewarded video: a normal level gets one of three
// games, chosen by the level won (GameDoneExtraMultiplier), each with its no-thanks button; a
// bonus level whose goal was reached gets the plain triple-or-continue offer
// (GameDoneBonusMultiplier). A game only reports a whole multiplier and whether it is over; the
// flow multiplies.
// - GameDoneMultiplyBasic: a claim button that doubles.
// - GameDoneMultiplyTapTime: a meter whose needle sweeps over zones (BonusMultiplyValue); the
//   zone under the needle at the tap is the multiplier (5 when none is lit).
// - GameDoneMultiplyWheel: eight labelled sectors that turn idly, spin for the video, tick past
//   the needle and award the label that stops under it.
// Rules a caller relies on: nothing is granted until the video reports success; a failed video
// gives the button back; a prize worth less than 1 counts as 1 (a label or zone with no
// number would otherwise wipe the income).
// Layout: parts of game_done_panel.json ("Extra/Basic", "Extra/TapTime", "Extra/Wheel",
// "Extra/NoThanks", "Bonus"); prize labels and zone values are the texts of the layout.
// May include the engine and the game layers below end/ (docs/layers.md).
// State: per screen, for the process; Init starts each offer afresh.
#pragma once

#include <array>
#include <functional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/tween/tween.h"
#include "engine/ui/elements.h"

class BonusMultiplyValue;
class GameDoneExtraMultiplier;

// The multiplier a prize text names: its first run of decimal digits ("x3" 3, "10X" 10, "x1.5"
// 1), and 1 when that is below 1 or there is none (a label must never wipe the income).
int32_t ParsePrizeValue(std::string_view text);

class GameDoneMultiplyBase : public engine::Component {
 public:
  virtual std::string GetRvId() const = 0;
  virtual void Init();
  // Also drops the answer of a video still playing.
  virtual void Hide();
  // The element below this game a player would tap now ("" while nothing should be tapped).
  virtual std::string PilotChoice() const = 0;
  bool HasValue() const { return hasValue; }
  int32_t Value() const { return value; }
  bool VideoFailedOnce() const { return videoFailed; }

  GameDoneExtraMultiplier* container = nullptr;

 protected:
  // The video rule: the button off, the video played; onWon on success, the button back (and
  // onFailed) on failure. An answer that comes after the game went, or for an earlier offer,
  // is dropped, so the callbacks may use the game freely.
  void PlayVideo(engine::ui::Button* button, std::function<void()> onWon, std::function<void()> onFailed);
  // Won: the multiplier, never below 1.
  void Grant(int32_t multiplier);
  bool hasValue = false;
  int32_t value = 1;
  bool videoFailed = false;  // a player who saw a video fail is free to decline
  uint32_t offer_ = 0;       // counts the offers, so a late answer finds its own
};

class GameDoneMultiplyBasic : public GameDoneMultiplyBase {
 public:
  engine::ui::Button* claimBtn = nullptr;
  std::string GetRvId() const override;
  void Init() override;
  std::string PilotChoice() const override;
  void OnClaimClicked();
};

// The meter's "animator": while enabled the needle sweeps across the bar and lights the zone
// under it (its BonusMultiplyValue on, the others off); disabled, it freezes where it is.
class TapTimeMeter : public engine::Component {
 public:
  // Finds the bar, the zones (children of "Zones", each worth its label) and the needle below
  // `meter`; the screen calls this once.
  void Bind(engine::Object& meter);
  // Moves the needle to `share` (0 the left edge of the first zone, 1 the right edge of the last)
  // and lights the zone under it.
  void Place(float share);
  float Share() const { return share_; }
  // The lit zone's value, or 0 when none is lit.
  int32_t LitValue() const;
  int32_t BestValue() const;
  const std::vector<BonusMultiplyValue*>& Zones() const { return zones_; }
  // The needle's place (0..1) at a time of its sweep, one pass across taking `passSeconds`.
  static float NeedleShare(double time, double passSeconds);
  // The meter's own time (it stands while the meter is frozen) and its last frame's step.
  double Time() const { return time_; }
  double LastStep() const { return lastStep_; }
  // The first time after `after` at which the needle is over the middle of a best zone;
  // `after` itself when no zone is laid out.
  double NextBestPass(double after) const;

 protected:
  void Update() override;

 private:
  struct Zone {
    BonusMultiplyValue* marker;
    engine::ui::Image* image;
    float left, right;  // across the bar, in canvas units from its centre
  };
  void FitTravel(float barWidth);
  std::vector<Zone> zoneRanges_;
  std::vector<BonusMultiplyValue*> zones_;
  engine::ui::RectTransform* needle_ = nullptr;
  float travelLeft_ = 0.0f, travelRight_ = 0.0f;  // the needle's ends, in canvas units from the bar's centre
  float share_ = 0.0f;
  double time_ = 0.0;
  double lastStep_ = 0.0;
};

class GameDoneMultiplyTapTime : public GameDoneMultiplyBase {
 public:
  TapTimeMeter* animator = nullptr;
  engine::ui::Button* claimBtn = nullptr;
  std::string GetRvId() const override;
  void Init() override;
  // The pilot aims at the middle of the best zone and taps as a player of its skill would:
  // late by its reaction delay, early or late by its timing error (pilot_choices.h); a moment
  // missed (a tap held back) waits for the next pass.
  std::string PilotChoice() const override;
  void OnClaimClicked();

 private:
  // The meter time the pilot's tap is to land at, planned when it first looks at this offer.
  double PlanPilotTap(double now) const;
  mutable bool pilotPlanned_ = false;
  mutable double pilotTapAt_ = 0.0;
};

// The wheel's face: eight sectors of 45 degrees drawn round the element's centre at the wheel's
// angle (degrees, counter-clockwise), in the tuning's colours.
class WheelFace : public engine::ui::Graphic {
 public:
  float angle = 0.0f;
  void Draw(engine::Canvas& canvas, const engine::ui::RectTransform& rect, float alpha) override;
};

// The needle over the wheel: a pointer that kicks aside on "tick" and springs back.
class WheelNeedle : public engine::ui::Graphic {
 public:
  void Tick();
  int32_t Ticks() const { return ticks_; }
  float Deflection() const { return deflection_; }
  void Draw(engine::Canvas& canvas, const engine::ui::RectTransform& rect, float alpha) override;

 protected:
  void Update() override;

 private:
  float deflection_ = 0.0f;  // degrees
  int32_t ticks_ = 0;
};

class GameDoneMultiplyWheel : public GameDoneMultiplyBase {
 public:
  static constexpr int kSectors = 8;
  static constexpr float kSectorDegrees = 45.0f;

  engine::ui::RectTransform* wheel = nullptr;  // the face; its first child holds the labels
  WheelFace* face = nullptr;
  WheelNeedle* needle = nullptr;
  engine::ui::Button* spinBtn = nullptr;
  std::array<engine::ui::Text*, kSectors> labels{};
  engine::Tween idleSpin;
  float idleSpinSpeed = 0.0f;

  // Finds the labels below the face's first child; the screen calls this once.
  void Bind();
  std::string GetRvId() const override;
  void Init() override;
  void Hide() override;
  std::string PilotChoice() const override;
  void OnSpinClicked();

  // Turns the wheel by -(frame time x speed) degrees; a tick when the sector under the needle
  // changed (once a frame at most).
  void SpinStep(float speed, float dt);
  // The sector under the needle at a wheel angle (0..7): boundaries at 22.5 + k x 45 degrees.
  static int SectorAt(float angle);
  float Angle() const { return angle_; }
  void SetAngle(float degrees);
  // The label nearest to the needle (its index), by the labels' positions round the wheel.
  int NearestLabel() const;
  bool Spinning() const { return spin_.IsActive(); }

 protected:
  void LateUpdate() override;

 private:
  void StartIdleSpin();
  void StopIdleSpin();
  void Spin();
  void Award();
  glm::vec2 LabelPosition(int index) const;
  float angle_ = 0.0f;
  std::array<glm::vec4, kSectors> labelColours_{};  // as the layout has them
  engine::Tween spin_;
  engine::Tween pulse_;
};

// The three games of a normal level, with the no-thanks button.
class GameDoneExtraMultiplier : public engine::Component {
 public:
  GameDoneMultiplyBasic* basic = nullptr;
  GameDoneMultiplyTapTime* tapTime = nullptr;
  GameDoneMultiplyWheel* wheel = nullptr;
  std::vector<engine::ui::Button*> buttons;
  engine::ui::Button* noThanksBtn = nullptr;
  bool noThanksClicked = false;
  GameDoneMultiplyBase* currentMultiplier = nullptr;

  // Shows the game of the level just won (the save's current level): 1, 4, 7 ... the basic
  // claim, 2, 5, 8 ... the meter, 3, 6, 9 ... the wheel.
  void Show();
  void Hide();
  bool Done() const;
  int32_t Multiplier() const;
  void OnNoThanks();
  void HideNoThanks();
  void ShowNoThanks();
  void SetButtonsActive(bool active);
  // The game of a level number.
  GameDoneMultiplyBase* GameFor(int32_t level) const;
  // The element below the container a player would tap now: the game's video, or no thanks
  // once a video failed.
  std::string PilotChoice() const;
};

// The bonus level's offer: triple for a video, or continue (shown after a delay).
class GameDoneBonusMultiplier : public engine::Component {
 public:
  engine::ui::Button* choiceButton = nullptr;
  engine::ui::Button* countinueBtn = nullptr;

  void Show();
  void Hide();
  void OnTapTimingClicked();
  void OnContinueClicked();
  bool Done() const { return done_; }
  int32_t Value() const { return value_; }
  bool HasValue() const { return hasValue_; }
  std::string PilotChoice() const;

 private:
  void Finish(int32_t value);
  bool done_ = false;
  bool hasValue_ = false;
  int32_t value_ = 1;
  bool videoFailed_ = false;
  uint32_t offer_ = 0;
};

// The choices the autopilot makes where a screen leaves one to the player (watch the revive
// video or give the level up, when to stop the tap-time meter, ...). A screen's PilotChoice asks
// ActivePilotChoices(): while an autoplay plays they are its pilot's (--autopilot-revive,
// --autopilot-skill and its tuning), otherwise a player's defaults (a perfect tap).
// The choices live here, below the screens, so a screen reads them without knowing the pilot.
// May include the engine, game/core and run/ (docs/layers.md).
// State: one active set for the process, set only for the length of a ScopedPilotChoices.
#pragma once

#include "game/core/random.h"

// A number at skill 1 and at skill 0; skills between mix them linearly.
struct SkillRange {
  float best = 0.0f;
  float worst = 0.0f;
  float At(float skill) const { return worst + (best - worst) * skill; }
};

// How the pilot times its tap on the end of level's tap-time meter: it aims at the middle of
// the best zone and the tap lands `reactionDelay` late and up to `timingError` seconds early or
// late (uniform). Content: "meterTap" of assets/tuning/autopilot.json.
struct MeterTapTuning {
  SkillRange reactionDelay;
  SkillRange timingError;
};

// A tap that a screen's PilotChoice names lands this many frames later: the press goes in
// before the next frame and the click comes with the lift, before the frame after
// (screen_tapper.h). A screen that times its taps counts on it.
inline constexpr int kPilotTapFramesToLand = 1;

struct AutopilotChoices {
  bool revive = true;  // watch the revive video whenever the game-over panel offers it
  float skill = 1.0f;  // 0 (a beginner) to 1 (the best): how well it times its taps
  MeterTapTuning meterTap;
  // The draws of choices made on screens: the pilot's own generator, seeded with its seed and
  // never the shared one, so a choice cannot move the game's own draws. Drawing is no change of
  // the choices, hence mutable.
  mutable KovraBase::SeededRandom random{0};
};

// The choices of the pilot playing now; the defaults while none plays.
const AutopilotChoices& ActivePilotChoices();

// Makes `choices` the active ones until it goes out of scope (then the ones before come back).
class ScopedPilotChoices {
 public:
  explicit ScopedPilotChoices(const AutopilotChoices& choices);
  ~ScopedPilotChoices();
  ScopedPilotChoices(const ScopedPilotChoices&) = delete;
  ScopedPilotChoices& operator=(const ScopedPilotChoices&) = delete;

 private:
  const AutopilotChoices* previous_;
};

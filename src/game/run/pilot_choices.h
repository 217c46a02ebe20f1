// The choices the autopilot makes where a screen leaves one to the player (watch the revive
// video or give the level up, ...). A screen's PilotChoice asks ActivePilotChoices(): while an
// autoplay plays they are its pilot's (--autopilot-revive), otherwise a player's defaults.
// The choices live here, below the screens, so a screen reads them without knowing the pilot.
// May include the engine and run/ (docs/layers.md).
// State: one active set for the process, set only for the length of a ScopedPilotChoices.
#pragma once

struct AutopilotChoices {
  bool revive = true;  // watch the revive video whenever the game-over panel offers it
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

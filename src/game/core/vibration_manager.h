// Haptic pulses: every request, whatever kind it names, becomes one vibration through the
// channel SDK's device service, gated by the player's haptics switch and throttled so two
// pulses are never closer than 0.3 s of game time.
// May include the engine; never game/ above core.
// State: process-wide (static fields), not saved; the game clock is the one of the scene that Main
// (the composition root) binds at start-up.
#pragma once

namespace engine {
class Component;
}

enum class HapticKind {
  Selection = 0,
  Success = 1,
  Warning = 2,
  Failure = 3,
  LightImpact = 4,
  MediumImpact = 5,
  HeavyImpact = 6,
  None = 7,
};

class VibrationManager {
 public:
  // The haptics switch; the options overlay writes it directly.
  static inline bool isOn = true;
  // Game time, in seconds, of the last pulse that was passed on. A double: in float the
  // 0.3 s spacing is lost once a session runs past about half an hour.
  static inline double timer = 0.0;

  static constexpr double kMinInterval = 0.3;
  // Frame times are sums of float steps, so requests meant to be exactly 0.3 s apart are
  // compared with this much slack.
  static constexpr double kIntervalSlack = 1e-4;

  // One pulse. The kind is carried for callers' readability and does not change the pulse.
  static void Haptic(HapticKind kind);
  static void SetHapticsActive(bool on) { isOn = on; }

  // Pulses are timed on the game clock of this component's scene (held by handle: once the
  // component is gone, game time reads as 0 again, as before start-up).
  static void UseGameClockOf(const engine::Component& owner);
};

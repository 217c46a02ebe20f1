// Haptic pulses: every request, whatever kind it names, becomes one vibration through the
// channel SDK's device service, gated by the player's haptics switch and throttled so two
// pulses are never closer than 0.3 s of game time.
// Includes nothing of the engine in the header. State: process-wide (static fields), not saved.
#pragma once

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
  // Game time, in seconds, of the last pulse that was passed on.
  static inline float timer = 0.0f;

  static constexpr float kMinInterval = 0.3f;
  // Game time in float cannot hold most decimals exactly (1.3f - 1.0f < 0.3f), so requests
  // meant to be exactly 0.3 s apart are compared with this much slack.
  static constexpr double kIntervalSlack = 1e-4;

  // One pulse. The kind is carried for callers' readability and does not change the pulse.
  static void Haptic(HapticKind kind);
  static void SetHapticsActive(bool on) { isOn = on; }
};

// The SDK's device service. On the desktop a phone vibration becomes a short rumble of the
// first connected game controller; without one it does nothing visible.
// May include the engine; never game/.
// State: process-wide; the game-controller subsystem is opened on first use.
#pragma once

#include <cstdint>

namespace sdk {

// Where a vibration goes. The SDL game-controller rumble is the default; tests may install
// their own to observe pulses without hardware.
class VibrationDevice {
 public:
  virtual ~VibrationDevice() = default;
  // One short pulse; returns true when some hardware actually moved.
  virtual bool Pulse() = 0;
};

class ToolManager {
 public:
  // One short vibration of the phone. Never fails: with no controller or no SDL joystick
  // support it is counted and otherwise ignored.
  static void ShockPhone();

  // Calls of ShockPhone since start (or the last ResetCounters), and how many of them made a
  // device rumble.
  static uint64_t ShockPhoneCount();
  static uint64_t RumbleCount();
  static void ResetCounters();

  // Replaces the device (null: back to the SDL controller). The caller keeps ownership and
  // must reset it before the device is destroyed.
  static void SetDevice(VibrationDevice* device);
  // Closes the controller and the SDL subsystem if they were opened (process end, tests).
  static void Shutdown();
};

}  // namespace sdk

#include "sdk/tool_manager.h"

#include <SDL.h>

#include "engine/log/log.h"

namespace sdk {
namespace {

// A short, firm pulse: a phone's "tick" is about this long.
constexpr Uint16 kLowMotor = 0x4000;
constexpr Uint16 kHighMotor = 0xC000;
constexpr Uint32 kPulseMs = 60;

class ControllerRumble final : public VibrationDevice {
 public:
  bool Pulse() override {
    if (!Open()) return false;
    // Hot-plugged controllers only show up after the joystick layer looks again.
    SDL_GameControllerUpdate();
    if (controller_ && !SDL_GameControllerGetAttached(controller_)) {
      SDL_GameControllerClose(controller_);
      controller_ = nullptr;
    }
    if (!controller_) {
      for (int i = 0; i < SDL_NumJoysticks() && !controller_; ++i)
        if (SDL_IsGameController(i)) controller_ = SDL_GameControllerOpen(i);
    }
    if (!controller_) return false;
    return SDL_GameControllerRumble(controller_, kLowMotor, kHighMotor, kPulseMs) == 0;
  }

  void Close() {
    if (controller_) SDL_GameControllerClose(controller_);
    controller_ = nullptr;
    if (state_ == State::Ready) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    state_ = State::Untried;
  }

 private:
  enum class State { Untried, Ready, Unavailable };

  // Opened lazily: most runs never vibrate, and a machine without joystick support must
  // still play. A failure is reported once and not retried.
  bool Open() {
    if (state_ == State::Untried) {
      if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
        state_ = State::Ready;
      } else {
        state_ = State::Unavailable;
        engine::log::Info("Vibration: no game-controller support ({}); pulses are ignored", SDL_GetError());
      }
    }
    return state_ == State::Ready;
  }

  State state_ = State::Untried;
  SDL_GameController* controller_ = nullptr;
};

struct Counters {
  uint64_t calls = 0;
  uint64_t rumbles = 0;
};

Counters& TheCounters() {
  static Counters c;
  return c;
}
ControllerRumble& TheController() {
  static ControllerRumble r;
  return r;
}
VibrationDevice*& Override() {
  static VibrationDevice* d = nullptr;
  return d;
}

}  // namespace

void ToolManager::ShockPhone() {
  Counters& c = TheCounters();
  ++c.calls;
  VibrationDevice* device = Override() ? Override() : &TheController();
  if (device->Pulse()) ++c.rumbles;
}

uint64_t ToolManager::ShockPhoneCount() { return TheCounters().calls; }
uint64_t ToolManager::RumbleCount() { return TheCounters().rumbles; }
void ToolManager::ResetCounters() { TheCounters() = Counters{}; }
void ToolManager::SetDevice(VibrationDevice* device) { Override() = device; }
void ToolManager::Shutdown() { TheController().Close(); }

}  // namespace sdk

#include "sdk/callback_pump.h"

#include "engine/log/log.h"
#include "sdk/callback_queue.h"
#include "sdk/simulator.h"

namespace sdk {
namespace {
int g_pumps = 0;
}  // namespace

CallbackPump::~CallbackPump() {
  if (registered_) --g_pumps;
}

void CallbackPump::Awake() {
  BR_ASSERT(g_pumps == 0, "a second CallbackPump was created; keep one, in the scene that lives longest");
  ++g_pumps;
  registered_ = true;
  GetScene().AddSystem(this);
}

void CallbackPump::OnDestroy() {
  if (!registered_) return;
  GetScene().RemoveSystem(this);
  registered_ = false;
  --g_pumps;
}

void CallbackPump::OnInput() {
  // The channel's clock runs in real (unscaled) time: a video plays on while the game is paused,
  // and headless frames are of fixed length, so a run repeats.
  Simulator::Advance(GetScene().GetClock().realDeltaTime);
  CallbackQueue::RunPending();
}

}  // namespace sdk

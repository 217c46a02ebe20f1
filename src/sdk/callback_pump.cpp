#include "sdk/callback_pump.h"

#include "engine/log/log.h"
#include "sdk/callback_queue.h"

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

void CallbackPump::OnInput() { CallbackQueue::RunPending(); }

}  // namespace sdk

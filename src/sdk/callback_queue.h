// Completion callbacks of the SDK (a video finished, the configuration arrived) may be raised
// on any thread; the game handles them directly, so they are queued here and run on the main
// thread, once per frame, in the order they were posted.
// May include the engine; never game/.
// State: process-wide queue; Post is thread safe, RunPending is main thread only.
#pragma once

#include <cstddef>
#include <functional>

namespace sdk {

class CallbackQueue {
 public:
  // Queues a callback from any thread.
  static void Post(std::function<void()> callback);
  // Runs every callback posted before this call, in order. Callbacks posted while running
  // wait for the next call, so one frame never loops forever. Returns how many ran.
  static size_t RunPending();
  static size_t PendingCount();
  // Drops everything queued (shutdown, tests).
  static void Clear();
};

}  // namespace sdk

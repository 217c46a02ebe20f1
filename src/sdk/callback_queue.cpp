/*
 * Holds callbacks from Post until RunPending takes the whole batch and runs it in posting order on
 * the calling thread. One mutex guards the list.
 */
#include "sdk/callback_queue.h"

#include <mutex>
#include <utility>
#include <vector>

namespace sdk {
namespace {

struct Queue {
  std::mutex mutex;
  std::vector<std::function<void()>> items;
};

Queue& TheQueue() {
  static Queue q;
  return q;
}

}  // namespace

void CallbackQueue::Post(std::function<void()> callback) {
  // Calling an empty std::function would throw in RunPending.
  if (!callback) return;
  Queue& q = TheQueue();
  std::lock_guard lock(q.mutex);
  q.items.push_back(std::move(callback));
}

size_t CallbackQueue::RunPending() {
  std::vector<std::function<void()>> batch;
  {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    // Leaves the shared list empty, so callbacks posted during the run wait for the next
    // RunPending.
    batch.swap(q.items);
  }
  // Run outside the lock: a callback may post again.
  for (auto& f : batch) f();
  return batch.size();
}

size_t CallbackQueue::PendingCount() {
  Queue& q = TheQueue();
  std::lock_guard lock(q.mutex);
  return q.items.size();
}

void CallbackQueue::Clear() {
  Queue& q = TheQueue();
  std::lock_guard lock(q.mutex);
  q.items.clear();
}

}  // namespace sdk

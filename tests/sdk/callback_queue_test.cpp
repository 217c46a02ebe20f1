/*
 * Checks the queue that brings callbacks from other threads to the main loop: posting only stores
 * them, and a drain runs them in order on the draining thread and returns how many it ran.
 */
#include "sdk/callback_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

class CallbackQueueTest : public ::testing::Test {
 protected:
  // The queue is shared by the whole process, so each test starts and leaves it empty.
  void SetUp() override { sdk::CallbackQueue::Clear(); }
  void TearDown() override { sdk::CallbackQueue::Clear(); }
};

TEST_F(CallbackQueueTest, CallbacksFromOtherThreadsRunOnTheCallerInPostOrder) {
  std::vector<std::string> ran;
  std::thread::id mainId = std::this_thread::get_id();
  std::vector<std::thread::id> ranOn;
  std::thread worker([&] {
    // The inner lambda copies `name`, as the loop variable is gone by the time the callback runs.
    for (const char* name : {"video", "config", "stats"})
      sdk::CallbackQueue::Post([&, name] { ran.push_back(name); ranOn.push_back(std::this_thread::get_id()); });
  });
  worker.join();
  EXPECT_TRUE(ran.empty()) << "nothing runs before the main loop drains the queue";

  EXPECT_EQ(sdk::CallbackQueue::RunPending(), 3u);
  EXPECT_EQ(ran, (std::vector<std::string>{"video", "config", "stats"}));
  for (auto id : ranOn) EXPECT_EQ(id, mainId);
}

TEST_F(CallbackQueueTest, CallbackPostedWhileRunningWaitsForTheNextDrain) {
  int second = 0;
  // The drain counts one: the outer callback ran and the inner one was just queued.
  sdk::CallbackQueue::Post([&] { sdk::CallbackQueue::Post([&] { ++second; }); });
  EXPECT_EQ(sdk::CallbackQueue::RunPending(), 1u);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(sdk::CallbackQueue::PendingCount(), 1u);
  sdk::CallbackQueue::RunPending();
  EXPECT_EQ(second, 1);
  sdk::CallbackQueue::Post(nullptr);  // an empty callback is refused, not crashed on later
  EXPECT_EQ(sdk::CallbackQueue::RunPending(), 0u);
}

}  // namespace

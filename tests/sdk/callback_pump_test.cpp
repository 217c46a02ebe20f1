/*
 * Steps a small scene to check where in a frame the pump runs the queued callbacks: before the
 * components update, with late arrivals left for the next frame. A recorder and the callbacks
 * write to one shared log, so its order is the order of execution.
 */
#include "sdk/callback_pump.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/scene/object.h"
#include "sdk/callback_queue.h"

namespace {

struct Recorder : engine::Component {
  std::vector<std::string>* log = nullptr;
  // The log holds two entries only in the first frame's update ("video done", "update"), so the
  // late callback is posted once.
  void Update() override {
    log->push_back("update");
    // A completion that arrives during the frame waits for the next frame's input phase.
    if (log->size() == 2) sdk::CallbackQueue::Post([l = log] { l->push_back("late callback"); });
  }
};

TEST(CallbackPump, CallbacksRunOncePerFrameInTheInputPhaseBeforeUpdates) {
  sdk::CallbackQueue::Clear();
  std::vector<std::string> log;
  engine::Scene scene;
  scene.CreateObject("sdk").AddComponent<sdk::CallbackPump>();
  scene.CreateObject("recorder").AddComponent<Recorder>().log = &log;
  std::thread worker([&log] { sdk::CallbackQueue::Post([&log] { log.push_back("video done"); }); });
  worker.join();
  scene.Frame(1.0f / 60.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"video done", "update"}));
  scene.Frame(1.0f / 60.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"video done", "update", "late callback", "update"}));
  EXPECT_EQ(sdk::CallbackQueue::PendingCount(), 0u);
}

TEST(CallbackPumpDeathTest, ASecondPumpIsABrokenContract) {
  engine::Scene scene;
  scene.CreateObject("sdk").AddComponent<sdk::CallbackPump>();
  // The statement runs in a child process, so its abort does not end the test program.
  EXPECT_DEATH(scene.CreateObject("again").AddComponent<sdk::CallbackPump>(), "one, in the scene that lives longest");
}

}  // namespace

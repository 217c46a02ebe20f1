#include "game/core/vibration_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "sdk/tool_manager.h"

namespace {

class CountingDevice : public sdk::VibrationDevice {
 public:
  bool Pulse() override { ++pulses; return true; }
  int pulses = 0;
};

class VibrationManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VibrationManager::isOn = true;
    VibrationManager::timer = 0.0;
    VibrationManager::UseGameClockOf(scene.CreateObject("clock").AddComponent<engine::Component>());
    sdk::ToolManager::SetDevice(&device);
  }
  void TearDown() override { sdk::ToolManager::SetDevice(nullptr); }

  // Requests one pulse at game time t (seconds).
  void HapticAt(double t, HapticKind kind = HapticKind::MediumImpact) {
    scene.GetClock().time = t;
    VibrationManager::Haptic(kind);
  }

  engine::Scene scene;
  CountingDevice device;
};

struct ThrottleCase {
  const char* name;
  std::vector<double> times;
  int expectedPulses;
  float expectedTimer;
};

TEST_F(VibrationManagerTest, ThrottleKeepsPulsesAtLeastAThirdOfASecondApart) {
  const ThrottleCase cases[] = {
      {"0.2 s apart", {1.0, 1.2}, 1, 1.0f},
      {"exactly 0.3 s apart", {0.3, 0.6}, 2, 0.6f},
      {"exactly 0.3 s apart where float rounds down", {1.0, 1.3, 1.6, 1.9}, 4, 1.9f},
      {"just under 0.3 s apart", {1.0, 1.299}, 1, 1.0f},
      {"first 0.3 s of the game are dropped", {0.0, 0.1, 0.29}, 0, 0.0f},
      {"0.3 s after start passes", {0.3}, 1, 0.3f},
      {"a dropped request does not restart the wait", {1.0, 1.2, 1.3}, 2, 1.3f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VibrationManager::timer = 0.0;
    device.pulses = 0;
    for (double t : c.times) HapticAt(t);
    EXPECT_EQ(device.pulses, c.expectedPulses);
    EXPECT_FLOAT_EQ(VibrationManager::timer, c.expectedTimer);
  }
}

TEST_F(VibrationManagerTest, ThrottleHoldsInLongSessions) {
  // 20 requests 0.3 s apart, long after the start: a float clock lost pulses from about half
  // an hour on (16 of 20 at 5,000 s, 12 at 100,000 s).
  for (double start : {2000.0, 5000.0, 100000.0, 1.0e7}) {
    SCOPED_TRACE(start);
    VibrationManager::timer = 0.0;
    device.pulses = 0;
    for (int i = 0; i < 20; ++i) HapticAt(start + 0.3 * i);
    EXPECT_EQ(device.pulses, 20);
    HapticAt(start + 0.3 * 19 + 0.29);
    EXPECT_EQ(device.pulses, 20) << "closer than 0.3 s is still dropped";
  }
}

TEST_F(VibrationManagerTest, SwitchedOffReachesNoDeviceAndLeavesTimer) {
  HapticAt(1.0);
  ASSERT_EQ(device.pulses, 1);

  VibrationManager::SetHapticsActive(false);
  HapticAt(2.0);
  HapticAt(3.0);
  EXPECT_EQ(device.pulses, 1);
  EXPECT_FLOAT_EQ(VibrationManager::timer, 1.0f);

  // Back on: the last passed-on pulse was long ago, so the next one vibrates at once.
  VibrationManager::SetHapticsActive(true);
  HapticAt(3.05);
  EXPECT_EQ(device.pulses, 2);
}

TEST_F(VibrationManagerTest, EveryKindGivesTheSamePulse) {
  const HapticKind kinds[] = {HapticKind::Selection,   HapticKind::Success,      HapticKind::Warning,
                              HapticKind::Failure,     HapticKind::LightImpact,  HapticKind::MediumImpact,
                              HapticKind::HeavyImpact, HapticKind::None};
  double t = 1.0;
  for (HapticKind k : kinds) {
    HapticAt(t, k);
    t += 0.5;
  }
  EXPECT_EQ(device.pulses, 8);
  // The kind does not change the throttle either: a heavy one right after a light one is dropped.
  HapticAt(t, HapticKind::LightImpact);
  HapticAt(t + 0.1, HapticKind::HeavyImpact);
  EXPECT_EQ(device.pulses, 9);
}

TEST_F(VibrationManagerTest, TimesOnTheBoundScenesClockWhileAnotherSceneIsAlive) {
  HapticAt(1.0);
  ASSERT_EQ(device.pulses, 1);
  // A newer scene far ahead in time does not count: the bound scene is at 1.1 s.
  engine::Scene later;
  later.GetClock().time = 50.0;
  HapticAt(1.1);
  EXPECT_EQ(device.pulses, 1);
}

TEST_F(VibrationManagerTest, FollowsTheGameClockNotRealTime) {
  // Paused game: real time runs on, game time does not, so no second pulse.
  scene.RunFrames(30, 1.0f / 60.0f);
  VibrationManager::Haptic(HapticKind::Success);
  ASSERT_EQ(device.pulses, 1);
  scene.GetClock().timeScale = 0.0f;
  scene.RunFrames(60, 1.0f / 60.0f);
  VibrationManager::Haptic(HapticKind::Success);
  EXPECT_EQ(device.pulses, 1);
}

}  // namespace

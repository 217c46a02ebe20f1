#include "sdk/tool_manager.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

class ToolManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { sdk::ToolManager::ResetCounters(); }
  void TearDown() override {
    sdk::ToolManager::SetDevice(nullptr);
    sdk::ToolManager::Shutdown();
  }
};

TEST_F(ToolManagerTest, WithoutControllerEveryCallIsCountedAndNothingRumbles) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  const bool anyController = SDL_NumJoysticks() > 0;
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (anyController) GTEST_SKIP() << "a real controller is plugged in";

  for (int i = 0; i < 3; ++i) sdk::ToolManager::ShockPhone();
  EXPECT_EQ(sdk::ToolManager::ShockPhoneCount(), 3u);
  EXPECT_EQ(sdk::ToolManager::RumbleCount(), 0u);
}

struct RumbleLog {
  std::vector<std::pair<Uint16, Uint16>> pulses;
};

int SDLCALL RecordRumble(void* user, Uint16 low, Uint16 high) {
  static_cast<RumbleLog*>(user)->pulses.emplace_back(low, high);
  return 0;
}

// A virtual controller plugged in after the first (controller-less) call must be found and
// rumbled by the next one; unplugging it again must not leave a dangling controller behind.
TEST_F(ToolManagerTest, FindsHotPluggedControllerAndForgetsItWhenUnplugged) {
  sdk::ToolManager::ShockPhone();  // opens the subsystem with nothing attached
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();

  RumbleLog log;
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = 6;
  desc.nbuttons = 15;
  desc.name = "test pad";
  desc.userdata = &log;
  desc.Rumble = &RecordRumble;
  int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();

  sdk::ToolManager::ShockPhone();
  ASSERT_EQ(log.pulses.size(), 1u);
  EXPECT_GT(log.pulses[0].first + log.pulses[0].second, 0);
  // A second pulse while the first still runs only extends it inside SDL; it still counts.
  sdk::ToolManager::ShockPhone();
  EXPECT_EQ(sdk::ToolManager::RumbleCount(), 2u);
  const size_t seen = log.pulses.size();

  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
  sdk::ToolManager::ShockPhone();
  EXPECT_EQ(log.pulses.size(), seen);
  EXPECT_EQ(sdk::ToolManager::ShockPhoneCount(), 4u);
  EXPECT_EQ(sdk::ToolManager::RumbleCount(), 2u);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace

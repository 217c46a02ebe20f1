/*
 * Checks that the loading bar climbs smoothly although the load behind it reports progress in
 * jumps. The test owns the progress value and the activation flag, JumpyLoad reads and writes them
 * through pointers, and each frame compares the bar with its text.
 */
#include "game/channel/vesk_loading_scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/ui/elements.h"

namespace {

// A scene build that jumps: nothing for a while, then half, then done at once.
struct JumpyLoad : AsyncSceneLoad {
  float* progressNow;
  bool* activated;
  JumpyLoad(float* p, bool* a) : progressNow(p), activated(a) {}
  float progress() const override { return *progressNow; }
  void AllowSceneActivation() override { *activated = true; }
};

TEST(VeskLoadingScene, TheBarPassesEveryPercentOnePerFrameThenTheSceneActivates) {
  engine::Scene scene;
  engine::Object& ui = scene.CreateObject("ui");
  auto& text = ui.AddComponent<engine::ui::Text>();
  auto& bar = ui.AddComponent<engine::ui::Image>();
  float progress = 0.0f;
  bool activated = false;
  int asked = -1;
  // The fields are set inside the recipe because the 0% text is checked straight after
  // Instantiate, before any frame has run.
  engine::Recipe wire = [&](engine::Object& o, const nlohmann::json&) {
    auto& loading = o.AddComponent<VeskLoadingScene>();
    loading.txt = &text;
    loading.fillImg = &bar;
    loading.loadScene = [&](int32_t index) {
      asked = index;
      return std::make_unique<JumpyLoad>(&progress, &activated);
    };
  };
  scene.Instantiate("Loading", wire, nullptr, glm::vec3(0.0f), glm::quat(1, 0, 0, 0), nlohmann::json::object());
  EXPECT_EQ(text.text, "加载中...0%");
  EXPECT_EQ(bar.fillAmount, 0.0f);

  std::vector<int> shown;  // the percent at the end of each frame, once it started moving
  int frames = 0;
  // The limit of 600 frames, 10 seconds, ends the loop if activation never comes.
  for (; frames < 600 && !activated; ++frames) {
    if (frames == 40) progress = 0.5f;
    // Progress stays at 0.95 from here on, yet the bar must reach 100 and the scene activate, so
    // the loader has to treat this value as finished.
    if (frames == 60) progress = 0.95f;
    scene.Frame(1.0f / 60.0f);
    // Adding a half rounds to the nearest percent, so a float result such as 28.99999 reads as 29
    // and not 28.
    const int percent = static_cast<int>(bar.fillAmount * 100.0f + 0.5f);
    if (percent > 0) shown.push_back(percent);
    EXPECT_EQ(text.text, "加载中..." + std::to_string(percent) + "%");
  }
  EXPECT_EQ(asked, 1) << "the second scene of the build";
  ASSERT_TRUE(activated);
  ASSERT_FALSE(shown.empty());
  for (size_t i = 1; i < shown.size(); ++i)
    EXPECT_LE(shown[i] - shown[i - 1], 1) << "frame " << i << ": the bar jumped";
  EXPECT_EQ(shown.front(), 1);
  EXPECT_EQ(shown.back(), 100);
  // 100 steps after the build began at 0.5 s (frame 30), then 0.5 s held at 100 %.
  EXPECT_GE(frames, 40 + 100 + 30);
}

}  // namespace

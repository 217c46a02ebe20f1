#include "game/channel/vesk_loading_scene.h"

#include <string>

#include "engine/log/log.h"
#include "engine/ui/elements.h"

namespace {
constexpr const char* kLoading = "加载中...";
// The loader reports 0.9 once the scene is built and held; the bar then runs to 100.
constexpr float kBuilt = 0.9f;
constexpr int32_t kNextScene = 1;
}  // namespace

void VeskLoadingScene::Awake() {
  currentProgress = 0;
  targetProgress = 0;
  Show();
  StartRoutine(Load());
}

void VeskLoadingScene::Show() {
  if (engine::ui::Text* t = txt.Get()) t->SetText(kLoading + std::to_string(currentProgress) + "%");
  if (engine::ui::Image* bar = fillImg.Get()) bar->fillAmount = static_cast<float>(currentProgress) / 100.0f;
}

engine::Routine VeskLoadingScene::CountUp() {
  while (currentProgress < targetProgress) {
    ++currentProgress;
    Show();
    // The next frame, not this frame's end: resumed from the update phase, an end-of-frame
    // wait would step twice in one frame and the bar would jump.
    co_await engine::NextFrame{};
  }
}

engine::Routine VeskLoadingScene::Load() {
  co_await engine::WaitRealSeconds(waitBeforeSeconds);
  load_ = loadScene ? loadScene(kNextScene) : nullptr;
  if (!load_) {
    engine::log::Error("VeskLoadingScene: there is no scene to load after the loading scene");
    co_return;
  }
  while (load_->progress() < kBuilt) {
    targetProgress = static_cast<int32_t>(load_->progress() * 100.0f);
    const int32_t before = currentProgress;
    co_await CountUp();
    if (currentProgress == before) co_await engine::NextFrame{};  // each pass takes a frame
  }
  targetProgress = 100;
  co_await CountUp();
  co_await engine::WaitRealSeconds(waitAfterSeconds);
  load_->AllowSceneActivation();
}

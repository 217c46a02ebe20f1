#include "game/core/vibration_manager.h"

#include "engine/scene/scene.h"
#include "sdk/tool_manager.h"

void VibrationManager::Haptic(HapticKind /*kind*/) {
  if (!isOn) return;
  // Without a live scene there is no game clock yet: time stands at 0, like at start.
  engine::Scene* scene = engine::Scene::Current();
  const double t = scene ? scene->GetClock().time : 0.0;
  if (t - static_cast<double>(timer) < static_cast<double>(kMinInterval) - kIntervalSlack) return;
  timer = static_cast<float>(t);
  sdk::ToolManager::ShockPhone();
}

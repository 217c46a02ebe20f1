#include "game/core/vibration_manager.h"

#include "engine/scene/component.h"
#include "engine/scene/scene.h"
#include "sdk/tool_manager.h"

namespace {
engine::Ref<engine::Component> g_clockOwner;

double GameTime() {
  const engine::Component* owner = g_clockOwner.Get();
  return owner ? owner->GetScene().GetClock().time : 0.0;
}
}  // namespace

void VibrationManager::UseGameClockOf(const engine::Component& owner) {
  g_clockOwner = const_cast<engine::Component*>(&owner);
}

void VibrationManager::Haptic(HapticKind /*kind*/) {
  if (!isOn) return;
  // Before Main has bound a clock there is no game time yet: it stands at 0, like at start.
  const double t = GameTime();
  if (t - timer < kMinInterval - kIntervalSlack) return;
  timer = t;
  sdk::ToolManager::ShockPhone();
}

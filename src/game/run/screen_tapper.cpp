#include "game/run/screen_tapper.h"

#include "engine/input/touch_input.h"
#include "engine/log/log.h"
#include "engine/scene/object.h"
#include "engine/render/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui.h"
#include "game/core/ui_manager.h"

namespace {

// The element `path` below a shown screen, when it is on screen and laid out.
const engine::ui::RectTransform* TappableElement(const KovraBase::BasePanel& screen, const std::string& path) {
  const engine::Object* o = screen.GetObject().Find(path);
  if (!o || !o->ActiveInHierarchy()) {
    // Said once per element: the pilot asks every frame.
    static std::string lastWarned;
    const std::string what = screen.LayoutName() + "/" + path;
    if (what != lastWarned)
      engine::log::Warning("Autopilot: {} asks for a tap on {}, which is {}", screen.LayoutName(), path,
                           o ? "hidden" : "not there");
    lastWarned = what;
    return nullptr;
  }
  return o->GetComponent<engine::ui::RectTransform>();
}

}  // namespace

std::optional<PilotTap> FindPilotTap(const engine::TouchInput& touch) {
  KovraBase::UiManager* ui = KovraBase::UiManager::InstanceIfRegistered();
  engine::ui::UiCanvas* canvas = ui ? ui->Canvas() : nullptr;
  if (!canvas) return std::nullopt;
  const engine::Object& root = canvas->GetObject();
  // Overlays follow the panel among the canvas's children: the last one is drawn on top.
  for (size_t i = root.ChildCount(); i-- > 0;) {
    // Most screens are hidden most of the time: the cheap test first.
    const engine::Object& child = root.Child(i);
    if (!child.ActiveInHierarchy()) continue;
    const auto* screen = child.GetComponent<KovraBase::BasePanel>();
    if (!screen) continue;
    std::string choice = screen->PilotChoice();
    if (choice.empty()) continue;
    canvas->Layout(canvas->Size());
    const engine::ui::RectTransform* rt = TappableElement(*screen, choice);
    if (!rt) return std::nullopt;
    const glm::vec2 at = rt->Rect().Center() * engine::FitCanvas(touch.ScreenSize()).scale;
    return PilotTap{screen->LayoutName(), std::move(choice), at};
  }
  return std::nullopt;
}

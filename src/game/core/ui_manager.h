// Panels and overlays: BasePanel, the base of every screen, and UiManager, which creates each
// screen once from its template (a layout under assets/ui/layouts plus the screen's component)
// and shows and hides it. A full-screen panel is one of which exactly one is current; overlays
// are any number shown above it. Which kind a type is depends on how callers ask for it.
// May include the engine (its UI toolkit); never a game folder above core.
// State: the manager and every screen it created live for the process; screens are hidden,
// never destroyed, so their state survives between showings.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/object.h"
#include "engine/ui/ui.h"
#include "game/core/singleton.h"

namespace KovraBase {

class BasePanel : public engine::Component {
 public:
  // Activates the panel's object; subclasses extend it (re-initialising what each showing
  // needs) and call the base.
  virtual void Show();
  // Deactivates it.
  virtual void Hide();
  bool IsShown() const { return GetObject().ActiveSelf(); }
  // The element ("Card/Claim", below the panel) a player would tap now to go on; the autopilot
  // taps it in headless runs. "" while nothing should be tapped (a count runs, a video plays).
  virtual std::string PilotChoice() const { return {}; }
  // The layout this screen was built from ("" when not made by the manager).
  const std::string& LayoutName() const { return layout_; }

 protected:
  // The element at `path` ("Card/Close") below the panel, with its component T; a missing
  // one is logged as a content error naming the layout, and null is returned (the screen then
  // leaves that part out rather than crashing).
  template <class T>
  T* Element(std::string_view path) const {
    engine::Object* o = path.empty() ? &GetObject() : GetObject().Find(path);
    T* t = o ? o->GetComponent<T>() : nullptr;
    if (!t) ReportMissing(path, ReadableTypeName(typeid(T)));
    return t;
  }

 private:
  friend class UiManager;
  void ReportMissing(std::string_view path, const std::string& kind) const;
  std::string layout_;
};

// One screen template: the layout to build and the component that runs it.
struct PanelTemplate {
  std::type_index type = typeid(void);
  std::string typeName;
  std::string layout;
  std::function<BasePanel&(engine::Object&)> addComponent;
};

// The screen templates (set up at start, before the manager is created). At most one per type.
class UiElementsCollection {
 public:
  template <class T>
  void Add(std::string layout) {
    static_assert(std::is_base_of_v<BasePanel, T>, "screens derive from BasePanel");
    panels.push_back({typeid(T), ReadableTypeName(typeid(T)), std::move(layout),
                      [](engine::Object& o) -> BasePanel& { return o.AddComponent<T>(); }});
  }
  std::vector<PanelTemplate> panels;
};

class UiManager : public Singleton<UiManager> {
 public:
  UiManager() = default;
  explicit UiManager(const UiElementsCollection* elements) : uiElements(elements) {}

  const UiElementsCollection* uiElements = nullptr;  // must outlive the manager

  // Makes T the one full-screen panel shown (hiding the current one, itself too) and puts it
  // first among the canvas's children so every overlay draws above it. Null (and the log line
  // "Panel of type T does not exist in list") when T has no template.
  template <class T>
  T* ShowPanel() { return static_cast<T*>(ShowPanel(typeid(T))); }
  // Shows the overlay T, creating it (as the canvas's last child) when needed.
  template <class T>
  T* ShowOverlay() { return static_cast<T*>(ShowOverlay(typeid(T))); }
  template <class T>
  void HideOverlay() { if (BasePanel* p = Existing(overlays, typeid(T))) p->Hide(); }
  void HideAllOverlays();
  // Moves the existing overlay T to the end of the canvas's children (drawn above all others).
  template <class T>
  void PushOverlayToFront() { if (BasePanel* p = Existing(overlays, typeid(T))) p->GetObject().SetAsLastSibling(); }
  // Creates the overlay T hidden, when it does not exist yet and has a template.
  template <class T>
  void CacheOverlay() { CacheOverlay(typeid(T)); }
  // True and the instance when the overlay T exists, shown or hidden.
  template <class T>
  bool TryGetOverlay(T*& overlay) {
    overlay = static_cast<T*>(Existing(overlays, typeid(T)));
    return overlay != nullptr;
  }
  BasePanel* GetCurrentPanel() const { return currentPanel.Get(); }
  // True when the current panel's concrete type is exactly T (not a subtype).
  template <class T>
  bool TryGetCurrentPanel(T*& panel) const {
    BasePanel* p = currentPanel.Get();
    panel = p && typeid(*p) == typeid(T) ? static_cast<T*>(p) : nullptr;
    return panel != nullptr;
  }

  engine::ui::UiCanvas* Canvas() const { return canvas.Get(); }
  // The canvas's size in canvas units, taken on the manager's first frame.
  glm::vec2 CanvasSize() const { return canvasSize; }

 protected:
  void OnAwake() override;
  void Start() override;

 private:
  using Instances = std::unordered_map<std::type_index, engine::Ref<BasePanel>>;
  BasePanel* ShowPanel(const std::type_info& type);
  BasePanel* ShowOverlay(const std::type_info& type);
  void CacheOverlay(const std::type_info& type);
  BasePanel* Create(std::type_index type, Instances& into);
  static BasePanel* Existing(const Instances& in, std::type_index type);
  static void LogNoTemplate(const std::type_info& type);

  std::unordered_map<std::type_index, const PanelTemplate*> panelTemplates;
  Instances panels;
  Instances overlays;
  engine::Ref<BasePanel> currentPanel;
  engine::Ref<engine::ui::UiCanvas> canvas;
  glm::vec2 canvasSize{0.0f};
};

}  // namespace KovraBase

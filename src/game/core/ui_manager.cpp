/*
 * Builds screens on demand and switches their visibility. At creation the manager indexes the
 * panel templates by type; a request then looks for an existing instance, builds one from its
 * layout if there is none, and shows it. Panels and overlays have separate instance maps, so a
 * type requested both ways gets two instances. Instances are held by handle, and one whose object
 * is gone is built again on the next request.
 */
#include "game/core/ui_manager.h"

#include <nlohmann/json.hpp>

#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "game/core/audio_sfx.h"

namespace KovraBase {

void BasePanel::Show() { GetObject().SetActive(true); }
void BasePanel::Hide() { GetObject().SetActive(false); }

// Taking typeid of the object rather than of the class names the concrete screen in the log.
void BasePanel::ReportMissing(std::string_view path, const std::string& kind) const {
  const std::string file = layout_.empty() ? GetObject().Name() : "assets/ui/layouts/" + layout_ + ".json";
  engine::log::Error("{}: {}: no {} element there; {} goes without it", file, std::string(path), kind,
                     ReadableTypeName(typeid(*this)));
}

namespace {

// Buttons and toggles click through the game's sound effects.
void PlayClickSound(const std::string& name) {
  if (AudioSfx* sfx = FindSfx(name)) sfx->Play();
}

}  // namespace

// Clicks look their sound up by name each time, so a sound that is not found simply stays silent.
void UiManager::OnAwake() {
  engine::ui::SetClickSoundPlayer(&PlayClickSound);
  engine::ui::UiCanvas* c = GetObject().GetComponent<engine::ui::UiCanvas>();
  // The manager's object is the interface canvas; give it one when scene data forgot it.
  if (!c) c = &GetObject().AddComponent<engine::ui::UiCanvas>();
  canvas = c;
  if (!GetObject().GetComponent<engine::ui::RectTransform>()) GetObject().AddComponent<engine::ui::RectTransform>();
  if (!uiElements) {
    engine::log::Error("UiManager: no panel templates were given; every screen will be missing");
    return;
  }
  for (const PanelTemplate& t : uiElements->panels) {
    // The map points into the collection's vector, so adding templates after this step could leave
    // the pointers dangling.
    if (!panelTemplates.emplace(t.type, &t).second)
      engine::log::Error("UiManager: a second template for {} (layout {}); the first one is kept", t.typeName,
                         t.layout);
  }
}

void UiManager::Start() {
  if (engine::ui::UiCanvas* c = canvas.Get()) canvasSize = c->Size();
}

BasePanel* UiManager::Existing(const Instances& in, std::type_index type) {
  auto it = in.find(type);
  return it == in.end() ? nullptr : it->second.Get();
}

void UiManager::LogNoTemplate(const std::type_info& type) {
  // The full name of the type, as the game's log has always said it.
  engine::log::Error("Panel of type " + std::string(ReadableTypeName(type)) + " does not exist in list");
}

BasePanel* UiManager::Create(std::type_index type, Instances& into) {
  auto it = panelTemplates.find(type);
  if (it == panelTemplates.end()) return nullptr;
  const PanelTemplate& t = *it->second;
  const engine::Recipe* layout = engine::Templates::Find(engine::ui::LayoutTemplateName(t.layout));
  if (!layout) {
    engine::log::Error("UiManager: the layout {} of {} is not loaded (see --check-content)", t.layout, t.typeName);
    return nullptr;
  }
  BasePanel* panel = nullptr;
  // The layout runs first, so the screen component is added to a root that already has its
  // elements. The lambda sets panel by reference, which is why it is read only after Instantiate.
  const engine::Recipe recipe = [&](engine::Object& root, const nlohmann::json& args) {
    (*layout)(root, args);
    panel = &t.addComponent(root);
    panel->layout_ = t.layout;
  };
  engine::Object& root = GetScene().Instantiate(t.typeName, recipe, &GetObject(), GetObject().Position(),
                                                glm::quat(1, 0, 0, 0), nlohmann::json::object());
  root.SetLocalRotation(glm::quat(1, 0, 0, 0));
  into[type] = panel;
  return panel;
}

BasePanel* UiManager::ShowPanel(const std::type_info& type) {
  BasePanel* p = Existing(panels, type);
  if (!p) p = Create(type, panels);
  if (!p) {
    LogNoTemplate(type);
    return nullptr;
  }
  // Reached only once the new panel exists, so a failed creation leaves the current one showing.
  // Asking for the current panel again runs its Hide and then its Show.
  if (BasePanel* current = currentPanel.Get()) current->Hide();
  p->Show();
  // Set after Show, so code running inside Show still sees the earlier panel as current.
  currentPanel = p;
  p->GetObject().SetAsFirstSibling();
  return p;
}

BasePanel* UiManager::ShowOverlay(const std::type_info& type) {
  BasePanel* p = Existing(overlays, type);
  if (!p) p = Create(type, overlays);
  if (!p) {
    LogNoTemplate(type);
    return nullptr;
  }
  p->Show();
  return p;
}

// Unlike ShowOverlay, a type without a template is passed over without a log line.
void UiManager::CacheOverlay(const std::type_info& type) {
  if (Existing(overlays, type)) return;
  if (BasePanel* p = Create(type, overlays)) p->Hide();
}

// Overlays that are already hidden get Hide again. An override must not create overlays here, as
// inserting into the map can invalidate this loop.
void UiManager::HideAllOverlays() {
  for (auto& [type, ref] : overlays)
    if (BasePanel* p = ref.Get()) p->Hide();
}

}  // namespace KovraBase

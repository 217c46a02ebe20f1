// The hub's screens in one place: their templates (panel type and layout), the elements each
// looks up (so --check-content reports a layout that lacks one), the shared values they use and
// the run's outfit popups. Called once at start-up, before the panel manager is created.
// May include the engine and the game layers below ui/ (docs/layers.md).
#pragma once

namespace engine {
class AssetSet;
}
namespace KovraBase {
class UiElementsCollection;
}

// Adds the templates; declares the elements; wires the values from `assets` (null: none).
void RegisterHubScreens(KovraBase::UiElementsCollection& screens, const engine::AssetSet* assets);
// Only the element declarations (the content check without a game).
void DeclareHubElements();

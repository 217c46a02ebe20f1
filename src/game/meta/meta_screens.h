// The home meta's start-up in one place: the island's content and recipes, the screens'
// templates (home overlay, buy-item screen, world strip) with the elements each looks up, the
// hub's home button opening the home view, and the island's "spawned" signal reaching the hub.
// This is meta/'s main header.
// May include the engine, meta/ and the game layers below it (docs/layers.md).
// State: process-wide, set once at start-up.
#pragma once

#include <filesystem>
#include <functional>

namespace engine {
class AssetSet;
class ContentErrors;
}  // namespace engine
namespace KovraBase {
class UiElementsCollection;
}
class LevelMode;

// Loads assets/island/island.json into `assets` ("IslandContent"), registers the island's
// recipes and points them at the content and the catalogue ("MetaData", when loaded).
bool LoadMetaAssets(const std::filesystem::path& assetsDir, engine::AssetSet& assets, engine::ContentErrors& errors);
// Adds the screens' templates and wires them: `levelMode` finds the current level mode (the
// composition root knows where it lives); the catalogue and timings come from `assets`.
void RegisterMetaScreens(KovraBase::UiElementsCollection& screens, engine::AssetSet& assets,
                         std::function<LevelMode*()> levelMode);
// The element declarations and the island check, for --check-content.
void DeclareMetaElements();
void RegisterMetaContentChecks();

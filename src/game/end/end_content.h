// The content checks of the end of a level: the level-win sets' flight paths and the goal's
// stairs against the characters' outfits.
// May include the engine, end/ and the game layers below it (docs/layers.md). State: none.
#pragma once

#include <filesystem>

namespace engine { class ContentErrors; }

void RegisterEndContentChecks();
// Both checks at once, on an assets folder.
void CheckEndContent(const std::filesystem::path& assetsDir, engine::ContentErrors& errors);

// The game's content for benchmarks, loaded once into the main asset set as the game loads it.
// A benchmark cannot measure anything without it, so a failure stops the program with the
// reasons.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "app/boot.h"
#include "engine/content/content.h"

namespace benchcontent {

inline engine::AssetSet& GameContent() {
  static engine::AssetSet* loaded = [] {
    engine::ContentErrors errors;
    engine::AssetSet& assets = engine::AssetSet::Main();
    engine::AssetsDirResult dir = engine::FindAssetsDir();
    if (!dir.dir || !app::LoadGameContent(*dir.dir, assets, errors)) {
      std::fprintf(stderr, "%s%s\n", errors.Text().c_str(), dir.error.c_str());
      std::exit(1);
    }
    return &assets;
  }();
  return *loaded;
}

}  // namespace benchcontent

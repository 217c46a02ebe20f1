// The game's shipped content as a picture of a level needs it: tuning, levels, cameras and
// characters, loaded in the order they refer to each other.
#pragma once

#include <filesystem>

#include "engine/content/content.h"
#include "game/core/camera_shake_manager.h"
#include "game/core/shared_values.h"
#include "game/core/variables.h"
#include "game/level/level_content.h"
#include "game/run/character_content.h"
#include "game/run/track_kinds.h"

namespace rendertest {

inline std::filesystem::path ShippedAssetsDir() { return std::filesystem::path(BR_SOURCE_DIR) / "assets"; }

// The levels' content, or null with the reasons in `errors`.
inline LevelContent* LoadShippedLevelContent(engine::AssetSet& assets, engine::ContentErrors& errors) {
  const std::filesystem::path dir = ShippedAssetsDir();
  AddSharedValues(assets);  // the run's player is wired to them
  if (!LoadTuningAssets(dir, assets, errors)) return nullptr;
  RegisterTrackKinds();
  LevelContent* content = LoadLevelAssets(dir, assets, assets.Get<Variables>("Variables"), errors);
  if (!content || !LoadCameraAssets(dir, assets, errors) || !LoadCharacterAssets(dir, assets, errors)) return nullptr;
  return content;
}

}  // namespace rendertest

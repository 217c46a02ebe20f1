// Boots the whole game headless for scenario tests: a fresh save folder per test, the
// shipped content, fixed frame time.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/boot.h"
#include "app/options.h"
#include "support/temp_dir.h"

namespace scenario {

using testsupport::TempDir;

inline std::unique_ptr<app::Game> Boot(const std::filesystem::path& saveDir) {
  app::Options o;
  o.mode = app::Mode::Headless;
  o.saveDir = saveDir.string();
  const std::filesystem::path assetsDir = std::filesystem::path(BR_SOURCE_DIR) / "assets";
  engine::AssetSet& assets = engine::AssetSet::Main();
  engine::ContentErrors errors;
  if (!app::LoadGameContent(assetsDir, assets, errors)) {
    engine::ReportContentErrors(errors);
    return nullptr;
  }
  return app::BootGame(o, assetsDir, assets);
}

}  // namespace scenario

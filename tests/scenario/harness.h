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
  o.headless = true;
  o.saveDir = saveDir.string();
  o.assetsDir = (std::filesystem::path(BR_SOURCE_DIR) / "assets").string();
  return app::BootGame(o, {});
}

}  // namespace scenario

// Boots the whole game headless for scenario tests: a fresh save folder per test, the
// shipped content, fixed frame time.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/boot.h"
#include "app/options.h"

namespace scenario {

class TempDir {
 public:
  TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "bullrun-scenario-XXXXXX").string();
    char* made = mkdtemp(templ.data());
    path_ = made ? made : templ;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::unique_ptr<app::Game> Boot(const std::filesystem::path& saveDir) {
  app::Options o;
  o.headless = true;
  o.saveDir = saveDir.string();
  o.assetsDir = (std::filesystem::path(BR_SOURCE_DIR) / "assets").string();
  return app::BootGame(o, {});
}

}  // namespace scenario

#include "engine/content/content.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>

#include <nlohmann/json.hpp>

namespace engine {

namespace fs = std::filesystem;

namespace {

bool IsAssetsDir(const fs::path& dir) {
  std::error_code ec;
  return fs::is_directory(dir, ec) && fs::is_regular_file(dir / kAssetsMarker, ec);
}

std::optional<fs::path> SearchUpward(fs::path from) {
  std::error_code ec;
  if (from.empty()) return std::nullopt;
  from = fs::weakly_canonical(from, ec);
  if (ec) return std::nullopt;
  for (fs::path dir = from;; dir = dir.parent_path()) {
    if (IsAssetsDir(dir / "assets")) return dir / "assets";
    if (dir == dir.parent_path()) break;
  }
  return std::nullopt;
}

fs::path ProgramDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

}  // namespace

AssetsDirResult FindAssetsDir(const std::optional<fs::path>& given) {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return FindAssetsDir(given, std::getenv("BR_ASSETS_DIR"), ProgramDir(), ec ? fs::path() : cwd);
}

AssetsDirResult FindAssetsDir(const std::optional<fs::path>& givenDir, const char* envValue,
                              const fs::path& programDir, const fs::path& currentDir) {
  AssetsDirResult r;
  auto given = [&](const fs::path& dir, const char* how) {
    if (IsAssetsDir(dir)) {
      r.dir = dir;
      r.how = how;
    } else {
      r.error = fmt::format("{} names \"{}\", which is not an assets folder (it needs the file {})", how,
                       dir.string(), kAssetsMarker);
    }
    return r;
  };
  if (givenDir) {
    if (givenDir->empty()) {
      r.error = "--assets needs a folder: --assets DIR";
      return r;
    }
    return given(*givenDir, "--assets");
  }
  if (envValue && *envValue) return given(envValue, "BR_ASSETS_DIR");
  if (auto d = SearchUpward(programDir)) {
    r.dir = *d;
    r.how = "found above the program";
    return r;
  }
  if (auto d = SearchUpward(currentDir)) {
    r.dir = *d;
    r.how = "found above the current folder";
    return r;
  }
#ifdef BR_CONTENT_SOURCE_DIR
  if (IsAssetsDir(fs::path(BR_CONTENT_SOURCE_DIR) / "assets")) {
    r.dir = fs::path(BR_CONTENT_SOURCE_DIR) / "assets";
    r.how = "the source tree of this build";
    return r;
  }
#endif
  r.error = fmt::format("no assets folder found: give --assets DIR or set BR_ASSETS_DIR (the folder holds {})",
                   kAssetsMarker);
  return r;
}

// ---- checks ----------------------------------------------------------------------------

namespace {

std::map<std::string, ContentCheck, std::less<>>& Registry() {
  static std::map<std::string, ContentCheck, std::less<>> checks;
  return checks;
}

}  // namespace

void ContentChecks::Register(std::string name, ContentCheck check) {
  BR_ASSERT(check != nullptr, "Register a content check with a function to run.");
  Registry()[std::move(name)] = std::move(check);
}

void ContentChecks::Unregister(std::string_view name) {
  if (auto it = Registry().find(name); it != Registry().end()) Registry().erase(it);
}

bool ContentChecks::Has(std::string_view name) { return Registry().find(name) != Registry().end(); }

std::vector<std::string> ContentChecks::Names() {
  std::vector<std::string> out;
  for (const auto& [name, c] : Registry()) out.push_back(name);
  return out;
}

std::vector<fs::path> ListContentFiles(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().extension() == ".json") out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

size_t ContentChecks::RunAll(const fs::path& assetsDir, ContentErrors& errors) {
  const auto files = ListContentFiles(assetsDir);
  for (const fs::path& f : files) {
    nlohmann::json ignored;
    LoadContentFile(f, ContentDisplayName(assetsDir, f), ignored, errors);
  }
  for (const auto& [name, check] : Registry()) {
    // Checks come from every module; whatever one of them throws must not end the run.
    try {
      check(assetsDir, errors);
    } catch (const std::exception& e) {
      errors.Add("content check \"" + name + "\"", "", std::string("failed: ") + e.what());
    } catch (...) {
      errors.Add("content check \"" + name + "\"", "", "failed with an unknown error");
    }
  }
  return files.size();
}

int RunCheckContent(const AssetsDirResult& where) {
  if (!where.dir) {
    std::fprintf(stderr, "bullrun: %s\n", where.error.c_str());
    return 1;
  }
  ContentErrors errors;
  const size_t files = ContentChecks::RunAll(*where.dir, errors);
  for (const ContentError& e : errors.All()) std::fprintf(stderr, "%s\n", e.Line().c_str());
  std::string names;
  for (const std::string& n : ContentChecks::Names()) names += (names.empty() ? "" : ", ") + n;
  if (!errors.Empty()) {
    std::printf("content: %zu problem(s) in %s (%s)\n", errors.Count(), where.dir->string().c_str(),
                where.how.c_str());
    return 1;
  }
  std::printf("content OK: %zu file(s) in %s (%s); checks: %s\n", files, where.dir->string().c_str(),
              where.how.c_str(), names.empty() ? "none" : names.c_str());
  return 0;
}

int ReportContentErrors(const ContentErrors& errors) {
  if (errors.Empty()) return 0;
  for (const ContentError& e : errors.All()) std::fprintf(stderr, "%s\n", e.Line().c_str());
  std::fprintf(stderr, "The game cannot start with broken content; fix the line(s) above.\n");
  return 1;
}

}  // namespace engine

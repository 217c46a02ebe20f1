// Content: the game's data files under assets/ (JSON with comments), the asset set that owns
// what is loaded from them, the validation reader, designer curves, the assets folder lookup
// and the registry of content checks run at start and by `bullrun --check-content`.
// May include the engine; never game/.
// State: the asset set and the check registry live for the process; readers and error lists live
// while one load runs.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/asset_set.h"
#include "engine/content/content_reader.h"
#include "engine/content/content_types.h"
#include "engine/content/curve.h"

namespace engine {

// The marker file that tells an assets folder apart from any other folder named "assets".
inline constexpr const char* kAssetsMarker = "manifest.json";

struct AssetsDirResult {
  std::optional<std::filesystem::path> dir;
  std::string how;    // where it came from ("--assets", "BR_ASSETS_DIR", "next to the program", ...)
  std::string error;  // why none was found, or why a given folder was refused
};

// Finds the assets folder, in this order: the folder `given` (the --assets option); the
// environment variable BR_ASSETS_DIR; a folder "assets" holding the marker file found by going
// up from the program's folder, then from the current folder; the source tree the program was
// built from. A folder given explicitly that is not an assets folder is an error, not a reason
// to look elsewhere.
AssetsDirResult FindAssetsDir(const std::optional<std::filesystem::path>& given = std::nullopt);
// The same with an explicit program path and current folder (tests).
AssetsDirResult FindAssetsDir(const std::optional<std::filesystem::path>& given, const char* envValue,
                              const std::filesystem::path& programDir, const std::filesystem::path& currentDir);
// The folder of the running program (empty when the system does not tell).
std::filesystem::path ProgramDir();

// A content check loads and validates one kind of content and adds what it finds wrong.
using ContentCheck = std::function<void(const std::filesystem::path& assetsDir, ContentErrors& errors)>;

// Named checks of every loader there is. Loaders register their check once (at start-up, or
// with BR_CONTENT_CHECK next to the loader); registering a name again replaces its check.
class ContentChecks {
 public:
  static void Register(std::string name, ContentCheck check);
  static void Unregister(std::string_view name);
  static bool Has(std::string_view name);
  static std::vector<std::string> Names();
  // Runs every check in name order. Before them, every .json file under the folder must parse
  // and every .txt file (texts, one a line) must be UTF-8.
  // Returns the number of files parsed.
  static size_t RunAll(const std::filesystem::path& assetsDir, ContentErrors& errors);
};

// Every file with the extension under `dir` (sorted), for checks that look at a whole folder.
std::vector<std::filesystem::path> ListContentFiles(const std::filesystem::path& dir, std::string_view extension = ".json");

// `bullrun --check-content [--assets DIR]`: runs every content check on the folder found,
// prints one line per problem on stderr and a summary on stdout. Returns 0 when all content is
// sound, 1 otherwise (also when no assets folder was found).
int RunCheckContent(const AssetsDirResult& where);

// For start-up: prints the errors (one line each, with a closing line saying the game stops)
// and returns the exit code 1; returns 0 and prints nothing when there are none.
int ReportContentErrors(const ContentErrors& errors);

namespace detail {
struct ContentCheckRegistrar {
  ContentCheckRegistrar(const char* name, ContentCheck check) { ContentChecks::Register(name, std::move(check)); }
};
}  // namespace detail

}  // namespace engine

// Registers a check at program start. The file must be linked into the program: put it next
// to the loader the program already calls.
#define BR_CONTENT_CHECK_CAT2(a, b) a##b
#define BR_CONTENT_CHECK_CAT(a, b) BR_CONTENT_CHECK_CAT2(a, b)
#define BR_CONTENT_CHECK(name, fn) \
  static ::engine::detail::ContentCheckRegistrar BR_CONTENT_CHECK_CAT(brContentCheck_, __LINE__)(name, fn)

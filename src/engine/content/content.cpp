/*
 * Locates the assets folder and validates what is in it. FindAssetsDir tries its sources in order
 * and returns either a folder with a note of its origin or an error text. RunCheckContent takes
 * that result and calls ContentChecks::RunAll, which parses the JSON files, tests the text files
 * for UTF-8 and then runs the registered checks, all adding to one error list. That list decides
 * the exit code. Registration has to happen before RunAll, which sees just the checks in the
 * registry at that time.
 */
#include "engine/content/content.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/store/atomic_file.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

bool IsAssetsDir(const fs::path& dir) {
  // The error_code overloads make an unreadable path count as "no" instead of throwing.
  std::error_code ec;
  return fs::is_directory(dir, ec) && fs::is_regular_file(dir / kAssetsMarker, ec);
}

std::optional<fs::path> SearchUpward(fs::path from) {
  std::error_code ec;
  if (from.empty()) return std::nullopt;
  from = fs::weakly_canonical(from, ec);
  if (ec) return std::nullopt;
  // From /a/b this tries /a/b/assets, /a/assets and /assets, so the nearest folder wins. The root
  // is its own parent, which ends the loop after the root itself has been tried.
  for (fs::path dir = from;; dir = dir.parent_path()) {
    if (IsAssetsDir(dir / "assets")) return dir / "assets";
    if (dir == dir.parent_path()) break;
  }
  return std::nullopt;
}

}  // namespace

fs::path ProgramDir() {
  std::error_code ec;
  // A Linux link to the running binary. When it can't be read the empty path returned makes
  // SearchUpward give up at once.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

AssetsDirResult FindAssetsDir(const std::optional<fs::path>& given) {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return FindAssetsDir(given, std::getenv("BR_ASSETS_DIR"), ProgramDir(), ec ? fs::path() : cwd);
}

AssetsDirResult FindAssetsDir(const std::optional<fs::path>& givenDir, const char* envValue,
                              const fs::path& programDir, const fs::path& currentDir) {
  AssetsDirResult r;
  // A refused folder leaves r.dir unset and fills r.error; both callers return that result
  // directly, so the search goes no further.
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
  // A variable set to an empty string counts as not set, unlike an empty --assets, which is an
  // error.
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

// A function-local static is built on first use, so checks that register during static
// initialisation in other source files find a ready map. Its sorting also gives RunAll its name
// order.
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

std::vector<fs::path> ListContentFiles(const fs::path& dir, std::string_view extension) {
  std::vector<fs::path> out;
  std::error_code ec;
  // A missing folder gives an empty list. Stepping with increment(ec) is deliberate, as ++ would
  // throw on a file system error; here an error ends the walk with the files found so far.
  for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    // The extension is compared exactly, dot and case included: ".JSON" does not match ".json".
    if (it->is_regular_file(ec) && it->path().extension() == extension) out.push_back(it->path());
  }
  // Directory order is unspecified; sorting keeps the reports in the same order from run to run.
  std::sort(out.begin(), out.end());
  return out;
}

namespace {

// Length of the UTF-8 sequence starting at text[i], or 0 when it is not valid UTF-8 (overlong
// forms, surrogates and code points past U+10FFFF included).
size_t Utf8SequenceLength(std::string_view text, size_t i) {
  // Plain char may be signed, which would make bytes from 0x80 up negative and pass the ASCII test
  // below.
  const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  size_t n = 0;
  uint32_t cp = 0, least = 0;
  // The lead byte sets the length, its payload bits and the smallest code point that needs that
  // length. E2 82 AC gives n = 3 and cp = 0x2, then 0x82, then 0x20AC. C0 AF gives 0x2F, below the
  // least of 0x80, so it is refused as overlong.
  if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F, least = 0x80;
  else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F, least = 0x800;
  else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07, least = 0x10000;
  else return 0;
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// Text files (one text a line) must be UTF-8: the first bad byte of each line is reported.
void CheckTextFile(const fs::path& path, const std::string& shown, ContentErrors& errors) {
  std::string text, error;
  if (store::ReadWholeFile(path.string(), text, error) != store::ReadStatus::Ok) {
    errors.Add(shown, "", "cannot be read: " + error);
    return;
  }
  size_t number = 1;
  for (size_t start = 0; start < text.size(); ++number) {
    // A last line without a newline makes find return npos, which min turns into the text's size.
    const size_t end = std::min(text.find('\n', start), text.size());
    for (size_t i = start; i < end;) {
      // The view stops at the line's end, so a sequence cut short there is reported on its own
      // line instead of reading into the next.
      const size_t n = Utf8SequenceLength(std::string_view(text).substr(0, end), i);
      if (n == 0) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(text[i])));
        // The column counts bytes from 1, not characters.
        errors.Add(shown, fmt::format("line {}", number),
                   fmt::format("not valid UTF-8 (byte {} at column {}); save the file as UTF-8", byte, i - start + 1));
        break;
      }
      i += n;
    }
    start = end + 1;
  }
}

}  // namespace

size_t ContentChecks::RunAll(const fs::path& assetsDir, ContentErrors& errors) {
  const auto files = ListContentFiles(assetsDir);
  for (const fs::path& f : files) {
    nlohmann::json ignored;
    // The parsed value is thrown away; this pass is run for the errors it adds.
    LoadContentFile(f, ContentDisplayName(assetsDir, f), ignored, errors);
  }
  for (const fs::path& f : ListContentFiles(assetsDir, ".txt")) CheckTextFile(f, ContentDisplayName(assetsDir, f), errors);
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
  // Counts the JSON files found, including those that failed to parse, but not the .txt files.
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
  for (const ContentError& n : errors.Notes()) std::printf("note: %s\n", n.Line().c_str());
  std::string names;
  for (const std::string& n : ContentChecks::Names()) names += (names.empty() ? "" : ", ") + n;
  // Notes are printed but do not make the run fail; errors do.
  if (!errors.Empty()) {
    std::printf("content: %zu problem(s) in %s (%s)\n", errors.Count(), where.dir->string().c_str(),
                where.how.c_str());
    return 1;
  }
  // The string made by fmt::format lives until the whole printf statement ends, so its c_str()
  // stays valid during the call.
  std::printf("content OK: %zu file(s) in %s (%s); checks: %s%s\n", files, where.dir->string().c_str(),
              where.how.c_str(), names.empty() ? "none" : names.c_str(),
              errors.Notes().empty() ? "" : fmt::format("; {} note(s) above", errors.Notes().size()).c_str());
  return 0;
}

int ReportContentErrors(const ContentErrors& errors) {
  if (errors.Empty()) return 0;
  for (const ContentError& e : errors.All()) std::fprintf(stderr, "%s\n", e.Line().c_str());
  std::fprintf(stderr, "The game cannot start with broken content; fix the line(s) above.\n");
  return 1;
}

}  // namespace engine

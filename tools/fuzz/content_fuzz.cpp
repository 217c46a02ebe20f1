// Feeds arbitrary bytes to the content file parser and to the catalogue checks: bad content
// must end in error messages, never in a crash.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/content/content_reader.h"
#include "engine/log/log.h"
#include "game/catalogue/catalogue_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (engine::log::SetPrinting(false), true);
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  nlohmann::json root;
  engine::ContentErrors errors;
  if (!engine::ParseContent(text, "fuzz.json", root, errors)) {
    if (errors.Empty()) __builtin_trap();  // a refusal must say why
    return 0;
  }
  ParsedCatalogue catalogue;
  bool ok = ParseCatalogue(root, "fuzz.json", catalogue, errors);
  if (ok != errors.Empty()) __builtin_trap();
  if (root.is_object() && root.contains("keys")) engine::ReadCurveNode(root, "fuzz.json", "curve", errors);
  return 0;
}

#include "game/end/end_content.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/content/content.h"
#include "engine/content/content_reader.h"
#include "game/core/variables.h"
#include "game/end/level_win.h"
#include "game/run/character_content.h"

namespace {

void CheckLevelWinTuning(const std::filesystem::path& assetsDir, engine::ContentErrors& errors) {
  Variables v;
  engine::ContentErrors tuning;  // the tuning's own check reports these
  if (!LoadVariables(assetsDir, v, tuning)) return;
  CheckLevelWins(v, errors);
}

// One step per outfit: a goal with fewer could not show where the richest come to rest.
void CheckGoalSteps(const std::filesystem::path& assetsDir, engine::ContentErrors& errors) {
  engine::ContentErrors quiet;  // the characters' own check reports their faults
  size_t outfits = 0;
  for (const CharacterDef& c : LoadCharacters(assetsDir, quiet)) outfits = std::max(outfits, c.outfits.size());
  const std::filesystem::path dir = assetsDir / "segments";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.path().extension() != ".json") continue;
    nlohmann::json j;
    const std::string shown = "assets/segments/" + entry.path().filename().string();
    if (!engine::LoadContentFile(entry.path(), shown, j, quiet) || !j.is_object()) continue;
    const auto objects = j.find("objects");
    if (objects == j.end() || !objects->is_array()) continue;
    for (size_t i = 0; i < objects->size(); ++i) {
      const nlohmann::json& o = (*objects)[i];
      if (!o.is_object() || o.value("kind", "") != "GoalStairs" || !o.contains("steps") || !o["steps"].is_number_integer()) continue;
      const int steps = o["steps"].get<int>();
      if (steps < static_cast<int>(outfits))
        errors.Add(shown, fmt::format("objects[{}].steps", i),
                   fmt::format("expected at least {} steps, one per outfit of the characters, got {}", outfits, steps));
    }
  }
}

}  // namespace

void RegisterEndContentChecks() {
  engine::ContentChecks::Register("level wins", CheckLevelWinTuning);
  engine::ContentChecks::Register("goal steps", CheckGoalSteps);
}

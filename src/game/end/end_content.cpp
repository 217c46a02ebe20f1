/*
 * Checks end-of-level content that takes several files to judge: the tuning's level wins, goal
 * stairs against the characters' outfits, and levels against the goals they use. ReadGoalStairs
 * maps segment names to their stairs, and CheckLevelWinAnchors then looks up in that map the
 * segments each level names. Problems that other checks report go into local error lists that are
 * dropped, so they are not listed twice.
 */
#include "game/end/end_content.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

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

// The folder's JSON files in name order, so messages come in the same order everywhere.
std::vector<std::filesystem::path> JsonFiles(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  // With the error_code form, a folder that cannot be opened gives an empty list instead of an
  // exception.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.path().extension() == ".json") out.push_back(entry.path());
  std::sort(out.begin(), out.end());
  return out;
}

struct GoalStairsSite {
  std::string file;
  size_t index = 0;
  bool levelWin = true;
};

// The GoalStairs of every segment file, by segment name; each also checked for one step per
// outfit (a goal with fewer could not show where the richest come to rest).
std::map<std::string, GoalStairsSite> ReadGoalStairs(const std::filesystem::path& assetsDir, size_t outfits,
                                                     engine::ContentErrors& errors) {
  std::map<std::string, GoalStairsSite> sites;
  engine::ContentErrors quiet;  // the level content's own check reports broken files
  for (const std::filesystem::path& path : JsonFiles(assetsDir / "segments")) {
    nlohmann::json j;
    const std::string shown = "assets/segments/" + path.filename().string();
    if (!engine::LoadContentFile(path, shown, j, quiet) || !j.is_object()) continue;
    const auto objects = j.find("objects");
    if (objects == j.end() || !objects->is_array()) continue;
    for (size_t i = 0; i < objects->size(); ++i) {
      const nlohmann::json& o = (*objects)[i];
      if (!o.is_object() || o.value("kind", "") != "GoalStairs") continue;
      // A missing levelWin counts as true; only a literal false switches the anchor off.
      const bool win = !o.contains("levelWin") || o["levelWin"] != false;
      // Recorded before the step count is looked at, so the anchor check also knows goals whose
      // steps are missing or not an integer. If a segment holds several GoalStairs, the last one
      // is kept.
      sites[path.stem().string()] = GoalStairsSite{shown, i, win};
      if (!o.contains("steps") || !o["steps"].is_number_integer()) continue;
      const int steps = o["steps"].get<int>();
      if (steps < static_cast<int>(outfits))
        errors.Add(shown, fmt::format("objects[{}].steps", i),
                   fmt::format("expected at least {} steps, one per outfit of the characters, got {}", outfits, steps));
    }
  }
  return sites;
}

// A normal level's goal stands a level-win set (the bonus level's need not).
void CheckLevelWinAnchors(const std::filesystem::path& assetsDir, const std::map<std::string, GoalStairsSite>& sites,
                          engine::ContentErrors& errors) {
  engine::ContentErrors quiet;
  std::set<std::string> reported;
  auto need = [&](const std::string& segment, const std::string& usedBy) {
    const auto it = sites.find(segment);
    // The insert stands last so that only a segment at fault is marked. Two levels ending on the
    // same bad goal give one error, naming the first level in name order.
    if (it == sites.end() || it->second.levelWin || !reported.insert(segment).second) return;
    errors.Add(it->second.file, fmt::format("objects[{}].levelWin", it->second.index),
               "expected the level-win anchor (levelWin true): " + usedBy + " ends a normal level on this goal");
  };
  for (const std::filesystem::path& path : JsonFiles(assetsDir / "levels")) {
    if (path.stem() == "bonus") continue;
    nlohmann::json j;
    const std::string shown = "assets/levels/" + path.filename().string();
    if (!engine::LoadContentFile(path, shown, j, quiet) || !j.is_object()) continue;
    if (const auto g = j.find("goal"); g != j.end() && g->is_string()) need(g->get<std::string>(), shown);
    // Every listed segment is passed on, goal or not: those without GoalStairs are not in the map,
    // and `need` ignores them.
    if (const auto segs = j.find("segments"); segs != j.end() && segs->is_array())
      for (const auto& s : *segs)
        if (s.is_string()) need(s.get<std::string>(), shown);
  }
}

void CheckGoals(const std::filesystem::path& assetsDir, engine::ContentErrors& errors) {
  engine::ContentErrors quiet;  // the characters' own check reports their faults
  size_t outfits = 0;
  // The character with the most outfits sets the bar: counts of 3, 5 and 4 ask for 5 steps. If no
  // characters load, the bar is 0.
  for (const CharacterDef& c : LoadCharacters(assetsDir, quiet)) outfits = std::max(outfits, c.outfits.size());
  CheckLevelWinAnchors(assetsDir, ReadGoalStairs(assetsDir, outfits, errors), errors);
}

}  // namespace

void CheckEndContent(const std::filesystem::path& assetsDir, engine::ContentErrors& errors) {
  CheckLevelWinTuning(assetsDir, errors);
  CheckGoals(assetsDir, errors);
}

void RegisterEndContentChecks() {
  engine::ContentChecks::Register("level wins", CheckLevelWinTuning);
  engine::ContentChecks::Register("goals", CheckGoals);
}

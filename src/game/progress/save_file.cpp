#include "game/progress/save_file.h"

#include <nlohmann/json.hpp>

#include "engine/log/log.h"

using engine::store::Json;
using engine::store::JsonFileStore;

JsonFileStore::Validator SaveRecordValidator(std::string tag) {
  return [tag = std::move(tag)](const Json& root) -> std::string {
    auto it = root.find(tag);
    // A file without the record, or a record without any of its fields, holds no progress:
    // starting from it would silently reset the player while the backup may hold a good one.
    if (it == root.end()) return "there is no \"" + tag + "\" record";
    if (!it->is_object()) return "\"" + tag + "\" does not hold a record object";
    if (!HasAnySaveField(*it)) return "\"" + tag + "\" holds none of the record's fields";
    return "";
  };
}

SaveData100 ReadSaveRecord(const JsonFileStore& store, const std::string& tag, DateTime now) {
  const Json* node = store.Get(tag);
  if (!node) return SaveData100::New(now);
  std::vector<std::string> warnings;
  SaveData100 data = SaveDataFromJson(*node, now, warnings);
  for (const std::string& w : warnings) engine::log::Warning("Save record {}: {}", store.LoadedFrom(), w);
  return data;
}


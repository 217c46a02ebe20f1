// The small preferences store: named integers and strings kept outside the save record, in a
// JSON file of their own, written atomically by Save.
// May include the engine; never game/.
// State: owned by its opener (the game keeps one for the process).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/store/json_file_store.h"

namespace engine::store {

class Preferences {
 public:
  explicit Preferences(std::string path) : store_(std::move(path)) {}

  // Reads the file (broken files handled as JsonFileStore::Open does).
  StoreSource Open() { return store_.Open(); }

  bool HasKey(std::string_view key) const { return store_.Has(key); }
  // A key holding the other kind of value (or an integer beyond 32 bits) gives the default,
  // with a warning: a hand-edited file must not take the game down.
  int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
  // The same without a copy, for checks that run every few seconds; the view holds until the
  // key is next written.
  std::string_view GetStringView(std::string_view key, std::string_view defaultValue = "") const;
  void SetInt(const std::string& key, int32_t value);
  void SetString(const std::string& key, std::string value);
  void DeleteKey(std::string_view key) { dirty_ |= store_.Remove(key); }
  void DeleteAll() { store_.Clear(); dirty_ = true; }

  // Writes the file when something changed since the last write.
  bool Save();
  bool Dirty() const { return dirty_; }
  JsonFileStore& Store() { return store_; }

 private:
  JsonFileStore store_;
  bool dirty_ = false;
};

}  // namespace engine::store

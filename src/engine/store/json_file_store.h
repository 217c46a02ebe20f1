// The serializing key-value file store: one JSON object per file, read whole into memory at
// Open, read and changed by key in memory, written back atomically by Flush.
// Includes json_fwd and the standard library. State: owned by whoever opened it (the save
// manager keeps its store for the process).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/store/atomic_file.h"

namespace engine::store {

using Json = nlohmann::ordered_json;

// Where the contents in memory came from.
enum class StoreSource { Main, Backup, New };
const char* SourceName(StoreSource source);  // "main", "backup", "new"

class JsonFileStore {
 public:
  // Returns "" when the parsed root is usable, else why not (the file then counts as broken).
  using Validator = std::function<std::string(const Json& root)>;

  explicit JsonFileStore(std::string path);
  ~JsonFileStore();
  JsonFileStore(const JsonFileStore&) = delete;
  JsonFileStore& operator=(const JsonFileStore&) = delete;

  // Reads the file into memory. Leftover temporary files are deleted. A main file that cannot
  // be read, parsed or validated is kept aside under a new name and the backup is tried; when
  // neither is usable the store starts empty. Every such step is logged as a warning; a
  // missing file is not. Returns where the contents came from.
  // With readOnly (inspection tools) nothing on disk is renamed or deleted.
  StoreSource Open(const Validator& validate = {}, bool readOnly = false);

  StoreSource Source() const { return source_; }
  const std::string& Path() const { return path_; }
  // The file the contents were read from ("" when new).
  const std::string& LoadedFrom() const { return loadedFrom_; }
  // Names the broken files were kept aside under during Open.
  const std::vector<std::string>& KeptAside() const { return keptAside_; }

  bool Has(std::string_view key) const;
  // Null when absent.
  const Json* Get(std::string_view key) const;
  void Set(const std::string& key, Json value);
  bool Remove(std::string_view key);
  void Clear();
  const Json& Root() const { return *root_; }

  // The text Flush writes.
  std::string Serialize() const;
  // Writes the contents atomically (the replaced file becomes the backup). On failure logs an
  // error and returns false; the contents stay in memory for a later try.
  bool Flush();

  void SetWriteHooksForTesting(const WriteHooks* hooks) { hooks_ = hooks; }

 private:
  enum class Attempt { Loaded, Missing, Broken };
  Attempt TryLoad(const std::string& file, const Validator& validate, bool readOnly);

  std::string path_;
  std::unique_ptr<Json> root_;
  StoreSource source_ = StoreSource::New;
  std::string loadedFrom_;
  std::vector<std::string> keptAside_;
  const WriteHooks* hooks_ = nullptr;
};

}  // namespace engine::store

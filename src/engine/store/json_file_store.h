// The serializing key-value file store: one JSON object per file, read whole into memory at
// Open, read and changed by key in memory, written back atomically by Flush.
// May include the engine; never game/.
// State: owned by whoever opened it (the save manager keeps its store for the process).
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

// Where the contents in memory came from. Unavailable: the file is there but could not be
// read (no permission, not a regular file, a read error) or its folder is in use by another
// process; nothing was loaded, nothing on disk was touched, and Flush refuses to write.
enum class StoreSource { Main, Backup, New, Unavailable };
const char* SourceName(StoreSource source);  // "main", "backup", "new", "unavailable"

// Deepest nesting of arrays and objects a stored file may have. Our files nest a few levels;
// a deeper one is treated as broken, because writing it back would recurse without bound
// (and its indentation grows with the square of the depth).
inline constexpr int kMaxJsonDepth = 64;

class JsonFileStore {
 public:
  // Returns "" when the parsed root is usable, else why not (the file then counts as broken).
  using Validator = std::function<std::string(const Json& root)>;

  explicit JsonFileStore(std::string path);
  ~JsonFileStore();
  JsonFileStore(const JsonFileStore&) = delete;
  JsonFileStore& operator=(const JsonFileStore&) = delete;

  // Locks the folder (see FolderLock), then reads the file into memory and deletes leftover
  // temporary files. A main file that cannot be parsed or validated (or nests deeper than
  // kMaxJsonDepth) is kept aside under a new name and the backup is tried; when neither is
  // usable the store starts empty. Every such step is logged as a warning; a missing file is
  // not. A file that cannot be read at all, or a folder locked by another process, gives
  // Unavailable (logged as an error; see Problem()). Returns where the contents came from.
  // With readOnly (inspection tools) no lock is taken and nothing on disk is renamed or deleted.
  StoreSource Open(const Validator& validate = {}, bool readOnly = false);

  StoreSource Source() const { return source_; }
  // Why the store is Unavailable, in one line ("" otherwise).
  const std::string& Problem() const { return problem_; }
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
  // error and returns false; the contents stay in memory for a later try. An Unavailable store
  // never writes (that would replace a file it could not read).
  bool Flush();

  void SetWriteHooksForTesting(const WriteHooks* hooks) { hooks_ = hooks; }

 private:
  enum class Attempt { Loaded, Missing, Broken, Unreadable };
  Attempt TryLoad(const std::string& file, const Validator& validate, bool readOnly);
  StoreSource MakeUnavailable(std::string problem);

  std::string path_;
  std::unique_ptr<Json> root_;
  StoreSource source_ = StoreSource::New;
  std::string loadedFrom_;
  std::vector<std::string> keptAside_;
  std::string problem_;
  std::shared_ptr<FolderLock> lock_;  // held from Open (or the first Flush) until destruction
  const WriteHooks* hooks_ = nullptr;
};

}  // namespace engine::store

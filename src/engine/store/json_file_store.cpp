/*
 * Holds one JSON object in memory, filled from disk by Open and written back by Flush. Open tries
 * the main file and then its backup through TryLoad, which replaces root_ only once a document has
 * parsed, stayed within the depth limit and passed the validator. The outcome is kept in source_,
 * and Flush checks it first, because an Unavailable store must not write. Key lookups and edits
 * work on memory alone, so a change reaches the disk only through Flush.
 */
#include "engine/store/json_file_store.h"

#include <nlohmann/json.hpp>

#include "engine/log/format.h"
#include "engine/log/log.h"

namespace engine::store {

const char* SourceName(StoreSource source) {
  switch (source) {
    case StoreSource::Main: return "main";
    case StoreSource::Backup: return "backup";
    case StoreSource::New: return "new";
    case StoreSource::Unavailable: return "unavailable";
  }
  return "?";
}

JsonFileStore::JsonFileStore(std::string path) : path_(std::move(path)), root_(std::make_unique<Json>(Json::object())) {}
// Defined here because the header only forward-declares Json, and unique_ptr needs the complete
// type to delete it.
JsonFileStore::~JsonFileStore() = default;

namespace {

// Parses without building anything below kMaxJsonDepth; `tooDeep` tells whether that happened.
Json ParseBounded(const std::string& bytes, bool& tooDeep) {
  tooDeep = false;
  Json::parser_callback_t bound = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
    const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    // The root opens at depth 0, so 64 nested levels pass and the 65th sets the flag. From then on
    // the callback rejects whatever follows, so nothing more is built.
    if (opens && depth >= kMaxJsonDepth) tooDeep = true;
    return !tooDeep;
  };
  return Json::parse(bytes, bound, /*allow_exceptions=*/false);
}

}  // namespace

JsonFileStore::Attempt JsonFileStore::TryLoad(const std::string& file, const Validator& validate, bool readOnly) {
  std::string bytes, error;
  switch (ReadWholeFile(file, bytes, error)) {
    case ReadStatus::Missing: return Attempt::Missing;
    case ReadStatus::Failed:
      // Not a broken file: one we may not read, or not a regular file at all. Leave it be.
      problem_ = error;
      return Attempt::Unreadable;
    case ReadStatus::Ok: {
      bool tooDeep = false;
      Json parsed = ParseBounded(bytes, tooDeep);
      // Must come before the other checks: a parse cut short by the depth limit can also look
      // discarded, and would be reported as invalid JSON.
      if (tooDeep) {
        error = fmt::format("the file nests deeper than {} levels", kMaxJsonDepth);
      } else if (parsed.is_discarded()) {
        error = bytes.empty() ? "the file is empty" : "the file is not valid JSON";
      } else if (!parsed.is_object()) {
        // An empty validator accepts any object.
        error = "the file does not hold a JSON object";
      } else if (std::string why = validate ? validate(parsed) : std::string(); !why.empty()) {
        error = why;
      } else {
        *root_ = std::move(parsed);
        loadedFrom_ = file;
        return Attempt::Loaded;
      }
      break;
    }
  }
  if (readOnly) {
    log::Warning("Save store: cannot use {} ({})", file, error);
    return Attempt::Broken;
  }
  // Moving the file away frees its name for the next Flush. If the move fails the result is still
  // Broken, so Open goes on to the next candidate either way.
  std::string aside = KeepAside(file);
  if (aside.empty()) {
    log::Warning("Save store: cannot use {} ({}); it could not be moved aside either", file, error);
  } else {
    keptAside_.push_back(aside);
    log::Warning("Save store: cannot use {} ({}); kept it as {}", file, error, aside);
  }
  return Attempt::Broken;
}

// Takes the text by value because Open passes problem_ itself, which is assigned again below.
StoreSource JsonFileStore::MakeUnavailable(std::string problem) {
  root_ = std::make_unique<Json>(Json::object());
  loadedFrom_.clear();
  problem_ = std::move(problem);
  log::Error("Save store: cannot use {}: {}; nothing was changed", path_, problem_);
  return source_ = StoreSource::Unavailable;
}

StoreSource JsonFileStore::Open(const Validator& validate, bool readOnly) {
  root_ = std::make_unique<Json>(Json::object());
  loadedFrom_.clear();
  keptAside_.clear();
  problem_.clear();
  // A lock from an earlier Open or Flush is reused, so opening again does not give it up in
  // between.
  if (!readOnly && !lock_) {
    // Without the lock another game could be writing here: its temporary files are not ours.
    std::string error;
    lock_ = FolderLock::Acquire(FolderOf(path_), error);
    if (!lock_) return MakeUnavailable(error);
  }
  if (int n = readOnly ? 0 : RemoveLeftoverTemps(path_); n > 0)
    log::Info("Save store: removed {} unfinished temporary file(s) of {}", n, path_);

  Attempt main = TryLoad(path_, validate, readOnly);
  if (main == Attempt::Loaded) return source_ = StoreSource::Main;
  // The backup is not tried here: the main file may be intact, and loading older data would let a
  // later Flush replace it.
  if (main == Attempt::Unreadable) return MakeUnavailable(problem_);

  const std::string backup = BackupPath(path_);
  Attempt bak = TryLoad(backup, validate, readOnly);
  if (bak == Attempt::Unreadable) return MakeUnavailable(problem_);
  if (bak == Attempt::Loaded) {
    log::Warning("Save store: {} {}; using the backup {}", path_,
                 main == Attempt::Missing ? "is missing" : "was unusable", backup);
    return source_ = StoreSource::Backup;
  }
  if (main == Attempt::Broken || bak == Attempt::Broken)
    log::Warning("Save store: neither {} nor its backup could be used; starting from new data", path_);
  // root_ is still the empty object set at the top, since a failed TryLoad leaves it alone.
  return source_ = StoreSource::New;
}

bool JsonFileStore::Has(std::string_view key) const { return root_->contains(key); }

// The pointer leads into the ordered object's contiguous storage, so adding or removing any key
// can invalidate it.
const Json* JsonFileStore::Get(std::string_view key) const {
  auto it = root_->find(key);
  return it == root_->end() ? nullptr : &*it;
}

// Overwriting a key keeps its place in the file; a new key goes to the end.
void JsonFileStore::Set(const std::string& key, Json value) { (*root_)[key] = std::move(value); }

bool JsonFileStore::Remove(std::string_view key) {
  auto it = root_->find(key);
  if (it == root_->end()) return false;
  root_->erase(it);
  return true;
}

void JsonFileStore::Clear() { *root_ = Json::object(); }

std::string JsonFileStore::Serialize() const {
  // Replace invalid UTF-8 rather than throw: a bad string must not cost the whole save.
  return root_->dump(1, '\t', false, Json::error_handler_t::replace) + "\n";
}

bool JsonFileStore::Flush() {
  if (source_ == StoreSource::Unavailable) {
    log::Error("Save store: not writing {}: {}", path_, problem_);
    return false;
  }
  // No lock is held yet if Open was never called or ran read-only. A failure here leaves source_
  // as it was, so a later Flush can try again.
  if (!lock_) {
    std::string error;
    lock_ = FolderLock::Acquire(FolderOf(path_), error);
    if (!lock_) {
      log::Error("Save store: could not write {}: {}", path_, error);
      return false;
    }
  }
  AtomicWriteOptions options;
  options.hooks = hooks_;
  IoResult r = WriteFileAtomic(path_, Serialize(), options);
  if (!r.ok) {
    log::Error("Save store: could not write {}: {}", path_, r.error);
    return false;
  }
  return true;
}

}  // namespace engine::store

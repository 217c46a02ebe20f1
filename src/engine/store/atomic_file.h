// Crash-safe file primitives used by the stores: whole-file reads, atomic replacement with a
// kept backup, setting a broken file aside, and cleaning up after an interrupted write.
// Includes only the standard library. Stateless (the file system is the state).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine::store {

struct IoResult {
  bool ok = true;
  std::string error;  // what failed and why, for the log; empty when ok
};

// Points inside WriteFileAtomic where a test can simulate a crash (e.g. raise SIGKILL).
struct WriteHooks {
  // The temporary file is written and synced; nothing has been renamed yet.
  std::function<void()> afterTempSynced;
  // The old file has been linked as the backup; the temporary file is not yet renamed.
  std::function<void()> beforeRename;
};

struct AtomicWriteOptions {
  bool keepBackup = true;           // keep the replaced file as BackupPath(path)
  const WriteHooks* hooks = nullptr;
};

enum class ReadStatus { Ok, Missing, Failed };

// Reads the whole file. Missing when it does not exist; Failed (with `error`) otherwise.
ReadStatus ReadWholeFile(const std::string& path, std::string& out, std::string& error);

// Replaces `path` with `bytes` so that a crash at any moment leaves either the old or the new
// file complete: temporary file in the same folder, write, fsync, (old file -> backup),
// rename over the old, fsync of the folder. Creates missing folders.
IoResult WriteFileAtomic(const std::string& path, std::string_view bytes,
                         const AtomicWriteOptions& options = {});

std::string BackupPath(const std::string& path);
// Temporary files of `path` all start with this prefix (leftovers of an interrupted write).
std::string TempPrefix(const std::string& path);

// Renames a file that could not be used to "<path>.broken-<local time>[-n]" so that nothing
// is lost and the next write does not overwrite it. Returns the new name, or "" on failure.
std::string KeepAside(const std::string& path);

// Deletes leftover temporary files of `path` and of its backup. Returns how many went.
int RemoveLeftoverTemps(const std::string& path);

IoResult MakeDirectories(const std::string& dir);
bool FileExists(const std::string& path);

}  // namespace engine::store

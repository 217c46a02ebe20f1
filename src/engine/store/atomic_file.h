// Crash-safe file primitives used by the stores and the content reader: whole-file reads of
// regular files only, atomic replacement with a kept backup, setting a broken file aside,
// cleaning up after an interrupted write, and the lock that keeps a second process out of a
// folder. May include the engine; never game/.
// State: stateless (the file system is the state), except the folder locks this process holds.
#pragma once

#include <functional>
#include <memory>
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
  bool createFolders = true;        // make missing folders on the way (else a missing one fails)
  const WriteHooks* hooks = nullptr;
};

enum class ReadStatus { Ok, Missing, Failed };

// Reads the whole file. Missing when it does not exist; Failed (with a one-line `error`)
// otherwise, including anything that is not a regular file (a folder, a FIFO, a device):
// those are refused without ever blocking on them.
ReadStatus ReadWholeFile(const std::string& path, std::string& out, std::string& error);

// Replaces `path` with `bytes` so that a crash at any moment leaves either the old or the new
// file complete: temporary file in the same folder, write, fsync, (old file -> backup),
// rename over the old, fsync of the folder. Creates missing folders unless told not to.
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
// The folder part of a path ("." when there is none).
std::string FolderOf(const std::string& path);

// An exclusive, non-blocking lock on a folder (flock on kFolderLockName in it), held until the
// last owner lets go. Other processes are kept out; stores of this process on the same folder
// share the one lock. The lock goes with the process, however it ends.
class FolderLock {
 public:
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  static constexpr const char* kFolderLockName = ".lock";

  // Creates the folder when needed. Null with a one-line `error` when the folder cannot be made
  // or another process holds the lock.
  static std::shared_ptr<FolderLock> Acquire(const std::string& dir, std::string& error);

 private:
  FolderLock(int fd, unsigned long device, unsigned long inode, long owner)
      : fd_(fd), device_(device), inode_(inode), owner_(owner) {}
  int fd_;
  unsigned long device_, inode_;
  long owner_;  // the process that took it (a forked child must take its own)
};

}  // namespace engine::store

/*
 * Replaces files by writing a temporary one beside the target, syncing it and renaming it into
 * place, so that a reader finds either the old content or the new. A backup of the old content can
 * be refreshed between the sync and the final rename, and the folder is synced last. Damaged files
 * can be moved aside and abandoned temporaries swept up. A folder is claimed through a lock file,
 * and stores in one process share that claim through a list of held locks.
 */
#include "engine/store/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "engine/log/format.h"

namespace engine::store {
namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

std::string BaseOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

IoResult Fail(std::string what) { return IoResult{false, std::move(what)}; }

// A single write may take only part of the bytes, so the loop goes on from where the last one
// stopped. An interrupted call is repeated.
IoResult WriteAll(int fd, std::string_view bytes, const std::string& path) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(fmt::format("cannot write {}: {}", path, ErrnoText(errno)));
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return {};
}

// A rename changes the folder, not the file, so syncing the file alone does not make the new name
// last through a power loss.
IoResult SyncFolder(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(fmt::format("cannot open folder {}: {}", dir, ErrnoText(errno)));
  int rc = ::fsync(fd);
  // Kept now because close may overwrite errno.
  int err = errno;
  ::close(fd);
  // Some file systems refuse fsync on folders; the rename itself has happened.
  if (rc != 0 && err != EINVAL && err != ENOTSUP)
    return Fail(fmt::format("cannot sync folder {}: {}", dir, ErrnoText(err)));
  return {};
}

// A name no other write of this process (or another) can be using right now.
std::string NewTempName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  // For the path data/save, process 412 gets data/save.tmp-412-0, then data/save.tmp-412-1. The
  // name stays in the target's folder because rename cannot cross file systems.
  std::string name = fmt::format("{}{}-{}", TempPrefix(path), static_cast<long>(::getpid()), counter.fetch_add(1));
  // Only a dead process that had our pid can have left this name behind.
  ::unlink(name.c_str());
  return name;
}

IoResult WriteTemp(const std::string& tmp, std::string_view bytes) {
  // O_EXCL makes the open fail if the name exists, so another file is never truncated or written
  // through a link.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(fmt::format("cannot create {}: {}", tmp, ErrnoText(errno)));
  IoResult r = WriteAll(fd, bytes, tmp);
  if (r.ok && ::fsync(fd) != 0) r = Fail(fmt::format("cannot sync {}: {}", tmp, ErrnoText(errno)));
  // Close can still report a write error. It runs even after an earlier failure, so the descriptor
  // is not leaked, but the first error is the one returned.
  if (::close(fd) != 0 && r.ok) r = Fail(fmt::format("cannot close {}: {}", tmp, ErrnoText(errno)));
  if (!r.ok) ::unlink(tmp.c_str());
  return r;
}

// Makes BackupPath(path) a copy of the current `path` without ever leaving the backup half
// written: a hard link when the file system has them, else a synced copy; either way under a
// temporary name first, then renamed.
IoResult RefreshBackup(const std::string& path) {
  const std::string backup = BackupPath(path);
  const std::string tmp = NewTempName(backup);
  // The link names the same data as path. When the new file is later renamed over path, the link
  // goes on naming the old data, so nothing needs copying.
  if (::link(path.c_str(), tmp.c_str()) != 0) {
    std::string bytes, error;
    if (ReadWholeFile(path, bytes, error) != ReadStatus::Ok)
      return Fail(fmt::format("cannot read {} for its backup: {}", path, error));
    IoResult r = WriteTemp(tmp, bytes);
    if (!r.ok) return r;
  }
  if (::rename(tmp.c_str(), backup.c_str()) != 0) {
    IoResult r = Fail(fmt::format("cannot rename {} to {}: {}", tmp, backup, ErrnoText(errno)));
    ::unlink(tmp.c_str());
    return r;
  }
  return {};
}

// Why a file that is there is not read: only regular files hold data; reading a FIFO or a
// device could block the game for good.
std::string NotARegularFile(const std::string& path, mode_t mode) {
  if (S_ISDIR(mode)) return fmt::format("{} is a folder, not a file", path);
  if (S_ISFIFO(mode)) return fmt::format("{} is a FIFO (named pipe), not a regular file", path);
  return fmt::format("{} is not a regular file", path);
}

// The folder locks this process holds; a store on an already locked folder shares its lock.
std::vector<std::weak_ptr<FolderLock>>& HeldLocks() {
  // Weak pointers, so the list keeps no lock held by itself; expired entries are dropped in
  // Acquire.
  static std::vector<std::weak_ptr<FolderLock>> held;
  return held;
}

}  // namespace

// Works on the text alone: a/b.txt gives a, b.txt gives a dot, and /b.txt gives a slash.
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BackupPath(const std::string& path) { return path + ".bak"; }
std::string TempPrefix(const std::string& path) { return path + ".tmp-"; }

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Missing is kept apart from Failed and leaves the error text untouched. After a failure partway,
// out can hold the bytes read so far, so the status must be checked before using it.
ReadStatus ReadWholeFile(const std::string& path, std::string& out, std::string& error) {
  out.clear();
  // O_NONBLOCK: opening a FIFO must not wait for a writer; the type is checked right after.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return ReadStatus::Missing;
    error = fmt::format("cannot open {}: {}", path, ErrnoText(errno));
    return ReadStatus::Failed;
  }
  struct stat st;
  // Inspects the open descriptor rather than the path, so the type checked belongs to the very
  // file that is read.
  if (::fstat(fd, &st) != 0) {
    error = fmt::format("cannot inspect {}: {}", path, ErrnoText(errno));
    ::close(fd);
    return ReadStatus::Failed;
  }
  if (!S_ISREG(st.st_mode)) {
    error = NotARegularFile(path, st.st_mode);
    ::close(fd);
    return ReadStatus::Failed;
  }
  // The size only reserves memory. Reading goes on to the end of the file, so one that grows
  // meanwhile is still handled.
  if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = fmt::format("cannot read {}: {}", path, ErrnoText(errno));
      ::close(fd);
      return ReadStatus::Failed;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return ReadStatus::Ok;
}

// Creates missing parents first by calling itself on the folder above; for a/b/c that is a, then
// a/b, then a/b/c. The recursion ends at a folder that exists, at the root or at the current
// folder.
IoResult MakeDirectories(const std::string& dir) {
  if (dir.empty() || dir == "." || dir == "/") return {};
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return Fail(fmt::format("{} exists and is not a folder", dir));
  }
  IoResult parent = MakeDirectories(FolderOf(dir));
  if (!parent.ok) return parent;
  // Another process may create the folder after the stat above, so finding it there now counts as
  // success.
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
    return Fail(fmt::format("cannot create folder {}: {}", dir, ErrnoText(errno)));
  return {};
}

IoResult WriteFileAtomic(const std::string& path, std::string_view bytes, const AtomicWriteOptions& options) {
  const std::string dir = FolderOf(path);
  if (options.createFolders) {
    if (IoResult r = MakeDirectories(dir); !r.ok) return r;
  }

  // The new content is complete and synced before the backup is touched, so a full disk at this
  // step costs neither the current file nor its backup.
  const std::string tmp = NewTempName(path);
  if (IoResult r = WriteTemp(tmp, bytes); !r.ok) return r;
  if (options.hooks && options.hooks->afterTempSynced) options.hooks->afterTempSynced();

  if (options.keepBackup && FileExists(path)) {
    if (IoResult r = RefreshBackup(path); !r.ok) {
      ::unlink(tmp.c_str());
      return r;
    }
  }
  if (options.hooks && options.hooks->beforeRename) options.hooks->beforeRename();

  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    IoResult r = Fail(fmt::format("cannot rename {} to {}: {}", tmp, path, ErrnoText(errno)));
    ::unlink(tmp.c_str());
    return r;
  }
  // An error from here is returned although path already has the new content.
  return SyncFolder(dir);
}

// Returns the new name, or an empty string when the rename failed and the file is still in its
// place.
std::string KeepAside(const std::string& path) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string target = fmt::format("{}.broken-{}", path, stamp);
  // A second file set aside within the same second gets -1 after its stamp, the next one -2.
  for (int n = 1; FileExists(target); ++n) target = fmt::format("{}.broken-{}-{}", path, stamp, n);
  if (::rename(path.c_str(), target.c_str()) != 0) return "";
  SyncFolder(FolderOf(path));
  return target;
}

// Matches by prefix alone, whatever process number follows, so it must not run while a write to
// this path is under way: that write's temporary would go too.
int RemoveLeftoverTemps(const std::string& path) {
  const std::string dir = FolderOf(path);
  // Both the file and its backup are written through temporaries: for save the prefixes are
  // save.tmp- and save.bak.tmp-.
  const std::string prefixes[] = {BaseOf(TempPrefix(path)), BaseOf(TempPrefix(BackupPath(path)))};
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  int removed = 0;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    for (const std::string& prefix : prefixes) {
      if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) {
        std::string full = dir + "/" + std::string(name);
        if (::unlink(full.c_str()) == 0) ++removed;
        break;
      }
    }
  }
  ::closedir(d);
  return removed;
}

// Closing the descriptor is what gives up the flock. The lock file itself stays in the folder.
FolderLock::~FolderLock() { ::close(fd_); }

std::shared_ptr<FolderLock> FolderLock::Acquire(const std::string& dir, std::string& error) {
  if (IoResult r = MakeDirectories(dir); !r.ok) {
    error = r.error;
    return nullptr;
  }
  const std::string path = dir + "/" + kFolderLockName;
  // Read-only is enough for flock, and lets a lock file made by another user be shared.
  int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = fmt::format("cannot open the lock file {}: {}", path, ErrnoText(errno));
    return nullptr;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = fmt::format("the lock file {} is not a regular file", path);
    ::close(fd);
    return nullptr;
  }
  auto& held = HeldLocks();
  std::erase_if(held, [](const std::weak_ptr<FolderLock>& w) { return w.expired(); });
  for (const auto& w : held) {
    std::shared_ptr<FolderLock> lock = w.lock();
    // Device and inode identify the lock file, so two spellings of one folder share a lock. The
    // process check keeps a forked child, which inherits this list, from taking its parent's lock
    // for its own.
    if (lock && lock->device_ == st.st_dev && lock->inode_ == st.st_ino && lock->owner_ == ::getpid()) {
      ::close(fd);
      return lock;
    }
  }
  // Locks from separate opens conflict even inside one process, which is why the held list is
  // searched first. LOCK_NB reports a busy folder at once instead of waiting.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    error = err == EWOULDBLOCK ? fmt::format("the folder {} is in use by another process", dir)
                               : fmt::format("cannot lock the folder {}: {}", dir, ErrnoText(err));
    return nullptr;
  }
  // The lock object owns the descriptor from here on and closes it in its destructor.
  std::shared_ptr<FolderLock> lock(new FolderLock(fd, st.st_dev, st.st_ino, ::getpid()));
  held.push_back(lock);
  return lock;
}

}  // namespace engine::store

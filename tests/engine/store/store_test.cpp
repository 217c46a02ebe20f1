/*
 * Tests how a JSON store and the preferences built on it keep their contents on disk through
 * crashes, damaged files, locks and denied access. Most tests prepare a temporary folder, open a
 * store on a path in it, and then compare the returned source, the values and the files left in
 * the folder. A store is opened before values are read or set, and changes reach the disk on Flush
 * or Save. Crashes, hangs and a competing process are played out in forked children, which report
 * back through their exit status.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/store/store.h"
#include "engine/store/store_test_support.h"

using namespace engine::store;
using testsupport::LogCapture;
using testsupport::ReadText;
using testsupport::StoreTempDir;
using testsupport::WriteText;

namespace {

// Searching backwards from position 0 can match only at the very start, so the rest of the string
// is not scanned.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

int CountStartingWith(const StoreTempDir& dir, const std::string& prefix) {
  int n = 0;
  for (auto& name : dir.List()) n += StartsWith(name, prefix);
  return n;
}

// Opens, writes and closes a store in one go. Calling it twice leaves the first value in the
// backup and the second in the main file.
void SaveValue(const std::string& path, int value) {
  JsonFileStore store(path);
  store.Open();
  store.Set("value", value);
  ASSERT_TRUE(store.Flush());
}

// Returns -1 for a missing or non-integer value, so tests should not save -1. Opening is not a
// plain read: it can remove leftover temporary files and set unusable ones aside.
int LoadValue(const std::string& path, StoreSource* source = nullptr) {
  JsonFileStore store(path);
  StoreSource s = store.Open();
  if (source) *source = s;
  const Json* v = store.Get("value");
  return v && v->is_number_integer() ? v->get<int>() : -1;
}

// Runs `body` in a child process and returns how it ended (for crash simulations).
template <class F>
int RunInChild(F body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child works on a copy of the test process. It must leave through _exit, which skips exit
    // handlers and the destructors of objects copied from the parent.
    body();
    ::_exit(0);
  }
  // Receives the raw wait status, to be read with the WIFEXITED and WIFSIGNALED macros rather than
  // compared as an exit code.
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

}  // namespace

TEST(JsonFileStore, KeysRoundTripThroughTheFileAndThePreviousFileBecomesTheBackup) {
  StoreTempDir dir;
  const std::string path = dir.File("nested/folder/save.json");  // folders are created
  {
    JsonFileStore store(path);
    EXPECT_EQ(store.Open(), StoreSource::New);
    store.Set("a", 1);
    store.Set("b", Json{{"name", "棕榈树"}, {"list", {1, 2, 3}}});
    ASSERT_TRUE(store.Flush());
    // The second flush replaces a file that holds a = 1, which is the state the backup has to
    // keep.
    store.Set("a", 2);
    ASSERT_TRUE(store.Flush());
  }
  JsonFileStore again(path);
  EXPECT_EQ(again.Open(), StoreSource::Main);
  EXPECT_EQ(again.LoadedFrom(), path);
  EXPECT_EQ(again.Get("a")->get<int>(), 2);
  EXPECT_EQ((*again.Get("b"))["name"].get<std::string>(), "棕榈树");
  EXPECT_EQ(again.Get("missing"), nullptr);

  // The backup holds the write before the last one.
  Json backup = Json::parse(ReadText(BackupPath(path)));
  EXPECT_EQ(backup["a"].get<int>(), 1);
  // No temporary file stays behind after a completed write.
  EXPECT_EQ(CountStartingWith(dir, "nested"), 1);
  std::vector<std::string> files;
  for (auto& e : std::filesystem::directory_iterator(dir.File("nested/folder"))) files.push_back(e.path().filename());
  // Directory iteration has no fixed order, so the names are sorted before the comparison.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{FolderLock::kFolderLockName, "save.json", "save.json.bak"}));
}

TEST(JsonFileStore, ACrashAtAnyPointOfAWriteLeavesTheOldContentsReadable) {
  // Kill the writer between writing the temporary file and renaming it, at both hook points.
  for (int stage = 0; stage < 2; ++stage) {
    SCOPED_TRACE(stage == 0 ? "after the temporary file is synced" : "after the backup, before the rename");
    StoreTempDir dir;
    const std::string path = dir.File("save.json");
    SaveValue(path, 1);
    // Two saves leave 2 in the main file and 1 in the backup, so a result of 2 after the crash can
    // only have come from the main file.
    SaveValue(path, 2);

    int status = RunInChild([&] {
      WriteHooks hooks;
      // SIGKILL cannot be caught, so neither destructors nor handlers tidy up, much as in a real
      // sudden death.
      auto die = [] { ::raise(SIGKILL); };
      (stage == 0 ? hooks.afterTempSynced : hooks.beforeRename) = die;
      JsonFileStore store(path);
      store.Open();
      // The store is given a pointer, so the hooks must outlive the Flush that calls them.
      store.SetWriteHooksForTesting(&hooks);
      store.Set("value", 3);
      store.Flush();
    });
    // Proves that the child died inside the hook. A hook that was never called would let it exit
    // normally, and the later checks would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(CountStartingWith(dir, "save.json.tmp-") + CountStartingWith(dir, "save.json.bak.tmp-"), 1)
        << "the killed write should leave its temporary file";

    StoreSource source;
    // Loading opens a store, which also performs the cleanup checked below, so the leftovers had
    // to be counted before this call.
    EXPECT_EQ(LoadValue(path, &source), 2);
    EXPECT_EQ(source, StoreSource::Main);
    EXPECT_EQ(CountStartingWith(dir, "save.json.tmp-") + CountStartingWith(dir, "save.json.bak.tmp-"), 0)
        << "opening cleans up leftovers";
  }
}

TEST(JsonFileStore, ALeftoverTemporaryFileIsIgnored) {
  StoreTempDir dir;
  const std::string path = dir.File("save.json");
  SaveValue(path, 7);
  WriteText(TempPrefix(path) + "999-0", "{\"value\": 666");  // half-written by a dead process
  WriteText(TempPrefix(path) + "998-3", "{\"value\": 555}");  // complete but never renamed
  EXPECT_EQ(LoadValue(path), 7);
  // Both leftovers are gone after opening, even the one with valid JSON. There is no backup
  // because the value was saved just once.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{FolderLock::kFolderLockName, "save.json"}));
}

TEST(JsonFileStore, AnUnusableMainFileIsKeptAsideAndTheBackupIsUsed) {
  struct Case {
    const char* name;
    std::string contents;
  };
  const Case cases[] = {
      {"empty", ""},
      {"truncated", "{\"value\": 2, \"other\": [1, 2"},
      {"not json", "\x01\x02garbage\xff"},
      {"array at the root", "[1, 2, 3]"},
      {"rejected by the validator", "{\"value\": \"two\"}"},
  };
  // An empty result accepts the contents and any other text is the reason for refusal. A missing
  // key is accepted, and only a value of the wrong kind is turned down.
  auto validator = [](const Json& root) -> std::string {
    auto it = root.find("value");
    return it != root.end() && !it->is_number_integer() ? "value is not a number" : "";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreTempDir dir;
    const std::string path = dir.File("save.json");
    SaveValue(path, 1);
    SaveValue(path, 2);  // backup now holds 1
    WriteText(path, c.contents);

    LogCapture log;
    JsonFileStore store(path);
    EXPECT_EQ(store.Open(validator), StoreSource::Backup);
    EXPECT_EQ(store.Get("value")->get<int>(), 1);
    EXPECT_EQ(store.LoadedFrom(), BackupPath(path));
    ASSERT_EQ(store.KeptAside().size(), 1u);
    EXPECT_TRUE(StartsWith(store.KeptAside()[0], path + ".broken-"));
    EXPECT_EQ(ReadText(store.KeptAside()[0]), c.contents) << "the broken file is kept byte for byte";
    EXPECT_GE(log.Count(engine::LogLevel::Warning), 1);

    // The next write must not turn the good backup into a copy of nothing.
    store.Set("value", 3);
    ASSERT_TRUE(store.Flush());
    // The backup just loaded from must still hold 1, so the store can fall back on it if the new
    // main file is damaged too.
    EXPECT_EQ(Json::parse(ReadText(BackupPath(path)))["value"].get<int>(), 1);
    EXPECT_EQ(LoadValue(path), 3);
  }
}

TEST(JsonFileStore, WhereTheContentsComeFrom) {
  struct Case {
    const char* name;
    const char* main;    // nullptr: absent
    const char* backup;  // nullptr: absent
    StoreSource source;
    int value;
    int keptAside;
    bool warns;
  };
  // Broken files are counted one by one, so two bad files give two kept aside. A missing main file
  // is silent when there is no backup either, but using a backup in its place warns.
  const Case cases[] = {
      {"nothing yet", nullptr, nullptr, StoreSource::New, -1, 0, false},
      {"main only", "{\"value\": 4}", nullptr, StoreSource::Main, 4, 0, false},
      {"main missing, backup there", nullptr, "{\"value\": 5}", StoreSource::Backup, 5, 0, true},
      {"main broken, no backup", "{oops", nullptr, StoreSource::New, -1, 1, true},
      {"both broken", "{oops", "nope", StoreSource::New, -1, 2, true},
      {"main missing, backup broken", nullptr, "nope", StoreSource::New, -1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreTempDir dir;
    const std::string path = dir.File("save.json");
    if (c.main) WriteText(path, c.main);
    if (c.backup) WriteText(BackupPath(path), c.backup);
    LogCapture log;
    JsonFileStore store(path);
    EXPECT_EQ(store.Open(), c.source);
    EXPECT_STREQ(SourceName(store.Source()), SourceName(c.source));
    const Json* v = store.Get("value");
    EXPECT_EQ(v ? v->get<int>() : -1, c.value);
    EXPECT_EQ(static_cast<int>(store.KeptAside().size()), c.keptAside);
    // Compares the store's own list with the folder. The two prefixes do not overlap, so no file
    // is counted twice.
    EXPECT_EQ(CountStartingWith(dir, "save.json.broken-") + CountStartingWith(dir, "save.json.bak.broken-"),
              c.keptAside);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning) > 0, c.warns);
  }
}

TEST(JsonFileStore, AFailedWriteIsReportedAndKeepsTheContentsForALaterTry) {
  StoreTempDir dir;
  // A plain file takes the place of the parent folder, so the folder for the save cannot be
  // created and the write has to fail.
  WriteText(dir.File("blocker"), "a file where a folder should be");
  JsonFileStore store(dir.File("blocker/save.json"));
  store.Open();
  store.Set("value", 9);
  // Starts capturing after Open, so the single error counted belongs to the failed Flush.
  LogCapture log;
  EXPECT_FALSE(store.Flush());
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
  EXPECT_EQ(store.Get("value")->get<int>(), 9);
}

TEST(JsonFileStore, StringsThatAreNotUtf8DoNotStopTheWrite) {
  StoreTempDir dir;
  const std::string path = dir.File("save.json");
  JsonFileStore store(path);
  store.Open();
  // The bytes 0xff and 0xfe never occur in UTF-8, and nlohmann's dump throws on such strings by
  // default. One bad string must not cost the other keys their save.
  store.Set("name", std::string("bad \xff\xfe bytes"));
  store.Set("value", 1);
  ASSERT_TRUE(store.Flush());
  EXPECT_EQ(LoadValue(path), 1);
}

TEST(Preferences, IntegersAndStringsPersistAndWrongKindsFallBackToTheDefault) {
  StoreTempDir dir;
  const std::string path = dir.File("prefs.json");
  {
    Preferences prefs(path);
    prefs.Open();
    EXPECT_EQ(prefs.GetInt("LastUpgradePopUpLv", 3), 3);
    EXPECT_EQ(prefs.GetString("DateStr", "none"), "none");
    prefs.SetInt("LastUpgradePopUpLv", 12);
    prefs.SetInt("Negative", -5);
    prefs.SetString("DateStr", "2024-05-01");
    // Set calls change memory only. Dirty stays true until Save has written the file.
    EXPECT_TRUE(prefs.Dirty());
    ASSERT_TRUE(prefs.Save());
    EXPECT_FALSE(prefs.Dirty());
  }
  Preferences prefs(path);
  EXPECT_EQ(prefs.Open(), StoreSource::Main);
  EXPECT_EQ(prefs.GetInt("LastUpgradePopUpLv"), 12);
  EXPECT_EQ(prefs.GetInt("Negative"), -5);
  EXPECT_EQ(prefs.GetString("DateStr"), "2024-05-01");

  LogCapture log;
  // The key exists but holds a string, so the caller's default comes back. This read and the
  // reverse one below log a warning each.
  EXPECT_EQ(prefs.GetInt("DateStr", 8), 8);
  EXPECT_EQ(prefs.GetString("LastUpgradePopUpLv", "x"), "x");
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2);

  // Five billion is beyond the 32-bit limit of 2147483647. Such numbers give the default instead
  // of a truncated value, and so does the fraction 1.5.
  WriteText(path, "{\"big\": 5000000000, \"neg\": -5000000000, \"float\": 1.5}");
  Preferences odd(path);
  odd.Open();
  EXPECT_EQ(odd.GetInt("big", 1), 1);
  EXPECT_EQ(odd.GetInt("neg", 2), 2);
  EXPECT_EQ(odd.GetInt("float", 3), 3);
}

TEST(Preferences, DeletingAKeyIsWrittenOnSave) {
  StoreTempDir dir;
  const std::string path = dir.File("prefs.json");
  Preferences prefs(path);
  prefs.Open();
  prefs.SetInt("ONLINEGIFTINDEX", 2);
  // Puts the key on disk first, so that the deletion has something to remove from the file.
  prefs.Save();
  prefs.DeleteKey("ONLINEGIFTINDEX");
  EXPECT_TRUE(prefs.Dirty());
  prefs.Save();
  // A fresh object has to read the file, which shows that the key is gone from disk and not just
  // from memory.
  Preferences again(path);
  again.Open();
  EXPECT_FALSE(again.HasKey("ONLINEGIFTINDEX"));
}

namespace {

// Runs `check` in a child process under a watchdog: a child that blocks is killed by SIGALRM.
// Returns the child's exit code, or -1 when it did not end by itself.
template <class F>
int ChildExitCode(F check) {
  // The body ends with the check's own exit code, so the _exit(0) in RunInChild is not reached.
  // The alarm is set in the child and cannot hit the test process.
  int status = RunInChild([&] {
    ::alarm(20);
    ::_exit(check());
  });
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Wraps the inner text in the given number of arrays: depth 2 around 7 gives [[7]].
std::string Nested(int depth, const std::string& inner = "") {
  return std::string(static_cast<size_t>(depth), '[') + inner + std::string(static_cast<size_t>(depth), ']');
}

}  // namespace

TEST(JsonFileStore, ANonRegularFileIsRefusedWithoutBlockingAndLeftAsItIs) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* says;
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "FIFO"},
      {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreTempDir dir;
    const std::string path = dir.File("save.json");
    // A good backup is present on purpose: the store must still report Unavailable instead of
    // falling back to it.
    WriteText(BackupPath(path), "{\"value\": 1}");
    c.make(path);
    // Failed gtest assertions in the child would not reach the parent's results, so each step has
    // its own exit code.
    const int code = ChildExitCode([&] {
      engine::log::SetPrinting(false);
      std::string bytes, error;
      // Opening a FIFO for reading normally waits for a writer, and there is none here. A read
      // that blocks is ended by the watchdog and shows up as -1.
      if (ReadWholeFile(path, bytes, error) != ReadStatus::Failed || error.find(c.says) == std::string::npos) return 2;
      JsonFileStore store(path);
      if (store.Open() != StoreSource::Unavailable) return 3;
      if (store.Problem().find(c.says) == std::string::npos) return 4;
      store.Set("value", 5);
      // Even with a new value set, a store that could not be opened must refuse to write.
      return store.Flush() ? 5 : 0;
    });
    EXPECT_EQ(code, 0) << "-1: the child hung; 2..5: see the check";
    EXPECT_EQ(CountStartingWith(dir, "save.json.broken-"), 0) << "not a broken save: nothing is renamed";
    EXPECT_EQ(ReadText(BackupPath(path)), "{\"value\": 1}");
  }
}

TEST(JsonFileStore, AFileNestedTooDeepIsKeptAsideAndNeverWrittenBack) {
  StoreTempDir dir;
  const std::string path = dir.File("save.json");
  SaveValue(path, 1);
  // The second save creates the backup that Open needs once the main file is refused.
  SaveValue(path, 1);  // the backup holds 1 too
  // An extra key of 100,000 nested arrays: writing that back overflowed the writer's stack.
  const std::string deep = "{\"value\": 2, \"extra\": " + Nested(100000) + "}";
  WriteText(path, deep);
  LogCapture log;
  JsonFileStore store(path);
  EXPECT_EQ(store.Open(), StoreSource::Backup);
  EXPECT_EQ(store.Get("value")->get<int>(), 1);
  EXPECT_EQ(store.Get("extra"), nullptr);
  ASSERT_EQ(store.KeptAside().size(), 1u);
  EXPECT_EQ(ReadText(store.KeptAside()[0]), deep);
  EXPECT_TRUE(log.Contains("deeper than"));
  ASSERT_TRUE(store.Flush());
  // The deep text is over 200,000 characters long, so a size below 100 rules out that any large
  // part of it came back.
  EXPECT_LT(ReadText(path).size(), 100u) << "nothing of the deep file is written back";

  // Within the bound an unknown key is kept and written back as it was.
  const Json within = Json::parse(Nested(kMaxJsonDepth - 1, "7"));
  WriteText(path, Json{{"value", 3}, {"extra", within}}.dump());
  JsonFileStore again(path);
  EXPECT_EQ(again.Open(), StoreSource::Main);
  ASSERT_TRUE(again.Flush());
  EXPECT_EQ(Json::parse(ReadText(path))["extra"], within);
}

TEST(JsonFileStore, ASecondProcessIsKeptOutOfALockedFolderAndTouchesNothing) {
  StoreTempDir dir;
  const std::string path = dir.File("save.json");
  SaveValue(path, 1);
  // Held in an optional so that the lock can be released in mid-test by destroying the store.
  std::optional<JsonFileStore> holder(std::in_place, path);
  ASSERT_EQ(holder->Open(), StoreSource::Main);
  // Looks just like a leftover that opening would normally delete, so its survival shows that the
  // second process stopped before any cleanup.
  const std::string inFlight = TempPrefix(path) + "4242-0";  // the holder's write under way
  WriteText(inFlight, "{\"value\": 2}");

  // The fork copies the holder object as well, yet the child has to count as another process and
  // not share the parent's lock.
  const int code = ChildExitCode([&] {
    engine::log::SetPrinting(false);
    JsonFileStore second(path);
    if (second.Open() != StoreSource::Unavailable) return 2;
    if (second.Problem().find("in use by another process") == std::string::npos) return 3;
    second.Set("value", 9);
    return second.Flush() ? 4 : 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(FileExists(inFlight)) << "the other process's temporary file survives";
  EXPECT_EQ(LoadValue(path), 1) << "a store of this process shares the lock";

  holder.reset();  // the holder lets go; the next process gets in
  // The same attempt from a child succeeds now, so the refusal above came from the lock and not
  // from the file.
  EXPECT_EQ(ChildExitCode([&] {
              JsonFileStore later(path);
              return later.Open() == StoreSource::Main ? 0 : 1;
            }),
            0);
}

TEST(JsonFileStore, AFileThatMayNotBeReadIsLeftAloneAndNothingIsWritten) {
  StoreTempDir dir;
  const std::string path = dir.File("save.json");
  SaveValue(path, 1);
  SaveValue(path, 2);  // the backup holds 1
  // A real permission error from the system: root reads any file, so the child gives up root
  // first; anyone else simply loses the right to read the file.
  ::chmod(dir.Path().c_str(), 0777);
  ::chmod(path.c_str(), geteuid() == 0 ? 0600 : 0000);
  // The folder is open to everyone at this point, so the child could rename or create files in it.
  // An unchanged listing therefore shows restraint by the store, not a lack of rights.
  const std::vector<std::string> before = dir.List();  // the lock file is there already
  const int code = ChildExitCode([&] {
    engine::log::SetPrinting(false);
    // The group is changed first, because after giving up the root user the process may no longer
    // change it.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 9;
    JsonFileStore store(path);
    // A readable-looking backup is no reason to use it: denied access says nothing about damage,
    // and the main file may still be good.
    if (store.Open() != StoreSource::Unavailable) return 2;
    if (store.Problem().find("Permission denied") == std::string::npos) return 3;
    store.Set("value", 7);
    return store.Flush() ? 4 : 0;
  });
  ::chmod(path.c_str(), 0600);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(dir.List(), before) << "nothing renamed, nothing written";
  // The owner's rights were restored above, so the parent can confirm that the main file still
  // holds 2 and the backup 1.
  EXPECT_EQ(LoadValue(path), 2);
  EXPECT_EQ(Json::parse(ReadText(BackupPath(path)))["value"], 1);
}

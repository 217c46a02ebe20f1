// The headless run's exit code when the save cannot be used: a failed save is a failure.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/modes.h"
#include "engine/log/log.h"
#include "engine/store/json_file_store.h"
#include "support/temp_dir.h"

namespace {

app::Options HeadlessOn(const std::filesystem::path& saveDir) {
  app::Options o;
  o.mode = app::Mode::Headless;
  o.saveDir = saveDir.string();
  o.assetsDir = (std::filesystem::path(BR_SOURCE_DIR) / "assets").string();
  return o;
}

// Runs the headless mode in a child process (its own pid: a process of its own for the save
// folder's lock), after `prepare` ran in the child. Returns the exit code; stdout goes to `out`.
int RunHeadlessInChild(const app::Options& o, const std::filesystem::path& out,
                       const std::function<void()>& prepare = {}) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (!std::freopen(out.c_str(), "w", stdout)) ::_exit(99);
    engine::log::SetPrinting(false);
    if (prepare) prepare();
    const int code = app::RunMode(o);
    std::fflush(stdout);
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The file system refuses to grow files past a few bytes, as a full disk does.
void FillTheDisk() {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{64, 64};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace

TEST(HeadlessSave, AFailedOrRefusedSaveExitsWithOneAndKeepsTheOldSave) {
  testsupport::TempDir dir("bullrun-headless");
  const std::filesystem::path saveDir = dir.path() / "save";
  const std::filesystem::path out = dir.path() / "stdout.txt";
  auto printed = [&] { return dir.Read("stdout.txt"); };
  auto saved = [&] { return dir.Read("save/savegame.json"); };
  ASSERT_EQ(RunHeadlessInChild(HeadlessOn(saveDir), out), 0);
  ASSERT_NE(printed().find("headless: booted"), std::string::npos) << printed();
  const std::string good = saved();
  ASSERT_FALSE(good.empty());

  // The disk is full at the quit's save.
  EXPECT_EQ(RunHeadlessInChild(HeadlessOn(saveDir), out, FillTheDisk), 1);
  EXPECT_EQ(printed().find("booted"), std::string::npos) << "a failed save is not reported as success";
  EXPECT_EQ(saved(), good);

  // Another game holds the save folder.
  {
    engine::store::JsonFileStore holder((saveDir / "savegame.json").string());
    ASSERT_EQ(holder.Open(), engine::store::StoreSource::Main);
    EXPECT_EQ(RunHeadlessInChild(HeadlessOn(saveDir), out), 1);
    EXPECT_EQ(printed().find("booted"), std::string::npos);
  }
  EXPECT_EQ(saved(), good);

  // The save folder is a file.
  std::ofstream(dir.path() / "file") << "not a folder";
  EXPECT_EQ(RunHeadlessInChild(HeadlessOn(dir.path() / "file"), out), 1);
  EXPECT_EQ(printed().find("booted"), std::string::npos);
}

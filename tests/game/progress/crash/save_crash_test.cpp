// A child process saves in a loop and is killed with SIGKILL at a random moment, a thousand
// times over. After every kill the save must load, and at most the save in flight is lost.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "engine/scene/scene.h"
#include "engine/store/store_test_support.h"
#include "game/core/shared_values.h"
#include "game/progress/save_game_manager.h"
#include "game/progress/save_location.h"

namespace {

// Child: loads, then credits 1 and saves, over and over, reporting each completed save.
[[noreturn]] void SaveForever(const std::string& dir, int reportFd) {
  engine::log::SetPrinting(false);
  engine::AssetSet values;
  AddSharedValues(values);
  engine::Scene scene;
  SaveGameManager::Wiring wiring;
  wiring.saveDirectory = dir;
  wiring.WireSharedValues(values);
  auto& m = scene.CreateObject("SaveGameManager").AddComponent<SaveGameManager>(wiring);
  const int32_t ready = -1;  // loaded: the kill may come from now on
  if (::write(reportFd, &ready, sizeof ready) != sizeof ready) ::_exit(1);
  for (int i = 0; i < 100000; ++i) {
    m.MoneyCollected(1);
    if (!m.SaveAndSync()) break;
    int32_t cash = m.Cash();
    if (::write(reportFd, &cash, sizeof cash) != sizeof cash) break;
  }
  ::_exit(0);
}

}  // namespace

TEST(SaveCrash, KilledWhileSavingTheSaveAlwaysLoadsAndLosesAtMostTheLastChange) {
  testsupport::StoreTempDir dir;
  std::mt19937 rng(20240501);
  std::uniform_int_distribution<int> delayMicros(0, 1500);
  int32_t saved = 0;  // the last cash value known to be on disk
  int killedMidWrite = 0;

  for (int round = 0; round < 1000; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      SaveForever(dir.Path(), fds[1]);
    }
    ::close(fds[1]);
    int32_t value;
    // Wait until the child has loaded, so that every kill falls among its saves.
    ASSERT_EQ(::read(fds[0], &value, sizeof value), static_cast<ssize_t>(sizeof value));
    ASSERT_EQ(value, -1);
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);

    int32_t reported = saved;
    while (::read(fds[0], &value, sizeof value) == sizeof value) reported = value;
    ::close(fds[0]);

    engine::store::JsonFileStore store(dir.File(kSaveFileName));
    testsupport::LogCapture log;
    engine::store::StoreSource source = store.Open(SaveRecordValidator("SaveData100"));
    SaveData100 loaded = ReadSaveRecord(store, "SaveData100", std::chrono::system_clock::now());
    ASSERT_EQ(log.Count(engine::LogLevel::Warning), 0) << "round " << round;
    if (reported > 0) {
      ASSERT_EQ(source, engine::store::StoreSource::Main) << "round " << round;
    }
    // The save in flight when the kill came may or may not have landed; nothing older is lost.
    ASSERT_GE(loaded.cash, reported) << "round " << round;
    ASSERT_LE(loaded.cash, reported + 1) << "round " << round;
    killedMidWrite += loaded.cash != reported;
    saved = loaded.cash;
  }
  EXPECT_GT(saved, 0) << "the children never managed a single save";
  RecordProperty("killedMidWrite", killedMidWrite);
}

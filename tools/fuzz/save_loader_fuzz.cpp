// Feeds arbitrary bytes to the save loader as the save file (and its backup), then checks that
// the repaired record writes out and reads back to itself, and that the written file stays in
// proportion to what was read.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/log/log.h"
#include "engine/store/json_file_store.h"
#include "game/progress/save_file.h"

namespace {
const std::string& Dir() {
  // Never destroyed, so the exit handler below can still read it.
  static const std::string* dir = [] {
    engine::log::SetPrinting(false);
    // Every run writes and fsyncs the save twice; in memory that is cheap, on a disk it caps
    // the fuzzer at a few hundred runs a second.
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                       : std::filesystem::temp_directory_path();
    std::string pattern = (base / "bullrun-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    // libFuzzer ends with exit(), so the folder goes with the process.
    std::atexit([] {
      std::error_code removeError;
      std::filesystem::remove_all(Dir(), removeError);
    });
    return new std::string(std::move(pattern));
  }();
  return *dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = Dir() + "/savegame.json";
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(Dir(), ec)) std::filesystem::remove(e.path(), ec);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The same bytes as the main file, and a half of them as the backup.
  engine::store::WriteFileAtomic(path, bytes, {.keepBackup = false});
  engine::store::WriteFileAtomic(engine::store::BackupPath(path), bytes.substr(0, size / 2), {.keepBackup = false});

  const DateTime now = std::chrono::system_clock::from_time_t(1714564800);
  engine::store::JsonFileStore store(path);
  store.Open(SaveRecordValidator("SaveData100"));
  SaveData100 record = ReadSaveRecord(store, "SaveData100", now);

  // Whatever was repaired must now round-trip exactly, without further repairs.
  std::vector<std::string> warnings;
  SaveData100 again = SaveDataFromJson(SaveDataToJson(record), now, warnings);
  if (!(again == record) || !warnings.empty()) std::abort();
  store.Set("SaveData100", SaveDataToJson(record));
  if (!store.Flush()) std::abort();
  // What was read back is written with one tab per level: never more than that per input
  // byte (a deep file once grew from 60 KB to 900 MB in one save), plus the record itself.
  std::string written, error;
  if (engine::store::ReadWholeFile(path, written, error) != engine::store::ReadStatus::Ok) std::abort();
  if (written.size() > (engine::store::kMaxJsonDepth + 2) * size + 4096) std::abort();
  ParseIsoDateTime(bytes);
  return 0;
}

// A flush of the key-value file store holding about 100 KB of JSON (atomic write: temporary
// file, fsync, backup link, rename, folder fsync).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/store/json_file_store.h"

namespace {

void BM_StoreFlush100KB(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "bullrun-bench-XXXXXX").string();
  std::string dir = ::mkdtemp(pattern.data());
  engine::store::JsonFileStore store(dir + "/store.json");
  store.Open();
  for (int i = 0; i < 1000; ++i)
    store.Set("key_" + std::to_string(i), engine::store::Json{{"name", std::string(60, 'x')}, {"value", i}});
  const size_t bytes = store.Serialize().size();
  for (auto _ : state) benchmark::DoNotOptimize(store.Flush());
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StoreFlush100KB)->Unit(benchmark::kMicrosecond);

}  // namespace

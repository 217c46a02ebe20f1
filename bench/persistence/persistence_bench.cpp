// Load and save of a save record holding 1,000 inventory items (target: under 2 ms each).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "game/catalogue/meta_data.h"
#include "game/core/shared_values.h"
#include "game/progress/save_game_manager.h"

namespace {

// Times a SaveGameManager writing and reading its record in a temporary directory, against a
// catalogue of 1,000 generated items. Start creates a manager on a new object and Stop destroys
// it; object remembers just the latest one, so each Start needs its Stop before the next. The save
// benchmark keeps one manager throughout, while the load benchmark writes the record once and then
// makes a new manager per iteration.
struct Fixture {
  Fixture() {
    // mkdtemp overwrites the X's in place, so the pattern must be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "bullrun-bench-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    AddSharedValues(values);
    for (int i = 0; i < 1000; ++i) {
      auto item = std::make_unique<BuyableItem>();
      item->internalId = "item_" + std::to_string(i);
      item->itemName = "物品" + std::to_string(i);
      item->price = 100 + i;
      catalogue.AddItem(std::move(item)).OnEnable();
    }
  }
  ~Fixture() { std::filesystem::remove_all(dir); }

  SaveGameManager& Start() {
    SaveGameManager::Wiring w;
    w.saveDirectory = dir;
    w.metaData = &catalogue;
    w.WireSharedValues(values);
    w.posCollectibleModelCount = w.negCollectibleModelCount = 8;
    object = &scene.CreateObject("SaveGameManager");
    return object->AddComponent<SaveGameManager>(w);
  }
  void Stop() {
    scene.Destroy(object);
    // No scene frame runs in these benchmarks, so the destruction is carried out here.
    scene.FlushDestroyed();
  }

  std::string dir;
  engine::AssetSet values;  // the shared values; outlives the scene
  engine::Scene scene;
  // Destroyed before scene, as it is declared later; calling Stop first leaves no manager pointing
  // at it.
  MetaData catalogue;
  engine::Object* object = nullptr;
};

void FillInventory(Fixture& f, SaveGameManager& m) {
  for (auto& item : f.catalogue.BuyableItems()) m.Inventory().AddItem(*item, 1);
}

void BM_SaveRecordWith1000Items(benchmark::State& state) {
  engine::log::SetPrinting(false);
  Fixture f;
  SaveGameManager& m = f.Start();
  FillInventory(f, m);
  for (auto _ : state) {
    // Timed along with the save.
    m.MoneyCollected(1);
    benchmark::DoNotOptimize(m.SaveAndSync());
  }
  f.Stop();
}
BENCHMARK(BM_SaveRecordWith1000Items)->Unit(benchmark::kMicrosecond);

void BM_LoadRecordWith1000Items(benchmark::State& state) {
  engine::log::SetPrinting(false);
  Fixture f;
  {
    SaveGameManager& m = f.Start();
    FillInventory(f, m);
    m.SaveAndSync();
    f.Stop();
  }
  for (auto _ : state) {
    SaveGameManager& m = f.Start();  // the creation step reads the file and rebuilds the inventory
    benchmark::DoNotOptimize(m.Inventory().Slots().size());
    // Tearing the manager down stays out of the load figure.
    state.PauseTiming();
    f.Stop();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadRecordWith1000Items)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

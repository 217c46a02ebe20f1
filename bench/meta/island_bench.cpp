// Building the home island with every catalogue item owned (the scenery, twenty placed models,
// their markers, the home camera), as the level-win set does on its first frame; and one frame of
// the scene with the island in the home view (its components only; no screen, no drawing).
#include <benchmark/benchmark.h>

#include "common/game_content.h"
#include "engine/scene/scene.h"
#include "game/catalogue/meta_data.h"
#include "game/catalogue/player_inventory.h"
#include "game/meta/island.h"

namespace {

struct OwnedCatalogue {
  engine::Scene ownerScene;
  PlayerInventory inventory;
  MetaData* meta = nullptr;
};

OwnedCatalogue& Owned() {
  static OwnedCatalogue* owned = [] {
    auto* o = new OwnedCatalogue;
    o->meta = benchcontent::GameContent().Get<MetaData>("MetaData");
    o->meta->SetOwner({[o]() -> PlayerInventory& { return o->inventory; }, [] { return 0; }, [](int32_t) {}},
                      &o->ownerScene.CreateObject("owner"));
    for (const auto& item : o->meta->BuyableItems()) o->inventory.AddItem(*item, 1);
    return o;
  }();
  return *owned;
}

void BM_BuildIslandWithEveryItem(benchmark::State& state) {
  Owned();
  engine::Scene scene;
  for (auto _ : state) {
    engine::Object* island = scene.Instantiate("Island");
    benchmark::DoNotOptimize(island);
    state.PauseTiming();
    scene.Destroy(island);
    scene.Frame(1.0f / 60.0f);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildIslandWithEveryItem)->Unit(benchmark::kMicrosecond);

void BM_HomeViewFrame(benchmark::State& state) {
  Owned();
  engine::Scene scene;
  engine::Object* island = scene.Instantiate("Island");
  if (Island* i = island ? island->GetComponent<Island>() : nullptr) i->Focus(true);
  scene.Frame(1.0f / 60.0f);
  for (auto _ : state) scene.Frame(1.0f / 60.0f);
}
BENCHMARK(BM_HomeViewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

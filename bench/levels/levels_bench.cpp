// Building levels without rendering: one random level (assembly, first frame with layout,
// floors, connections and dressing), and the levels 1 to 100 one after another as a player
// would meet them.
#include <benchmark/benchmark.h>

#include "common/game_content.h"
#include "engine/scene/scene.h"
#include "game/level/level.h"

namespace {

// The game's content, loaded as the game loads it (and made the active level content).
LevelContent& Content() {
  static LevelContent* loaded = benchcontent::GameContent().Get<LevelContent>("LevelContent");
  return *loaded;
}

void BuildOne(engine::Scene& scene, LevelContent& content, int level) {
  LevelBase* built = BuildLevel(scene, content.generator, level, LevelType::Normal);
  scene.Frame(1.0f / 60.0f);
  benchmark::DoNotOptimize(built);
  if (built) scene.Destroy(&built->GetObject());
  scene.Frame(1.0f / 60.0f);
}

void BM_BuildRandomLevel(benchmark::State& state) {
  LevelContent& content = Content();
  engine::Scene scene;
  int level = 100;
  for (auto _ : state) BuildOne(scene, content, level++);
}
BENCHMARK(BM_BuildRandomLevel)->Unit(benchmark::kMillisecond);

void BM_BuildLevels1To100(benchmark::State& state) {
  LevelContent& content = Content();
  engine::Scene scene;
  for (auto _ : state)
    for (int level = 1; level <= 100; ++level) BuildOne(scene, content, level);
}
BENCHMARK(BM_BuildLevels1To100)->Unit(benchmark::kMillisecond);

}  // namespace

// Building levels without rendering: one random level (assembly, first frame with layout,
// floors, connections and dressing), and the levels 1 to 100 one after another as a player
// would meet them.
#include <filesystem>

#include <benchmark/benchmark.h>

#include "engine/content/content.h"
#include "engine/scene/scene.h"
#include "game/level/level.h"

namespace {

StandaloneLevelContent& Content() {
  static StandaloneLevelContent* loaded = [] {
    auto* c = new StandaloneLevelContent;
    engine::ContentErrors errors;
    engine::AssetsDirResult dir = engine::FindAssetsDir({});
    if (!dir.dir || !LoadStandaloneLevelContent(*dir.dir, *c, errors))
      std::fprintf(stderr, "%s", errors.Text().c_str());
    return c;
  }();
  return *loaded;
}

void BuildOne(engine::Scene& scene, LevelContent& content, int level) {
  engine::Object* root = content.generator.GetLevelFab(level, LevelType::Normal).Instantiate(scene);
  scene.Frame(1.0f / 60.0f);
  benchmark::DoNotOptimize(root);
  scene.Destroy(root);
  scene.Frame(1.0f / 60.0f);
}

void BM_BuildRandomLevel(benchmark::State& state) {
  LevelContent& content = Content().content;
  ScopedLevelContent active(content);
  engine::Scene scene;
  int level = 100;
  for (auto _ : state) BuildOne(scene, content, level++);
}
BENCHMARK(BM_BuildRandomLevel)->Unit(benchmark::kMillisecond);

void BM_BuildLevels1To100(benchmark::State& state) {
  LevelContent& content = Content().content;
  ScopedLevelContent active(content);
  engine::Scene scene;
  for (auto _ : state)
    for (int level = 1; level <= 100; ++level) BuildOne(scene, content, level);
}
BENCHMARK(BM_BuildLevels1To100)->Unit(benchmark::kMillisecond);

}  // namespace

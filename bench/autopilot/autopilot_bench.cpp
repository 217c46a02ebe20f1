// Headless autoplay: levels 1 to 20 played one after another by the autopilot (skill 1 and
// 0.5) as the headless runs play them, each in a run world of its own. The counter
// game_s_per_wall_s is the game time played per second of wall time.
#include <cstdio>
#include <cstdlib>

#include <benchmark/benchmark.h>

#include "app/boot.h"
#include "engine/content/content.h"
#include "game/core/version.h"
#include "game/run/autopilot.h"
#include "game/run/replay.h"

namespace {

struct Loaded {
  engine::AssetSet* assets = nullptr;
  AutopilotTuning tuning;
};

const Loaded& Content() {
  static const Loaded loaded = [] {
    Loaded l;
    engine::ContentErrors errors;
    l.assets = &engine::AssetSet::Main();
    const engine::AssetsDirResult dir = engine::FindAssetsDir();
    if (!dir.dir || !app::LoadGameContent(*dir.dir, *l.assets, errors) ||
        !LoadAutopilotTuning(*dir.dir, l.tuning, errors)) {
      std::fprintf(stderr, "%s%s\n", errors.Text().c_str(), dir.error.c_str());
      std::exit(1);
    }
    return l;
  }();
  return loaded;
}

void BM_AutoplayLevels1To20(benchmark::State& state) {
  const Loaded& content = Content();
  const float skill = static_cast<float>(state.range(0)) / 100.0f;
  double gameSeconds = 0.0;
  for (auto _ : state) {
    for (int level = 1; level <= 20; ++level) {
      Replay start;
      start.game = std::string(kGameVersion);
      start.level = level;
      start.seed = 20261223;
      start.save = "{}";
      Autopilot pilot(content.tuning, skill, level);
      const PlayedRun run = PlayFromStart(*content.assets, start, pilot);
      benchmark::DoNotOptimize(run.hash);
      gameSeconds += run.outcome.gameSeconds;
    }
  }
  state.counters["game_s_per_wall_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AutoplayLevels1To20)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

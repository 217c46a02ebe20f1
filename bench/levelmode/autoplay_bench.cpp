// Headless autoplay through the level mode: levels 1 to 20 once each, with the shipped content,
// at the fixed frame time, played by the autopilot. The counter "game_s_per_wall_s" is the figure the game is held to
// (at least 500 game seconds per wall second).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "app/boot.h"
#include "app/options.h"
#include "app/play_modes.h"
#include "engine/log/log.h"
#include "game/core/random.h"
#include "game/progress/save_game_manager.h"
#include "game/run/autoplay.h"
#include "game/run/level_mode.h"

namespace {

constexpr int kFirstLevel = 1;
constexpr int kLastLevel = 20;

void BM_AutoplayLevels1To20(benchmark::State& state) {
  const std::filesystem::path assetsDir = std::filesystem::path(BR_SOURCE_DIR) / "assets";
  engine::AssetSet& assets = engine::AssetSet::Main();
  engine::ContentErrors errors;
  if (!app::LoadGameContent(assetsDir, assets, errors)) {
    state.SkipWithError("the shipped content does not load");
    return;
  }
  const std::filesystem::path saves = std::filesystem::temp_directory_path() / "bullrun-bench-autoplay";
  double gameSeconds = 0.0;
  int won = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(saves);
    KovraBase::Random::InitState(1);
    app::Options o;
    o.mode = app::Mode::Headless;
    o.saveDir = saves.string();
    std::unique_ptr<app::Game> game = app::BootGame(o, assetsDir, assets);
    // The autopilot, as the game's autoplay plays (skill 1, the headless seed).
    std::unique_ptr<LevelPilot> pilot = app::MakeAutoplayPilot(o, assetsDir);
    if (!pilot) {
      state.SkipWithError("the autopilot's tuning does not load");
      return;
    }
    for (int level = kFirstLevel; level <= kLastLevel; ++level) {
      game->save->Data().level = level;
      game->levelMode->StartLevel(LevelType::Normal);
      const AutoplayResult r = Autoplay(*game->scene, *game->levelMode, *pilot, 1, nullptr);
      for (const AutoplayLevel& l : r.levels) {
        gameSeconds += l.gameSeconds;
        won += l.outcome == "won";
      }
    }
  }
  std::filesystem::remove_all(saves);
  state.counters["game_s_per_wall_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
  state.counters["won_share"] = benchmark::Counter(won / (static_cast<double>(state.iterations()) * kLastLevel));
}
BENCHMARK(BM_AutoplayLevels1To20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

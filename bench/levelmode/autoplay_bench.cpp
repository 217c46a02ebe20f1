// Headless autoplay through the level mode: levels 1 to 20 once each, with the shipped content,
// at the fixed frame time, played by the autopilot. The counter "game_s_per_wall_s" is the figure the game is held to
// (at least 500 game seconds per wall second).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "app/boot.h"
#include "app/options.h"
#include "engine/input/touch_input.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/ui/ui_canvas.h"
#include "game/core/ui_manager.h"
#include "app/play_modes.h"
#include "engine/log/log.h"
#include "game/core/random.h"
#include "game/progress/save_game_manager.h"
#include "game/run/autoplay.h"
#include "game/run/level_mode.h"
#include "game/ui/main_panel.h"
#include "game/run/player.h"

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

// One running frame of level 10 with the in-game panel shown, everything but the GL driver:
// the scene's frame (input, physics, scripts, animation, tweens, cameras), the renderer's walk
// and batching, and the interface's layout and batching. Drawing is left out.
void BM_RunningFrameWithIngamePanel(benchmark::State& state) {
  std::string error;
  auto context = engine::OffscreenContext::Create(error);
  if (!context) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::filesystem::path assetsDir = std::filesystem::path(BR_SOURCE_DIR) / "assets";
  engine::AssetSet& assets = engine::AssetSet::Main();
  engine::ContentErrors errors;
  if (!app::LoadGameContent(assetsDir, assets, errors)) {
    state.SkipWithError("the shipped content does not load");
    return;
  }
  const std::filesystem::path saves = std::filesystem::temp_directory_path() / "bullrun-bench-frame";
  std::filesystem::remove_all(saves);
  app::Options o;
  o.mode = app::Mode::Headless;
  o.saveDir = saves.string();
  {
    std::unique_ptr<app::Game> game = app::BootGame(o, assetsDir, assets);
    engine::RendererOptions ro;
    ro.assetsDir = assetsDir.string();
    engine::Renderer renderer(*game->scene, ro);
    renderer.SetDrawing(false);
    renderer.SetTargetSize({540, 960});
    engine::TouchInput* touch = engine::TouchInput::Find(*game->scene);
    // Level 10 from its first touch; built again (untimed) whenever the run has ended, so that
    // every timed frame is a running one.
    auto startRun = [&] {
      game->save->Data().level = 10;
      game->levelMode->StartLevel(LevelType::Normal);
      touch->InjectUp(0, {540.0f, 400.0f});
      for (int i = 0; i < 10; ++i) game->scene->Frame(1.0f / 60.0f);
      // Level 10 is even: the hub may offer both upgrades over the track; a player closes it.
      if (MainPanel* hub = nullptr; KovraBase::UiManager::Instance()->TryGetCurrentPanel(hub)) hub->OnCloseUpgradeClick();
      touch->InjectDown(0, {540.0f, 400.0f});
      for (int i = 0; i < 30; ++i) game->scene->Frame(1.0f / 60.0f);
    };
    startRun();
    engine::ui::UiCanvas* ui = KovraBase::UiManager::Instance()->Canvas();
    float x = 540.0f;
    int frame = 0;
    int runs = 1;
    for (auto _ : state) {
      if (game->levelMode->GetPlayer()->State() != GameState::Ingame) {
        state.PauseTiming();
        startRun();
        x = 540.0f;
        ++runs;
        state.ResumeTiming();
      }
      // A steering finger, as a player's.
      x += (frame++ / 30) % 2 ? 6.0f : -6.0f;
      touch->InjectMove(0, {x, 400.0f});
      game->scene->Frame(1.0f / 60.0f);
      renderer.Collect();
      renderer.Ui().Clear();
      ui->Render(renderer.Ui());
      benchmark::DoNotOptimize(renderer.Ui().Vertices().data());
    }
    state.counters["runs"] = runs;
    state.counters["ui_vertices"] = static_cast<double>(renderer.Ui().Vertices().size());
    const KovraBase::BasePanel* shown = KovraBase::UiManager::Instance()->GetCurrentPanel();
    state.SetLabel(shown ? shown->LayoutName() : "no panel");
  }
  std::filesystem::remove_all(saves);
}
BENCHMARK(BM_RunningFrameWithIngamePanel)->Unit(benchmark::kMicrosecond);

// A hub frame with the level behind it: level 9 built, the player waiting at the start, the
// main panel with every widget (cash, upgrade buttons, the side buttons), everything but the GL
// driver: the scene's frame, the renderer's walk and batching, the interface's layout and
// batching. What stands behind the hub is the level as built, the home island at the end of its
// win ride included.
void BM_HubFrameWithTheLevelBehind(benchmark::State& state) {
  std::string error;
  auto context = engine::OffscreenContext::Create(error);
  if (!context) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::filesystem::path assetsDir = std::filesystem::path(BR_SOURCE_DIR) / "assets";
  engine::AssetSet& assets = engine::AssetSet::Main();
  engine::ContentErrors errors;
  if (!app::LoadGameContent(assetsDir, assets, errors)) {
    state.SkipWithError("the shipped content does not load");
    return;
  }
  const std::filesystem::path saves = std::filesystem::temp_directory_path() / "bullrun-bench-hub";
  std::filesystem::remove_all(saves);
  app::Options o;
  o.mode = app::Mode::Headless;
  o.saveDir = saves.string();
  {
    std::unique_ptr<app::Game> game = app::BootGame(o, assetsDir, assets);
    engine::RendererOptions ro;
    ro.assetsDir = assetsDir.string();
    engine::Renderer renderer(*game->scene, ro);
    renderer.SetDrawing(false);
    renderer.SetTargetSize({540, 960});
    // Odd: no both-upgrades offer over the hub.
    game->save->Data().level = 9;
    game->levelMode->StartLevel(LevelType::Normal);
    // The level lays its goal's pickups out over its first seconds.
    for (int i = 0; i < 240; ++i) game->scene->Frame(1.0f / 60.0f);
    engine::ui::UiCanvas* ui = KovraBase::UiManager::Instance()->Canvas();
    for (auto _ : state) {
      game->scene->Frame(1.0f / 60.0f);
      renderer.Collect();
      renderer.Ui().Clear();
      ui->Render(renderer.Ui());
      benchmark::DoNotOptimize(renderer.Ui().Vertices().data());
    }
    state.counters["ui_vertices"] = static_cast<double>(renderer.Ui().Vertices().size());
    const KovraBase::BasePanel* shown = KovraBase::UiManager::Instance()->GetCurrentPanel();
    state.SetLabel(shown ? shown->LayoutName() : "no panel");
  }
  std::filesystem::remove_all(saves);
}
BENCHMARK(BM_HubFrameWithTheLevelBehind)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

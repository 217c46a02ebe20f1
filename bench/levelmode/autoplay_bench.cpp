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

std::filesystem::path AssetsDir() { return std::filesystem::path(BR_SOURCE_DIR) / "assets"; }

// The shipped content in the main asset set, as the game loads it; false (the benchmark
// skipped) when it does not load.
bool LoadShippedContent(benchmark::State& state) {
  engine::ContentErrors errors;
  if (app::LoadGameContent(AssetsDir(), engine::AssetSet::Main(), errors)) return true;
  state.SkipWithError("the shipped content does not load");
  return false;
}

// The game booted headless on a fresh save, with a renderer that walks and batches the scene
// and the interface but leaves the GL driver out: what the frame benchmarks time. The save
// folder goes with it.
class UndrawnGame {
 public:
  // Null (the benchmark skipped) without an offscreen context or the shipped content.
  static std::unique_ptr<UndrawnGame> Boot(benchmark::State& state, const char* saveFolder) {
    std::string error;
    std::unique_ptr<engine::OffscreenContext> context = engine::OffscreenContext::Create(error);
    if (!context) {
      state.SkipWithError(error.c_str());
      return nullptr;
    }
    if (!LoadShippedContent(state)) return nullptr;
    return std::unique_ptr<UndrawnGame>(new UndrawnGame(std::move(context), saveFolder));
  }
  ~UndrawnGame() {
    renderer_.reset();
    game_.reset();
    std::filesystem::remove_all(saves_);
  }

  app::Game& Game() { return *game_; }
  // One frame of the scene, then the renderer's walk and the interface's layout and batching.
  void Frame() {
    game_->scene->Frame(1.0f / 60.0f);
    renderer_->Collect();
    renderer_->Ui().Clear();
    canvas_->Render(renderer_->Ui());
    benchmark::DoNotOptimize(renderer_->Ui().Vertices().data());
  }
  // The interface's size and the screen shown, on the benchmark's line.
  void Report(benchmark::State& state) const {
    state.counters["ui_vertices"] = static_cast<double>(renderer_->Ui().Vertices().size());
    const KovraBase::BasePanel* shown = KovraBase::UiManager::Instance()->GetCurrentPanel();
    state.SetLabel(shown ? shown->LayoutName() : "no panel");
  }

 private:
  UndrawnGame(std::unique_ptr<engine::OffscreenContext> context, const char* saveFolder)
      : context_(std::move(context)), saves_(std::filesystem::temp_directory_path() / saveFolder) {
    std::filesystem::remove_all(saves_);
    app::Options o;
    o.mode = app::Mode::Headless;
    o.saveDir = saves_.string();
    game_ = app::BootGame(o, AssetsDir(), engine::AssetSet::Main());
    engine::RendererOptions ro;
    ro.assetsDir = AssetsDir().string();
    renderer_ = std::make_unique<engine::Renderer>(*game_->scene, ro);
    renderer_->SetDrawing(false);
    renderer_->SetTargetSize({540, 960});
    canvas_ = KovraBase::UiManager::Instance()->Canvas();
  }

  std::unique_ptr<engine::OffscreenContext> context_;
  std::filesystem::path saves_;
  std::unique_ptr<app::Game> game_;
  std::unique_ptr<engine::Renderer> renderer_;
  engine::ui::UiCanvas* canvas_ = nullptr;  // the interface's, made at boot
};

void BM_AutoplayLevels1To20(benchmark::State& state) {
  if (!LoadShippedContent(state)) return;
  const std::filesystem::path saves = std::filesystem::temp_directory_path() / "bullrun-bench-autoplay";
  double gameSeconds = 0.0;
  int won = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(saves);
    KovraBase::Random::InitState(1);
    app::Options o;
    o.mode = app::Mode::Headless;
    o.saveDir = saves.string();
    std::unique_ptr<app::Game> game = app::BootGame(o, AssetsDir(), engine::AssetSet::Main());
    // The autopilot, as the game's autoplay plays (skill 1, the headless seed).
    std::unique_ptr<LevelPilot> pilot = app::MakeAutoplayPilot(o, AssetsDir());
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
  std::unique_ptr<UndrawnGame> undrawn = UndrawnGame::Boot(state, "bullrun-bench-frame");
  if (!undrawn) return;
  app::Game& game = undrawn->Game();
  engine::TouchInput* touch = engine::TouchInput::Find(*game.scene);
  // Level 10 from its first touch; built again (untimed) whenever the run has ended, so that
  // every timed frame is a running one.
  auto startRun = [&] {
    game.save->Data().level = 10;
    game.levelMode->StartLevel(LevelType::Normal);
    touch->InjectUp(0, {540.0f, 400.0f});
    for (int i = 0; i < 10; ++i) game.scene->Frame(1.0f / 60.0f);
    // Level 10 is even: the hub may offer both upgrades over the track; a player closes it.
    if (MainPanel* hub = nullptr; KovraBase::UiManager::Instance()->TryGetCurrentPanel(hub)) hub->OnCloseUpgradeClick();
    touch->InjectDown(0, {540.0f, 400.0f});
    for (int i = 0; i < 30; ++i) game.scene->Frame(1.0f / 60.0f);
  };
  startRun();
  float x = 540.0f;
  int frame = 0;
  int runs = 1;
  for (auto _ : state) {
    if (game.levelMode->GetPlayer()->State() != GameState::Ingame) {
      state.PauseTiming();
      startRun();
      x = 540.0f;
      ++runs;
      state.ResumeTiming();
    }
    // A steering finger, as a player's.
    x += (frame++ / 30) % 2 ? 6.0f : -6.0f;
    touch->InjectMove(0, {x, 400.0f});
    undrawn->Frame();
  }
  state.counters["runs"] = runs;
  undrawn->Report(state);
}
BENCHMARK(BM_RunningFrameWithIngamePanel)->Unit(benchmark::kMicrosecond);

// A hub frame with the level behind it: level 9 built, the player waiting at the start, the
// main panel with every widget (cash, upgrade buttons, the side buttons), everything but the GL
// driver: the scene's frame, the renderer's walk and batching, the interface's layout and
// batching. What stands behind the hub is the level as built, the home island at the end of its
// win ride included.
void BM_HubFrameWithTheLevelBehind(benchmark::State& state) {
  std::unique_ptr<UndrawnGame> undrawn = UndrawnGame::Boot(state, "bullrun-bench-hub");
  if (!undrawn) return;
  app::Game& game = undrawn->Game();
  // Odd: no both-upgrades offer over the hub.
  game.save->Data().level = 9;
  game.levelMode->StartLevel(LevelType::Normal);
  // The level lays its goal's pickups out over its first seconds.
  for (int i = 0; i < 240; ++i) game.scene->Frame(1.0f / 60.0f);
  for (auto _ : state) undrawn->Frame();
  undrawn->Report(state);
}
BENCHMARK(BM_HubFrameWithTheLevelBehind)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

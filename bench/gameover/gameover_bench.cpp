// Game over and the start-up: a steady frame with the game-over panel up (its heart beating,
// the native ad and banner stand-ins shown), drawn offscreen, with heap allocations per frame as
// a counter (the global allocator is replaced in this program only; the figure is 0); and the
// cold start of the whole process to its first drawn frame, measured by running the game's
// own binary (see docs/level_mode.md for the command and the figures).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "app/boot.h"
#include "app/options.h"
#include "engine/content/content.h"
#include "engine/input/touch_input.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/ui/icons.h"
#include "engine/ui/ui.h"
#include "game/core/random.h"
#include "game/core/ui_manager.h"
#include "game/end/game_over_panel.h"
#include "game/progress/save_game_manager.h"
#include "game/run/level_mode.h"
#include "game/run/money_pile.h"
#include "game/run/player.h"

// GCC pairs the inlined replacement delete (free) with `new` and calls it mismatched; the pair
// is malloc/free underneath, which is what this program installs.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
uint64_t g_gameOverAllocations = 0;  // main thread only, like the runtime itself
}  // namespace

void* operator new(std::size_t n) {
  ++g_gameOverAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++g_gameOverAllocations;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return ::operator new(n, std::nothrow); }
void* operator new(std::size_t n, std::align_val_t a) {
  ++g_gameOverAllocations;
  const std::size_t al = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return ::operator new(n, a); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

constexpr float kDt = 1.0f / 60.0f;
const std::filesystem::path kAssets = std::filesystem::path(BR_SOURCE_DIR) / "assets";

// The game booted headless on level 4, its runner started and killed; the panel is up with
// the revive offered and the decline shown, the frames drawn into an offscreen target.
struct DeadGame {
  std::unique_ptr<engine::OffscreenContext> context;
  engine::RenderTarget target;
  std::unique_ptr<app::Game> game;
  std::unique_ptr<engine::Renderer> renderer;
  std::string error;

  bool Start() {
    context = engine::OffscreenContext::Create(error);
    if (!context || !target.Create(540, 960)) return Fail("no offscreen context: " + error);
    engine::ContentErrors errors;
    if (!app::LoadGameContent(kAssets, engine::AssetSet::Main(), errors)) return Fail("the content does not load");
    app::Options o;
    o.mode = app::Mode::Headless;
    o.saveDir = (std::filesystem::temp_directory_path() / "bullrun-bench-gameover").string();
    std::filesystem::remove_all(o.saveDir.value());
    o.level = 4;
    KovraBase::Random::InitState(1);
    game = app::BootGame(o, kAssets, engine::AssetSet::Main());
    engine::RendererOptions ro;
    ro.assetsDir = kAssets.string();
    renderer = std::make_unique<engine::Renderer>(*game->scene, ro);
    if (!renderer->Ok()) return Fail("the renderer did not start");
    engine::ui::RegisterIconTexture(*renderer);
    engine::ui::DrawWithRenderer(*renderer, *KovraBase::UiManager::Instance()->Canvas());
    renderer->SetTarget(&target);
    if (engine::TouchInput* touch = engine::TouchInput::Find(*game->scene)) touch->SetScreen({540.0f, 960.0f}, 0.0f);
    return Die();
  }
  bool Die() {
    Player* p = nullptr;
    for (int i = 0; i < 120 && !((p = game->levelMode->GetPlayer()) && p->InputAllowed()); ++i) Frame();
    if (!p) return Fail("no runner");
    engine::TouchInput& touch = *engine::TouchInput::Find(*game->scene);
    touch.InjectDown(0, {270.0f, 300.0f});
    Frame();
    touch.InjectUp(0, {270.0f, 300.0f});
    Frame();
    p->LoseMoney(p->Earnings() + 1000.0f, "RedFloor", UpdateMethod::Fast, true);
    for (int i = 0; i < 60 * 6; ++i) Frame();  // 1.2 s to the panel, the decline 2 s later, the heart beating
    GameOverPanel* panel = nullptr;
    if (!KovraBase::UiManager::Instance()->TryGetCurrentPanel(panel)) return Fail("the game-over panel is not up");
    return true;
  }
  void Frame() { game->scene->Frame(kDt); }
  bool Fail(std::string why) {
    error = std::move(why);
    return false;
  }
};

void BM_GameOverPanelFrame(benchmark::State& state) {
  DeadGame dead;
  if (!dead.Start()) {
    state.SkipWithError(dead.error.c_str());
    return;
  }
  uint64_t frames = 0;
  const uint64_t before = g_gameOverAllocations;
  for (auto _ : state) {
    dead.Frame();
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(g_gameOverAllocations - before) / static_cast<double>(frames ? frames : 1);
  dead.renderer.reset();
  dead.game->scene->NotifyApplicationQuit();
}
BENCHMARK(BM_GameOverPanelFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The whole process, started as a player's machine starts it: `bullrun --script FILE --offscreen
// --size 540x960`, whose only step writes the first frame drawn: the content loaded, the main
// scene built with its level, the renderer made (glyphs and icons from the build's baked files),
// one frame drawn and written as a PNG, the process ended. Wall time per run; each run is a
// fresh process, which finds only the save of the runs before, the system's file cache and the
// GL driver's own shader cache.
void BM_ColdStartToFirstLevelFrame(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bullrun-bench-coldstart";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string script = (dir / "first_frame.txt").string();
  std::ofstream(script) << "screenshot " << (dir / "first_frame.png").string() << "\n";
  const std::string save = (dir / "save").string();
  const char* argv[] = {BR_BULLRUN, "--script", script.c_str(), "--offscreen", "--size", "540x960",
                        "--save-dir", save.c_str(), nullptr};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the game did not run to its first frame");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_ColdStartToFirstLevelFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

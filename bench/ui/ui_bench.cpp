// The UI's cost per frame: a panel of 60 elements laid out and batched into the canvas (CPU
// only; the GL submission is the renderer's). That a steady frame allocates nothing is a test
// (tests/engine/ui/allocation_test.cpp), and so is showing a cached panel
// (tests/game/core/ui_allocation_test.cpp).
#include <string>

#include <benchmark/benchmark.h>

#include "showcase_panel.h"

namespace {

// Lays out and batches one layout per iteration; its elements and vertices as counters.
void LayoutAndBatch(benchmark::State& state, const std::string& layout) {
  engine::ui::ShowcasePanel panel;
  const engine::AssetsDirResult assets = engine::FindAssetsDir();
  if (!assets.dir) {
    state.SkipWithError(assets.error.c_str());
    return;
  }
  if (!panel.Build(*assets.dir, layout)) {
    state.SkipWithError(panel.error.c_str());
    return;
  }
  panel.Frame();  // lays the texts out once
  size_t vertices = 0;
  for (auto _ : state) {
    panel.ui->Render(panel.canvas);
    vertices = panel.canvas.Vertices().size();
    benchmark::DoNotOptimize(vertices);
    panel.canvas.Clear();
  }
  state.counters["elements"] = static_cast<double>(panel.Elements());
  state.counters["vertices"] = static_cast<double>(vertices);
}

void BM_UiPanel60LayoutAndBatch(benchmark::State& state) { LayoutAndBatch(state, "showcase"); }
BENCHMARK(BM_UiPanel60LayoutAndBatch)->Unit(benchmark::kMicrosecond);

// The hub (main_panel.json, every widget shown: cash, upgrades, side buttons) laid out and
// batched, as each hub frame does over the level.
void BM_UiHubLayoutAndBatch(benchmark::State& state) { LayoutAndBatch(state, "main_panel"); }
BENCHMARK(BM_UiHubLayoutAndBatch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

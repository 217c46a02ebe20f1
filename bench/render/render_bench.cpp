// Renderer cost for a built scene of about 2000 objects (a track floor, money stacks, pickups,
// props, gates, labels) at 1080 x 1920, offscreen under whatever GL EGL gives (llvmpipe here).
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cmath>
#include <memory>

#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/scene/scene.h"
#include "engine/spline/mesh_data.h"

namespace {

using namespace engine;

struct World {
  std::unique_ptr<OffscreenContext> context;
  std::unique_ptr<RenderTarget> target;
  std::unique_ptr<Scene> scene;
  std::unique_ptr<Renderer> renderer;
  size_t objects = 0;
};

World& Built() {
  static World w = [] {
    World w;
    std::string error;
    w.context = OffscreenContext::Create(error);
    if (!w.context) return w;
    w.target = std::make_unique<RenderTarget>();
    w.target->Create(1080, 1920);
    w.scene = std::make_unique<Scene>();
    w.renderer = std::make_unique<Renderer>(*w.scene);
    w.renderer->SetTarget(w.target.get());
    Scene& s = *w.scene;
    auto& rs = s.CreateObject("settings").AddComponent<RenderSettings>();
    rs.camera.position = {0, 7, -10};
    rs.camera.target = {0, 1, 7};

    // A 300 m floor as one custom mesh, like an extruded path.
    auto floor = std::make_shared<MeshData>();
    for (int i = 0; i <= 300; ++i) {
      const float z = static_cast<float>(i), x = std::sin(z * 0.02f) * 6.0f;
      for (float side : {-3.0f, 3.0f}) {
        floor->positions.push_back({x + side, 0, z});
        floor->normals.push_back({0, 1, 0});
        floor->uvs.push_back({side > 0 ? 1.0f : 0.0f, z * 0.1f});
      }
      if (i) {
        const uint32_t a = 2 * (i - 1);
        floor->indices.insert(floor->indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
      }
    }
    s.CreateObject("floor").AddComponent<MeshRenderer>(Primitive::Custom, glm::vec4(0.95f, 0.8f, 0.35f, 1)).mesh = floor;
    auto add = [&](Object* parent, Primitive p, glm::vec3 at, glm::vec3 size, glm::vec4 c) -> MeshRenderer& {
      Object& o = s.CreateObject("o", parent);
      o.SetLocalPosition(at);
      auto& mr = o.AddComponent<MeshRenderer>(p, c);
      mr.size = size;
      ++w.objects;
      return mr;
    };
    // The player's money stack: 300 notes under one parent.
    Object& player = s.CreateObject("player");
    player.SetPosition({0, 0, 4});
    add(&player, Primitive::Capsule, {0, 1, 0}, {0.8f, 0.9f, 0.8f}, {0.2f, 0.4f, 0.9f, 1}).castShadow = true;
    for (int i = 0; i < 300; ++i) add(&player, Primitive::Box, {0, 2.0f + i * 0.08f, -0.6f}, {0.9f, 0.07f, 0.45f}, {0.3f, 0.75f, 0.35f, 1});
    // Pickups: 800 notes in rows along the track, each a box with a band.
    for (int i = 0; i < 400; ++i) {
      const float z = 10.0f + i * 0.7f, x = std::sin(z * 0.02f) * 6.0f + ((i / 10) % 3 - 1) * 1.8f;
      Object& note = s.CreateObject("note");
      note.SetPosition({x, 0.5f, z});
      add(&note, Primitive::Box, {0, 0, 0}, {0.8f, 0.08f, 0.4f}, {0.3f, 0.75f, 0.35f, 1}).castShadow = true;
      add(&note, Primitive::Box, {0, 0, 0}, {0.2f, 0.09f, 0.41f}, {0.95f, 0.95f, 0.85f, 1});
    }
    // Props: 400 trees (trunk and crown) along both sides.
    for (int i = 0; i < 200; ++i) {
      const float z = i * 1.5f;
      for (float side : {-9.0f, 9.0f}) {
        Object& tree = s.CreateObject("tree");
        tree.SetPosition({std::sin(z * 0.02f) * 6.0f + side, 0, z});
        add(&tree, Primitive::Cylinder, {0, 1, 0}, {0.4f, 2, 0.4f}, {0.5f, 0.3f, 0.15f, 1});
        add(&tree, Primitive::Cone, {0, 3, 0}, {2, 2.5f, 2}, {0.2f, 0.7f, 0.3f, 1});
      }
    }
    // Gates: 40 half-transparent panels with company labels.
    for (int i = 0; i < 40; ++i) {
      Object& gate = s.CreateObject("gate");
      gate.SetPosition({((i % 2) ? 1.5f : -1.5f), 1.5f, 20.0f + i * 7.0f});
      add(&gate, Primitive::Box, {0, 0, 0}, {2.8f, 3, 0.1f}, {0.2f, 0.5f, 1.0f, 0.5f});
      auto& label = gate.AddComponent<TextRenderer3D>();
      label.text = i % 2 ? "+30%" : "\xE5\xAD\x98\xE6\xAC\xBE";
      label.height = 0.6f;
    }
    // One frame first: the font atlas upload and the driver's first compile of each draw state
    // are start-up costs, not frame costs.
    w.renderer->Collect();
    w.renderer->Submit();
    glFinish();
    return w;
  }();
  return w;
}

void Finish() { glFinish(); }

// Traversal and batching only (CPU).
void BM_TraverseScene(benchmark::State& state) {
  World& w = Built();
  if (!w.renderer) return state.SkipWithError("no offscreen GL context");
  for (auto _ : state) w.renderer->Collect();
  state.counters["objects"] = static_cast<double>(w.objects);
  state.counters["batches"] = w.renderer->Stats().batches;
}
BENCHMARK(BM_TraverseScene)->Unit(benchmark::kMillisecond);

// Traversal plus issuing every GL command (what the game's thread spends); the GPU (here the
// software rasterizer's threads) finishes outside the timed part.
void BM_TraverseAndSubmit(benchmark::State& state) {
  World& w = Built();
  if (!w.renderer) return state.SkipWithError("no offscreen GL context");
  for (auto _ : state) {
    w.renderer->Collect();
    w.renderer->Submit();
    state.PauseTiming();
    Finish();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TraverseAndSubmit)->Unit(benchmark::kMillisecond);

// The whole frame until the picture is done, wall clock.
void BM_WholeFrame(benchmark::State& state) {
  World& w = Built();
  if (!w.renderer) return state.SkipWithError("no offscreen GL context");
  for (auto _ : state) {
    w.renderer->Collect();
    w.renderer->Submit();
    Finish();
  }
}
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole frame with the 3D scene at a render scale (percent of the picture's size), the
// stretch over the picture included; wall clock until the picture is done.
void BM_WholeFrameAtRenderScale(benchmark::State& state) {
  World& w = Built();
  if (!w.renderer) return state.SkipWithError("no offscreen GL context");
  w.renderer->SetRenderScale(static_cast<float>(state.range(0)) / 100.0f);
  w.renderer->Collect();
  w.renderer->Submit();  // the scaled target is made here, before timing
  Finish();
  const uint32_t made = w.renderer->SceneTargetAllocations();
  for (auto _ : state) {
    w.renderer->Collect();
    w.renderer->Submit();
    Finish();
  }
  state.counters["targets_made_while_timed"] = static_cast<double>(w.renderer->SceneTargetAllocations() - made);
  w.renderer->SetRenderScale(1.0f);
}
BENCHMARK(BM_WholeFrameAtRenderScale)->Arg(100)->Arg(75)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame in which the scale changes (a step of the adaptive render scale): the target of the
// new size is made once in that frame.
void BM_RenderScaleSwitchFrame(benchmark::State& state) {
  World& w = Built();
  if (!w.renderer) return state.SkipWithError("no offscreen GL context");
  bool half = false;
  for (auto _ : state) {
    half = !half;
    w.renderer->SetRenderScale(half ? 0.5f : 0.75f);
    w.renderer->Collect();
    w.renderer->Submit();
    Finish();
  }
  w.renderer->SetRenderScale(1.0f);
}
BENCHMARK(BM_RenderScaleSwitchFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

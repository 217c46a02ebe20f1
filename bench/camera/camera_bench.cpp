// The camera rig's cost per frame: 8 virtual cameras (five plain ones, a mixing camera and its
// two children), all following moving targets with damping and look-at, during a blend, with
// shakes in flight. That such a step allocates nothing is a test
// (tests/engine/camera/allocation_test.cpp).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/camera/camera.h"

namespace {
using namespace engine;

constexpr float kFrame = 1.0f / 60.0f;

struct Rig8 {
  Scene scene;
  CameraRig rig{scene};
  Object& target = scene.CreateObject("target");
  Object& look = scene.CreateObject("look");
  ImpulseEmitter* emitter = nullptr;

  VirtualCamera& Follower(const char* name, Object* parent, int priority) {
    Object& o = scene.CreateObject(name, parent);
    auto& c = o.AddComponent<VirtualCamera>();
    c.priority = priority;
    c.SetFollow(&target);
    c.SetLookAt(&look);
    c.followDamping = glm::vec3(0.2f, 0.3f, 0.25f);
    c.lookAtDamping = 0.1f;
    return c;
  }

  Rig8() {
    rig.SetOutput(&scene.CreateObject("RenderSettings").AddComponent<RenderSettings>());
    // Long enough to stay mid-blend for the whole benchmark.
    rig.SetBlends({{Ease::InOutSine, 1.0e9f}, {}});
    for (const char* name : {"a", "b", "c", "d"}) Follower(name, nullptr, 10);
    Object& mixObject = scene.CreateObject("mix");
    auto& mix = mixObject.AddComponent<MixingCamera>();
    mix.priority = 10;
    mix.weight1 = 0.35f;
    Follower("low", &mixObject, 10);
    Follower("high", &mixObject, 10);
    scene.RunFrames(2, kFrame);
    Follower("e", nullptr, 20);  // the blend from the mix to e begins
    auto signal = std::make_shared<ImpulseSignal>();
    signal->loop = true;
    signal->y = Curve::FromPoints({{0.0f, 0.0f}, {0.05f, 1.0f}, {0.1f, -0.6f}, {0.2f, 0.0f}}, CurveTangents::Smooth);
    emitter = &scene.CreateObject("shake").AddComponent<ImpulseEmitter>();
    emitter->definition.signal = signal;
    emitter->definition.duration = 1.0e9f;
    for (int i = 0; i < 4; ++i) emitter->GenerateImpulseAt(glm::vec3(0.0f), glm::vec3(0, -1, 0));
    scene.RunFrames(1, kFrame);
  }
};

void BM_CameraRigStep8CamerasBlending(benchmark::State& state) {
  Rig8 w;
  double now = w.scene.GetClock().time;
  float z = 0.0f;
  for (auto _ : state) {
    z += 0.15f;
    w.target.SetPosition({0.5f, 0.0f, z});
    w.look.SetPosition({0.0f, 1.0f, z + 4.0f});
    now += kFrame;
    w.rig.Step(kFrame, now);
    benchmark::DoNotOptimize(w.rig.View());
  }
  if (!w.rig.IsBlending()) state.SkipWithError("the rig left the blend");
  state.counters["impulses"] = static_cast<double>(w.rig.Impulses().ActiveCount());
}
BENCHMARK(BM_CameraRigStep8CamerasBlending);

}  // namespace

BENCHMARK_MAIN();

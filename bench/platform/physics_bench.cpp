// One physics step of a level-sized scene: the player's kinematic capsule running down a
// 10,000-triangle floor past 300 trigger volumes, with 10 dynamic spheres resting on it.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/scene/scene.h"

namespace {

// Times the physics world on one generated level in two ways: whole fixed steps with the player
// moving, and three queries with the player standing still. Level's constructor builds the floor,
// triggers, spheres and player, then runs 50 steps before any timing starts. The benchmarks call
// the world directly and run no scene frames, so the step benchmark places the player itself
// before each step.
constexpr int kAcross = 10;       // quads across the track
constexpr int kAlong = 500;       // quads along it: 10 x 500 x 2 = 10,000 triangles
constexpr float kQuad = 1.0f;     // quad size
constexpr float kLength = kAlong * kQuad;

struct Level {
  engine::Scene scene;
  std::unique_ptr<engine::PhysicsWorld> world = std::make_unique<engine::PhysicsWorld>(scene);
  engine::Object* player = nullptr;
  int triggersHit = 0;

  // Sits on the player and adds up trigger entries in the Level's triggersHit. hits must be set
  // before the first step, since the callback dereferences it unchecked.
  struct Counter : engine::Component {
    int* hits = nullptr;
    void OnTriggerEnter(engine::Collider&) override { ++*hits; }
  };

  Level() {
    engine::Object& floor = scene.CreateObject("floor");
    std::vector<glm::vec3> pos;
    std::vector<uint32_t> idx;
    // Both bounds are inclusive because n quads need n + 1 vertices: 11 x 501 = 5,511, with x from
    // -5 to 5 and z from 0 to 500.
    for (int z = 0; z <= kAlong; ++z)
      for (int x = 0; x <= kAcross; ++x)
        pos.push_back({(x - kAcross * 0.5f) * kQuad, 0.0f, z * kQuad});
    // Index of a grid vertex, stored row by row with 11 to a row: at(3, 2) is 2 * 11 + 3 = 25.
    auto at = [](int x, int z) { return static_cast<uint32_t>(z * (kAcross + 1) + x); };
    for (int z = 0; z < kAlong; ++z)
      for (int x = 0; x < kAcross; ++x) {
        // The two triangles share a diagonal and wind the same way; the first quad gives 0, 11, 12
        // and 0, 12, 1.
        idx.insert(idx.end(), {at(x, z), at(x, z + 1), at(x + 1, z + 1)});
        idx.insert(idx.end(), {at(x, z), at(x + 1, z + 1), at(x + 1, z)});
      }
    floor.AddComponent<engine::MeshCollider>().SetMesh(std::move(pos), std::move(idx));

    for (int i = 0; i < 300; ++i) {
      engine::Object& t = scene.CreateObject("trigger");
      t.SetLayer(21);
      // Five lanes from x = -2 to 2, one trigger about every 1.63 units, from z = 5 to about 493.
      t.SetPosition({static_cast<float>(i % 5) - 2.0f, 0.5f, 5.0f + i * (kLength - 10.0f) / 300.0f});
      auto& box = t.AddComponent<engine::BoxCollider>();
      box.size = {0.6f, 1.0f, 0.6f};
      box.isTrigger = true;
    }

    for (int i = 0; i < 10; ++i) {
      engine::Object& s = scene.CreateObject("bag");
      // The centre height equals the radius, so the spheres start touching the floor.
      s.SetPosition({static_cast<float>(i % 3) - 1.0f, 0.5f, 20.0f + i * 40.0f});
      s.AddComponent<engine::SphereCollider>().radius = 0.5f;
      auto& rb = s.AddComponent<engine::Rigidbody>();
      rb.drag = 0.5f;
    }

    player = &scene.CreateObject("player");
    player->SetLayer(6);
    player->AddComponent<engine::Rigidbody>().isKinematic = true;
    engine::Object& capsule = scene.CreateObject("capsule", player);
    capsule.SetLayer(6);
    capsule.SetLocalPosition({0, 1, 0});
    auto& cap = capsule.AddComponent<engine::CapsuleCollider>();
    cap.radius = 0.4f;
    cap.height = 2.0f;
    player->AddComponent<Counter>().hits = &triggersHit;
    // Settle the spheres.
    for (int i = 0; i < 50; ++i) world->OnFixedStep(0.02f);
  }
};

void BM_PhysicsStepLevel(benchmark::State& state) {
  Level level;
  float z = 0.0f, x = 0.0f, dx = 0.05f;
  for (auto _ : state) {
    // Run at 8 units/s and weave across the track, as a player does.
    z += 8.0f * 0.02f;
    // At 0.16 units a step a lap takes about 3,100 steps, then the player jumps back to the start.
    if (z > kLength - 2.0f) z = 0.0f;
    x += dx;
    if (x > 2.5f || x < -2.5f) dx = -dx;
    level.player->SetPosition({x, 0.0f, z});
    level.world->OnFixedStep(0.02f);
  }
  // A running total, so it grows with the number of iterations.
  state.counters["triggers_entered"] = level.triggersHit;
}
BENCHMARK(BM_PhysicsStepLevel)->Unit(benchmark::kMicrosecond);

void BM_PhysicsQueriesLevel(benchmark::State& state) {
  // The player's per-frame probes: wall overlap, red-floor sphere cast, ground ray.
  Level level;
  level.player->SetPosition({0.0f, 0.0f, 100.0f});
  for (auto _ : state) {
    glm::vec3 p = level.player->Position();
    // Level puts no object on layer 14 or 24, the ones these first two masks select.
    benchmark::DoNotOptimize(level.world->CheckSphere(p, 0.4f, 1u << 14));
    benchmark::DoNotOptimize(level.world->SphereCast(p + glm::vec3(0, 1, 0), 0.2f, {0, -1, 0}, 1.0f, 1u << 24));
    benchmark::DoNotOptimize(level.world->Raycast(p + glm::vec3(0, 1, 0), {0, -1, 0}, 3.0f, 1u << 0));
  }
}
BENCHMARK(BM_PhysicsQueriesLevel)->Unit(benchmark::kMicrosecond);

}  // namespace

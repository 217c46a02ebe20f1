// Spline path queries on a 20-point track: evaluate (target under 100 ns), travel, project,
// and one follower step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/scene/scene.h"
#include "engine/spline/spline.h"

namespace {

// Times spline queries and a follower's movement on one fixed path. Each benchmark builds its own
// Track before its timed loop, so creating the scene and rebuilding the path are not measured. The
// query benchmarks either draw positions from a precomputed table or feed each result into the
// next call. DoNotOptimize keeps the results alive so the compiler cannot drop the work.
struct Track {
  engine::Scene scene;
  engine::SplinePath* path = nullptr;

  Track() {
    engine::Object& o = scene.CreateObject("track");
    path = &o.AddComponent<engine::SplinePath>();
    std::vector<engine::SplinePoint> points;
    float z = 0.0f;
    for (int i = 0; i < 20; ++i) {
      // The steps cycle through 3, 5 and 7, so the points are unevenly spaced and the last one
      // lies at z = 98.
      z += 3.0f + static_cast<float>(i % 3) * 2.0f;
      points.push_back({{4.0f * std::sin(static_cast<float>(i) * 0.7f), 0.3f * static_cast<float>(i), z},
                        {0, 1, 0}, 1.0f});
    }
    path->SetPoints(points);
    path->RebuildImmediate();
  }
};

// Percents spread over the path in an order the branch predictor cannot learn.
std::vector<double> Percents() {
  std::vector<double> p(1024);
  // 617 is odd, so it shares no factor with 1024 and each value 0 to 1023 comes up once: i = 1
  // gives 617, i = 2 gives 210. Dividing by 1023 includes both 0.0 and 1.0.
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<double>((i * 617) % 1024) / 1023.0;
  return p;
}

void BM_SplineEvaluate(benchmark::State& state) {
  Track track;
  const std::vector<double> percents = Percents();
  engine::SplineSample sample;
  size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index only because the table size, 1024, is a power of two; change both
    // together.
    track.path->Evaluate(percents[i++ & 1023], sample);
    benchmark::DoNotOptimize(sample);
  }
}
BENCHMARK(BM_SplineEvaluate);

void BM_SplineTravel(benchmark::State& state) {
  Track track;
  const std::vector<double> percents = Percents();
  size_t i = 0;
  for (auto _ : state) {
    engine::TravelResult r = track.path->Travel(percents[i & 1023], 7.5f,
                                                (i & 1) ? engine::TravelDirection::Backward
                                                        : engine::TravelDirection::Forward);
    ++i;
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_SplineTravel);

void BM_SplineTravelThenEvaluate(benchmark::State& state) {
  Track track;
  double percent = 0.0;
  engine::SplineSample sample;
  for (auto _ : state) {
    percent = track.path->Travel(percent, 0.25f).percent;
    // Restarting at the end keeps later iterations travelling along the path.
    if (percent >= 1.0) percent = 0.0;
    track.path->Evaluate(percent, sample);
    benchmark::DoNotOptimize(sample);
  }
}
BENCHMARK(BM_SplineTravelThenEvaluate);

void BM_SplineProject(benchmark::State& state) {
  Track track;
  const std::vector<double> percents = Percents();
  std::vector<glm::vec3> points;
  for (size_t i = 0; i < 64; ++i) {
    engine::SplineSample s = track.path->Evaluate(percents[i]);
    // Moved sideways and up, so the queries do not start on the curve itself.
    points.push_back(s.position + s.right * 1.5f + s.up * 0.5f);
  }
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(track.path->Project(points[i++ & 63]));
}
BENCHMARK(BM_SplineProject);

void BM_SplineFollowerStep(benchmark::State& state) {
  Track track;
  engine::Object& runner = track.scene.CreateObject("runner");
  auto& follower = runner.AddComponent<engine::SplineFollower>();
  follower.SetPath(track.path);
  // The library picks the iteration count, so the total distance moved has no fixed limit.
  follower.wrap = engine::FollowWrap::Loop;
  follower.SetMotionOffset({1.0f, 0.0f});
  for (auto _ : state) {
    follower.Move(0.15f);
    benchmark::DoNotOptimize(runner.Position());
  }
}
BENCHMARK(BM_SplineFollowerStep);

}  // namespace

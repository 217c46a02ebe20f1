// Redrawing the stock board's graph: 200 points through a frame, joins and an arrow cap
// widened to the screen (what the board's every draw step and the renderer's collect cost).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/lines/line.h"
#include "engine/lines/line_mesh.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace {

void BM_RedrawGraph200(benchmark::State& state) {
  engine::Scene scene;
  engine::Object& hat = scene.CreateObject("graphHat");
  hat.SetPosition({3, 2, 35});
  engine::EndCaps::Define("bench-arrow", {engine::EndCapType::Back, 0, 0, 1, 3, "graph_line", "", "graph_arrow"});
  // A wobbly stock line: sharp zig-zags every few points, so many joins are bevelled.
  std::vector<glm::vec3> points(200);
  for (size_t i = 0; i < points.size(); ++i)
    points[i] = {6.0f * i / 199.0f, std::sin(i * 1.7f) * 0.6f + (i % 3 == 0 ? 0.4f : -0.3f), 0.0f};
  engine::Line& line = engine::Line::Create(scene, "LineGraph", {}, 6.75f);
  line.SetDrawTransform(&hat);
  line.endCap = "bench-arrow";
  const glm::mat4 viewProj = glm::perspectiveLH_NO(glm::radians(60.0f), 1080.0f / 1920.0f, 0.3f, 400.0f) *
                             glm::lookAtLH(glm::vec3(3, 5, 25), glm::vec3(3, 2, 35), glm::vec3(0, 1, 0));
  engine::LineTriangles tris;
  for (auto _ : state) {
    line.SetPoints(points);
    line.Draw();
    tris.Clear();
    engine::BuildLineTriangles({line.DrawnPoints(), line.widthPixels, line.color, engine::EndCaps::Find(line.endCap),
                                line.endCapColor},
                               viewProj, {1080.0f, 1920.0f}, tris);
    benchmark::DoNotOptimize(tris.body.data());
  }
  state.counters["vertices"] = static_cast<double>(tris.body.size() + tris.back.size());
}
BENCHMARK(BM_RedrawGraph200)->Unit(benchmark::kMicrosecond);

}  // namespace

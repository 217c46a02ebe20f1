// The run's costs: a running frame of level 10 with a 200-note stack, the character and the
// rig's cameras, against the same level's frame without a player; the same frame with 300
// more track objects live (enemies walking, pickups turning, tokens); and headless scripted
// runs of level 10, with game seconds per wall second as a counter.
#include <chrono>

#include <benchmark/benchmark.h>

#include "app/boot.h"
#include "engine/content/content.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/input/touch_input.h"
#include "game/core/variables.h"
#include "game/end/goal_climb.h"
#include "game/level/level.h"
#include "game/level/level_content.h"
#include "game/level/segment.h"
#include "engine/spline/spline.h"
#include "game/run/track_objects.h"
#include <nlohmann/json.hpp>
#include "game/run/money_pile.h"
#include "game/run/player.h"
#include "game/run/run_script.h"
#include "game/run/run_session.h"

namespace {

constexpr int kLevel = 10;

engine::AssetSet& Assets() {
  // The game's own set: templates look their sounds up there.
  static engine::AssetSet* assets = [] {
    auto* a = &engine::AssetSet::Main();
    engine::ContentErrors errors;
    const engine::AssetsDirResult dir = engine::FindAssetsDir(std::nullopt);
    if (!dir.dir || !app::LoadGameContent(*dir.dir, *a, errors)) std::fprintf(stderr, "%s", errors.Text().c_str());
    return a;
  }();
  return *assets;
}

const Variables& Vars() { return *Assets().Get<Variables>("Variables"); }

// A running player with a tall stack, started and warmed up.
struct Running {
  engine::Scene scene;
  RunWorld world{scene, Assets(), true};
  SteerScript steer = *SteerScript::Parse("sine", error);
  std::string error;

  // The track's first and last paths, found once: looking them up walks the whole level.
  engine::SplinePath* firstPath = nullptr;
  engine::SplinePath* lastPath = nullptr;

  Running() {
    world.Build(RunWorld::NewPlayerSetup(Vars(), kLevel, LevelType::Normal), error);
    const std::vector<Segment*> segments = world.Session()->GetLevel()->Segments();
    firstPath = segments.front()->Spline();
    lastPath = segments.back()->Spline();
    Player* p = world.Session()->GetPlayer();
    for (int i = 0; i < 10; ++i) Frame();
    p->PickedUpMoney(70000.0f, UpdateMethod::Fast);  // about 200 notes
    for (int i = 0; i < 150; ++i) Frame();
  }
  void Frame() {
    Player* p = world.Session()->GetPlayer();
    if (p && p->InputAllowed()) steer.Drive(*p, *world.Session()->Touch(), scene.GetClock().time);
    scene.Frame(1.0f / 60.0f);
  }
  // Back to the start of the track without rebuilding (the level is long but not endless).
  void Rewind() {
    Player* p = world.Session()->GetPlayer();
    if (!p->ReachedGoal() && p->Follower()->Path() != lastPath) return;
    p->inGoal = false;
    p->Follower()->SetPath(firstPath);
    p->Follower()->SetPercent(0.0);
    p->ResumeMovement(Vars().player.speed, true);
  }
};

void BM_RunningFrame(benchmark::State& state) {
  Running run;
  int notes = 0;
  for (auto _ : state) {
    run.Frame();
    state.PauseTiming();
    run.Rewind();
    notes = run.world.Session()->GetPlayer()->StackHeight();
    state.ResumeTiming();
  }
  state.counters["notes"] = notes;
}
BENCHMARK(BM_RunningFrame)->Unit(benchmark::kMicrosecond);

// 300 track objects along the level's segments: notes and negatives beside the run line (the
// weaving runner takes one note in ten), gold diggers walking in lines and circles off it,
// multiplier tokens.
int AddTrackObjects(Running& run) {
  engine::Scene& scene = run.scene;
  int made = 0;
  const std::vector<Segment*> segments = run.world.Session()->GetLevel()->Segments();
  auto place = [&](const char* kind, const nlohmann::json& params, size_t segment, float at, float x) {
    Segment* s = segments[segment % (segments.size() - 1)];
    engine::SplinePath* path = s->Spline();
    if (!path) return;
    const engine::SplineSample p = path->Evaluate(path->Travel(0.0, at).percent);
    engine::TemplateRef ref(kind, params);
    if (ref.Instantiate(scene, &s->GetObject(), p.position + p.right * x, engine::LookRotation(p.forward))) ++made;
  };
  for (int i = 0; i < 300; ++i) {
    const size_t seg = static_cast<size_t>(i % 7);
    const float at = 4.0f + static_cast<float>(i / 7) * 1.5f;
    const float side = i % 2 ? 1.0f : -1.0f;
    if (i < 150) place("Money", nlohmann::json::object(), seg, at, side * (i % 10 ? 3.8f : 1.0f));
    else if (i < 180) place("Negative", nlohmann::json::object(), seg, at, side * 3.8f);
    else if (i < 270) place("Enemy", {{"animation", i % 2 ? "WalkCircle" : "WalkStraight"}, {"walk", 1.0}}, seg, at, side * 5.0f);
    else place("Multiplier", nlohmann::json::object(), seg, at, 0.0f);
  }
  for (int i = 0; i < 5; ++i) run.Frame();
  return made;
}

void BM_RunningFrameWith300TrackObjects(benchmark::State& state) {
  Running run;
  const int made = AddTrackObjects(run);
  for (auto _ : state) {
    run.Frame();
    state.PauseTiming();
    run.Rewind();
    state.ResumeTiming();
  }
  state.counters["objects"] = made;
  state.counters["enemies"] = static_cast<double>(run.scene.FindAll<Enemy>().size());
  state.counters["pickups_left"] = static_cast<double>(run.scene.FindAll<MoneyPickup>().size());
}
BENCHMARK(BM_RunningFrameWith300TrackObjects)->Unit(benchmark::kMicrosecond);

// The same level and services without the player: the scene's own cost.
void BM_LevelFrameWithoutPlayer(benchmark::State& state) {
  engine::Scene scene;
  RunWorld world(scene, Assets(), true);
  std::string error;
  world.Build(RunWorld::NewPlayerSetup(Vars(), kLevel, LevelType::Normal), error);
  scene.Destroy(&world.Session()->GetPlayer()->GetObject());
  scene.Frame(1.0f / 60.0f);
  for (auto _ : state) scene.Frame(1.0f / 60.0f);
}
BENCHMARK(BM_LevelFrameWithoutPlayer)->Unit(benchmark::kMicrosecond);

// A frame of the goal climb with a 200-note stack, and of the win ride that follows it.
struct AtTheGoal {
  engine::Scene scene;
  RunWorld world{scene, Assets(), true};
  std::string error;
  bool climbing = false;

  AtTheGoal() {
    RunSessionSetup setup = RunWorld::NewPlayerSetup(Vars(), kLevel, LevelType::Normal);
    WireGoalClimb(setup.goal);
    world.Build(setup, error);
    Player* p = world.Session()->GetPlayer();
    p->onEvent = [this](std::string_view e) { climbing |= e == "climb"; };
    for (int i = 0; i < 10; ++i) scene.Frame(1.0f / 60.0f);
    world.Session()->Touch()->InjectDown(0, glm::vec2(540.0f, 900.0f));
    scene.Frame(1.0f / 60.0f);
    p->PickedUpMoney(70000.0f, UpdateMethod::Fast);
    for (int i = 0; i < 60 * 120 && !climbing; ++i) scene.Frame(1.0f / 60.0f);
  }
};

void BM_GoalClimbFrame(benchmark::State& state) {
  int frames = 0, notes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    AtTheGoal at;
    Player* p = at.world.Session()->GetPlayer();
    notes = p->StackHeight();
    state.ResumeTiming();
    for (int i = 0; i < 30 && p->GetObject().ActiveSelf(); ++i, ++frames) at.scene.Frame(1.0f / 60.0f);
  }
  state.SetItemsProcessed(frames);
  state.counters["notes"] = notes;
  state.counters["us_per_frame"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GoalClimbFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WinFlightFrame(benchmark::State& state) {
  AtTheGoal at;
  Player* p = at.world.Session()->GetPlayer();
  for (int i = 0; i < 60 * 20 && p->GetObject().ActiveSelf(); ++i) at.scene.Frame(1.0f / 60.0f);
  for (int i = 0; i < 100; ++i) at.scene.Frame(1.0f / 60.0f);  // started and up to speed
  for (auto _ : state) at.scene.Frame(1.0f / 60.0f);
}
BENCHMARK(BM_WinFlightFrame)->Unit(benchmark::kMicrosecond)->Iterations(60);

// `--headless --level 10 --run 60 --steer sine`, as the command runs it.
void BM_HeadlessRun60(benchmark::State& state) {
  double wall = 0.0;
  for (auto _ : state) {
    std::string out, error;
    const auto t0 = std::chrono::steady_clock::now();
    PlayLevelHeadless(Assets(), RunWorld::NewPlayerSetup(Vars(), kLevel, LevelType::Normal), 60.0, "sine", out, error);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(out);
  }
  state.counters["game_s_per_wall_s"] = 60.0 * static_cast<double>(state.iterations()) / wall;
}
BENCHMARK(BM_HeadlessRun60)->Unit(benchmark::kMillisecond);

}  // namespace

/*
 * Drives particle systems by hand with a fixed step and checks how many particles live, when a
 * system counts as done and what vertices it hands out. Each test starts from the quiet OneShot
 * settings and switches on just the feature it examines. Simulate advances a single system
 * directly, while RunFrames goes through the scene and so also covers activation and child
 * systems. Expected counts follow from step count times kDt, so changing kDt or a loop length
 * shifts what the checks mean.
 */
#include "engine/fx/particle_system.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace {

using engine::Burst;
using engine::ParticleSettings;
using engine::ParticleSystem;

// A quiet one-shot system: nothing but what the test asks for.
ParticleSettings OneShot() {
  ParticleSettings s;
  s.rateOverTime = 0.0f;
  s.duration = 1.0f;
  s.startLifetime = 0.5f;
  return s;
}

constexpr float kDt = 0.05f;

TEST(ParticleSystem, BurstsFireOncePerCycleAtTheirTimes) {
  // In the burst values, {0.2, 4, 3, 0.1} fires 4 particles at 0.2, 0.3 and 0.4 s, which makes 12
  // by 0.6 s. The looping case runs 2.5 s of a 1 s cycle, so its burst of 5 fires at 0, 1 and 2 s
  // and gives 15.
  struct Case {
    const char* name;
    Burst burst;
    bool looping;
    float seconds;
    int expectedEmitted;
  };
  const Case cases[] = {
      {"at start", {0.0f, 7, 1, 0.1f}, false, 0.05f, 7},
      {"not before its time", {0.5f, 7, 1, 0.1f}, false, 0.45f, 0},
      {"three cycles", {0.2f, 4, 3, 0.1f}, false, 0.6f, 12},
      {"one-shot never repeats", {0.0f, 5, 1, 0.1f}, false, 3.0f, 5},
      {"looping repeats every cycle", {0.0f, 5, 1, 0.1f}, true, 2.5f, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Scene scene;
    ParticleSettings s = OneShot();
    s.startLifetime = 100.0f;  // count everything ever emitted
    s.looping = c.looping;
    s.bursts = {c.burst};
    auto& ps = scene.CreateObject("fx").AddComponent<ParticleSystem>(s);
    scene.RunFrames(1, 0.0f);  // OnEnable has played it; this frame only starts it
    // Rounds to the nearest step: a quotient that falls just below a whole number, as 0.45 / 0.05
    // may in float, would otherwise lose a frame to truncation.
    int frames = static_cast<int>(c.seconds / kDt + 0.5f);
    for (int i = 0; i < frames; ++i) ps.Simulate(kDt);
    EXPECT_EQ(static_cast<int>(ps.ParticleCount()), c.expectedEmitted);
  }
}

TEST(ParticleSystem, PlayWhilePlayingDoesNotRefireBurstsButRestartsOnceStopped) {
  engine::Scene scene;
  ParticleSettings s = OneShot();
  s.startLifetime = 100.0f;
  s.bursts = {{0.0f, 3, 1, 0.1f}};
  auto& ps = scene.CreateObject("fx").AddComponent<ParticleSystem>(s);
  // If Play restarted a running system, the burst at time 0 would fire on each of the five passes
  // and leave 15 particles instead of 3.
  for (int i = 0; i < 5; ++i) {
    ps.Play();
    ps.Simulate(kDt);
  }
  EXPECT_EQ(ps.ParticleCount(), 3u);
  // The first three particles live 100 s and survive the stop, so the restarted burst adds to
  // them: 3 + 3 = 6.
  ps.Stop();
  ps.Play();
  ps.Simulate(kDt);
  EXPECT_EQ(ps.ParticleCount(), 6u);
}

TEST(ParticleSystem, RateEmitsWholeParticlesOverTimeAndRespectsTheCap) {
  engine::Scene scene;
  ParticleSettings s = OneShot();
  s.rateOverTime = 30.0f;
  s.startLifetime = 100.0f;
  s.looping = true;
  auto& ps = scene.CreateObject("fx").AddComponent<ParticleSystem>(s);
  for (int i = 0; i < 20; ++i) ps.Simulate(kDt);  // one second
  // 30 a second is 1.5 particles a step, so the fraction has to be carried over from step to step;
  // dropping it would give only 20. The tolerance of 1 allows for a remainder not yet emitted.
  EXPECT_NEAR(static_cast<int>(ps.ParticleCount()), 30, 1);

  // Changed on the running system, so the cap must be read during simulation. Two more seconds
  // would bring about 60 further particles, far past 40.
  ps.settings.maxParticles = 40;
  for (int i = 0; i < 40; ++i) ps.Simulate(kDt);
  EXPECT_EQ(ps.ParticleCount(), 40u);
}

TEST(ParticleSystem, ParticlesDieAtTheEndOfTheirLifetimeAndThenTheSystemIsDone) {
  engine::Scene scene;
  ParticleSettings s = OneShot();
  s.bursts = {{0.0f, 10, 1, 0.1f}};
  // A range: each particle draws its own lifetime between the two ends.
  s.startLifetime = {0.3f, 0.6f};
  auto& ps = scene.CreateObject("fx").AddComponent<ParticleSystem>(s);
  ps.Simulate(kDt);
  ASSERT_EQ(ps.ParticleCount(), 10u);
  for (const auto& p : ps.Particles()) {
    EXPECT_GE(p.lifetime, 0.3f);
    EXPECT_LE(p.lifetime, 0.6f);
  }
  // At 0.45 s some are gone, some live: the lifetimes really differ.
  for (int i = 0; i < 8; ++i) ps.Simulate(kDt);
  EXPECT_GT(ps.ParticleCount(), 0u);
  EXPECT_LT(ps.ParticleCount(), 10u);
  // Past the longest lifetime all are gone; emission ended with the cycle.
  for (int i = 0; i < 4; ++i) ps.Simulate(kDt);
  EXPECT_EQ(ps.ParticleCount(), 0u);
  EXPECT_TRUE(ps.IsAlive()) << "still inside its 1 s cycle";
  // Brings the total to 21 steps, or 1.05 s, just past the 1 s duration. Only when the cycle is
  // over and no particle is left does IsAlive turn false.
  for (int i = 0; i < 8; ++i) ps.Simulate(kDt);
  EXPECT_FALSE(ps.IsEmitting());
  EXPECT_FALSE(ps.IsAlive());
}

TEST(ParticleSystem, StopWithChildrenEndsEmissionBelowButLetsParticlesLiveOut) {
  engine::Scene scene;
  ParticleSettings s = OneShot();
  s.looping = true;
  s.rateOverTime = 20.0f;
  s.startLifetime = 0.5f;
  auto& root = scene.CreateObject("sparks");
  auto& top = root.AddComponent<ParticleSystem>(s);
  auto& child = scene.CreateObject("trail", &root).AddComponent<ParticleSystem>(s);
  auto& grandchild = scene.CreateObject("glow", &child.GetObject()).AddComponent<ParticleSystem>(s);
  scene.RunFrames(10, kDt);
  ASSERT_GT(grandchild.ParticleCount(), 0u);

  top.Stop(/*withChildren=*/false);
  EXPECT_FALSE(top.IsEmitting());
  EXPECT_TRUE(child.IsEmitting());

  // The top plays again so that the plain Stop has to end all three systems, down to the
  // grandchild two levels below.
  top.Play();
  top.Stop();
  for (ParticleSystem* p : {&top, &child, &grandchild}) EXPECT_FALSE(p->IsEmitting());
  EXPECT_TRUE(top.IsAlive()) << "particles already out keep the effect alive";
  // 11 steps are 0.55 s, just over the 0.5 s lifetime of the youngest particles.
  scene.RunFrames(11, kDt);
  EXPECT_FALSE(top.IsAlive());
  EXPECT_EQ(grandchild.ParticleCount(), 0u);
}

TEST(ParticleSystem, ClearAndDeactivationRemoveParticlesAtOnce) {
  engine::Scene scene;
  ParticleSettings s = OneShot();
  s.bursts = {{0.0f, 5, 1, 0.1f}};
  auto& root = scene.CreateObject("fx");
  auto& a = root.AddComponent<ParticleSystem>(s);
  auto& b = scene.CreateObject("child", &root).AddComponent<ParticleSystem>(s);
  scene.RunFrames(1, kDt);
  ASSERT_EQ(a.ParticleCount() + b.ParticleCount(), 10u);
  // Called on the parent alone, yet the child's five particles must go too.
  a.Clear();
  EXPECT_EQ(a.ParticleCount() + b.ParticleCount(), 0u);

  // Reactivated, an effect plays again from the start.
  root.SetActive(false);
  // The burst at time 0 has already fired in the first frame, so five new particles can only come
  // from a system that began its cycle again.
  root.SetActive(true);
  scene.RunFrames(1, kDt);
  EXPECT_EQ(a.ParticleCount(), 5u);
}

TEST(ParticleSystem, SameSeedSameParticlesAndSpaceDecidesWhoMovesWithTheObject) {
  // Builds a fresh scene on each call, so the result depends on nothing but the space and the
  // seed. The vertices are compared by index below, which relies on equal seeds giving the same
  // order as well as the same positions.
  auto run = [](engine::SimulationSpace space, uint32_t seed) {
    engine::Scene scene;
    ParticleSettings s = OneShot();
    s.space = space;
    s.seed = seed;
    s.startSpeed = {1.0f, 3.0f};
    s.bursts = {{0.0f, 20, 1, 0.1f}};
    auto& o = scene.CreateObject("fx");
    auto& ps = o.AddComponent<ParticleSystem>(s);
    for (int i = 0; i < 3; ++i) ps.Simulate(kDt);  // emitted, then spread out
    // No Simulate follows the move, so any difference between the two spaces comes from how
    // CollectVertices places the particles.
    o.SetPosition({10, 0, 0});                     // the object moves after emission
    std::vector<engine::ParticleVertex> v;
    ps.CollectVertices(v);
    return v;
  };
  auto first = run(engine::SimulationSpace::Local, 7);
  auto again = run(engine::SimulationSpace::Local, 7);
  auto other = run(engine::SimulationSpace::Local, 8);
  auto world = run(engine::SimulationSpace::World, 7);
  ASSERT_EQ(first.size(), 20u);
  bool differs = false;
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].position, again[i].position);
    // One differing particle is enough; some may coincide by chance.
    differs |= first[i].position != other[i].position;
    // Local particles were carried 10 units along x; world ones stayed.
    EXPECT_NEAR(first[i].position.x - world[i].position.x, 10.0f, 1e-4f);
  }
  EXPECT_TRUE(differs) << "another seed gives another pattern";
}

TEST(ParticleSystem, GravityPullsAndSizeAndAlphaFollowLife) {
  engine::Scene scene;
  ParticleSettings s = OneShot();
  // Without a start speed, gravity is the only thing that moves the particle.
  s.startSpeed = 0.0f;
  s.startLifetime = 1.0f;
  s.gravity = {0, -10, 0};
  s.startSize = 2.0f;
  s.endSizeFactor = 0.0f;
  s.endAlphaFactor = 0.0f;
  s.startColor = {{1, 0, 0, 1}, {1, 0, 0, 1}};
  s.bursts = {{0.0f, 1, 1, 0.1f}};
  auto& o = scene.CreateObject("fx");
  o.SetRotation(engine::EulerToQuat({0, 0, 90}));  // gravity stays world-down for a rolled emitter
  auto& ps = o.AddComponent<ParticleSystem>(s);
  ps.Simulate(kDt);  // emitted at the origin
  for (int i = 0; i < 10; ++i) ps.Simulate(kDt);
  std::vector<engine::ParticleVertex> v;
  ps.CollectVertices(v);
  ASSERT_EQ(v.size(), 1u);
  // Half a second of free fall at 10 units/s² is 0.5 * 10 * 0.25 = 1.25 units. The looser bound of
  // 1 leaves room for the error of stepwise integration.
  EXPECT_LT(v[0].position.y, -1.0f);
  // Gravity applied in the emitter's own axes would be turned by the 90 degree roll and show up
  // here as sideways motion.
  EXPECT_NEAR(v[0].position.x, 0.0f, 1e-4f);
  // Ten steps after emission the age is 0.5 s of 1 s. Size runs from 2 to 2 * 0 and alpha from 1
  // to 0, so halfway they are 1 and 0.5.
  EXPECT_NEAR(v[0].size, 1.0f, 1e-4f);  // half its life gone
  EXPECT_NEAR(v[0].color.a, 0.5f, 1e-4f);
}

}  // namespace

/*
 * Spawns effects by name into a scene and checks when the spawned object goes away again.
 * RegisterTestEffects fills the static template table, and each test calls it first, so the tests
 * can run alone or in any order. Time passes only through RunFrames with a fixed step, which lets
 * the checks land between the end of one particle system and the end of the next.
 */
#include "engine/fx/effects.h"

#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace {

using engine::EffectTemplates;
using engine::Object;
using engine::ParticleSettings;
using engine::ParticleSystem;
using engine::Ref;

constexpr float kSceneStep = 0.05f;

void RegisterTestEffects() {
  // A one-shot puff with a longer-lived child: done only when the child is done too.
  EffectTemplates::Register("test_puff", [](Object& root) {
    ParticleSettings s;
    s.rateOverTime = 0.0f;
    s.duration = 0.2f;
    s.startLifetime = 0.3f;
    s.bursts = {{0.0f, 8, 1, 0.1f}};
    root.AddComponent<ParticleSystem>(s);
    // Only the lifetime changes for the child: its burst also fires at 0 s, so its particles last
    // until about 1 s against 0.3 s for the root's.
    s.startLifetime = 1.0f;
    root.GetScene().CreateObject("smoke", &root).AddComponent<ParticleSystem>(s);
  });
  EffectTemplates::Register("test_loop", [](Object& root) {
    ParticleSettings s;
    s.looping = true;
    s.startLifetime = 0.2f;
    root.AddComponent<ParticleSystem>(s);
  });
}

TEST(Effects, OneShotEffectRemovesItselfWhenEveryPartIsDone) {
  RegisterTestEffects();
  engine::Scene scene;
  Object* fx = EffectTemplates::Spawn(scene, "test_puff", {1, 2, 3}, engine::EulerToQuat({0, 90, 0}));
  ASSERT_NE(fx, nullptr);
  // The effect destroys itself during the frames below, so from here on it is asked for through
  // the Ref, which turns null, and not through the raw pointer.
  Ref<Object> handle(fx);
  EXPECT_EQ(fx->Position(), glm::vec3(1, 2, 3));
  EXPECT_NEAR(fx->Forward().x, 1.0f, 1e-5f);

  scene.RunFrames(10, kSceneStep);  // 0.5 s: the puff is over, the smoke is not
  ASSERT_TRUE(handle.Get());
  EXPECT_EQ(handle->GetComponent<ParticleSystem>()->ParticleCount(), 0u);
  scene.RunFrames(14, kSceneStep);  // 1.2 s: the smoke is gone too
  EXPECT_FALSE(handle.Get());
  EXPECT_EQ(scene.FindObject("test_puff"), nullptr);
}

TEST(Effects, LoopingEffectLivesUntilStoppedAndSpawnsUnderItsParent) {
  RegisterTestEffects();
  engine::Scene scene;
  Object& player = scene.CreateObject("player");
  player.SetPosition({0, 0, 5});
  Object* fx = EffectTemplates::Spawn(scene, "test_loop", {0, 1, 5}, glm::quat(1, 0, 0, 0), &player);
  ASSERT_NE(fx, nullptr);
  Ref<Object> handle(fx);
  EXPECT_EQ(fx->Parent(), &player);
  EXPECT_EQ(fx->LocalPosition(), glm::vec3(0, 1, 0)) << "the position given is a world position";

  scene.RunFrames(60, kSceneStep);
  ASSERT_TRUE(handle.Get());
  // Stop ends the emission only. The last particles need 0.2 s, or four frames, to die; six leave
  // room for the removal.
  handle->GetComponent<ParticleSystem>()->Stop();
  scene.RunFrames(6, kSceneStep);
  EXPECT_FALSE(handle.Get());
  EXPECT_EQ(player.ChildCount(), 0u);
}

TEST(Effects, UnknownNameOrDyingParentSpawnsNothing) {
  RegisterTestEffects();
  engine::Scene scene;
  engine::log::SetPrinting(false);
  int errors = 0;
  // Counts each message above Info, so the two failed spawns must report one each.
  engine::Connection id = engine::log::AddListener([&](engine::LogLevel l, std::string_view) { errors += l != engine::LogLevel::Info; });
  EXPECT_EQ(EffectTemplates::Spawn(scene, "no_such_effect", {0, 0, 0}), nullptr);
  Object& doomed = scene.CreateObject("doomed");
  scene.Destroy(&doomed);
  EXPECT_EQ(EffectTemplates::Spawn(scene, "test_puff", {0, 0, 0}, glm::quat(1, 0, 0, 0), &doomed), nullptr);
  id.Disconnect();
  engine::log::SetPrinting(true);
  EXPECT_EQ(errors, 2);
  EXPECT_TRUE(EffectTemplates::Has("test_puff"));
  EXPECT_FALSE(EffectTemplates::Has("no_such_effect"));
}

}  // namespace

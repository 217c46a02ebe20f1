// The gold digger's model: the level's model index picks one of its variants, and the enemy's
// moves reach it.
#include <gtest/gtest.h>

#include "engine/scene/scene.h"
#include "game/run/gold_digger.h"

namespace {

TEST(GoldDiggerTest, TheModelIndexShowsExactlyOneVariantWrappingAround) {
  // The indices go past the two variants on purpose: 2 wraps to 0, and 3 and 7 wrap to 1. Each one
  // gets a new scene, so no variant is left on from the index before.
  for (int index : {0, 1, 2, 3, 7}) {
    engine::Scene scene;
    engine::Object& o = scene.CreateObject("Enemy");
    GoldDigger& g = BuildGoldDiggerLook(o);
    ASSERT_EQ(g.models.size(), 2u);
    g.modelIndex = index;
    g.SetModel();
    EXPECT_EQ(g.ActiveModel(), index % 2) << index;
    for (size_t k = 0; k < g.models.size(); ++k)
      EXPECT_EQ(g.models[k].root->ActiveSelf(), static_cast<int>(k) == index % 2) << index << " variant " << k;
  }
}

TEST(GoldDiggerTest, WalkWaveAndEncounterSetTheirTriggerAndSpeed) {
  engine::Scene scene;
  GoldDigger& g = BuildGoldDiggerLook(scene.CreateObject("Enemy"));
  g.PlayWalk(2.0f);
  EXPECT_EQ(g.LastTrigger(), "walk");
  EXPECT_EQ(g.AnimatorSpeed(), 2.0f);
  scene.Frame(0.1f);
  // The swing shows only after a frame has advanced the animation; right after PlayWalk the legs
  // have not been moved yet.
  EXPECT_NE(g.models[0].legL->LocalRotation(), g.models[0].legR->LocalRotation()) << "the legs swing apart";
  g.PlayWave();
  EXPECT_EQ(g.LastTrigger(), "wave");
  g.PlayEncounter();
  EXPECT_EQ(g.LastTrigger(), "encounter");
  // The walk set the speed to 2. The encounter has to put it back to 1 itself, or the grab would
  // run at the walk's pace.
  EXPECT_EQ(g.AnimatorSpeed(), 1.0f) << "the grab plays at normal speed";
  scene.Frame(0.2f);
  EXPECT_GT(g.models[0].body->LocalPosition().y, 0.0f) << "it hops as it grabs";
}

TEST(GoldDiggerTest, AnIdleOneFacesTheOncomingPlayer) {
  engine::Scene scene;
  GoldDigger& g = BuildGoldDiggerLook(scene.CreateObject("Enemy"));
  EXPECT_FALSE(g.facesBack);
  g.FaceBack();
  EXPECT_TRUE(g.facesBack);
  for (const GoldDiggerRig& r : g.models) EXPECT_NEAR(r.root->Forward().z, -1.0f, 1e-5f) << "its face looks back down the track";
}

}  // namespace

// The ragdoll: limbs fall as joined bodies while the animator stands still, and switching back
// poses the rig again.
#include <gtest/gtest.h>

#include "anim_fixture.h"
#include "engine/anim/ragdoll.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics.h"

namespace anim_test {
namespace {

// Puts the animated character of AnimTest into a physics world with a floor and gives it ragdoll
// parts. `ragdoll` points at a component of `character`, so it must not be used once the scene is
// gone.
class RagdollTest : public AnimTest {
 protected:
  std::unique_ptr<engine::PhysicsWorld> world;
  engine::RagdollController* ragdoll = nullptr;

  void SetUp() override {
    AnimTest::SetUp();
    world = std::make_unique<engine::PhysicsWorld>(*scene);
    engine::Object& floor = scene->CreateObject("floor");
    // The box is 1 high and centred at -0.5, which puts its top at y = 0, under the character's
    // feet.
    floor.SetPosition({0, -0.5f, 0});
    floor.AddComponent<engine::BoxCollider>().size = {20, 1, 20};
    engine::BuildRagdollParts(*character, *content.rig);
    ragdoll = &character->AddComponent<engine::RagdollController>();
    animator->SetBool("walking", true);
    scene->RunFrames(30);
  }
  // The world was built on the scene, so it goes first; ~AnimTest resets the scene after this.
  void TearDown() override { world.reset(); }

  // How far the jointed bones have drifted from their rest offsets to their parents.
  float WorstJointGap() const {
    float worst = 0.0f;
    // The hips carry no joint, so their fall is not counted. Every other part is measured in its
    // parent's space, where an intact joint stays near the rig's offset however far the whole body
    // has moved.
    for (engine::Joint* j : character->GetComponentsInChildren<engine::Joint>()) {
      const engine::Object& o = j->GetObject();
      glm::vec3 rest = content.rig->bones[content.rig->Find(o.Name())].position;
      worst = std::max(worst, glm::length(o.LocalPosition() - rest));
    }
    return worst;
  }
};

TEST_F(RagdollTest, ItStartsAnimatedWithItsLimbsOutOfTheSimulation) {
  EXPECT_EQ(ragdoll->parts.size(), 11u);
  EXPECT_FALSE(ragdoll->IsRagdoll());
  for (const engine::RagdollPart& p : ragdoll->parts) {
    EXPECT_TRUE(p.body->isKinematic);
    EXPECT_FALSE(p.collider->Enabled());
  }
  glm::vec3 before = Bone("hips").Position();
  ragdoll->AddForce({0, 0, 40}, engine::ForceMode::VelocityChange);  // not a ragdoll: nothing
  scene->RunFrames(10);
  // Only z is compared, since the run moves the hips up and down.
  EXPECT_NEAR(Bone("hips").Position().z, before.z, 1e-4f);
  EXPECT_GT(system->AnimatorCount(), 0u);
}

TEST_F(RagdollTest, RagdollOnDropsTheJoinedLimbsAndStopsTheAnimator) {
  ragdoll->SetAsRagdoll();
  // Must follow SetAsRagdoll: a push given while the character is still animated is ignored.
  ragdoll->AddForce({0, 0, 4}, engine::ForceMode::VelocityChange);
  EXPECT_FALSE(animator->Enabled());
  scene->RunFrames(120);
  EXPECT_LT(Bone("hips").Position().y, 0.6f) << "the body has fallen";
  EXPECT_GT(Bone("hips").Position().z, 0.3f) << "pushed forward";
  // Eleven parts need ten joints: each is tied to a parent part except the hips.
  EXPECT_EQ(character->GetComponentsInChildren<engine::Joint>().size(), 10u);
  for (engine::Joint* j : character->GetComponentsInChildren<engine::Joint>()) EXPECT_TRUE(j->Active());
  EXPECT_LT(WorstJointGap(), 0.05f) << "the limbs stay together";
}

TEST_F(RagdollTest, RagdollOffRestoresTheAnimatedPoseAtOnce) {
  const std::string state = *animator->GetCurrentStateInfo(0).name;
  ragdoll->SetAsRagdoll();
  scene->RunFrames(60);
  // Makes sure the fall really moved the bones; otherwise the pose checks below would pass with
  // nothing restored.
  ASSERT_GT(WorstJointGap(), 0.0f);
  ragdoll->SetAsAnimated();
  EXPECT_TRUE(animator->Enabled());
  EXPECT_EQ(*animator->GetCurrentStateInfo(0).name, state);
  // No frame has run since SetAsAnimated, so the call itself must have written the pose.
  for (size_t i = 0; i < content.rig->bones.size(); ++i) {
    const engine::BoneDef& b = content.rig->bones[i];
    if (b.name == "hips") continue;  // the run keys the hips' height
    EXPECT_LT(glm::length(Bone(b.name.c_str()).LocalPosition() - b.position), 1e-4f) << b.name;
  }
  scene->RunFrames(30);
  for (const engine::RagdollPart& p : ragdoll->parts) EXPECT_TRUE(p.body->isKinematic);
  EXPECT_GE(Bone("hips").LocalPosition().y, 1.0f - 1e-4f);
}

}  // namespace
}  // namespace anim_test

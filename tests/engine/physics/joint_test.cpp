// Joints hold two simulated bodies together and step aside while either is not simulated.
#include <gtest/gtest.h>

#include "engine/physics/joint.h"
#include "physics_fixture.h"

namespace physics_test {
namespace {

class JointTest : public PhysicsTest {
 protected:
  // A heavy anchor that floats (no gravity) and a small bob hung 1 below it on a joint.
  engine::Rigidbody* anchor = nullptr;
  engine::Rigidbody* bob = nullptr;
  engine::Joint* joint = nullptr;

  void Build(bool anchorKinematic) {
    engine::Object& a = Make("anchor", {0, 5, 0});
    Box(a, {0.2f, 0.2f, 0.2f});
    anchor = &Body(a, anchorKinematic);
    anchor->useGravity = false;
    anchor->mass = 1000.0f;
    engine::Object& b = Make("bob", {0.0f, 4.0f, 0.0f});
    Sphere(b, 0.1f);
    bob = &Body(b, false);
    joint = &b.AddComponent<engine::Joint>();
    joint->connectedBody = anchor;
    joint->anchor = {0.0f, 1.0f, 0.0f};  // at the anchor's centre
    joint->swingLimit = 170.0f;
  }
  float BobDistance() const { return glm::length(bob->GetObject().Position() - anchor->GetObject().Position()); }
};

TEST_F(JointTest, AJointKeepsItsBodiesTogetherWhileBothAreSimulated) {
  Build(false);
  bob->velocity = {3.0f, 0.0f, 0.0f};  // swing it
  scene->RunFrames(120);
  EXPECT_TRUE(joint->Active());
  EXPECT_NEAR(BobDistance(), 1.0f, 0.05f);
  EXPECT_GT(std::abs(bob->GetObject().Position().x), 0.1f) << "it swings rather than standing still";
}

TEST_F(JointTest, AJointStepsAsideWhileABodyIsKinematicAndComesBackAfter) {
  Build(true);
  scene->RunFrames(30);
  EXPECT_FALSE(joint->Active());
  EXPECT_GT(BobDistance(), 1.5f) << "the bob falls freely";

  anchor->GetObject().SetPosition(bob->GetObject().Position() + glm::vec3(0, 1, 0));
  bob->velocity = glm::vec3(0.0f);
  anchor->isKinematic = false;
  scene->RunFrames(60);
  EXPECT_TRUE(joint->Active());
  EXPECT_NEAR(BobDistance(), 1.0f, 0.05f);

  scene->Destroy(&anchor->GetObject());  // the constraint leaves with its body
  scene->RunFrames(5);
  EXPECT_FALSE(joint->Active());
}

}  // namespace
}  // namespace physics_test

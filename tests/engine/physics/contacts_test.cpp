// Trigger and collision callbacks: once per new contact, on both sides, safe to destroy from.
#include <gtest/gtest.h>

#include "engine/physics/physics_fixture.h"

namespace physics_test {
namespace {

using engine::Object;

// A kinematic "player": body on the root, capsule on a child, recorders on both.
struct Player {
  Object* root;
  Object* capsuleObj;
  Recorder* rootRec;
  Recorder* capsuleRec;
  engine::CapsuleCollider* capsule;
};

class ContactTest : public PhysicsTest {
 protected:
  Player MakePlayer(glm::vec3 pos) {
    Player p;
    p.root = &Make("player", pos, 6);
    Body(*p.root, true);
    p.rootRec = &p.root->AddComponent<Recorder>();
    p.capsuleObj = &Make("capsule", pos + glm::vec3(0, 1, 0), 6, p.root);
    p.capsule = &p.capsuleObj->AddComponent<engine::CapsuleCollider>();
    p.capsule->radius = 0.4f;
    p.capsule->height = 2.0f;
    p.capsuleRec = &p.capsuleObj->AddComponent<Recorder>();
    return p;
  }
  Recorder& TriggerBox(const std::string& name, glm::vec3 pos, int layer = 21) {
    Object& o = Make(name, pos, layer);
    Box(o, {1, 2, 1}, true);
    return o.AddComponent<Recorder>();
  }
};

TEST_F(ContactTest, TriggerEnterFiresOncePerContactOnBothSidesAndAgainAfterReentering) {
  Player p = MakePlayer({0, 0, -5});
  Recorder& money = TriggerBox("money", {0, 1, 0});
  // Walk through at 5 units/s: the capsule overlaps the box for many steps.
  auto walk = [&](float from, float to) {
    for (float z = from; (to > from) ? z <= to : z >= to; z += (to > from ? 0.1f : -0.1f)) {
      p.root->SetPosition({0, 0, z});
      Steps(1);
    }
  };
  walk(-5, 5);
  EXPECT_EQ(money.triggers, std::vector<std::string>{"capsule"});
  // The collider's own object and the body's object both hear it, once.
  EXPECT_EQ(p.capsuleRec->triggers, std::vector<std::string>{"money"});
  EXPECT_EQ(p.rootRec->triggers, std::vector<std::string>{"money"});
  walk(5, -5);
  EXPECT_EQ(money.triggers.size(), 2u);
  EXPECT_EQ(p.rootRec->triggers.size(), 2u);
  EXPECT_TRUE(p.capsuleRec->collisions.empty()) << "a trigger contact is not a collision";
}

TEST_F(ContactTest, StandingStillInsideATriggerDoesNotRefire) {
  Player p = MakePlayer({0, 0, 0});
  Recorder& zone = TriggerBox("zone", {0, 1, 0});
  Steps(50);
  EXPECT_EQ(zone.triggers.size(), 1u);
  EXPECT_EQ(p.capsuleRec->triggers.size(), 1u);
}

TEST_F(ContactTest, DisablingAndReenablingOrMovingToAnIgnoredLayerIsPickedUp) {
  Player p = MakePlayer({0, 0, 0});
  Recorder& zone = TriggerBox("zone", {0, 1, 0});
  auto* box = zone.GetObject().GetComponent<engine::BoxCollider>();
  Steps(2);
  ASSERT_EQ(zone.triggers.size(), 1u);

  box->SetEnabled(false);
  Steps(2);
  box->SetEnabled(true);
  Steps(2);
  EXPECT_EQ(zone.triggers.size(), 2u) << "re-enabled while overlapping counts as a new contact";

  world->SetLayerCollision(6, 22, false);
  zone.GetObject().SetLayer(22);
  Steps(2);
  zone.GetObject().SetLayer(21);
  Steps(2);
  EXPECT_EQ(zone.triggers.size(), 3u) << "layer changes must be seen without re-adding the collider";
  EXPECT_EQ(p.capsuleRec->triggers.size(), 3u);
}

TEST_F(ContactTest, StaticTriggerAgainstStaticColliderStaysQuiet) {
  Recorder& zone = TriggerBox("zone", {0, 1, 0});
  Object& wall = Make("wall", {0, 1, 0});
  Box(wall, {2, 2, 2});
  Steps(5);
  EXPECT_TRUE(zone.triggers.empty()) << "neither side moves, so no contact is reported";
}

// Destroys the other object on contact (a pickup being collected).
struct Collector : engine::Component {
  int* calls = nullptr;  // outlives the collector, which may be destroyed
  std::vector<engine::Ref<Object>> alsoDestroy;
  void OnTriggerEnter(engine::Collider& other) override {
    ++*calls;
    GetScene().Destroy(&other.GetObject());
    for (auto& r : alsoDestroy)
      if (Object* o = r.Get()) GetScene().Destroy(o);
  }
};

TEST_F(ContactTest, CallbackDestroyingObjectsSkipsTheirPendingContacts) {
  Player p = MakePlayer({0, 0, 0});
  auto& collector = p.root->AddComponent<Collector>();
  Object& a = Make("a", {0, 1, 0.2f}, 21);
  Box(a, {1, 2, 1}, true);
  auto& aCollector = a.AddComponent<Collector>();
  Object& b = Make("b", {0, 1, -0.2f}, 21);
  Box(b, {1, 2, 1}, true);
  auto& bCollector = b.AddComponent<Collector>();
  engine::Ref<Object> aRef(&a), bRef(&b);
  int calls = 0;
  collector.calls = aCollector.calls = bCollector.calls = &calls;
  collector.alsoDestroy = {bRef, aRef};
  aCollector.alsoDestroy = {bRef};

  Steps(1);  // both pickups touched in the same step
  // Whoever is called first destroys both pickups; nothing more is delivered for them.
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(aRef.Get());
  EXPECT_FALSE(bRef.Get());
  Steps(3);
  EXPECT_EQ(world->ColliderCount(), 1u) << "only the player's capsule is left";
  EXPECT_EQ(calls, 1);
}

TEST_F(ContactTest, CollisionEnterReportsContactPointsOnBothSides) {
  Object& floor = Floor();
  auto& floorRec = floor.AddComponent<Recorder>();
  Object& ball = Make("ball", {0, 2, 0});
  Sphere(ball, 0.5f);
  Body(ball, false);
  auto& ballRec = ball.AddComponent<Recorder>();
  Steps(150);  // falls, lands and rests

  ASSERT_EQ(ballRec.collisions.size(), 1u) << "resting on the floor is one contact, not one per step";
  ASSERT_EQ(floorRec.collisions.size(), 1u);
  const engine::Collision& c = ballRec.collisions[0];
  EXPECT_EQ(c.collider->GetObject().Name(), "floor");
  EXPECT_EQ(c.rigidbody, nullptr);
  ASSERT_FALSE(c.contacts.empty());
  EXPECT_NEAR(c.contacts[0].point.y, 0.0f, 0.05f);
  EXPECT_NEAR(c.contacts[0].point.x, 0.0f, 0.05f);
  EXPECT_GT(c.contacts[0].normal.y, 0.99f) << "the normal points towards the receiver";
  EXPECT_GT(c.relativeVelocity.y, 1.0f) << "seen from the falling ball, the floor comes up at it";
  EXPECT_LT(floorRec.collisions[0].contacts[0].normal.y, -0.99f);
  EXPECT_EQ(floorRec.collisions[0].rigidbody, ball.GetComponent<engine::Rigidbody>());
  EXPECT_NEAR(ball.Position().y, 0.5f, 0.03f);
}

TEST_F(ContactTest, StaticTriggerMovedOntoThePlayerFires) {
  Player p = MakePlayer({0, 0, 0});
  Recorder& gate = TriggerBox("gate", {0, 1, 20});
  Steps(3);
  ASSERT_TRUE(gate.triggers.empty());
  gate.GetObject().SetPosition({0, 1, 0});
  Steps(1);
  EXPECT_EQ(gate.triggers, std::vector<std::string>{"capsule"});
  EXPECT_EQ(p.rootRec->triggers, std::vector<std::string>{"gate"});
}

// A money bag: one dynamic body with a solid sphere to roll on and a larger trigger sphere
// (on a child) that notices the player.
TEST_F(ContactTest, BodyWithSolidAndTriggerCollidersReportsEachKindOnce) {
  Floor();
  world->SetLayerCollision(18, 0, false);  // the sensing sphere must not hear the floor
  Object& bag = Make("bag", {0, 0.5f, 3});
  Sphere(bag, 0.5f);
  auto& rb = Body(bag, false);
  auto& bagRec = bag.AddComponent<Recorder>();
  Object& sense = Make("sense", {0, 0.5f, 3}, 18, &bag);
  Sphere(sense, 1.0f, true);
  auto& senseRec = sense.AddComponent<Recorder>();
  Player p = MakePlayer({0, 0.01f, -3});
  Steps(20);
  EXPECT_EQ(bagRec.collisionNames, std::vector<std::string>{"floor"}) << "resting on the floor is one collision";
  EXPECT_TRUE(bagRec.triggers.empty());

  for (int i = 0; i < 60 && bagRec.triggers.empty(); ++i) {
    p.root->Translate({0, 0, 0.1f});
    Steps(1);
  }
  // The trigger child and the body's object both hear the player once; the solid sphere
  // was not touched by the capsule yet.
  EXPECT_EQ(senseRec.triggers, std::vector<std::string>{"capsule"});
  EXPECT_EQ(bagRec.triggers, std::vector<std::string>{"capsule"});
  EXPECT_EQ(p.capsuleRec->triggers, std::vector<std::string>{"sense"});
  ASSERT_EQ(bagRec.collisionNames.size(), 1u);

  rb.AddForce({0, 0, 6}, engine::ForceMode::VelocityChange);
  Steps(25);
  EXPECT_GT(bag.Position().z, 5.0f) << "kicked, it rolls away";
  EXPECT_NEAR(sense.Position().z, bag.Position().z, 1e-4f) << "the trigger child rides along";
  EXPECT_EQ(senseRec.triggers.size(), 1u);
}

}  // namespace
}  // namespace physics_test

// Rigid bodies: kinematic bodies follow transforms, dynamic ones fall and write back, force
// modes, collision switches, the layer matrix, and run-to-run determinism.
#include <cstring>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/log/log.h"
#include "engine/physics/physics_fixture.h"

namespace physics_test {
namespace {

using engine::ForceMode;
using engine::Object;

// Builds small scenes of colliders and rigid bodies, runs them in fixed steps and compares poses,
// velocities and recorded contacts with values worked out by hand. The fixture supplies a scene
// and world, while tests that vary world settings, compare runs or end the world early build their
// own. Between steps the tests write fields and transforms as game code would, and the world must
// pick these up at the next step or query and write dynamic poses back. Mesh loading, bounds and
// the layer matrix are checked without stepping.
TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformForQueriesAndContacts) {
  Object& mover = Make("mover", {0, 0, 0}, 3);
  Body(mover, true);
  Box(mover, {1, 1, 1});
  Steps(1);
  mover.SetPosition({10, 0, 0});
  // No step runs between the move and this ray, so the query itself has to see the new transform.
  // The ray starts at y = 5 and the box top is at 0.5, hence the distance of 4.5.
  auto hit = world->Raycast({10, 5, 0}, {0, -1, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->GetObject().Name(), "mover");
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  EXPECT_FALSE(world->Raycast({0, 5, 0}, {0, -1, 0}, 10)) << "the old place is empty";
  Steps(5);
  EXPECT_EQ(mover.Position(), glm::vec3(10, 0, 0)) << "a kinematic body is never written back";
}

TEST_F(PhysicsTest, DynamicBodyFallsUnderGravityAndWritesItsPoseBack) {
  Object& ball = Make("ball", {0, 10, 0});
  Sphere(ball, 0.5f);
  auto& rb = Body(ball, false);
  Steps(50);  // one second
  // The closed formula gives a drop of 4.905. Adding up 50 steps of 0.02 s, velocity first, gives
  // 9.81 * 0.0004 * 1275 = 5.003, so the tolerance has to admit about 0.1 of stepping error.
  EXPECT_NEAR(ball.Position().y, 10.0f - 0.5f * 9.81f, 0.15f);
  EXPECT_NEAR(rb.velocity.y, -9.81f, 0.05f);

  rb.useGravity = false;
  // Turning gravity off leaves the speed already gained, so it is cleared as well; otherwise the
  // ball would keep falling at about 9.8 units/s.
  rb.velocity = glm::vec3(0.0f);
  float y = ball.Position().y;
  Steps(10);
  EXPECT_FLOAT_EQ(ball.Position().y, y);

  // Switching to kinematic stops the simulation; back to dynamic resumes it.
  rb.isKinematic = true;
  // Gravity goes back on while the body is kinematic, so that the unchanged height below is due to
  // isKinematic and not to missing gravity.
  rb.useGravity = true;
  Steps(10);
  EXPECT_FLOAT_EQ(ball.Position().y, y);
  rb.isKinematic = false;
  Steps(10);
  // Ten steps are 0.2 s, a fall of roughly 0.2 from rest, so 0.1 is a clear sign that the
  // simulation resumed.
  EXPECT_LT(ball.Position().y, y - 0.1f);
}

TEST_F(PhysicsTest, GameCodeMovingADynamicBodyTeleportsIt) {
  Object& ball = Make("ball", {0, 10, 0});
  Sphere(ball, 0.5f);
  auto& rb = Body(ball, false);
  rb.useGravity = false;
  // These steps put the body into the simulation at its old pose first, so the move below has to
  // override a pose the world already holds.
  Steps(2);
  ball.SetPosition({5, 3, 0});
  Steps(2);
  // Compared exactly: with no gravity and no velocity, a write-back of the old simulated pose is
  // what would spoil this.
  EXPECT_EQ(ball.Position(), glm::vec3(5, 3, 0));
}

// Force and Impulse divide by mass, Force and Acceleration multiply by the step. With mass 2,
// force 4 and a step of 0.02 the speeds are 0.04, 0.08, 2 and 4, so mixing up two modes shows.
TEST_F(PhysicsTest, ForceModesChangeVelocityAsDocumented) {
  struct Case {
    ForceMode mode;
    glm::vec3 expected;  // after one step, mass 2, force (4, 0, 0)
  } cases[] = {
      {ForceMode::Force, {4.0f / 2.0f * 0.02f, 0, 0}},
      {ForceMode::Acceleration, {4.0f * 0.02f, 0, 0}},
      {ForceMode::Impulse, {4.0f / 2.0f, 0, 0}},
      {ForceMode::VelocityChange, {4.0f, 0, 0}},
  };
  for (const Case& c : cases) {
    Object& o = Make("body", {0, 50, 0});
    Sphere(o, 0.5f);
    auto& rb = Body(o, false);
    rb.mass = 2.0f;
    rb.useGravity = false;
    rb.AddForce({4, 0, 0}, c.mode);
    Steps(1);
    EXPECT_NEAR(rb.velocity.x, c.expected.x, 1e-4f) << "mode " << static_cast<int>(c.mode);
    Steps(1);
    EXPECT_NEAR(rb.velocity.x, c.expected.x, 1e-4f) << "a force lasts one step only";
    // Every case spawns its ball at the same spot, so the old one must go or the next would start
    // inside it and be pushed away.
    scene->Destroy(&o);
  }
}

// Each case changes at most one switch from the working setup, and the first, with nothing
// changed, proves that the ball does land otherwise.
TEST_F(PhysicsTest, SwitchesThatLetABallFallThroughTheFloor) {
  struct Case {
    const char* what;
    bool detect;
    bool layersCollide;
    bool floorIsTrigger;
    bool landsOnFloor;
  } cases[] = {
      {"everything on", true, true, false, true},
      {"detectCollisions off", false, true, false, false},
      {"layers ignore each other", true, false, false, false},
      {"floor is a trigger", true, true, true, false},
  };
  for (const Case& c : cases) {
    // A fresh scene and world per case keep a layer pair switched off in one case from leaking
    // into the next.
    auto s = std::make_unique<engine::Scene>();
    auto w = std::make_unique<engine::PhysicsWorld>(*s);
    if (!c.layersCollide) w->SetLayerCollision(9, 0, false);
    Object& floor = s->CreateObject("floor");
    floor.SetPosition({0, -0.5f, 0});
    auto& box = floor.AddComponent<engine::BoxCollider>();
    box.size = {10, 1, 10};
    box.isTrigger = c.floorIsTrigger;
    auto& floorRec = floor.AddComponent<Recorder>();
    Object& ball = s->CreateObject("ball");
    ball.SetLayer(9);
    ball.SetPosition({0, 1, 0});
    ball.AddComponent<engine::SphereCollider>().radius = 0.5f;
    auto& rb = ball.AddComponent<engine::Rigidbody>();
    rb.detectCollisions = c.detect;
    // This is 1.2 s. The ball has a gap of 0.5 to close, which takes about 0.32 s, so it has time
    // to land, or to fall about 7 units when nothing stops it.
    s->RunFrames(60, 0.02f);
    // A resting ball has its centre at 0.5, one radius above the floor top at y = 0, so 0.4
    // separates landed from fallen.
    EXPECT_EQ(ball.Position().y > 0.4f, c.landsOnFloor) << c.what;
    // A trigger floor reports the ball passing through; switched-off pairs report nothing.
    size_t expectedTriggers = c.floorIsTrigger ? 1u : 0u;
    EXPECT_EQ(floorRec.triggers.size(), expectedTriggers) << c.what;
    EXPECT_EQ(floorRec.collisions.size(), c.landsOnFloor ? 1u : 0u) << c.what;
    // The world holds a reference to the scene, so it goes first.
    w.reset();
  }
}

TEST_F(PhysicsTest, DynamicSpheresRestOnATriangleMeshFloor) {
  Object& floor = Make("track", {0, 0, 0});
  auto& mesh = floor.AddComponent<engine::MeshCollider>();
  // Both triangles are wound so that their normals point up, towards the ball. They share the
  // diagonal x = z, and the ball comes down at (1, 1), right on that edge.
  ASSERT_TRUE(mesh.SetMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 2, 1, 0, 3, 2}));
  Object& ball = Make("ball", {1, 3, 1});
  Sphere(ball, 0.5f);
  Body(ball, false);
  Steps(120);
  EXPECT_NEAR(ball.Position().y, 0.5f, 0.03f);
  // Landing on the shared edge must not push the ball sideways.
  EXPECT_NEAR(ball.Position().x, 1.0f, 0.01f);
}

TEST_F(PhysicsTest, BadMeshIsRefusedAndTheOldOneKept) {
  Object& floor = Make("track", {0, 0, 0});
  auto& mesh = floor.AddComponent<engine::MeshCollider>();
  ASSERT_TRUE(mesh.SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 1}));
  struct Case {
    const char* what;
    std::vector<glm::vec3> positions;
    std::vector<uint32_t> indices;
  } cases[] = {
      {"index count not a multiple of three", {{0, 0, 0}, {1, 0, 0}}, {0, 1}},
      {"index past the positions", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 3}},
      {"not a number", {{0, 0, 0}, {NAN, 0, 0}, {0, 0, 1}}, {0, 1, 2}},
  };
  // The refusals below log errors on purpose; printing is off so they do not clutter the test
  // output.
  engine::log::SetPrinting(false);
  int errors = 0;
  engine::Connection id = engine::log::AddListener([&](engine::LogLevel l, std::string_view) { errors += l == engine::LogLevel::Error; });
  for (const Case& c : cases) {
    EXPECT_FALSE(mesh.SetMesh(c.positions, c.indices)) << c.what;
  }
  // The listener captures the local counter by reference, so it must be disconnected before this
  // function returns.
  id.Disconnect();
  engine::log::SetPrinting(true);
  EXPECT_EQ(errors, 3);
  EXPECT_EQ(mesh.TriangleCount(), 1u);
  // The one good mesh made this version 1; a refused mesh must not raise it.
  EXPECT_EQ(mesh.MeshVersion(), 1u);
}

TEST_F(PhysicsTest, DragSlowsABodyByOnePlusDragTimesStep) {
  Object& o = Make("puck", {0, 5, 0});
  Sphere(o, 0.5f);
  auto& rb = Body(o, false);
  rb.useGravity = false;
  rb.drag = 2.0f;
  rb.velocity = {10, 0, 0};
  Steps(1);
  // The result is 10 / 1.04 = 9.615. Multiplying by 1 - 0.04 instead would give 9.6, which the
  // tolerance of 0.001 tells apart.
  EXPECT_NEAR(rb.velocity.x, 10.0f / (1.0f + 2.0f * 0.02f), 1e-3f);
}

TEST_F(PhysicsTest, ColliderBoundsFollowTransformAndScale) {
  Object& parent = Make("parent", {10, 0, 0});
  parent.SetLocalScale({2, 2, 2});
  Object& o = Make("thing", {10, 1, 0}, 0, &parent);
  o.SetRotation(engine::EulerToQuat({0, 90, 0}));
  auto& box = Box(o, {1, 2, 4});
  box.center = {0, 0, 1};
  auto& sphere = Sphere(o, 0.5f);
  auto& capsule = o.AddComponent<engine::CapsuleCollider>();
  capsule.radius = 0.25f;
  // The height includes the round ends: scaled by 2 it is 6, so the bounds reach 3 to either side,
  // with no radius added.
  capsule.height = 3.0f;
  capsule.direction = 2;  // along local z, which the 90 degree turn lays along world x
  struct Case {
    const char* what;
    engine::Bounds bounds;
    glm::vec3 min, max;
  } cases[] = {
      // Size (1, 2, 4) scaled by 2 and turned: x <- z, z <- x; the centre moves 2 along world x.
      {"box", box.GetBounds(), {10 + 2 - 4, 1 - 2, -1}, {10 + 2 + 4, 1 + 2, 1}},
      {"sphere", sphere.GetBounds(), {9, 0, -1}, {11, 2, 1}},
      {"capsule", capsule.GetBounds(), {10 - 3, 0.5f, -0.5f}, {10 + 3, 1.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(c.bounds.min[i], c.min[i], 1e-4f) << c.what << " min axis " << i;
      EXPECT_NEAR(c.bounds.max[i], c.max[i], 1e-4f) << c.what << " max axis " << i;
    }
  }
}

TEST(LayerMatrixJson, ReadsIgnoredPairsAndRefusesBadData) {
  engine::LayerCollisionMatrix m;
  std::string error;
  // Layers run from 0 to 31, so 31 checks the highest bit of a row.
  ASSERT_TRUE(engine::LayerCollisionMatrix::FromJson(nlohmann::json::parse(R"({"ignore": [[6, 24], [31, 31]]})"), m,
                                                     error));
  EXPECT_FALSE(m.Collides(6, 24));
  EXPECT_FALSE(m.Collides(24, 6)) << "kept symmetric";
  EXPECT_FALSE(m.Collides(31, 31));
  // Ignoring 6 against 24 must not stop layer 6 from colliding with itself.
  EXPECT_TRUE(m.Collides(6, 6));
  EXPECT_TRUE(m.Collides(31, 0));

  // All of these parse as JSON, so the refusal has to come from FromJson: wrong root, wrong list
  // type, short pair, layer too high, negative layer, layer that is not a number.
  const char* bad[] = {R"([1, 2])", R"({"ignore": 3})", R"({"ignore": [[1]]})", R"({"ignore": [[1, 32]]})",
                       R"({"ignore": [[-1, 2]]})", R"({"ignore": [["a", 2]]})"};
  for (const char* text : bad) {
    engine::LayerCollisionMatrix before;
    // One pair is switched off beforehand, so that a reset to the default matrix would also be
    // noticed.
    before.Set(1, 1, false);
    engine::LayerCollisionMatrix out = before;
    error.clear();
    EXPECT_FALSE(engine::LayerCollisionMatrix::FromJson(nlohmann::json::parse(text), out, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_EQ(out.rows, before.rows) << "bad data leaves the matrix as it was: " << text;
  }
}

// Ten balls with different starts bouncing on a floor and into each other, plus a trigger.
struct RunResult {
  std::vector<glm::vec3> positions;
  std::vector<std::string> events;
};

// Uses no random input and no state from outside, so any difference between two calls comes from
// the simulation.
RunResult RunPile() {
  engine::Scene scene;
  engine::PhysicsWorld world(scene);
  Object& floor = scene.CreateObject("floor");
  floor.SetPosition({0, -0.5f, 0});
  floor.AddComponent<engine::BoxCollider>().size = {20, 1, 20};
  Object& zone = scene.CreateObject("zone");
  zone.SetPosition({0, 0.5f, 0});
  auto& zb = zone.AddComponent<engine::BoxCollider>();
  zb.size = {2, 1, 2};
  zb.isTrigger = true;
  auto& zoneRec = zone.AddComponent<Recorder>();
  std::vector<Object*> balls;
  for (int i = 0; i < 10; ++i) {
    Object& b = scene.CreateObject("ball" + std::to_string(i));
    // The balls are 0.9 apart in height and 0.8 across, so none overlap at the start; the uneven x
    // and z offsets make them hit off-centre and scatter.
    b.SetPosition({(i % 3) * 0.7f - 0.7f, 1.0f + i * 0.9f, (i % 4) * 0.3f - 0.45f});
    b.AddComponent<engine::SphereCollider>().radius = 0.4f;
    auto& rb = b.AddComponent<engine::Rigidbody>();
    rb.velocity = {0.3f * (i % 5) - 0.6f, 0, 0.2f * (i % 3)};
    balls.push_back(&b);
  }
  scene.RunFrames(200, 0.02f);
  RunResult r;
  for (Object* b : balls) r.positions.push_back(b->Position());
  // Copied out because the recorder dies with the scene on return. The list keeps the order of the
  // callbacks, so that is compared too.
  r.events = zoneRec.triggers;
  return r;
}

TEST(PhysicsDeterminism, TwoIdenticalRunsGiveIdenticalResults) {
  RunResult a = RunPile();
  RunResult b = RunPile();
  ASSERT_EQ(a.positions.size(), b.positions.size());
  // Positions are compared byte by byte, with no tolerance, since the smallest drift would grow
  // over later bounces.
  for (size_t i = 0; i < a.positions.size(); ++i)
    EXPECT_EQ(std::memcmp(&a.positions[i], &b.positions[i], sizeof(glm::vec3)), 0) << "ball " << i;
  EXPECT_EQ(a.events, b.events);
  EXPECT_FALSE(a.events.empty()) << "the pile must actually reach the trigger for the check to mean anything";
}

TEST(PhysicsWorldLifetime, PicksUpEarlierCollidersAndMayGoBeforeTheScene) {
  engine::Scene scene;
  Object& zone = scene.CreateObject("zone");
  auto& box = zone.AddComponent<engine::BoxCollider>();
  box.isTrigger = true;
  auto& rec = zone.AddComponent<Recorder>();
  Object& mover = scene.CreateObject("mover");
  // Both objects stay at their default position and so overlap; the body is what lets the static
  // trigger report a contact.
  mover.AddComponent<engine::Rigidbody>().isKinematic = true;
  mover.AddComponent<engine::SphereCollider>();
  {
    engine::PhysicsWorld world(scene);
    // The colliders and the body were added before this world was built, so it must have collected
    // them from the scene.
    EXPECT_EQ(world.ColliderCount(), 2u);
    EXPECT_EQ(world.BodyCount(), 1u);
    scene.RunFrames(2, 0.02f);
    EXPECT_EQ(rec.triggers, std::vector<std::string>{"mover"});
  }
  // Without a world the components simply stop taking part.
  box.SetEnabled(false);
  // Destroying a component that was registered with the world must still work after that world has
  // gone.
  scene.Destroy(&mover);
  scene.RunFrames(2, 0.02f);
  EXPECT_EQ(rec.triggers.size(), 1u);
}

}  // namespace
}  // namespace physics_test

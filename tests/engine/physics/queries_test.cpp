// Ray casts, sphere casts and sphere overlaps, filtered by layer mask and trigger flag.
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/physics/physics_fixture.h"

namespace physics_test {
namespace {

using engine::Object;
using engine::QueryTriggers;

uint32_t Mask(int layer) { return 1u << layer; }

// Along +z from the origin: a solid wall on layer 3 at z = 5, a trigger on layer 31 at z = 10,
// and a dynamic body at z = 15 whose two colliders sit on layers 3 and 12.
class QueryTest : public PhysicsTest {
 protected:
  void SetUp() override {
    Box(Make("wall", {0, 0, 5}, 3), {4, 4, 1});
    Box(Make("key", {0, 0, 10}, 31), {4, 4, 1}, true);
    Object& cart = Make("cart", {0, 0, 15}, 3);
    auto& rb = Body(cart, false);
    rb.useGravity = false;
    Box(cart, {4, 4, 1});
    Object& flag = Make("flag", {0, 0, 17}, 12, &cart);
    Box(flag, {4, 4, 1});
  }

  std::string Cast(int kind, uint32_t mask, QueryTriggers t) {
    std::optional<engine::RaycastHit> hit;
    if (kind == 0) hit = world->Raycast({0, 0, 0}, {0, 0, 1}, 100, mask, t);
    else hit = world->SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 100, mask, t);
    return hit ? hit->collider->GetObject().Name() : "-";
  }
  std::string Overlap(uint32_t mask, QueryTriggers t) {
    std::vector<std::string> names;
    for (engine::Collider* c : world->OverlapSphere({0, 0, 10}, 7.6f, mask, t)) names.push_back(c->GetObject().Name());
    std::sort(names.begin(), names.end());
    std::string out;
    for (auto& n : names) out += (out.empty() ? "" : ",") + n;
    return out.empty() ? "-" : out;
  }
};

TEST_F(QueryTest, LayerMaskAndTriggerFlagFilterEveryQueryKind) {
  const auto Hit = QueryTriggers::Collide;
  const auto Skip = QueryTriggers::Ignore;
  struct Case {
    uint32_t mask;
    QueryTriggers triggers;
    const char* cast;     // nearest for ray and sphere cast
    const char* overlap;  // everything within reach of the overlap sphere
  } cases[] = {
      {engine::kAllLayers, Hit, "wall", "cart,flag,key,wall"},
      {engine::kAllLayers, Skip, "wall", "cart,flag,wall"},
      {Mask(31), Hit, "key", "key"},  // the top bit must not turn into a sign problem
      {Mask(31), Skip, "-", "-"},
      {Mask(12), Hit, "flag", "flag"},  // a child collider of a body is told apart from its sibling
      {Mask(3) & ~Mask(3), Hit, "-", "-"},
      {Mask(4), Hit, "-", "-"},
      {Mask(31) | Mask(12), Skip, "flag", "flag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mask " << std::hex << c.mask << " triggers " << static_cast<int>(c.triggers));
    EXPECT_EQ(Cast(0, c.mask, c.triggers), c.cast) << "raycast";
    EXPECT_EQ(Cast(1, c.mask, c.triggers), c.cast) << "sphere cast";
    EXPECT_EQ(Overlap(c.mask, c.triggers), c.overlap) << "overlap";
    EXPECT_EQ(world->CheckSphere({0, 0, 10}, 7.6f, c.mask, c.triggers), std::string(c.overlap) != "-");
  }
}

TEST_F(QueryTest, HitsReportPointNormalDistanceAndBody) {
  auto ray = world->Raycast({1, 0, 0}, {0, 0, 2}, 100);
  ASSERT_TRUE(ray);
  EXPECT_NEAR(ray->distance, 4.5f, 1e-3f);
  EXPECT_NEAR(ray->point.z, 4.5f, 1e-3f);
  EXPECT_NEAR(ray->point.x, 1.0f, 1e-3f);
  EXPECT_NEAR(ray->normal.z, -1.0f, 1e-3f);
  EXPECT_EQ(ray->rigidbody, nullptr);

  auto sphere = world->SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 100, Mask(12));
  ASSERT_TRUE(sphere);
  EXPECT_NEAR(sphere->distance, 16.0f, 0.02f) << "flag face at 16.5 minus the radius";
  EXPECT_NEAR(sphere->point.z, 16.5f, 0.02f);
  EXPECT_NEAR(sphere->normal.z, -1.0f, 1e-2f);
  EXPECT_EQ(sphere->rigidbody, scene->FindObject("cart")->GetComponent<engine::Rigidbody>());

  EXPECT_FALSE(world->Raycast({0, 0, 0}, {0, 0, 1}, 4.4f)) << "beyond max distance";
  EXPECT_FALSE(world->Raycast({0, 0, 0}, {0, 0, 0}, 100)) << "no direction, no hit";
  EXPECT_FALSE(world->SphereCast({0, 0, 0}, -1.0f, {0, 0, 1}, 100));
}

TEST_F(QueryTest, OverlapSphereIsExactAtTheEdge) {
  // The wall's near face is at z = 4.5.
  EXPECT_TRUE(world->CheckSphere({0, 0, 4.0f}, 0.55f, Mask(3)));
  EXPECT_FALSE(world->CheckSphere({0, 0, 4.0f}, 0.45f, Mask(3)));
}

TEST_F(QueryTest, StaticHelpersQueryTheGivenScenesWorld) {
  // A newer scene with a world of its own (and nothing in it) is alive meanwhile.
  engine::Scene later;
  engine::PhysicsWorld laterWorld(later);
  auto hit = engine::Physics::Raycast(*scene, {0, 0, 0}, {0, 0, 1}, 100, Mask(31));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->GetObject().Name(), "key");
  EXPECT_EQ(engine::Physics::OverlapSphere(*scene, {0, 0, 10}, 1.0f).size(), 1u);
  EXPECT_TRUE(engine::Physics::SphereCast(*scene, {0, 0, 0}, 0.2f, {0, 0, 1}, 100, Mask(3)));
  EXPECT_FALSE(engine::Physics::Raycast(later, {0, 0, 0}, {0, 0, 1}, 100, Mask(31)));
}

}  // namespace
}  // namespace physics_test

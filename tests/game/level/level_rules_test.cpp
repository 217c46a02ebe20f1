// The level's placement rules, one test per rule and a table where several cases belong
// together: strip pieces' rotations, connections, floors under the goal and descents, the one
// key of a random level, the layout when neither keeps the heading in the cone, world-only
// objects and the world's look on every segment.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fixture.h"
#include "game/core/misc_math.h"

namespace {

using fixture::Assets;
using fixture::Built;

bool Near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-3f) { return glm::length(a - b) < eps; }
// Same rotation (either sign of the quaternion).
bool SameRotation(const glm::quat& a, const glm::quat& b) { return std::fabs(glm::dot(a, b)) > 1.0f - 1e-5f; }

// A strip piece turns by its authored rotation first, then by the track's flattened heading.
TEST(LevelRules, StripPieceRotationIsAuthoredThenTrackHeading) {
  engine::Scene scene;
  auto& path = scene.CreateObject("path").AddComponent<engine::SplinePath>();
  path.SetPoints({{glm::vec3(0, 0, 0)}, {glm::vec3(10, 2, 0)}, {glm::vec3(20, 4, 0)}});  // east, climbing
  engine::Object& strip = scene.CreateObject("strip");
  auto& env = strip.AddComponent<WorldEnvironment>();
  const glm::quat authored = engine::EulerToQuat(glm::vec3(30, 20, 0));  // a pitch and a yaw do not commute
  engine::Object& piece = scene.CreateObject("piece", &strip);
  piece.SetLocalPose(glm::vec3(0, 0, 5), authored);
  engine::Object& end = scene.CreateObject("end", &strip);
  end.SetLocalPosition(glm::vec3(0, 0, 6));
  env.end = engine::Ref<engine::Object>(&end);
  double percent = 0.0;
  env.PositionElements(&path, percent, nullptr);
  const glm::quat heading = engine::LookRotation(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0));
  EXPECT_TRUE(SameRotation(piece.Rotation(), authored * heading));
  EXPECT_FALSE(SameRotation(piece.Rotation(), heading * authored)) << "the case must tell the two orders apart";
}

// A connection stands halfway between the end of one path and the start of the next, turned
// halfway between their headings, and joins the two.
TEST(LevelRules, ConnectionStandsHalfwayTurnedHalfway) {
  engine::Scene scene;
  auto& from = scene.CreateObject("from").AddComponent<engine::SplinePath>();
  from.SetPoints({{glm::vec3(0, 0, 0)}, {glm::vec3(0, 0, 10)}});  // heading north
  auto& to = scene.CreateObject("to").AddComponent<engine::SplinePath>();
  to.SetPoints({{glm::vec3(4, 2, 12)}, {glm::vec3(14, 2, 12)}});  // heading east
  engine::Object& c = scene.CreateObject("connection");
  auto& node = c.AddComponent<engine::JunctionNode>();
  auto& connection = c.AddComponent<SegmentConnection>();
  connection.node = engine::Ref<engine::JunctionNode>(&node);
  connection.Connect(from, to);
  EXPECT_TRUE(Near(c.Position(), glm::vec3(2, 1, 11)));
  const glm::vec3 forward = c.Rotation() * glm::vec3(0, 0, 1);
  EXPECT_TRUE(Near(forward, glm::normalize(glm::vec3(1, 0, 1)))) << forward.x << " " << forward.z;
  ASSERT_EQ(from.NodeAt(1), &node);
  EXPECT_EQ(node.FirstOtherThan(&from).path.Get(), &to);
}

// The goal floor lies under the last segment and a crash floor under every segment that
// descends by more than 2 units, each 0.5 below the segment's root, turned with it.
TEST(LevelRules, GoalFloorAndCrashFloorsLieHalfAUnitUnderTheirSegments) {
  Assets a;
  a.files["worlds/props.json"] = R"({"props": {
      "goalpad": {"parts": [{"shape": "box", "color": "#ffffff", "size": [1,1,1]}]},
      "crashpad": {"parts": [{"shape": "box", "color": "#000000", "size": [1,1,1]}]},
      "tree": {"parts": [{"shape": "cone", "color": "#00ff00", "size": [1,2,1]}]}}})";
  const std::string world = R"({"sky": {"top": "#3366ff", "horizon": "#ddeeff"}, "floor": {"color": "#cccccc"},
      "pathEnvironments": [], "goalFloors": ["goalpad"], "crashFloors": ["crashpad"], "attractions": [],
      "startAttractions": [], "segments": []})";
  for (const char* w : {"w0", "w1", "w2", "wb"}) a.files[std::string("worlds/") + w + ".json"] = world;
  // A turn first, so later segments stand turned; a descent of 3 and one of exactly 2, both
  // ending level so the segments after them are level too.
  a.files["segments/turn.json"] = R"({"kind": "normal", "path": [[0,0,0],[0,0,10],[5,0,18],[10,0,26]]})";
  a.files["segments/down.json"] = R"({"kind": "normal", "path": [[0,0,0],[0,0,5],[0,-3,15],[0,-3,20],[0,-3,25]]})";
  a.files["segments/down2.json"] = R"({"kind": "normal", "path": [[0,0,0],[0,0,5],[0,-2,15],[0,-2,20],[0,-2,25]]})";
  a.files["levels/l1.json"] = R"({"segments": ["start", "turn", "down", "down2", "down", "goal"]})";
  LevelContent content;
  engine::ContentErrors errors;
  ASSERT_TRUE(a.Load(content, errors)) << errors.Text();
  Built b(content, 1);
  std::vector<Segment*> segs = b.level->Segments();
  ASSERT_EQ(segs.size(), 6u);
  std::vector<const engine::Object*> under;  // the segment each pad lies under, in order
  const engine::Object* env = b.level->GetObject().Find("Environment");
  ASSERT_NE(env, nullptr);
  std::vector<std::string> kinds;
  for (size_t i = 0; i < env->ChildCount(); ++i) {
    const engine::Object& pad = env->Child(i);
    kinds.push_back(pad.GetComponent<PropTag>()->prop);
    const Segment* match = nullptr;
    for (const Segment* s : segs)
      if (Near(pad.Position(), s->GetObject().Position() - glm::vec3(0, 0.5f, 0)) &&
          SameRotation(pad.Rotation(), s->GetObject().Rotation()))
        match = s;
    ASSERT_NE(match, nullptr) << pad.GetComponent<PropTag>()->prop << " is not 0.5 under a segment";
    under.push_back(&match->GetObject());
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"goalpad", "crashpad", "crashpad"}));
  EXPECT_EQ(under, (std::vector<const engine::Object*>{&segs[5]->GetObject(), &segs[2]->GetObject(), &segs[4]->GetObject()}));
}

// A random level keeps exactly one of its keys; a designed level keeps them all.
TEST(LevelRules, RandomLevelKeepsExactlyOneKey) {
  Assets a;
  const std::string twoKeys = R"({"kind": "Key", "at": 6}, {"kind": "Key", "at": 12})";
  a.files["segments/straight.json"] = fixture::Straight("normal", twoKeys);
  a.files["segments/straight2.json"] = fixture::Straight("normal", twoKeys);
  LevelContent content;
  engine::ContentErrors errors;
  ASSERT_TRUE(a.Load(content, errors)) << errors.Text();
  struct Case {
    int level;
    size_t keys;
  };
  // Levels 1 and 2 are designed (one "straight" each); 3 onwards are random.
  for (const Case& c : {Case{1, 2}, Case{2, 2}, Case{3, 1}, Case{4, 1}, Case{9, 1}, Case{17, 1}, Case{40, 1}}) {
    SCOPED_TRACE(c.level);
    Built b(content, c.level);
    EXPECT_EQ(b.level->GetObject().GetComponentsInChildren<Key>(true).size(), c.keys);
    if (const auto* lr = b.level->GetObject().GetComponent<LevelRandom>()) {
      EXPECT_FALSE(lr->KeptKey().empty());
    }
  }
}

// When neither layout keeps the heading inside the 45-degree cone, the one with the smaller
// turn is taken (the mirror on a tie); a single allowed layout still costs one draw.
TEST(LevelRules, NeitherLayoutAllowedTakesTheSmallerTurn) {
  Assets a;
  // The end turns 90 degrees to the right, on whole coordinates so that the two layouts turn by
  // exactly the same amount from heading 0.
  a.files["segments/hairpin.json"] = R"({"kind": "normal", "path": [[0,0,0],[0,0,10],[5,0,15],[10,0,15],[20,0,15]]})";
  a.SetDesignedLevels(0, R"(["hairpin"])");
  LevelContent content;
  engine::ContentErrors errors;
  ASSERT_TRUE(a.Load(content, errors)) << errors.Text();
  ScopedLevelContent active(content);
  engine::Scene scene;
  const engine::TemplateRef hairpin("Segment", nlohmann::json{{"segment", "hairpin"}});
  auto yaw = [](const glm::quat& q) { return KovraBase::MiscMath::GetShortAngle(engine::QuatToEuler(q).y); };
  struct Case {
    float heading;  // degrees, to the right
    bool mirrored;
    float result;
  };
  const Case cases[] = {
      {0.0f, true, -90.0f},    // 90 either way: a tie gives the mirror
      {-10.0f, false, 80.0f},  // design 80, mirror -100
      {10.0f, true, -80.0f},   // design 100, mirror -80
      {-50.0f, false, 40.0f},  // only the design is inside the cone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    content.generator.GetLevelFab(100, LevelType::Normal);
    engine::Object& root = scene.CreateObject("level");
    LevelRandom& lr = root.AddComponent<LevelRandom>(&content);
    KovraBase::SeededRandom* rng = content.generator.LevelRandom();
    KovraBase::SeededRandom shadow = *rng;
    EXPECT_NEAR(yaw(lr.CreateSegment(hairpin, engine::EulerToQuat(glm::vec3(0, c.heading, 0)))), c.result, 0.5f);
    EXPECT_EQ(root.Child(root.ChildCount() - 1).GetComponent<Segment>()->isMirrored, c.mirrored);
    shadow.Next();
    EXPECT_EQ(rng->Next(), shadow.Next()) << "one draw for the single layout";
    scene.Destroy(&root);
    scene.FlushDestroyed();
  }
}

// World-only objects exist only in their worlds; every segment gets the world's floor and
// the level the world's sky.
TEST(LevelRules, WorldDecidesWorldOnlyObjectsFloorAndSky) {
  Assets a;
  a.SetDesignedLevels(6);
  a.files["segments/straight.json"] = fixture::Straight("normal", R"(
      {"kind": "Money", "at": 4, "onlyInWorlds": ["w1"]},
      {"kind": "Negative", "at": 8, "onlyInWorlds": ["w0", "wb"]},
      {"kind": "Key", "at": 12})");
  const char* colours[] = {"#110000", "#002200", "#000033", "#444400"};
  const char* names[] = {"w0", "w1", "w2", "wb"};
  for (int i = 0; i < 4; ++i)
    a.files[std::string("worlds/") + names[i] + ".json"] =
        std::string(R"({"sky": {"top": ")") + colours[i] + R"(", "horizon": "#ddeeff"}, "floor": {"color": ")" + colours[3 - i] +
        R"("}, "pathEnvironments": [], "goalFloors": [], "crashFloors": [], "attractions": [], "startAttractions": [], "segments": []})";
  a.files["levels/bonus.json"] = R"({"bonus": true, "segments": ["start", "straight", "goal"]})";
  LevelContent content;
  engine::ContentErrors errors;
  ASSERT_TRUE(a.Load(content, errors)) << errors.Text();
  struct Case {
    int level;
    LevelType type;
    const char* world;
    bool money, negative;
  };
  const Case cases[] = {{1, LevelType::Normal, "w0", false, true},
                        {6, LevelType::Normal, "w1", true, false},
                        {2, LevelType::Bonus, "wb", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.world);
    Built b(content, c.level, c.type);
    const WorldData* world = content.FindWorld(c.world);
    ASSERT_EQ(b.level->World(), world);
    const Segment& seg = *b.level->Segments()[1];
    EXPECT_EQ(seg.GetObject().GetComponentInChildren<MoneyPickup>(true)->GetObject().ActiveSelf(), c.money);
    EXPECT_EQ(seg.GetObject().GetComponentInChildren<NegativePickup>(true)->GetObject().ActiveSelf(), c.negative);
    EXPECT_TRUE(seg.GetObject().GetComponentInChildren<Key>(true)->GetObject().ActiveSelf()) << "objects for every world stay";
    for (const Segment* s : b.level->Segments()) {
      const auto* floor = s->floor.Get()->GetObject().GetComponent<engine::MeshRenderer>();
      EXPECT_EQ(floor->material.color, world->pathMaterial.color) << s->contentName;
    }
    EXPECT_EQ(b.level->Look().environment.skyTop, world->skybox.skyTop);
  }
}

}  // namespace

/*
 * These tests load level content, build levels from it and compare the result with values worked
 * out separately. The first part uses the small content of the fixture, changed in memory before
 * loading, and checks level choice, random assembly, mirroring, dressing and the messages for bad
 * content. Random choices are checked by running a second generator with the same seed beside the
 * real one, so the order and number of draws matter as much as the outcome. The last part loads
 * the game's own assets once for a whole group of tests and checks rules that the data has to
 * keep, such as free lanes, objects that do not overlap and closed joins between segments.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/physics/physics.h"
#include "engine/render/primitives.h"
#include "fixture.h"
#include "game/core/collections.h"
#include "game/core/misc_math.h"
#include "game/core/variables.h"
#include "game/level/describe_level.h"

namespace {

using fixture::Assets;
using fixture::Built;

// Keeps the three together because the order of use is fixed: change the assets, call Load, then
// build from the content. The content has to outlive whatever is built from it.
struct Loaded {
  Assets assets;
  LevelContent content;
  engine::ContentErrors errors;
  // Records the error text as a failure and also returns the result, so that a test can wrap the
  // call in ASSERT_TRUE and stop before using half-loaded content.
  bool Load() {
    const bool ok = assets.Load(content, errors);
    EXPECT_TRUE(ok) << errors.Text();
    return ok;
  }
};

// GetLevelFab both returns the template and reseeds the generator, so the seed checks below hold
// only for the level asked for last.
TEST(LevelGenerator, PicksDesignedThenRandomAndSeedsFromTheLevelNumber) {
  Loaded f;
  f.assets.SetDesignedLevels(20);
  ASSERT_TRUE(f.Load());
  LevelGenerator& g = f.content.generator;
  struct Case {
    int level;
    LevelType type;
    const engine::TemplateRef* expected;
  };
  // With 20 designed levels, 20 is the last one and 21 the first random one. Zero and negative
  // numbers fall back to the first designed level, and the bonus type ignores the number
  // altogether.
  const Case cases[] = {
      {1, LevelType::Normal, &g.levels[0]},   {20, LevelType::Normal, &g.levels[19]},
      {21, LevelType::Normal, &g.levelRandom}, {22, LevelType::Normal, &g.levelRandom},
      {0, LevelType::Normal, &g.levels[0]},   {-3, LevelType::Normal, &g.levels[0]},
      {7, LevelType::Bonus, &g.levelBonus},   {400, LevelType::Bonus, &g.levelBonus},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(&g.GetLevelFab(c.level, c.type), c.expected);
    // The level generator continues the sequence of seed L x 21; the model is seed L x 43.
    KovraBase::SeededRandom expected(c.level * 21);
    // Comparing five draws shows that the two generators run in step, where a single equal value
    // could be chance. Designed and bonus levels are seeded as well, so level 7 gives 147 for both
    // types.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g.LevelRandom()->Next(1000), expected.Next(1000));
    EXPECT_EQ(g.GoldDiggerModelIndex(), KovraBase::SeededRandom(c.level * 43).Next(2));
  }
  // 441 is 21 x 21 and 462 is 22 x 21, written out so that the check does not depend on the
  // multiplication used in the loop above.
  KovraBase::SeededRandom s441(441);
  g.GetLevelFab(21, LevelType::Normal);
  EXPECT_EQ(g.LevelRandom()->Next(), s441.Next());
  KovraBase::SeededRandom s462(462);
  g.GetLevelFab(22, LevelType::Normal);
  EXPECT_EQ(g.LevelRandom()->Next(), s462.Next());
}

// With no designed levels there is no first one to fall back to, so even number 0 gets the random
// template.
TEST(LevelGenerator, EmptyListMakesEveryLevelRandom) {
  LevelGenerator g;
  g.levelRandom = engine::TemplateRef("LevelRandom");
  for (int l : {0, 1, 5}) EXPECT_EQ(&g.GetLevelFab(l, LevelType::Normal), &g.levelRandom);
}

TEST(WorldCollection, FiveLevelsPerWorldCycling) {
  WorldData w0, w1, w2;
  WorldCollection c;
  c.worlds = {&w0, &w1, &w2};
  // The expected worlds agree with (level - 1) / 5, cut toward zero and wrapped into 0 to 2: level
  // 15 gives 14 / 5 = 2, level 16 gives 3 and wraps to 0, level -20 gives -4 and wraps to 2. The
  // two extremes guard the arithmetic, since INT32_MIN - 1 does not fit in 32 bits.
  const std::pair<int, const WorldData*> cases[] = {{0, &w0}, {1, &w0}, {5, &w0}, {6, &w1},  {10, &w1},
                                                    {15, &w2}, {16, &w0}, {31, &w0}, {-20, &w2},
                                                    {INT32_MIN, &w2}, {INT32_MAX, &w1}};
  for (auto [level, world] : cases) EXPECT_EQ(c.GetWorld(level), world) << "level " << level;
  // A collection without worlds gives null instead of dividing by its size of zero.
  EXPECT_EQ(WorldCollection{}.GetWorld(3), nullptr);
}

// The random assembly, replayed draw by draw on a reference generator. Every ordinary and
// world segment of the fixture is straight, so both layouts are always allowed.
struct Expected {
  // Names and mirrored run in parallel, one entry per segment with start and goal included.
  std::vector<std::string> names;
  std::vector<bool> mirrored;
  std::vector<std::pair<std::string, std::string>> stocks;  // company ids, left and right
  std::vector<int> variations;  // of the random group of each "straight", in track order
};
// Repeats the random assembly with a generator of its own. Each draw has to come in the same order
// and with the same range as in the level, because one draw more or less shifts all that follow.
Expected Replay(int level, bool worldHasSegments) {
  KovraBase::SeededRandom r(level * 21);
  const int W = r.Next(0, 3), B = r.Next(4, 6), I = r.Next(1, 3), T = W + B;
  std::vector<int> inv;
  // Starts at 1, so an investment stop cannot come directly after the start segment. At least
  // three positions remain, enough for the one or two stops kept below.
  for (int p = 1; p < T; ++p) inv.push_back(p);
  KovraBase::Shuffle(inv, r);
  // Shuffling the whole list and keeping its front picks distinct positions. The shuffle draws for
  // the full list, so its cost depends on T and not on I.
  inv.resize(static_cast<size_t>(I));
  std::vector<char> type(static_cast<size_t>(T), 'N');
  for (int p : inv) type[static_cast<size_t>(p)] = 'I';
  std::vector<int> wp;
  for (int p = 0; p < T; ++p)
    if (type[static_cast<size_t>(p)] != 'I') wp.push_back(p);
  KovraBase::Shuffle(wp, r);
  wp.resize(static_cast<size_t>(W));
  for (int p : wp) type[static_cast<size_t>(p)] = 'W';
  Expected e{{"start"}, {false}, {}, {}};
  const char* collect[] = {"straight", "straight2"};
  for (char t : type) {
    if (t == 'I') {
      // An investment stop is fixed and unmirrored, so it costs no draw here. Its stocks are drawn
      // after the whole track is laid out.
      e.names.push_back("invest");
      e.mirrored.push_back(false);
    } else if (t == 'W' && !worldHasSegments) {
      // Without world segments the position is dropped along with both its draws, and the track
      // becomes one segment shorter.
      continue;
    } else {
      // The world has one themed segment, the catalogue two ordinary ones: one pick draw each.
      e.names.push_back(t == 'W' ? (r.Next(0, 1), "themed") : collect[r.Next(0, 2)]);
      // The layout draw follows the pick draw of the same segment, and 1 means mirrored.
      e.mirrored.push_back(r.Next(0, 2) == 1);
    }
  }
  e.names.push_back("goal");
  e.mirrored.push_back(false);
  // Stocks: the single Base pair (a; bads b, c) is shuffled alone (one draw), then each stop
  // draws its bad company and shuffles the two (two draws).
  r.Next(0, 1);
  const char* bads[] = {"b", "c"};
  // Walks the same position list again, so the stops receive their stocks in track order.
  for (char t : type) {
    if (t != 'I') continue;
    const std::string bad = bads[r.Next(0, 2)];
    // The two draws are a shuffle of two entries: the first chooses between both places, the
    // second has only the value 1 left to choose. It decides nothing but still moves the generator
    // on, and without it the next stop and the variations would be off by one draw.
    const bool goodLeft = r.Next(0, 2) == 0;
    r.Next(1, 2);
    e.stocks.emplace_back(goodLeft ? "a" : bad, goodLeft ? bad : "a");
  }
  // First frame: one draw per random group, in track order.
  for (const std::string& n : e.names)
    if (n == "straight") e.variations.push_back(r.Next(0, 3));
  return e;
}

// Compares real levels with Replay, once with a themed segment in each world and once with none,
// because the second case takes fewer draws.
TEST(LevelRandom, AssemblyMakesExactlyTheListedDraws) {
  for (bool withSegments : {true, false}) {
    SCOPED_TRACE(withSegments ? "world with segments" : "world without segments");
    Loaded f;
    for (const char* w : {"w0", "w1", "w2"}) f.assets.files[std::string("worlds/") + w + ".json"] = Assets::World(withSegments, false);
    // Three variations with different objects, so the variation shown is a real choice. The
    // segment straight2 keeps no random group, and so adds nothing to the list of variations.
    f.assets.files["segments/straight.json"] = fixture::Straight(
        "normal", R"({"kind": "RandomElements", "variations": [[{"kind": "Money", "at": 5}], [{"kind": "Key", "at": 9}], [{"kind": "Negative", "at": 12}]]})");
    ASSERT_TRUE(f.Load());
    // Counts the world positions that were dropped, to show at the end that the second pass really
    // met this case.
    int gaps = 0;
    // The fixture has two designed levels, so 3 is the first random one.
    for (int level = 3; level < 60; ++level) {
      SCOPED_TRACE(level);
      Built b(f.content, level);
      ASSERT_NE(b.level, nullptr);
      const auto* lr = b.level->GetObject().GetComponent<LevelRandom>();
      ASSERT_NE(lr, nullptr);
      const LevelRandom::Plan& plan = lr->GetPlan();
      const int T = plan.W + plan.B;
      EXPECT_GE(T, 4);
      EXPECT_LE(T, 7);
      EXPECT_NE(plan.positions.front(), LevelRandom::SegmentType::Invest);
      Expected e = Replay(level, withSegments);
      std::vector<std::string> names;
      std::vector<bool> mirrored;
      for (const Segment* s : b.level->Segments()) {
        names.push_back(s->contentName);
        mirrored.push_back(s->isMirrored);
      }
      EXPECT_EQ(names, e.names);
      EXPECT_EQ(mirrored, e.mirrored);
      std::vector<std::pair<std::string, std::string>> stocks;
      // Finds the company id from the address. This works because the segments point at the stock
      // data owned by the content and hold no copies.
      auto id = [&](const StockData* d) {
        for (const auto& [k, v] : f.content.companies)
          if (v.get() == d) return k;
        return std::string("none");
      };
      for (const SegmentInvest* si : b.level->GetObject().GetComponentsInChildren<SegmentInvest>())
        stocks.emplace_back(id(si->left), id(si->right));
      EXPECT_EQ(stocks, e.stocks);
      std::vector<int> variations;
      for (const Segment* s : b.level->Segments())
        if (s->contentName == "straight") variations.push_back(s->GetObject().GetComponentInChildren<RandomElements>()->ActiveVariation());
      EXPECT_EQ(variations, e.variations);
      if (!withSegments) gaps += plan.W;
      // The 2 stands for start and goal. With W = 2 and B = 5 a track has 9 segments, or 7 when
      // the world offers none.
      EXPECT_EQ(static_cast<int>(names.size()), T + 2 - (withSegments ? 0 : plan.W));
    }
    if (!withSegments) {
      EXPECT_GT(gaps, 0) << "the levels tried should include world positions";
    }
  }
}

TEST(LevelRandom, HeadingStaysInsideTheCone) {
  Loaded f;
  // Ends turned 30 degrees to the right.
  const float a = glm::radians(30.0f);
  // The last leg points along (sin 30, cos 30), so the path runs through about (5, 18.66) and (10,
  // 27.32). Doubled braces are how fmt writes a single one.
  f.assets.files["segments/turn.json"] = fmt::format(
      R"({{"kind": "normal", "path": [[0,0,0],[0,0,10],[{},0,{}],[{},0,{}]]}})", 10 * std::sin(a), 10 + 10 * std::cos(a),
      20 * std::sin(a), 10 + 20 * std::cos(a));
  // No designed levels and one ordinary segment, so the turn is the only thing the catalogue
  // offers to a random track.
  f.assets.SetDesignedLevels(0, R"(["turn"])");
  ASSERT_TRUE(f.Load());
  fixture::RegisterRecipes();
  ScopedLevelContent active(f.content);
  engine::Scene scene;
  const engine::TemplateRef turn("Segment", nlohmann::json{{"segment", "turn"}});
  // Folds the angle into the short range around zero, so that a left turn reads as -30 and not as
  // 330.
  auto yaw = [](const glm::quat& q) { return KovraBase::MiscMath::GetShortAngle(engine::QuatToEuler(q).y); };
  std::set<int> fromZero;
  for (int level = 1; level <= 40; ++level) {
    // Called for its side effect: it reseeds the shared generator, here with 101 x 21 up to 140 x
    // 21, so each round has its own draws.
    f.content.generator.GetLevelFab(100 + level, LevelType::Normal);
    engine::Object& root = scene.CreateObject("level");
    // No frame is run in this test. The component serves only to call CreateSegment directly with
    // a chosen heading.
    LevelRandom& lr = root.AddComponent<LevelRandom>(&f.content);
    // From heading 0 both layouts are allowed.
    fromZero.insert(static_cast<int>(std::lround(yaw(lr.CreateSegment(turn, glm::quat(1, 0, 0, 0))))));
    // From 30 degrees to the right only the mirror is allowed: back to 0, one draw spent.
    KovraBase::SeededRandom* rng = f.content.generator.LevelRandom();
    // A copy taken after the first segment's draws. Moving it on by one and comparing the next
    // values shows how many draws the second segment used.
    KovraBase::SeededRandom shadow = *rng;
    // Turning right again would end at 30 + 30 = 60 degrees, outside the 45-degree cone, while the
    // mirror ends at 30 - 30 = 0.
    const glm::quat h = engine::EulerToQuat(glm::vec3(0, 30, 0));
    EXPECT_NEAR(yaw(lr.CreateSegment(turn, h)), 0.0f, 0.5f);
    // A new segment is added as the last child of the level, so this is the one created just
    // above.
    EXPECT_TRUE(root.Child(root.ChildCount() - 1).GetComponent<Segment>()->isMirrored);
    shadow.Next();
    EXPECT_EQ(rng->Next(), shadow.Next()) << "exactly one draw for a single allowed layout";
    // Destroy alone leaves the object pending. The flush removes it before the next round makes
    // its own level.
    scene.Destroy(&root);
    scene.FlushDestroyed();
  }
  // Rounding to whole degrees lets equal turns fall together in the set. Both values must turn up
  // over the 40 seeds, or the choice would not be random.
  EXPECT_EQ(fromZero, (std::set<int>{-30, 30}));
}

TEST(LevelRandom, SingleBasePairServesEveryInvestmentStop) {
  Loaded f;
  ASSERT_TRUE(f.Load());
  // Counts the levels with two stops, since only those show the one pair being used again within a
  // level.
  int twoStops = 0;
  for (int level = 3; level < 80; ++level) {
    Built b(f.content, level);
    std::vector<SegmentInvest*> inv = b.level->GetObject().GetComponentsInChildren<SegmentInvest>();
    for (SegmentInvest* si : inv) {
      // The comparison of the two tests is an exclusive or: it fails when alpha stands on both
      // sides as well as when it stands on neither.
      const StockData* alpha = f.content.companies.at("a").get();
      // One side is the good company of the Base pair, the other one of its bads; never Batch_01.
      EXPECT_TRUE((si->left == alpha) != (si->right == alpha));
      const StockData* other = si->left == alpha ? si->right : si->left;
      EXPECT_TRUE(other == f.content.companies.at("b").get() || other == f.content.companies.at("c").get());
      ASSERT_TRUE(si->gate.Get());
      EXPECT_EQ(si->gate.Get()->leftPart.Get()->Stock(), si->left);
      // The gate works out the good half from the ranges and not from the pair. Alpha's best case
      // of 60 beats the -5 of b and the 0 of c, so both ways must agree.
      EXPECT_TRUE(si->gate.Get()->leftPart.Get()->IsGood() == (si->left == alpha));
    }
    if (inv.size() == 2) ++twoStops;
  }
  EXPECT_GT(twoStops, 0);
}

TEST(Gate, GoodHalfHasTheStrictlyHigherBestCase) {
  StockData hi, lo, same;
  // A range is the worst case followed by the best, and the best decides: 50 against 20 for the
  // first pair. The worst cases differ too, so that a gate comparing those would be caught on the
  // tie.
  hi.percentChange = {0, 50};
  lo.percentChange = {-10, 20};
  same.percentChange = {-5, 50};
  struct Case {
    const StockData* left;
    const StockData* right;
    bool leftGood;
  };
  // On the tie of 50 and 50 the left half is not strictly higher, so the right half counts as
  // good. With one stock missing, a lone left half is good and a lone right half is not.
  const Case cases[] = {{&hi, &lo, true}, {&lo, &hi, false}, {&hi, &same, false}, {&hi, nullptr, true}, {nullptr, &lo, true}};
  fixture::RegisterRecipes();
  for (const Case& c : cases) {
    engine::Scene scene;
    engine::Object* o = scene.Instantiate("StockGate");
    ASSERT_NE(o, nullptr);
    Gate& g = *o->GetComponent<Gate>();
    g.Init(c.left, c.right);
    // The flag is checked only for a half that has a stock, so the test makes no demand on the
    // empty one.
    if (c.left) {
      EXPECT_EQ(g.leftPart.Get()->IsGood(), c.leftGood);
    }
    if (c.right) {
      EXPECT_EQ(g.rightPart.Get()->IsGood(), !c.leftGood);
    }
    EXPECT_EQ(g.leftPart.Get()->Stock(), c.left);
  }
}

// Recipes may be called with any arguments: wrong types fall back to the defaults.
TEST(TrackObjects, OddArgumentsFallBackToDefaults) {
  fixture::RegisterRecipes();
  engine::Scene scene;
  struct Case {
    const char* recipe;
    const char* args;
  };
  // Each entry gives a known field the wrong type, or in the last case an array where an object is
  // expected. No content is active here, so Segment and Level must also produce an object without
  // any level data.
  const Case cases[] = {
      {"GoalStairs", R"({"levelWin": "yes", "steps": "many"})"}, {"SlotMachine", R"({"values": [5, "ten", 2.5, -3]})"},
      {"Enemy", R"({"animation": 7, "speed": "fast"})"},       {"Money", R"({"value": [1]})"},
      {"TaxGate", R"({"tax": "a lot"})"},                       {"Prop", R"({"prop": 3})"},
      {"Segment", R"({"segment": null})"},                      {"Level", R"([1, 2])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recipe);
    engine::Object* o = nullptr;
    // The assignment sits inside the macro, so after an exception the pointer is still null and
    // the next check fails too.
    EXPECT_NO_THROW(o = scene.Instantiate(c.recipe, nullptr, glm::vec3(0), glm::quat(1, 0, 0, 0), nlohmann::json::parse(c.args)));
    EXPECT_NE(o, nullptr);
  }
  // The objects of all cases stay in the one scene, which lets these lookups find them after the
  // loop.
  EXPECT_NE(scene.FindObject("GoalStairs")->FindDeep("LevelWinSpawn"), nullptr);
  // A bad entry is dropped on its own and not the whole list: "ten" and 2.5 go, 5 and -3 stay in
  // their order. The tax falls back to -20.
  EXPECT_EQ(scene.FindFirst<ObstacleSlotMachine>()->possibleValues, (std::vector<int32_t>{5, -3}));
  EXPECT_FLOAT_EQ(scene.FindFirst<TaxGate>()->Tax(), -20.0f);
}

TEST(Segment, MirroringTwiceRestoresAndLeavesFloorAndPathInPlace) {
  Loaded f;
  // The bends, the side offsets, the walking enemy and the random group give the mirror something
  // to change in each kind of data that the snapshot reads.
  f.assets.files["segments/busy.json"] = R"({"kind": "normal", "path": [[0,0,0],[3,1,10],[-2,0,20],[0,0,30]], "objects": [
      {"kind": "Money", "at": 3, "x": 1.5, "yaw": 20},
      {"kind": "Enemy", "at": 12, "x": -2, "animation": "WalkStraight", "walk": 1.5},
      {"kind": "Wall", "pos": [2, 0, 15], "length": 3, "width": 1},
      {"kind": "RandomElements", "variations": [[{"kind": "Money", "at": 20, "x": 2}], [{"kind": "Negative", "at": 20, "x": -2}]]}]})";
  ASSERT_TRUE(f.Load());
  fixture::RegisterRecipes();
  ScopedLevelContent active(f.content);
  engine::Scene scene;
  engine::Object* o = scene.Instantiate("Segment", nullptr, glm::vec3(0), glm::quat(1, 0, 0, 0), nlohmann::json{{"segment", "busy"}});
  Segment& s = *o->GetComponent<Segment>();
  s.Spline()->GetObject().SetLocalPosition(glm::vec3(0.25f, 0, 0));  // a path object off centre stays put
  // Collects path points, the positions of direct children and the tracers' offsets as plain
  // numbers. The comparison is exact, which works because changing a sign twice loses nothing, and
  // a zero that became minus zero still compares equal.
  auto snapshot = [&] {
    std::vector<float> v;
    for (const engine::SplinePoint& p : s.Spline()->Points()) v.insert(v.end(), {p.position.x, p.position.y, p.position.z});
    for (size_t i = 0; i < o->ChildCount(); ++i) {
      const glm::vec3 p = o->Child(i).LocalPosition();
      v.insert(v.end(), {p.x, p.y, p.z});
    }
    for (auto* t : o->GetComponentsInChildren<engine::SplineTracer>(true)) v.insert(v.end(), {t->MotionOffset().x, t->MotionOffset().y});
    return v;
  };
  const std::vector<float> before = snapshot();
  const glm::vec3 wall = o->Find("Wall")->LocalPosition();
  s.Mirror();
  EXPECT_TRUE(s.isMirrored);
  // Only the sideways part changes sign: the second path point goes from (3, 1, 10) to (-3, 1,
  // 10).
  EXPECT_FLOAT_EQ(s.Spline()->GetPoint(1).position.x, -3.0f);
  EXPECT_FLOAT_EQ(s.Spline()->GetPoint(1).position.y, 1.0f);
  EXPECT_FLOAT_EQ(o->Find("Wall")->LocalPosition().x, -wall.x);
  // The points inside the path are mirrored, so the path object itself must not move. The offset
  // of 0.25 would show up as -0.25 if it did.
  EXPECT_EQ(s.Spline()->GetObject().LocalPosition(), glm::vec3(0.25f, 0, 0));
  EXPECT_EQ(s.floor.Get()->GetObject().LocalPosition(), glm::vec3(0.0f));
  // Makes sure the snapshot notices a mirror at all, as otherwise the last comparison would prove
  // nothing.
  EXPECT_NE(snapshot(), before);
  s.Mirror();
  EXPECT_EQ(snapshot(), before);
}

// In a designed level the mirror moves the direct children of a listed segment, here the money
// from 2 to -2, but the objects inside a variation end at their authored place and turn.
TEST(Level, ListedSegmentsMirrorButTheirVariationsEndAsAuthored) {
  Loaded f;
  f.assets.files["segments/straight.json"] = R"({"kind": "normal", "path": [[0,0,0],[0,0,30]], "objects": [
      {"kind": "Money", "at": 5, "x": 2},
      {"kind": "RandomElements", "variations": [[{"kind": "Negative", "pos": [1.5, 0, 20], "yaw": 30}]]}]})";
  ASSERT_TRUE(f.Load());
  Built b(f.content, 2);  // level 2 lists "straight" as mirrored
  Segment* s = b.level->Segments()[1];
  ASSERT_TRUE(s->isMirrored);
  EXPECT_FLOAT_EQ(s->GetObject().Find("Money")->LocalPosition().x, -2.0f);
  // The path goes through child names: the group, its variation and then the object, which is
  // named after its kind.
  engine::Object* piece = s->GetObject().Find("RandomElements/Variation/Negative");
  ASSERT_NE(piece, nullptr);
  EXPECT_FLOAT_EQ(piece->LocalPosition().x, 1.5f);
  EXPECT_NEAR(engine::QuatToEuler(piece->LocalRotation()).y, 30.0f, 0.01f);

  Built random(f.content, 30);  // random levels mirror variations once
  for (Segment* rs : random.level->Segments()) {
    if (rs->contentName != "straight") continue;
    engine::Object* p = rs->GetObject().Find("RandomElements/Variation/Negative");
    // The random level differs from the listed one here: the variation follows its segment, so 1.5
    // becomes -1.5 exactly when the segment is mirrored.
    EXPECT_FLOAT_EQ(p->LocalPosition().x, rs->isMirrored ? -1.5f : 1.5f);
  }
}

// HideCheckpoint leaves the checkpoint alone on a segment that also has a crash checkpoint. A
// slope counts as downward only when it drops by more than 2 units.
TEST(Segment, HideCheckpointAndDownwardSlope) {
  Loaded f;
  f.assets.files["segments/both.json"] = R"({"kind": "normal", "path": [[0,0,0],[0,-1,10],[0,-2,20]], "objects": [
      {"kind": "Checkpoint", "at": 2}, {"kind": "CrashCheckpoint", "at": 4}]})";
  f.assets.files["segments/steep.json"] = R"({"kind": "normal", "path": [[0,0,0],[0,-2.5,20]], "objects": [{"kind": "Checkpoint", "at": 2}]})";
  ASSERT_TRUE(f.Load());
  fixture::RegisterRecipes();
  ScopedLevelContent active(f.content);
  engine::Scene scene;
  struct Case {
    const char* segment;
    bool checkpointVisible;
    bool downward;
  };
  // The segment "both" drops by exactly 2 and so is not downward, "steep" drops by 2.5 and is, and
  // "start" is flat.
  for (const Case& c : {Case{"both", true, false}, Case{"steep", false, true}, Case{"start", false, false}}) {
    SCOPED_TRACE(c.segment);
    engine::Object* o = scene.Instantiate("Segment", nullptr, glm::vec3(0), glm::quat(1, 0, 0, 0), nlohmann::json{{"segment", c.segment}});
    Segment& s = *o->GetComponent<Segment>();
    s.HideCheckpoint();
    EXPECT_EQ(o->GetComponentInChildren<Checkpoint>(true)->GetObject().ActiveSelf(), c.checkpointVisible);
    EXPECT_EQ(s.HasDownWardSlope(), c.downward);
  }
}

// A chain of two joined paths: pieces continue across the join, stop before the end path.
TEST(WorldEnvironment, PlacesAcrossJoinsAndHidesWhatRunsPastTheTrack) {
  fixture::RegisterRecipes();
  engine::Scene scene;
  // Makes a straight path of 10 units along z with two points, so point 0 is its start and point 1
  // its end.
  auto path = [&](const char* name, float z0) -> engine::SplinePath& {
    auto& p = scene.CreateObject(name).AddComponent<engine::SplinePath>();
    p.SetPoints({{glm::vec3(0, 0, z0)}, {glm::vec3(0, 0, z0 + 10)}});
    return p;
  };
  engine::SplinePath& a = path("a", 0);
  engine::SplinePath& b = path("b", 10);
  engine::SplinePath& end = path("end", 20);
  // Ties the end of x to the start of y through one node. The placement needs these nodes to find
  // its way from one path to the next.
  auto join = [&](engine::SplinePath& x, engine::SplinePath& y) {
    auto& n = scene.CreateObject("join").AddComponent<engine::JunctionNode>();
    n.AddConnection(x, 1);
    n.AddConnection(y, 0);
  };
  join(a, b);
  join(b, end);
  engine::Object& strip = scene.CreateObject("strip");
  auto& env = strip.AddComponent<WorldEnvironment>();
  // The z value is the distance along the strip, while x and y are the offset from the track at
  // that point. The first two share z 4 to show that pieces at equal distance both stay on the
  // same spot.
  const glm::vec3 pieces[] = {{2, 0, 4}, {-2, 1, 4}, {1, 0, 13}, {0, 0, 25}};
  for (const glm::vec3& p : pieces) scene.CreateObject("piece", &strip).SetLocalPosition(p);
  // Marks the length of the strip and is no piece itself: it is switched off and appears in
  // neither count.
  engine::Object& endMarker = scene.CreateObject("end", &strip);
  endMarker.SetLocalPosition(glm::vec3(0, 0, 30));
  env.end = engine::Ref<engine::Object>(&endMarker);
  double percent = 0.1;  // starts 1 unit into a
  // The strip starts at 1, so its pieces belong at 5, 5, 14 and 26. Only 0 to 20 lies before the
  // end path, so the last piece is hidden, and null comes back because the strip's end at 31 is
  // past it too.
  engine::SplinePath* next = env.PositionElements(&a, percent, &end);
  EXPECT_EQ(next, nullptr);
  EXPECT_NEAR(strip.Child(0).Position().x, 2.0f, 1e-3f);
  EXPECT_NEAR(strip.Child(0).Position().z, 5.0f, 1e-3f);
  EXPECT_NEAR(strip.Child(1).Position().z, 5.0f, 1e-3f);  // same z, same point of the track
  EXPECT_NEAR(strip.Child(1).Position().x, -2.0f, 1e-3f);
  EXPECT_NEAR(strip.Child(1).Position().y, 1.0f, 1e-3f);
  EXPECT_NEAR(strip.Child(2).Position().z, 14.0f, 1e-3f);  // over the join: on b
  EXPECT_TRUE(strip.Child(2).ActiveSelf());
  EXPECT_FALSE(strip.Child(3).ActiveSelf());  // would need the end path
  EXPECT_FALSE(endMarker.ActiveSelf());
  EXPECT_EQ(env.placedCount, 3);
  EXPECT_EQ(env.hiddenCount, 1);
}

TEST(RandomElements, OneDrawPerGroupEvenWithOneVariation) {
  engine::Scene scene;
  engine::Object& g = scene.CreateObject("group");
  auto& re = g.AddComponent<RandomElements>();
  engine::Object& v = scene.CreateObject("v", &g);
  scene.CreateObject("piece", &v).SetLocalPosition(glm::vec3(1, 0, 3));
  // Two generators with the same seed: one goes into the group, the other is moved on by hand for
  // comparison.
  KovraBase::SeededRandom rng(7), ref(7);
  // The true asks for the mirrored form, which turns the piece's x from 1 into -1.
  re.Init(rng, true);
  // One variation leaves nothing to choose, yet a draw is still taken. The number of draws
  // therefore depends on the count of groups and not on what they hold.
  ref.Next();
  EXPECT_EQ(rng.Next(), ref.Next());
  EXPECT_TRUE(v.ActiveSelf());
  EXPECT_FLOAT_EQ(v.Child(0).LocalPosition().x, -1.0f);
}

TEST(Level, FirstFrameLaysOutConnectsAndDresses) {
  Loaded f;
  // Checkpoints on the second and the third segment: only the second one's is hidden.
  f.assets.files["segments/straight.json"] = fixture::Straight("normal", R"({"kind": "Checkpoint", "at": 25})");
  f.assets.files["segments/invest.json"] =
      fixture::Straight("invest", R"({"kind": "StockGate", "at": 10}, {"kind": "Checkpoint", "at": 45})", 50.0f);
  ASSERT_TRUE(f.Load());
  Built b(f.content, 1);
  ASSERT_NE(b.level, nullptr);
  std::vector<Segment*> segs = b.level->Segments();
  // Level 1 is start, straight, invest and goal.
  ASSERT_EQ(segs.size(), 4u);
  EXPECT_EQ(b.level->World(), f.content.FindWorld("w0"));
  EXPECT_NE(b.level->GoalSegment(), nullptr);
  // Passing true includes inactive objects, without which a hidden checkpoint would not be found
  // and the lookup would give null.
  auto checkpointShown = [&](size_t i) {
    return segs[i]->GetObject().GetComponentInChildren<Checkpoint>(true)->GetObject().ActiveSelf();
  };
  EXPECT_TRUE(checkpointShown(0));
  EXPECT_FALSE(checkpointShown(1));
  EXPECT_TRUE(checkpointShown(2));
  for (size_t i = 0; i + 1 < segs.size(); ++i) {
    const engine::SplinePath& from = *segs[i]->Spline();
    const engine::SplinePath& to = *segs[i + 1]->Spline();
    // Checks the gap between the two ends as well as the node below, because paths can be joined
    // by a node and still lie apart.
    EXPECT_LT(glm::length(from.Evaluate(1.0).position - to.Evaluate(0.0).position), 1e-3f);
    engine::JunctionNode* node = from.NodeAt(static_cast<int>(from.PointCount()) - 1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->FirstOtherThan(&from).path.Get(), &to);
  }
  // Four segments have three joins, and nothing is attached after the goal.
  EXPECT_EQ(b.level->GetObject().GetComponentsInChildren<SegmentConnection>().size(), 3u);
  engine::Object* env = b.level->GetObject().Find("Environment");
  ASSERT_NE(env, nullptr);
  // Start attraction, attraction and goal floor make three. The segments are flat and get no crash
  // floor, so anything more comes from the strips.
  EXPECT_GT(env->ChildCount(), 3u);
  EXPECT_EQ(b.level->GetObject().GetComponent<LevelRandom>(), nullptr);
}

// The goal takes its level-win set from the save's win-vehicle index, handed to the level as a
// value before the build (the level never looks the save manager up).
TEST(Level, GoalPicksTheWinSetOfTheGivenWinVehicleIndex) {
  Loaded f;
  ASSERT_TRUE(f.Load());
  // The content keeps only a pointer to this object, so it has to stay alive for as long as levels
  // are built from it.
  Variables tuning;
  tuning.level.levelWins = {engine::TemplateRef("Heli"), engine::TemplateRef("Rocket"), engine::TemplateRef("Bike")};
  f.content.variables = &tuning;
  struct Case { int32_t index; const char* win; };
  // The index wraps around the three templates in both directions: 4 lands on 1 and -1 lands on 2,
  // so a number outside the list still gives a valid set.
  for (Case c : {Case{0, "Heli"}, Case{1, "Rocket"}, Case{2, "Bike"}, Case{4, "Rocket"}, Case{-1, "Bike"}}) {
    SCOPED_TRACE(c.index);
    // Has to be set before Built, since the goal takes its template while the level is being made.
    f.content.generator.SetWinVehicleIndex(c.index);
    Built b(f.content, 1);
    ASSERT_NE(b.level, nullptr);
    ASSERT_NE(b.level->GoalSegment(), nullptr);
    EXPECT_EQ(b.level->GoalSegment()->levelWinTemplate.Recipe(), c.win);
  }
}

// The dressing draws from its own generator seeded with the level number, in the listed order:
// start attraction, the investment stop and its attraction, goal floor, crash floors, strips.
TEST(Level, EnvironmentDrawsFromTheLevelNumberInOrder) {
  Loaded f;
  f.assets.files["worlds/props.json"] =
      R"({"props": {"tree": {"parts": [{"shape": "cone", "color": "#00ff00", "size": [1,2,1]}]}, "bush": {"parts": [{"shape": "sphere", "color": "#00aa00", "size": [1,1,1]}]}}})";
  f.assets.files["worlds/strips.json"] = R"({"strips": {"row": {"length": 10, "pieces": [{"prop": "tree", "at": [5, 0, 2]}]}, "wide": {"length": 25, "pieces": [{"prop": "bush", "at": [-6, 0, 20]}]}}})";
  // Levels 1, 2 and 3 are in w0, and 7 and 8 are in w1, so these two worlds are enough.
  // Attractions and start attractions list the two props in opposite order, which helps to tell a
  // swapped pair of draws apart.
  for (const char* w : {"w0", "w1"})
    f.assets.files[std::string("worlds/") + w + ".json"] =
        R"({"sky": {"top": "#3366ff", "horizon": "#ddeeff"}, "floor": {"color": "#cccccc"}, "pathEnvironments": ["row", "wide"], "goalFloors": ["tree", "bush"], "crashFloors": ["tree"], "attractions": ["bush", "tree"], "startAttractions": ["tree", "bush"], "segments": ["themed"]})";
  ASSERT_TRUE(f.Load());
  for (int level : {1, 2, 3, 7, 8}) {
    SCOPED_TRACE(level);
    Built b(f.content, level);
    const auto& log = b.level->EnvironmentLog();
    // The seed is the plain level number, not the number times 21 that the track uses.
    KovraBase::SeededRandom r(level);
    std::vector<std::string> expected = {std::vector<std::string>{"tree", "bush"}[static_cast<size_t>(r.Next(0, 2))]};
    const size_t stops = b.level->GetObject().GetComponentsInChildren<SegmentInvest>().size();
    // This draw chooses the stop for the attraction. Its result is not checked, but it has to be
    // taken even with a single stop, or the attraction and all later names would be one draw out.
    r.Next(0, static_cast<int>(stops));
    expected.push_back(std::vector<std::string>{"bush", "tree"}[static_cast<size_t>(r.Next(0, 2))]);
    expected.push_back(std::vector<std::string>{"tree", "bush"}[static_cast<size_t>(r.Next(0, 2))]);
    // The log's own length says how many strips were laid. All segments are flat, so no crash
    // floor comes between the goal floor and the strips, and a log with fewer than three entries
    // fails in the comparison below.
    for (size_t i = expected.size(); i < log.size(); ++i) expected.push_back(r.Next(0, 2) == 0 ? "row" : "wide");
    std::vector<std::string> got;
    for (const auto& e : log) got.push_back(e.what);
    EXPECT_EQ(got, expected);
  }
}

// The lists for attractions, floors and strips are empty here. The Environment object is still
// made, so code that looks it up by name finds it.
TEST(Level, WorldWithoutDressingGetsOnlyTheEmptyEnvironment) {
  Loaded f;
  f.assets.files["worlds/w0.json"] = Assets::World(true, false);
  ASSERT_TRUE(f.Load());
  Built b(f.content, 1);
  engine::Object* env = b.level->GetObject().Find("Environment");
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(env->ChildCount(), 0u);
  EXPECT_TRUE(b.level->EnvironmentLog().empty());
}

TEST(Level, BonusLevelUsesTheBonusWorld) {
  Loaded f;
  ASSERT_TRUE(f.Load());
  // Level 9 would be in w1 as a normal level, so getting wb shows that the type decides and the
  // number does not.
  Built b(f.content, 9, LevelType::Bonus);
  EXPECT_TRUE(b.level->IsBonusLevel());
  EXPECT_EQ(b.level->World(), f.content.FindWorld("wb"));
}

TEST(LevelContent, BadContentIsReportedWithFileAndField) {
  struct Case {
    const char* file;
    const char* text;
    const char* expectedInMessage;
  };
  // Each entry replaces one file of otherwise valid content and names a piece of text that the
  // message must contain. The message may hold more errors than this one.
  const Case cases[] = {
      {"segments/straight.json", R"({"kind": "normal", "path": [[0,0,0]]})", "segments/straight.json: path"},
      {"segments/straight.json", R"({"kind": "normal", "path": [[0,0,0],[0,0,9]], "objects": [{"kind": "Monney", "at": 1}]})", "objects[0].kind"},
      {"segments/straight.json", R"({"kind": "normal", "path": [[0,0,0],[0,0,9]], "objects": [{"kind": "Money", "at": 1, "valeu": 3}]})", "valeu"},
      {"segments/goal.json", R"({"kind": "goal", "path": [[0,0,0],[0,0,9]], "objects": [{"kind": "GoalStairs", "at": 1, "steps": 3}]})", "steps"},
      {"segments/invest.json", R"({"kind": "invest", "path": [[0,0,0],[0,0,9]]})", "StockGate"},
      {"levels/l1.json", R"({"segments": ["straight", "goal"]})", "start segment first"},
      {"levels/l1.json", R"({"segments": ["start", "nowhere", "goal"]})", "nowhere"},
      {"worlds/w1.json", R"({"sky": {"top": "#123456", "horizon": "blue"}, "floor": {"color": "#cccccc"}, "pathEnvironments": [], "goalFloors": [], "crashFloors": [], "attractions": [], "startAttractions": [], "segments": []})", "sky.horizon"},
      {"worlds/w2.json", R"({"sky": {"top": "#123456", "horizon": "#123456"}, "floor": {"color": "#cccccc"}, "pathEnvironments": ["nope"], "goalFloors": [], "crashFloors": [], "attractions": [], "startAttractions": [], "segments": ["start"]})", "normal segment"},
      {"worlds/strips.json", R"({"strips": {"row": {"length": 0, "pieces": []}}})", "length"},
      {"stocks/stocks.json", R"({"companies": {}, "pairs": [{"group": "Batch_01", "good": "x", "bads": []}]})", "group Base"},
      // A pair naming a company that is not listed; a range whose worst case is above its best.
      {"stocks/stocks.json", R"({"companies": {"a": {"company": "Alpha", "backColor": "#ff0000", "percentChange": [10, 60], "logo": []}},
          "pairs": [{"group": "Base", "good": "a", "bads": ["zeta"]}]})",
       "assets/stocks/stocks.json: pairs[0].bads"},
      {"stocks/stocks.json", R"({"companies": {"a": {"company": "Alpha", "backColor": "#ff0000", "percentChange": [60, 10], "logo": []},
          "b": {"company": "Beta", "backColor": "#00ff00", "percentChange": [-5, -50], "logo": []}},
          "pairs": [{"group": "Base", "good": "a", "bads": ["b"]}]})",
       "assets/stocks/stocks.json: companies.a.percentChange"},
      // A world worlds.json names without its file is worlds.json's mistake.
      {"worlds/worlds.json", R"({"worlds": ["w0", "nowhere"], "bonusWorld": "wb"})",
       "assets/worlds/worlds.json: worlds[1]: expected the name of a world file in assets/worlds, got \"nowhere\""},
      {"worlds/worlds.json", R"({"worlds": ["w0"], "bonusWorld": "../levels/l1"})", "worlds.json: bonusWorld"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A fresh set of files for each case, so that one mistake cannot carry over into the next.
    Assets a;
    a.files[c.file] = c.text;
    LevelContent content;
    engine::ContentErrors errors;
    EXPECT_FALSE(a.Load(content, errors));
    EXPECT_NE(errors.Text().find(c.expectedInMessage), std::string::npos) << errors.Text();
  }
}

// Counts, sizes and lengths have upper bounds: a few zeros too many is an error naming the
// file and field, found at once, not a level of millions of objects.
TEST(LevelContent, CountsSizesAndLengthsAreBounded) {
  struct Case {
    const char* object;    // one object of segments/straight.json
    const char* expected;  // in the error text
  };
  // The large counts fit into 32 bits, so it is the limit that must reject them and not a failed
  // number conversion. Lists have a lower limit too: missing or empty values, and a walking path
  // of only one point, are refused.
  const Case cases[] = {
      {R"({"kind": "Money", "at": 1, "line": {"count": 2000000000, "step": 1}})",
       "assets/segments/straight.json: objects[0].line.count: expected a whole number from 1 to 200"},
      {R"({"kind": "Money", "at": 1, "line": {"count": 10000000, "step": 1}})", "objects[0].line.count"},
      {R"({"kind": "Money", "at": 1, "curve": {"count": 10000000, "step": 1, "amplitude": 1}})", "objects[0].curve.count"},
      {R"({"kind": "Money", "at": 1, "curve": {"count": 5, "step": 1, "amplitude": 1, "waves": 1000000}})", "objects[0].curve.waves"},
      {R"({"kind": "Money", "at": 1, "line": {"count": 3, "step": 1e9}})", "objects[0].line.step"},
      {R"({"kind": "Money", "at": 1e9})", "objects[0].at"},
      {R"({"kind": "Money", "at": 1, "value": 2000000000})", "objects[0].value"},
      {R"({"kind": "RedFloor", "at": 1, "length": 1e7, "width": 3})", "objects[0].length"},
      {R"({"kind": "Wall", "at": 1, "length": 3, "width": 1, "height": 1e6})", "objects[0].height"},
      {R"({"kind": "TaxGate", "at": 1, "width": 1e30})", "objects[0].width"},
      {R"({"kind": "Enemy", "at": 1, "animation": "WalkCircle", "walk": 1e6})", "objects[0].walk"},
      {R"({"kind": "JumpPad", "at": 1, "distance": 1e6})", "objects[0].distance"},
      {R"({"kind": "SlotMachine", "at": 1, "values": [5, 2000000000]})", "objects[0].values"},
      {R"({"kind": "SlotMachine", "at": 1})", "assets/segments/straight.json: objects[0].values: expected a list of 1 to"},
      {R"({"kind": "SlotMachine", "at": 1, "values": []})", "objects[0].values"},
      {R"({"kind": "Multiplier", "at": 1, "pitches": []})", "assets/segments/straight.json: objects[0].pitches: expected a list of 1 to"},
      {R"({"kind": "Multiplier", "at": 1, "pitches": [0, "up"]})", "objects[0].pitches"},
      {R"({"kind": "Enemy", "at": 1, "animation": "WalkStraight", "path": [[0, 0, 0]]})",
       "assets/segments/straight.json: objects[0].path: expected a list of 2 to"},
      {R"({"kind": "Enemy", "at": 1, "path": [[0, 0, 0], [1, 0]]})", "objects[0].path"},
      {R"({"kind": "Money", "pos": [0, 0, 1e30]})", "objects[0].pos"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    Assets a;
    a.files["segments/straight.json"] = fixture::Straight("normal", c.object);
    LevelContent content;
    engine::ContentErrors errors;
    EXPECT_FALSE(a.Load(content, errors));
    EXPECT_NE(errors.Text().find(c.expected), std::string::npos) << errors.Text();
  }
  // Many objects, each fine, that together make more than a segment may hold.
  std::string many;
  // Each line of 200 is itself allowed, but twelve of them make 2400 objects, which is over the
  // 2000 that a segment may hold.
  for (int i = 0; i < 12; ++i) many += std::string(i ? ", " : "") + R"({"kind": "Money", "at": 1, "line": {"count": 200, "step": 0.1}})";
  Assets a;
  // Three files are wrong at once, and all three messages are expected from the one load, so
  // loading must go on after the first error.
  a.files["segments/straight.json"] = fixture::Straight("normal", many);
  a.files["segments/goal.json"] = R"({"kind": "goal", "path": [[0,0,0],[0,0,9]], "objects": [{"kind": "GoalStairs", "at": 1, "steps": 1000000}]})";
  // 1e39 is a valid JSON number but larger than a float can hold, so it is refused as a vector and
  // does not turn into infinity.
  a.files["segments/start.json"] = R"({"kind": "start", "path": [[0,0,0],[0,0,1e39]]})";
  LevelContent content;
  engine::ContentErrors errors;
  EXPECT_FALSE(a.Load(content, errors));
  EXPECT_NE(errors.Text().find("assets/segments/straight.json: objects: expected at most 2000 objects"), std::string::npos) << errors.Text();
  EXPECT_NE(errors.Text().find("assets/segments/goal.json: objects[0].steps: expected a whole number from 8 to 100"), std::string::npos)
      << errors.Text();
  EXPECT_NE(errors.Text().find("assets/segments/start.json: path[1].p: expected a vector [x, y, z], got an array"), std::string::npos)
      << errors.Text();
}

// The game's own content.
struct GameContent : ::testing::Test {
  // Runs once for the whole group, because loading the real assets for each test would repeat the
  // same work. The result is stored, and each test checks it first so that it stops with the error
  // text when the load failed.
  static void SetUpTestSuite() {
    content = new LevelContent;
    fixture::RegisterRecipes();
    engine::ContentErrors errors;
    ok = LoadLevelContent(std::filesystem::path(BR_SOURCE_DIR) / "assets", *content, errors);
    text = errors.Text();
  }
  static void TearDownTestSuite() { delete content; }
  // Builds each of the game's segments on its own, as designed.
  template <class Fn>
  static void ForEachSegment(Fn fn) {
    // The segments stand at the origin without rotation, so world positions and segment positions
    // agree. They share one scene and overlap one another there, so a check may compare objects
    // only within the segment it is given.
    fixture::RegisterRecipes();
    ScopedLevelContent active(*content);
    // Lives until the function returns, so fn must not keep pointers to the segments. No frame is
    // run, which leaves all the variations of random groups in place.
    engine::Scene scene;
    for (const auto& [name, def] : content->segments)
      fn(name, *scene.Instantiate("Segment", nullptr, glm::vec3(0), glm::quat(1, 0, 0, 0), nlohmann::json{{"segment", name}}));
  }
  static LevelContent* content;
  static bool ok;
  static std::string text;
};
LevelContent* GameContent::content = nullptr;
bool GameContent::ok = false;
std::string GameContent::text;

TEST_F(GameContent, LoadsWithoutErrorsAndHasEnoughOfEverything) {
  ASSERT_TRUE(ok) << text;
  EXPECT_GE(content->generator.levels.size(), 10u);
  EXPECT_GE(content->generator.collect.size(), 12u);
  EXPECT_GE(content->worlds.worlds.size(), 3u);
  EXPECT_NE(content->worlds.bonusWorld, nullptr);
  // Base and Batch_01 are checked apart, as a good number of pairs in one says nothing about the
  // other.
  EXPECT_GE(content->stockPairs.GetPairsByGroups({StockGroup::Base}).size(), 8u);
  EXPECT_FALSE(content->stockPairs.GetPairsByGroups({StockGroup::Batch_01}).empty());
  for (const WorldData* w : content->worlds.worlds) {
    EXPECT_GE(w->pathEnvironments.size(), 2u) << w->name;
    EXPECT_GE(w->segments.size(), 2u) << w->name;
  }
}

// Attractions stand at the stock gate and start attractions at the end of the start segment:
// both on the centre line, so their parts must leave the running lane free (beside it, or
// high enough to run under).
// Each level brings its world's sky as a look of its own, and takes it away when it goes:
// the renderer uses the first active look, so a rebuilt level must not leave the old one behind.
TEST_F(GameContent, TheLevelOwnsItsWorldsSky) {
  ASSERT_TRUE(ok) << text;
  fixture::RegisterRecipes();
  ScopedLevelContent active(*content);
  engine::Scene scene;
  std::set<const WorldData*> worldsSeen;
  // One level from each of three worlds: number 6 is the first of the second world, and the bonus
  // type brings its own.
  for (auto [levelNr, type] : {std::pair{1, LevelType::Normal}, {6, LevelType::Normal}, {3, LevelType::Bonus}}) {
    LevelBase* level = BuildLevel(scene, content->generator, levelNr, type);
    ASSERT_NE(level, nullptr);
    // The world and its look are read only after this frame.
    scene.Frame(1.0f / 60.0f);
    ASSERT_NE(level->World(), nullptr);
    worldsSeen.insert(level->World());
    const std::vector<engine::RenderSettings*> looks = scene.FindAll<engine::RenderSettings>();
    // Exactly one look must exist. A second one would mean that the level before left its own
    // behind.
    ASSERT_EQ(looks.size(), 1u) << "level " << levelNr;
    EXPECT_EQ(looks[0], &level->Look());
    const engine::RenderEnvironment& sky = level->World()->skybox;
    EXPECT_EQ(looks[0]->environment.skyTop, sky.skyTop) << "level " << levelNr;
    EXPECT_EQ(looks[0]->environment.skyHorizon, sky.skyHorizon);
    EXPECT_EQ(looks[0]->environment.fogEnd, sky.fogEnd);
    scene.Destroy(&level->GetObject());
    // Destroying only marks the level, and the frame carries it out, so the check for no looks
    // comes after it.
    scene.Frame(1.0f / 60.0f);
    EXPECT_TRUE(scene.FindAll<engine::RenderSettings>().empty()) << "the look goes with its level";
  }
  EXPECT_EQ(worldsSeen.size(), 3u) << "city, beach and the bonus world differ, so the test tells them apart";
}

TEST_F(GameContent, AttractionsLeaveTheLaneFree) {
  ASSERT_TRUE(ok) << text;
  const float headroom = 5.0f;
  auto laneHalf = [&](const engine::TemplateRef& segment) {
    return content->FindSegment(segment.Params()["segment"].get<std::string>())->floorWidth * 0.5f;
  };
  auto check = [&](const std::vector<engine::TemplateRef>& props, float half, const char* where) {
    for (const engine::TemplateRef& t : props) {
      const PropDef& def = content->props.at(TemplateName(t));
      for (const PropPart& p : def.parts) {
        // A turned part may reach as far as its largest size in any direction.
        const float reach = p.euler != glm::vec3(0.0f) ? std::max({p.size.x, p.size.y, p.size.z}) * 0.5f : 0.0f;
        // For an unturned part, x 6 with width 2 has its inner edge at 5, which is clear of a lane
        // of half width 4. The absolute value treats both sides of the lane alike.
        const float halfX = reach > 0.0f ? reach : p.size.x * 0.5f;
        const float bottom = p.offset.y - (reach > 0.0f ? reach : p.size.y * 0.5f);
        const bool beside = std::fabs(p.offset.x) - halfX >= half;
        // One of the two is enough: a part beside the lane may reach the ground, and a part over
        // the lane is fine when its underside is at 5 or higher.
        EXPECT_TRUE(beside || bottom >= headroom) << where << " " << TemplateName(t) << ": a part at x " << p.offset.x
                                                  << ", y " << p.offset.y << " stands in the lane";
      }
    }
  };
  // A copy, so that the bonus world can be added for this check without changing the list in the
  // shared content.
  std::vector<const WorldData*> all = content->worlds.worlds;
  all.push_back(content->worlds.bonusWorld);
  for (const WorldData* w : all) {
    SCOPED_TRACE(w->name);
    check(w->attractions, laneHalf(content->generator.invest), "attraction");
    check(w->startAttractions, laneHalf(content->generator.start), "start attraction");
  }
}

// The lowest world height any mesh of the object reaches.
float LowestPoint(const engine::Object& root) {
  // Starts far above anything real, so the first corner replaces it. An object without a mesh
  // returns this value.
  float lowest = 1e9f;
  root.WalkPreOrder(true, [&](const engine::Object& o) {
    for (const engine::MeshRenderer* r : o.GetComponents<engine::MeshRenderer>()) {
      const glm::vec3 h = engine::PrimitiveHalfExtents(r->primitive);
      // Read from right to left: the primitive is scaled to its size, moved by its offset and then
      // placed in the world. Another order would scale the offset as well.
      const glm::mat4 m = o.LocalToWorld() * glm::translate(glm::mat4(1.0f), r->offset) * glm::scale(glm::mat4(1.0f), r->size);
      for (int c = 0; c < 8; ++c) {
        // Three bits of the counter choose the sign on each axis, so 5 gives +x, -y, +z. All eight
        // corners are needed because a turned object may have any of them lowest.
        const glm::vec3 corner((c & 1) ? h.x : -h.x, (c & 2) ? h.y : -h.y, (c & 4) ? h.z : -h.z);
        lowest = std::min(lowest, glm::vec3(m * glm::vec4(corner, 1.0f)).y);
      }
    }
    return true;
  });
  return lowest;
}

// Track objects and the props along the track stand on the floor (height 0): none sinks
// into it, whatever shape its parts have (a rock may bed in a little).
TEST_F(GameContent, TrackObjectsAndPropsStandOnTheFloor) {
  ASSERT_TRUE(ok) << text;
  fixture::RegisterRecipes();
  ScopedLevelContent active(*content);
  engine::Scene scene;
  std::vector<engine::TemplateRef> things;
  // All kinds get the same arguments, with a values list added because a slot machine is made from
  // one.
  for (const char* kind : {"Money", "Negative", "Key", "Multiplier", "Enemy", "SlotMachine", "Surfboard", "MoneyBag",
                           "JumpPad", "Checkpoint", "CrashCheckpoint", "StockGate", "TaxGate", "BonusStartGate"})
    things.emplace_back(kind, nlohmann::json{{"values", {1}}});
  things.emplace_back("Enemy", nlohmann::json{{"animation", "WalkStraight"}});
  for (const auto& [name, strip] : content->strips)
    for (const StripPiece& p : strip.pieces) things.emplace_back("Prop", nlohmann::json{{"prop", p.prop}});
  for (const WorldData* w : content->worlds.worlds)
    for (const auto* list : {&w->attractions, &w->startAttractions})
      for (const engine::TemplateRef& t : *list) things.push_back(t);
  for (const engine::TemplateRef& t : things) {
    engine::Object* o = t.Instantiate(scene);
    ASSERT_NE(o, nullptr) << TemplateName(t);
    // Allows a quarter of a unit below the floor, which leaves room for props that are bedded in
    // slightly.
    EXPECT_GE(LowestPoint(*o), -0.25f) << TemplateName(t) << " " << t.Params().dump();
  }
}

// Mirroring keeps the rotation of a segment's direct children, so a long object turned with
// the path would stand askew on the mirrored segment: long objects lie on straight stretches.
TEST_F(GameContent, LongTrackObjectsLieOnStraightStretches) {
  ASSERT_TRUE(ok) << text;
  const std::set<std::string> longKinds = {"Wall", "RedFloor", "TaxGate", "Checkpoint", "CrashCheckpoint", "StockGate",
                                           "BonusStartGate"};
  ForEachSegment([&](const std::string& name, const engine::Object& seg) {
    // Looks at direct children only, since those are the ones whose rotation the mirror keeps.
    for (size_t i = 0; i < seg.ChildCount(); ++i) {
      const engine::Object& c = seg.Child(i);
      if (!longKinds.count(c.Name())) continue;
      const glm::vec3 f = c.LocalRotation() * glm::vec3(0, 0, 1);
      // The angle is the turn away from +z in the ground plane, zero for an object facing straight
      // along the segment. Five degrees either way are accepted.
      EXPECT_LT(std::fabs(glm::degrees(std::atan2(f.x, f.z))), 5.0f)
          << name << ": " << c.Name() << " at z " << c.LocalPosition().z << " is turned";
    }
  });
}

// The ground area a track object's trigger volumes cover (x and z of the segment).
struct Footprint {
  // Starts inside out, so the first Add sets both corners. An object without colliders keeps these
  // values and overlaps nothing, as the widths come out negative.
  glm::vec2 lo{1e9f}, hi{-1e9f};
  void Add(const glm::vec3& p, float r) {
    lo = glm::min(lo, glm::vec2(p.x, p.z) - r);
    hi = glm::max(hi, glm::vec2(p.x, p.z) + r);
  }
  // Both axes must overlap by more than 0.05, so objects that only touch are accepted: 0 to 1
  // against 0.97 to 2 shares just 0.03. The second component holds z, not height.
  bool Overlaps(const Footprint& o) const {
    return std::min(hi.x, o.hi.x) - std::max(lo.x, o.lo.x) > 0.05f && std::min(hi.y, o.hi.y) - std::max(lo.y, o.lo.y) > 0.05f;
  }
};
Footprint FootprintOf(const engine::Object& root) {
  Footprint f;
  root.WalkPreOrder(true, [&](const engine::Object& o) {
    for (const engine::BoxCollider* c : o.GetComponents<engine::BoxCollider>())
      for (int k = 0; k < 8; ++k) {
        const glm::vec3 h = c->size * 0.5f;
        // The box corners are turned into the world first and then bounded, so a turned box gets
        // the larger upright rectangle around it.
        f.Add(o.TransformPoint(c->center + glm::vec3((k & 1) ? h.x : -h.x, (k & 2) ? h.y : -h.y, (k & 4) ? h.z : -h.z)), 0.0f);
      }
    for (const engine::SphereCollider* c : o.GetComponents<engine::SphereCollider>()) f.Add(o.TransformPoint(c->center), c->radius);
    // A capsule counts as a circle of its radius around its centre, and its height is left out.
    for (const engine::CapsuleCollider* c : o.GetComponents<engine::CapsuleCollider>()) f.Add(o.TransformPoint(c->center), c->radius);
    return true;
  });
  return f;
}

// Pickups and obstacles of a segment do not lie on top of one another, with any variation of
// its random groups shown. Notes over a red floor and anything under a gate arch are meant.
TEST_F(GameContent, TrackObjectsDoNotOverlap) {
  ASSERT_TRUE(ok) << text;
  const std::set<std::string> across = {"RedFloor", "Checkpoint", "CrashCheckpoint", "TaxGate", "StockGate", "GoalStairs",
                                        "BonusStartGate", "Prop", "Path", "Floor", "RandomElements"};
  ForEachSegment([&](const std::string& name, const engine::Object& seg) {
    auto objects = [&](const engine::Object& parent, std::vector<const engine::Object*>& out) {
      for (size_t i = 0; i < parent.ChildCount(); ++i)
        if (!across.count(parent.Child(i).Name())) out.push_back(&parent.Child(i));
    };
    std::vector<const engine::Object*> direct;
    objects(seg, direct);
    // The first layout is the segment without any group, which also covers segments that have
    // none.
    std::vector<std::vector<const engine::Object*>> layouts = {direct};
    for (const RandomElements* g : seg.GetComponentsInChildren<RandomElements>(true))
      for (size_t v = 0; v < g->GetObject().ChildCount(); ++v) {
        // Each variation gets a layout of its own together with the fixed objects, because the
        // variations of one group are not shown at the same time. Two groups with 3 and 2
        // variations give 1 + 3 + 2 = 6 layouts.
        layouts.push_back(direct);
        objects(g->GetObject().Child(v), layouts.back());
      }
    for (const auto& layout : layouts)
      for (size_t i = 0; i < layout.size(); ++i)
        for (size_t j = i + 1; j < layout.size(); ++j) {
          const engine::Object& a = *layout[i];
          const engine::Object& b = *layout[j];
          if (a.Name() == b.Name() && (a.Name() == "Money" || a.Name() == "Negative")) continue;  // lines and curves
          EXPECT_FALSE(FootprintOf(a).Overlaps(FootprintOf(b)))
              << name << ": " << a.Name() << " at z " << a.LocalPosition().z << " lies on " << b.Name() << " at z " << b.LocalPosition().z;
        }
  });
}

TEST_F(GameContent, EveryLevelUpToSixtyBuildsAndHolds) {
  ASSERT_TRUE(ok) << text;
  for (int level = 1; level <= 60; ++level) {
    SCOPED_TRACE(level);
    Built b(*content, level);
    ASSERT_NE(b.level, nullptr);
    std::vector<Segment*> segs = b.level->Segments();
    ASSERT_GE(segs.size(), 3u);
    EXPECT_EQ(segs.front()->contentName, content->generator.start.Params()["segment"].get<std::string>());
    ASSERT_NE(b.level->GoalSegment(), nullptr);
    // The goal must be the last segment of the track, not merely present somewhere on it.
    EXPECT_EQ(&b.level->GoalSegment()->GetObject(), &segs.back()->GetObject());
    EXPECT_GE(b.level->GoalSegment()->steps.size(), static_cast<size_t>(kMinGoalSteps));
    for (size_t i = 0; i + 1 < segs.size(); ++i)
      EXPECT_LT(glm::length(segs[i]->Spline()->Evaluate(1.0).position - segs[i + 1]->Spline()->Evaluate(0.0).position), 1e-2f);
    for (SegmentInvest* si : b.level->GetObject().GetComponentsInChildren<SegmentInvest>()) {
      EXPECT_NE(si->left, nullptr);
      EXPECT_NE(si->right, nullptr);
      ASSERT_NE(si->board.Get(), nullptr);
    }
    // Every floor got its mesh.
    for (Segment* s : segs) EXPECT_FALSE(s->floor.Get()->Mesh().Empty()) << s->contentName;
    if (level > static_cast<int>(content->generator.levels.size())) {
      // At most one and not exactly one, because the segments drawn for a random track need not
      // hold a key.
      EXPECT_LE(b.level->GetObject().GetComponentsInChildren<Key>().size(), 1u);
    }
  }
}

// The props that strips lay beside the track never land on it, not even on the inside of a
// tight bend, where a sideways offset reaches across to the road.
TEST_F(GameContent, StripPropsStayOffTheRoad) {
  ASSERT_TRUE(ok) << text;
  for (int level = 1; level <= 40; ++level) {
    SCOPED_TRACE(level);
    Built b(*content, level);
    // Collects all roads of the level first, because a piece may stand clear of its own segment
    // and still land on a neighbouring one.
    std::vector<std::pair<const engine::SplinePath*, float>> roads;  // path, half width
    for (const Segment* s : b.level->Segments())
      roads.emplace_back(s->Spline(), content->FindSegment(s->contentName)->floorWidth * 0.5f);
    for (const WorldEnvironment* strip : b.level->GetObject().GetComponentsInChildren<WorldEnvironment>()) {
      const engine::Object& root = strip->GetObject();
      for (size_t i = 0; i < root.ChildCount(); ++i) {
        const engine::Object& piece = root.Child(i);
        // Pieces that ran past the end of the track are hidden and were given no place along it.
        if (!piece.ActiveSelf()) continue;
        const glm::vec3 p = piece.Position();
        for (const auto& [path, half] : roads) {
          const glm::vec3 q = path->EvaluatePosition(path->Project(p));
          // Measured on the ground only, so a prop well above or below the road still counts as
          // standing on it.
          const float sideways = glm::length(glm::vec2(p.x - q.x, p.z - q.z));
          // Half a unit of margin beyond the edge: on a floor 8 wide, the piece's origin must be
          // more than 4.5 from the centre line.
          EXPECT_GT(sideways, half + 0.5f) << piece.Name() << " " << piece.GetComponent<PropTag>()->prop << " stands on the road at ("
                                           << p.x << ", " << p.z << ")";
        }
      }
    }
  }
}

TEST_F(GameContent, SameNumberSameTrack) {
  ASSERT_TRUE(ok) << text;
  // Drops the part from "keys kept" onward, so that it plays no role in the comparison. When the
  // words are missing, the whole text is compared.
  auto strip = [](std::string s) { return s.substr(0, s.find("keys kept")); };
  for (int level : {3, 12, 27, 48}) {
    // The first level is complete, first frame included, before the second one reseeds the shared
    // generator, so the two do not take draws from each other.
    Built a(*content, level), b(*content, level);
    EXPECT_EQ(strip(DescribeLevel(*a.level, content->generator)), strip(DescribeLevel(*b.level, content->generator)));
  }
}

}  // namespace

namespace {
// The numbers --describe-level refuses are the command line's (tests/app).
TEST_F(GameContent, DescribeLevelPrintsTheSameLevelTwice) {
  ASSERT_TRUE(ok) << text;
  fixture::RegisterRecipes();
  ScopedLevelContent active(*content);
  // Captures what the command prints. The capture must be ended by fetching the text before
  // another one starts, which is why both steps sit in one function.
  auto run = [&](int level, LevelType type, int& rc) {
    testing::internal::CaptureStdout();
    rc = RunDescribeLevel(content->generator, level, type);
    return testing::internal::GetCapturedStdout();
  };
  int rc = -1;
  const std::string a = run(37, LevelType::Normal, rc);
  EXPECT_EQ(rc, 0);
  const std::string b = run(37, LevelType::Normal, rc);
  auto body = [](const std::string& s) { return s.substr(0, s.find("keys kept")); };
  EXPECT_EQ(body(a), body(b));
  // Level 37 is expected to be a random one, and its printout has to contain each of these parts.
  // A missing part is reported together with the full text.
  for (const char* expected : {"random", "world: ", "gold digger model: ", "stocks: left ", "strip ", "mirrored"})
    EXPECT_NE(a.find(expected), std::string::npos) << expected << " in\n" << a;
  const std::string bonus = run(4, LevelType::Bonus, rc);
  EXPECT_EQ(rc, 0);
  EXPECT_NE(bonus.find("world: vault"), std::string::npos) << bonus;
}
}  // namespace

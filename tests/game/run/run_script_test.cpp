// Scripted runs: steering patterns parse strictly, a headless run reports samples and events
// as JSON lines, and the same arguments give the same bytes.
#include "game/run/run_script.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "game/core/shared_values.h"
#include "game/run/run_session.h"
#include "run_fixture.h"

namespace {

// Each case runs through Parse once: a result must come back exactly when `ok` is set. The
// accepted forms are the two lower-case words and comma-separated time:value pairs. Times may
// start at 0 but not below it, and may not go backwards, so "2:0,1:0" fails. A missing half, a
// third part, a trailing comma or a value of nan rejects the whole pattern.
TEST(SteerScriptTest, PatternsParseStrictly) {
  struct Case { const char* pattern; bool ok; } cases[] = {
      {"none", true}, {"sine", true}, {"0:0", true}, {"0:1.5,2:-2,2:0", true},
      {"", false}, {"1:", false}, {":1", false}, {"2:0,1:0", false}, {"x:1", false},
      {"1:1,", false}, {"-1:0", false}, {"1:nan", false}, {"Sine", false}, {"1:2:3", false},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that a message from one rejected pattern cannot leak into the
    // next case's check.
    std::string error;
    EXPECT_EQ(SteerScript::Parse(c.pattern, error).has_value(), c.ok) << c.pattern;
    // The message and the result must agree: text on failure, nothing on success.
    EXPECT_EQ(error.empty(), c.ok) << c.pattern << ": " << error;
  }
  std::string error;
  // A value holds from its own time until the next pair takes over. Before 1 s there is no wanted
  // value, at exactly 1 s it is 0.5, and 10 s still gives the last pair's -1.
  const SteerScript s = *SteerScript::Parse("1:0.5,3:-1", error);
  EXPECT_FALSE(s.WantedAt(0.5).has_value());
  EXPECT_FLOAT_EQ(*s.WantedAt(1.0), 0.5f);
  EXPECT_FLOAT_EQ(*s.WantedAt(10.0), -1.0f);
}

// A headless session on the fixture level whose straight holds `objects`, started with 30
// money on `values`.
struct Session {
  std::string objects = R"({"kind": "RedFloor", "at": 10, "length": 4, "width": 3})";
  std::string steer = "none";
  double seconds = 3.0;
  // Index into the tuning's characters, used without a range check, so it must name an existing
  // one.
  size_t character = 1;
  std::optional<int32_t> multipliersBefore = std::nullopt;  // what the previous level left; none: as `values` hold
};

// The session's report; `multipliersAfterBuild` (when given) takes the count once it is built.
std::string PlaySession(const Session& s, engine::AssetSet& values, int32_t* multipliersAfterBuild = nullptr) {
  fixture::Assets assets;
  assets.files["segments/straight.json"] = fixture::Straight("normal", s.objects, 30.0f);
  engine::ContentErrors errors;
  LevelContent content;
  EXPECT_TRUE(assets.Load(content, errors)) << errors.Text();
  engine::Scene scene;
  engine::PhysicsWorld physics(scene);
  engine::AnimationSystem animation(scene);
  scene.CreateObject("TouchInput").AddComponent<engine::TouchInput>();
  RegisterLevelRecipes();
  // Declared before the session, so it is destroyed after it and the level content stays active
  // for the session's whole life.
  ScopedLevelContent active(content);
  RunSession session(scene, content, runfixture::GameTuning(), values);
  EXPECT_EQ(&session.wealth, WireValue(values, SharedValue::Wealth)) << "the session holds the shared values";
  EXPECT_EQ(&session.gameState, WireValue(values, SharedValue::GameState));
  // Set between construction and Build, which is where a count left by an earlier level would sit.
  if (s.multipliersBefore) session.multipliersCollected.Set(*s.multipliersBefore);
  RunSessionSetup setup;
  setup.startMoney = [] { return 30; };
  // Copied so that the lambda captures a plain index. The pointer it returns leads into the static
  // tuning and stays valid after this function ends.
  const size_t character = s.character;
  setup.characterTemplate = [character] { return &runfixture::GameTuning().player.characters[character]; };
  std::string error, out;
  EXPECT_TRUE(session.Build(setup, error)) << error;
  // Read before the run starts, because tokens collected during play could change the count.
  if (multipliersAfterBuild) *multipliersAfterBuild = session.multipliersCollected.Value();
  EXPECT_TRUE(session.PlayHeadless(s.seconds, s.steer, out, error)) << error;
  return out;
}

std::string Play(const std::string& steer, double seconds, engine::AssetSet& values) {
  // Fields not named here keep the defaults of Session, including the red floor.
  return PlaySession({.steer = steer, .seconds = seconds}, values);
}

std::string Play(const std::string& steer, double seconds) {
  engine::AssetSet values;
  AddSharedValues(values);
  return Play(steer, seconds, values);
}

// The run's values outlive it: the next build starts silently from Start whatever the last
// run left in the game state.
TEST(RunSessionTest, RunsShareTheValuesAndEachBuildStartsFromStart) {
  engine::AssetSet values;
  AddSharedValues(values);
  Play("none", 3.0, values);
  // Without this the comparison below would prove little, since the values might never have left
  // Start.
  EXPECT_NE(WireValue(values, SharedValue::GameState)->Value(), GameState::Start) << "the run was started";
  EXPECT_EQ(Play("none", 3.0, values), Play("none", 3.0)) << "a run on used values plays as on fresh ones";
}

// Steering holds 0 for the first second and 2 from then on. The red floor is 3 wide on the centre
// line, so it reaches 1.5 to each side and the runner passes it. The same script is played twice
// on fresh values and the two reports are compared as whole strings.
TEST(RunSessionTest, ReportsSamplesAndEventsAndRepeatsItselfByteForByte) {
  const std::string out = Play("0:0,1:2", 20.0);
  EXPECT_EQ(out, Play("0:0,1:2", 20.0));
  std::istringstream lines(out);
  std::string line;
  int samples = 0, segments = 0, redLosses = 0;
  bool goal = false;
  // Below any real time, so a first line at t = 0 passes the order check.
  double lastT = -1.0;
  while (std::getline(lines, line)) {
    const nlohmann::json j = nlohmann::json::parse(line);
    ASSERT_TRUE(j.contains("t")) << line;
    EXPECT_GE(j["t"].get<double>(), lastT) << "lines come in time order";
    lastT = j["t"].get<double>();
    // A line with an "event" key is counted by its name and skipped; the others count as samples
    // and must carry the full set of keys.
    if (j.contains("event")) {
      const std::string e = j["event"];
      segments += e == "segment";
      redLosses += e == "red_floor_loss";
      goal |= e == "goal";
      continue;
    }
    ++samples;
    for (const char* k : {"segment", "percent", "x", "wealth", "notes", "outfit", "state"}) EXPECT_TRUE(j.contains(k)) << k;
  }
  // 20 s at two samples a second is 40 intervals, and counting both ends gives 41.
  EXPECT_EQ(samples, 41) << "a sample every half second, from the first frame to the last";
  EXPECT_GE(segments, 2);
  EXPECT_TRUE(goal);
  EXPECT_EQ(redLosses, 0) << "steered right of the 3-wide red floor on the centre line";
  // The counterpart to the zero losses above: the same level does charge a runner who is not
  // steered away.
  EXPECT_NE(Play("none", 20.0).find("red_floor_loss"), std::string::npos) << "straight through the red floor costs money";
}

}  // namespace

namespace {

// A session on a level whose straight holds `objects`, run headless for `seconds`.
std::string PlayWith(const std::string& objects, double seconds, int32_t multipliersBefore, int32_t* multipliersAfterBuild) {
  engine::AssetSet values;
  AddSharedValues(values);
  return PlaySession({.objects = objects, .seconds = seconds, .character = 0, .multipliersBefore = multipliersBefore},
                     values, multipliersAfterBuild);
}

TEST(RunSessionTest, EveryLevelSetUpCountsMultipliersFromNothing) {
  // Starts at a value that Build is not expected to leave, so the 0 below must have been written
  // by PlaySession.
  int32_t after = -1;
  PlayWith(R"({"kind": "Money", "at": 6})", 0.5, 4, &after);
  EXPECT_EQ(after, 0) << "a level without tokens does not multiply by the last level's count";
}

TEST(RunSessionTest, ReportsALinePerEncounterWithTheWealthAndNotesAfterIt) {
  int32_t after = -1;
  const std::string out =
      PlayWith(R"({"kind": "Money", "at": 6, "value": 2}, {"kind": "Negative", "at": 14}, {"kind": "Multiplier", "at": 20, "x": 0})",
               12.0, 0, &after);
  std::istringstream lines(out);
  std::string line;
  std::vector<nlohmann::json> met;
  bool gatePicked = false;
  while (std::getline(lines, line)) {
    const nlohmann::json j = nlohmann::json::parse(line);
    // The event test comes first because samples and other events may have no "kind", and reading
    // a missing key from a const json object is undefined. Checkpoints are left out so that the
    // indices below count only the placed objects.
    if (j.value("event", "") == "encounter" && j["kind"] != "checkpoint") met.push_back(j);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    if (j.value("event", "") == "design") gatePicked |= j["name"].get<std::string>().rfind("GatePicked:", 0) == 0;
  }
  // Fatal, because met[0] and met[1] are read next.
  ASSERT_GE(met.size(), 2u) << out;
  EXPECT_EQ(met[0]["kind"], "money");
  EXPECT_DOUBLE_EQ(met[0]["amount"].get<double>(), 2.0);
  // The amounts add up from the starting 30: the note worth 2 gives 32, then the loss of 5 gives
  // 27.
  EXPECT_DOUBLE_EQ(met[0]["wealth"].get<double>(), 32.0);
  EXPECT_EQ(met[0]["tag"], "");
  EXPECT_EQ(met[1]["kind"], "negative");
  EXPECT_DOUBLE_EQ(met[1]["amount"].get<double>(), -5.0);
  EXPECT_DOUBLE_EQ(met[1]["wealth"].get<double>(), 27.0);
  EXPECT_EQ(met[1]["tag"], "Collectible");
  EXPECT_GT(met[1]["notes"].get<int>(), 0);
  EXPECT_LT(met[1]["notes"].get<int>(), met[0]["notes"].get<int>());
  EXPECT_TRUE(gatePicked) << "the stock gate's design event is in the trace";
}

}  // namespace

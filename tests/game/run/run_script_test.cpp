// Scripted runs: steering patterns parse strictly, a headless run reports samples and events
// as JSON lines, and the same arguments give the same bytes.
#include "game/run/run_script.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "game/core/shared_values.h"
#include "game/run/run_session.h"
#include "run_fixture.h"

namespace {

TEST(SteerScriptTest, PatternsParseStrictly) {
  struct Case { const char* pattern; bool ok; } cases[] = {
      {"none", true}, {"sine", true}, {"0:0", true}, {"0:1.5,2:-2,2:0", true},
      {"", false}, {"1:", false}, {":1", false}, {"2:0,1:0", false}, {"x:1", false},
      {"1:1,", false}, {"-1:0", false}, {"1:nan", false}, {"Sine", false}, {"1:2:3", false},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(SteerScript::Parse(c.pattern, error).has_value(), c.ok) << c.pattern;
    EXPECT_EQ(error.empty(), c.ok) << c.pattern << ": " << error;
  }
  std::string error;
  const SteerScript s = *SteerScript::Parse("1:0.5,3:-1", error);
  EXPECT_FALSE(s.WantedAt(0.5).has_value());
  EXPECT_FLOAT_EQ(*s.WantedAt(1.0), 0.5f);
  EXPECT_FLOAT_EQ(*s.WantedAt(10.0), -1.0f);
}

std::string Play(const std::string& steer, double seconds, engine::AssetSet& values) {
  fixture::Assets assets;
  assets.files["segments/straight.json"] =
      fixture::Straight("normal", R"({"kind": "RedFloor", "at": 10, "length": 4, "width": 3})", 30.0f);
  engine::ContentErrors errors;
  LevelContent content;
  EXPECT_TRUE(assets.Load(content, errors)) << errors.Text();
  engine::Scene scene;
  engine::PhysicsWorld physics(scene);
  engine::AnimationSystem animation(scene);
  scene.CreateObject("TouchInput").AddComponent<engine::TouchInput>();
  RegisterLevelRecipes();
  ScopedLevelContent active(content);
  RunSession session(scene, content, runfixture::GameTuning(), values);
  EXPECT_EQ(&session.wealth, WireValue(values, SharedValue::Wealth)) << "the session holds the shared values";
  EXPECT_EQ(&session.gameState, WireValue(values, SharedValue::GameState));
  RunSessionSetup setup;
  setup.startMoney = [] { return 30; };
  setup.characterTemplate = [] { return &runfixture::GameTuning().player.characters[1]; };
  std::string error, out;
  EXPECT_TRUE(session.Build(setup, error)) << error;
  EXPECT_TRUE(session.PlayHeadless(seconds, steer, out, error)) << error;
  return out;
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
  EXPECT_NE(WireValue(values, SharedValue::GameState)->Value(), GameState::Start) << "the run was started";
  EXPECT_EQ(Play("none", 3.0, values), Play("none", 3.0)) << "a run on used values plays as on fresh ones";
}

TEST(RunSessionTest, ReportsSamplesAndEventsAndRepeatsItselfByteForByte) {
  const std::string out = Play("0:0,1:2", 20.0);
  EXPECT_EQ(out, Play("0:0,1:2", 20.0));
  std::istringstream lines(out);
  std::string line;
  int samples = 0, segments = 0, redLosses = 0;
  bool goal = false;
  double lastT = -1.0;
  while (std::getline(lines, line)) {
    const nlohmann::json j = nlohmann::json::parse(line);
    ASSERT_TRUE(j.contains("t")) << line;
    EXPECT_GE(j["t"].get<double>(), lastT) << "lines come in time order";
    lastT = j["t"].get<double>();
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
  EXPECT_EQ(samples, 41) << "a sample every half second, from the first frame to the last";
  EXPECT_GE(segments, 2);
  EXPECT_TRUE(goal);
  EXPECT_EQ(redLosses, 0) << "steered right of the 3-wide red floor on the centre line";
  EXPECT_NE(Play("none", 20.0).find("red_floor_loss"), std::string::npos) << "straight through the red floor costs money";
}

}  // namespace

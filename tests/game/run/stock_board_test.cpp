// The stock board: the graph's values and their rules, the change texts (signs and halves), and
// the whole sequence on a level's investment stop, from the drop to the published result.
#include "game/run/stock_board.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/lines/line.h"
#include "engine/ui/ui.h"
#include "game/core/random.h"
#include "game/core/shared_values.h"
#include "game/run/run_session.h"
#include "run_fixture.h"

namespace {

TEST(StockBoardText, SignsAndHalvesAsTheBoardAndThePlayerShowThem) {
  struct Case {
    float value;
    const char* board;
    const char* player;
  } cases[] = {
      {24.6f, "+ 25%", "+25%"}, {-3.2f, "- 3%", "-3%"},  {0.0f, "- 0%", "+0%"},    {0.4f, "+ 0%", "+0%"},
      {-0.4f, "- 0%", "-0%"},   {2.5f, "+ 2%", "+2%"},   {3.5f, "+ 4%", "+4%"},    {-2.5f, "- 2%", "-2%"},
      {-40.0f, "- 40%", "-40%"}, {125.5f, "+ 126%", "+126%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoardChangeText(c.value), c.board) << c.value;
    EXPECT_EQ(InvestFeedbackText(c.value), c.player) << c.value;
  }
}

// The shared generator, with every integer and float range draw written down.
class RecordingSource : public KovraBase::RandomSource {
 public:
  explicit RecordingSource(uint64_t seed) : pcg_(seed) {}
  struct IntDraw {
    int lo, hi, got;
  };
  int Range(int a, int b) override {
    const int v = pcg_.Range(a, b);
    ints.push_back({a, b, v});
    return v;
  }
  float Range(float a, float b) override {
    const float v = pcg_.Range(a, b);
    floats.push_back(v);
    return v;
  }
  float Value() override { return pcg_.Value(); }
  std::vector<IntDraw> ints;
  std::vector<float> floats;

 private:
  KovraBase::PcgRandomSource pcg_;
};

// From 0, through exact waypoints in [-70, 100] at least two points apart, the last between the
// seventh-last and the fifth-last point, to exactly the result; every other point wobbles 5 to
// 25 points off the straight stretch it lies on. Seven points or fewer: no waypoint at all.
TEST(StockGraph, WandersThroughWaypointsToExactlyTheResult) {
  for (int n : {2, 3, 7, 8, 20, 60}) {
    for (uint64_t seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE(testing::Message() << n << " points, seed " << seed);
      RecordingSource source(seed);
      KovraBase::Random::ScopedSource scope(source);
      const float result = -40.0f + static_cast<float>(seed);
      const std::vector<float> v = GenerateGraphValues(n, result);
      ASSERT_EQ(v.size(), static_cast<size_t>(n));
      EXPECT_EQ(v.front(), 0.0f);
      EXPECT_EQ(v.back(), result);
      // The waypoints, rebuilt from the integer draws: each is exact and in the band.
      std::vector<int> knots = {0};
      for (const RecordingSource::IntDraw& d : source.ints) {
        EXPECT_EQ(d.lo, knots.back() + 2);
        EXPECT_EQ(d.hi, n - 4);
        knots.push_back(d.got);
      }
      if (n <= 7) {
        EXPECT_EQ(knots.size(), 1u) << "no waypoint";
      }
      if (n == 8) {
        ASSERT_EQ(knots.size(), 2u);
        EXPECT_TRUE(knots[1] == 2 || knots[1] == 3);
      }
      if (knots.size() > 1) {
        EXPECT_GE(knots.back(), n - 7);
        EXPECT_LE(knots.back(), n - 5);
      }
      for (size_t i = 1; i < knots.size(); ++i) {
        EXPECT_GE(v[knots[i]], -70.0f);
        EXPECT_LE(v[knots[i]], 100.0f);
      }
      knots.push_back(n - 1);
      for (size_t s = 0; s + 1 < knots.size(); ++s)
        for (int j = knots[s] + 1; j < knots[s + 1]; ++j) {
          const float line = v[knots[s]] + (v[knots[s + 1]] - v[knots[s]]) * (j - knots[s]) / (knots[s + 1] - knots[s]);
          const float off = std::abs(v[j] - line);
          EXPECT_GE(off, 5.0f - 1e-3f) << "point " << j;
          EXPECT_LE(off, 25.0f + 1e-3f) << "point " << j;
        }
    }
  }
  EXPECT_EQ(GenerateGraphValues(1, 30.0f), std::vector<float>{0.0f}) << "one point: the loop does not run";
}

// A level's investment stop with the game's tuning and board template.
struct BoardRun {
  explicit BoardRun(KovraBase::MinMax range) {
    stock.company = "Testco";
    stock.percentChange = range;
    engine::ContentErrors errors;
    EXPECT_TRUE(assets.Load(content, errors)) << errors.Text();
    content.variables = &runfixture::GameTuning();
    touch = &scene.CreateObject("TouchInput").AddComponent<engine::TouchInput>();
    touch->SetScreen({540.0f, 960.0f}, 160.0f);
    DefineGraphArrowCap(*content.variables);
    RegisterBoardRecipes(BoardWiring{content.variables, &completed, [] { return 1; }});
    ScopedLevelContent active(content);
    level = BuildLevel(scene, content.generator, 1, LevelType::Normal);
    scene.Frame(1.0f / 60.0f);
    invest = level ? level->GetObject().GetComponentInChildren<SegmentInvest>(true) : nullptr;
    board = invest && invest->board.Get() ? invest->board.Get()->GetComponent<Board>() : nullptr;
    completed.AddListener(this, &BoardRun::OnCompleted);
  }
  ~BoardRun() { completed.RemoveListener(this, &BoardRun::OnCompleted); }
  void OnCompleted(const StockResult& r) { results.push_back(r); }
  void Seconds(float s) { scene.RunFrames(static_cast<int>(s * 60.0f + 0.5f)); }
  const BoardVars& Vars() const { return content.variables->board; }

  fixture::Assets assets;
  LevelContent content;
  engine::Scene scene;
  engine::TouchInput* touch = nullptr;
  LevelBase* level = nullptr;
  SegmentInvest* invest = nullptr;
  Board* board = nullptr;
  StockData stock;
  StockResultValue completed;
  std::vector<StockResult> results;
};

// The board drops in, draws the graph with the line service over the level's duration in the
// colour of the tip's value, marks the result, blinks the cap, flies away and publishes once.
TEST(StockBoardPlay, DrawsTheGraphLiveAndPublishesTheResultOnce) {
  BoardRun run({-40.0f, -10.0f});
  ASSERT_NE(run.board, nullptr) << "the tuning's board template stands on the investment segment";
  EXPECT_FALSE(run.board->GetObject().ActiveSelf()) << "hidden until the pick";
  EXPECT_EQ(run.invest->BoardLookAt(), run.board->LookAt());

  run.invest->ShowBoard(&run.stock);
  ASSERT_TRUE(run.board->GetObject().ActiveSelf());
  run.Seconds(0.4f);
  engine::Line* line = run.board->Graph();
  ASSERT_NE(line, nullptr) << "the line exists once the graph is generated";
  EXPECT_EQ(line->Name(), Board::kLineName);
  EXPECT_EQ(line->endCap, "arrow");
  EXPECT_TRUE(line->DrawingAuto());
  EXPECT_EQ(line->DrawTransform(), run.board->graphHat.Get());
  EXPECT_FLOAT_EQ(line->widthPixels, 6.0f) << "12 pixels on 1920 rows";
  const float duration = run.Vars().levelToGraphDuration.Evaluate(1.0f);
  EXPECT_FLOAT_EQ(run.board->GraphDuration(), duration);
  const int n = run.Vars().pointCount;
  ASSERT_EQ(run.board->graphPoints.size(), static_cast<size_t>(n));
  EXPECT_NEAR(run.board->graphPoints.back().x, run.Vars().graphLengthX, 1e-4f);
  EXPECT_FLOAT_EQ(run.board->graphPoints.back().y, run.board->stockResult / run.Vars().percentPerUnitY);
  EXPECT_GE(run.board->stockResult, -40.0f);
  EXPECT_LE(run.board->stockResult, -10.0f);
  const glm::vec3 marker = run.board->result.Get()->GetObject().Position();
  EXPECT_LT(glm::distance(marker, run.board->graphHat.Get()->TransformPoint(run.board->graphPoints.back())), 1e-3f);
  EXPECT_FALSE(run.board->result.Get()->GetObject().ActiveSelf()) << "the marker stays hidden";

  // Halfway: the points so far and a tip sliding between two of them; colour and arrow by the tip.
  for (float t : {0.5f, 0.52f, 0.013f}) {
    SCOPED_TRACE(t);
    run.board->UpdateGraph(t);
    const int k = static_cast<int>(std::ceil(n * t));
    const float frac = k - n * t;
    ASSERT_EQ(line->points.size(), static_cast<size_t>(k + 1));
    const glm::vec3 tip = run.board->graphPoints[k] + frac * (run.board->graphPoints[k - 1] - run.board->graphPoints[k]);
    EXPECT_LT(glm::distance(line->points.back(), tip), 1e-5f);
    const float value = run.board->graphValues[k] + frac * (run.board->graphValues[k - 1] - run.board->graphValues[k]);
    EXPECT_EQ(line->color, value > 0.0f ? run.Vars().positive : run.Vars().negative);
    EXPECT_EQ(run.board->changeText.Get()->text, BoardChangeText(value));
    engine::MeshRenderer* arrow = run.board->arrow.Get();
    EXPECT_TRUE(arrow->GetObject().ActiveSelf());
    EXPECT_EQ(arrow->material.color, line->color);
    EXPECT_NEAR(std::abs(glm::dot(arrow->GetObject().LocalRotation(), glm::quat(1, 0, 0, 0))), value > 0.0f ? 1.0f : 0.0f, 1e-4f)
        << "up when above zero, turned half a turn about z when not";
  }

  // At the end: the whole graph, the result's own text, the arrow gone, a white cap blinking.
  int frames = 0;
  while (run.board->arrow.Get()->GetObject().ActiveSelf() && frames++ < 600) run.scene.RunFrames(1);
  ASSERT_EQ(line->points.size(), static_cast<size_t>(n));
  EXPECT_EQ(line->points.back(), run.board->graphPoints.back());
  EXPECT_EQ(run.board->changeText.Get()->text, BoardChangeText(run.board->stockResult));
  EXPECT_EQ(line->color, run.Vars().negative) << "a losing range ends below zero";
  EXPECT_EQ(line->endCapColor, glm::vec4(1.0f));
  std::vector<int> toggles;  // frames at which the cap changed colour
  glm::vec4 cap = line->endCapColor;
  for (int f = 1; f <= 30; ++f) {
    run.scene.RunFrames(1);
    if (line->endCapColor != cap) toggles.push_back(f);
    cap = line->endCapColor;
  }
  ASSERT_EQ(toggles.size(), 3u) << "three blinks";
  // 0.12 s is 7.2 frames at 60 a second: each wait ends on the 8th frame after it began.
  for (size_t i = 0; i < toggles.size(); ++i) EXPECT_EQ(toggles[i] - (i ? toggles[i - 1] : 0), 8) << "0.12 s apart";
  EXPECT_EQ(cap, line->color) << "white, line colour, white, line colour";
  EXPECT_TRUE(run.results.empty()) << "published only once the board has flown away";

  run.Seconds(1.0f);
  ASSERT_EQ(run.results.size(), 1u);
  EXPECT_EQ(run.results[0].stock, &run.stock);
  EXPECT_EQ(run.results[0].result, run.board->stockResult);
  EXPECT_FALSE(run.board->GetObject().ActiveSelf());
  EXPECT_EQ(run.board->Graph(), nullptr) << "the line is destroyed after the play";
  EXPECT_TRUE(run.board->Completed());

  // A board plays once.
  run.invest->ShowBoard(&run.stock);
  run.Seconds(8.0f);
  EXPECT_EQ(run.results.size(), 1u);
}

// A result of exactly 0 counts as a loss: negative colour, the arrow down, "- 0%" on the board,
// "+0%" over the player in the loose text.
TEST(StockBoardPlay, AResultOfZeroReadsAsALoss) {
  BoardRun run({0.0f, 0.0f});
  ASSERT_NE(run.board, nullptr);
  run.invest->ShowBoard(&run.stock);
  run.Seconds(0.4f);
  run.board->UpdateGraph(1.0f);
  EXPECT_EQ(run.board->Graph()->color, run.Vars().negative);
  EXPECT_EQ(run.board->changeText.Get()->text, "- 0%");
  EXPECT_NEAR(std::abs(glm::dot(run.board->arrow.Get()->GetObject().LocalRotation(), glm::quat(1, 0, 0, 0))), 0.0f, 1e-4f);

  engine::Object& player = run.scene.CreateObject("player");
  PlayerInvestFeedback& feedback = AddPlayerInvestFeedback(player);
  feedback.Play(0.0f);
  EXPECT_FALSE(feedback.win.Get()->GetObject().ActiveSelf());
  EXPECT_TRUE(feedback.loose.Get()->GetObject().ActiveSelf());
  EXPECT_EQ(feedback.loose.Get()->text, "+0%");
  feedback.Play(24.6f);
  EXPECT_TRUE(feedback.win.Get()->GetObject().ActiveSelf());
  EXPECT_FALSE(feedback.loose.Get()->GetObject().ActiveSelf());
  EXPECT_EQ(feedback.win.Get()->text, "+25%");
}

// The headless run's trace gives each stock play one line: company, drawing time, result in
// percent and the wealth on both sides of the result (the player applies it in between).
TEST(StockBoardPlay, TheRunTraceTellsEachPlay) {
  fixture::Assets assets;
  engine::ContentErrors errors;
  LevelContent content;
  ASSERT_TRUE(assets.Load(content, errors)) << errors.Text();
  content.variables = &runfixture::GameTuning();
  engine::AssetSet values;
  AddSharedValues(values);
  engine::Scene scene;
  engine::PhysicsWorld physics(scene);
  scene.CreateObject("TouchInput").AddComponent<engine::TouchInput>();
  RegisterLevelRecipes();
  ScopedLevelContent active(content);
  RunSession session(scene, content, runfixture::GameTuning(), values);
  RunSessionSetup setup;
  setup.startMoney = [] { return 40; };
  setup.characterTemplate = [] { return &runfixture::GameTuning().player.characters[0]; };
  std::string error, out;
  ASSERT_TRUE(session.Build(setup, error)) << error;
  SegmentInvest* invest = session.GetLevel()->GetObject().GetComponentInChildren<SegmentInvest>(true);
  ASSERT_NE(invest, nullptr);
  ASSERT_NE(invest->left, nullptr);
  // Whoever applies the result has done so when the last listener runs.
  float wealthHeard = -1.0f;
  const engine::Connection heard =
      session.stockResult.Connect([&](const StockResult&) { wealthHeard = session.wealth.Value(); });
  invest->ShowBoard(invest->left);
  ASSERT_TRUE(session.PlayHeadless(8.0, "none", out, error)) << error;

  std::istringstream lines(out);
  std::string line;
  int plays = 0;
  while (std::getline(lines, line)) {
    const nlohmann::json j = nlohmann::json::parse(line);
    if (j.value("event", "") != "stock") continue;
    ++plays;
    EXPECT_EQ(j["company"], invest->left->company);
    EXPECT_NEAR(j["duration"].get<double>(), runfixture::GameTuning().board.levelToGraphDuration.Evaluate(1.0f), 0.005);
    const double result = j["result"].get<double>(), before = j["wealthBefore"], after = j["wealthAfter"];
    EXPECT_GE(result, invest->left->percentChange.min - 0.005);
    EXPECT_LE(result, invest->left->percentChange.max + 0.005);
    EXPECT_NEAR(after, wealthHeard, 0.005) << "the wealth once the result is applied";
    if (after != before) {
      EXPECT_NEAR(after, before * (1.0 + result / 100.0), 0.02);
    }
  }
  EXPECT_EQ(plays, 1);
}

// When the board has flown away the invest overlay shows through the panel manager, and hides
// itself 3.2 s later.
TEST(StockBoardPlay, TheInvestOverlayShowsForItsTimeOnceTheBoardHasFlownAway) {
  engine::Templates::Register(engine::ui::LayoutTemplateName("test_invest"), [](engine::Object& root, const nlohmann::json&) {
    engine::ui::ElementSpec spec;
    spec.name = "InvestOverlay";
    engine::ui::BuildElements(spec, root);
  });
  KovraBase::UiElementsCollection screens;
  screens.Add<InvestOverlay>("test_invest");
  BoardRun run({10.0f, 20.0f});
  ASSERT_NE(run.board, nullptr);
  auto& ui = run.scene.CreateObject("UiManager").AddComponent<KovraBase::UiManager>(&screens);
  run.scene.RunFrames(1);
  run.invest->ShowBoard(&run.stock);
  InvestOverlay* overlay = nullptr;
  while (run.results.empty() && run.scene.GetClock().time < 20.0) run.scene.RunFrames(1);
  ASSERT_EQ(run.results.size(), 1u);
  ASSERT_TRUE(ui.TryGetOverlay(overlay));
  EXPECT_TRUE(overlay->IsShown());
  run.Seconds(InvestOverlay::kShowSeconds - 0.1f);
  EXPECT_TRUE(overlay->IsShown());
  run.Seconds(0.2f);
  EXPECT_FALSE(overlay->IsShown());
}

}  // namespace

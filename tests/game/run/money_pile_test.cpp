// The money stack: counting notes from a wealth, stepping in each update method, the effects
// of a change, the slot layout, and what the outfit reads while the stack steps.
#include "game/run/money_pile.h"
#include "game/run/stack_recipes.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "engine/fx/effect_pool.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/core/variables.h"

namespace {

// Counts what the stack spawns: notes and the two effects, by template name.
std::map<std::string, int>& Spawned() {
  static std::map<std::string, int> counts;
  return counts;
}

// Counts in OnEnable rather than in the template's factory, because a pooled effect is built once
// but switched on again for each use. The name tells the two effects apart.
struct FxCounter : engine::Component {
  std::string name;
  void OnEnable() override { ++Spawned()[name]; }
};

void RegisterTestTemplates() {
  engine::Templates::Register("TestNote", [](engine::Object& root, const nlohmann::json&) {
    root.AddComponent<MoneyPlayer>();
    // The doubled height makes one layer 0.3 high instead of 0.15; the slot test relies on it.
    root.SetLocalScale(glm::vec3(1.0f, 2.0f, 1.0f));
    ++Spawned()["TestNote"];
  });
  // Effects are pooled: each time one is switched on counts as a spawn.
  for (const char* fx : {"TestFxPickup", "TestFxLoose"})
    engine::Templates::Register(fx, [name = std::string(fx)](engine::Object& root, const nlohmann::json&) {
      root.AddComponent<FxCounter>().name = name;
    });
}

class MoneyPileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestTemplates();
    Spawned().clear();
    // Notes 0, 1, 2 are worth 10, 10, 20; notes above take 20.
    vars.indexToValue = engine::Curve::FromPoints({{0, 10}, {1, 10}, {2, 20}, {3, 20}}, engine::CurveTangents::Linear);
    // Linear between its ends, so 5 notes to go give 0.3 s and 2 notes give 0.42 s: the further
    // the stack is from its target, the shorter the interval.
    vars.diffToStackSpeed = engine::Curve::FromPoints({{0, 0.5f}, {10, 0.1f}}, engine::CurveTangents::Linear);
    vars.money = engine::TemplateRef("TestNote");
    vars.fxMoneyPickup = engine::TemplateRef("TestFxPickup");
    vars.fxMoneyLoose = engine::TemplateRef("TestFxLoose");
  }
  // The pile gets the address of vars, not its own tuning, so a test that needs another table
  // changes vars before calling this.
  MoneyPile& MakePile(glm::ivec2 layers = {1, 1}) {
    engine::Object& o = scene.CreateObject("Stack");
    auto& pile = o.AddComponent<MoneyPile>();
    pile.layerSize = layers;
    pile.SetTuning(&vars);
    return pile;
  }
  int Fx(const char* name) { return Spawned()[name]; }

  engine::Scene scene;
  MoneyStackVars vars;
};

TEST_F(MoneyPileTest, CountsNotesFromTheBottomAndTheHalfCoveredTopNote) {
  MoneyPile& pile = MakePile();
  struct Case { float wealth; int notes; } cases[] = {
      {25, 2}, {30, 3}, {80, 5},   // notes above the table are worth its last value
      {5, 1}, {4.9f, 0},           // exactly half of the first note counts it
      {0, 0}, {-30, 0}, {10, 1}, {15, 2}, {14.9f, 1},
  };
  // Worked through: 25 pays the first two notes (20) and leaves 5 of the third note's 20, under
  // half, so 2. With 30 the rest is 10, exactly half, so 3. 80 is 10 + 10 + 20 + 20 + 20.
  for (const Case& c : cases) EXPECT_EQ(pile.GetCount(c.wealth), c.notes) << "wealth " << c.wealth;
}

TEST_F(MoneyPileTest, SetMoneyShowsTheStackAtOnceWithThreeBurstsAboveTheTop) {
  MoneyPile& pile = MakePile();
  pile.SetMoney(80);
  EXPECT_EQ(pile.Count(), 5);
  EXPECT_FALSE(pile.IsStacking());
  EXPECT_TRUE(pile.HasEarnedMoney());
  EXPECT_EQ(Fx("TestFxPickup"), 3);
  EXPECT_EQ(Fx("TestNote"), 5);
  EXPECT_FLOAT_EQ(pile.GetStackWealth(), 80.0f);
}

TEST_F(MoneyPileTest, NormalStepsOneNotePerIntervalAndFastUpToTwoPerFrame) {
  MoneyPile& pile = MakePile();
  pile.UpdateOnChange(80, UpdateMethod::Normal);
  ASSERT_EQ(pile.WantedCount(), 5);
  // diffToStackSpeed(5) = 0.3 s between notes: at 60 frames a second, one note about every 18 frames.
  scene.RunFrames(2);
  // Two frames are only 0.03 s, so at most the first note can have landed. The bound leaves open
  // whether that one comes at once or after an interval.
  const int afterTwoFrames = pile.Count();
  EXPECT_LE(afterTwoFrames, 1);
  // 120 frames are 2 s, enough for five intervals of 0.3 s.
  scene.RunFrames(120);
  EXPECT_EQ(pile.Count(), 5);
  EXPECT_EQ(Fx("TestFxPickup"), 5) << "one effect per stepped note";

  // Two notes per frame take the count from 5 to 3, then 1, then 0: three frames in all.
  pile.UpdateOnChange(0, UpdateMethod::Fast);
  scene.RunFrames(1);
  EXPECT_EQ(pile.Count(), 3);
  scene.RunFrames(2);
  EXPECT_EQ(pile.Count(), 0);
  EXPECT_EQ(Fx("TestFxLoose"), 5);
  EXPECT_EQ(Fx("TestNote"), 5) << "notes are pooled, never made twice";
}

TEST_F(MoneyPileTest, AChangeTooSmallForANoteShowsOneEffectOfItsDirection) {
  MoneyPile& pile = MakePile();
  pile.SetMoney(30);
  const int pickups = Fx("TestFxPickup");
  // 33 still gives 3 notes, since the fourth needs a wealth of 50, so no note steps and the single
  // effect has to come from the wealth change itself.
  pile.UpdateOnChange(33, UpdateMethod::Normal);
  EXPECT_EQ(Fx("TestFxPickup"), pickups + 1);
  // The direction is taken against the last wealth: 31 is a loss from 33 although it is more than
  // the 30 set first.
  pile.UpdateOnChange(31, UpdateMethod::Normal);
  EXPECT_EQ(Fx("TestFxLoose"), 1);
}

TEST_F(MoneyPileTest, AChangeWhileSteppingOnlyShortensTheInterval) {
  MoneyPile& pile = MakePile();
  // 5 notes to go: 0.3 s. Retargeting to 2 notes to go would give 0.42 s: kept at 0.3 s.
  pile.UpdateOnChange(80, UpdateMethod::Normal);
  scene.RunFrames(1);
  pile.UpdateOnChange(25, UpdateMethod::Normal);
  const int before = pile.Count();
  // 19 frames are 0.317 s, longer than the kept 0.3 s but shorter than 0.42 s, so a step within
  // them shows which interval is in force.
  scene.RunFrames(19);  // a little over 0.3 s
  EXPECT_EQ(pile.Count(), before + 1);
}

TEST_F(MoneyPileTest, SlotsStackUpwardsCentredAndRowsGoBackwards) {
  MoneyPile& single = MakePile();
  single.SetMoney(30);
  // The note template's scale doubles a note's height.
  EXPECT_EQ(single.GetLocalPosition(0), glm::vec3(0.0f, 0.0f, -0.95f * 0.5f));
  EXPECT_EQ(single.GetLocalPosition(2), glm::vec3(0.0f, 0.6f, -0.95f * 0.5f));
  // With 3 notes shown, the top is slot 3, the next free one.
  EXPECT_EQ(single.GetLocalTop(), single.GetLocalPosition(3));

  MoneyPile& wide = MakePile({2, 2});
  wide.SetMoney(10);
  EXPECT_EQ(wide.GetLocalPosition(0), glm::vec3(-0.6f, 0.0f, -0.475f));
  EXPECT_EQ(wide.GetLocalPosition(1), glm::vec3(0.6f, 0.0f, -0.475f));
  // Two columns and two rows make four slots a layer: index 2 starts the second row, 0.95 further
  // back, and index 4 starts the next layer.
  EXPECT_EQ(wide.GetLocalPosition(2), glm::vec3(-0.6f, 0.0f, -1.425f));
  EXPECT_EQ(wide.GetLocalPosition(4), glm::vec3(-0.6f, 0.3f, -0.475f));
}

TEST_F(MoneyPileTest, GoalLossAndCountDownLeaveTheWealthAlone) {
  MoneyPile& pile = MakePile();
  pile.SetMoney(80);
  pile.LoseGoalMoney();
  EXPECT_EQ(pile.Count(), 4);
  EXPECT_FALSE(pile.IsStacking());
  // The four notes left add up to only 60.
  EXPECT_FLOAT_EQ(pile.GetStackWealth(), 80.0f) << "settled again: the cached wealth, not the notes' value";
  EXPECT_EQ(Fx("TestFxLoose"), 0);

  pile.CountDown(1.0f);
  scene.RunFrames(70);
  EXPECT_EQ(pile.Count(), 4) << "the counts stay";
  // Walks the whole pool rather than the first Count() notes, so a note already taken off at the
  // goal is checked too.
  for (size_t i = 0; i < pile.PoolSize(); ++i) EXPECT_FALSE(pile.Note(i)->GetObject().ActiveSelf()) << i;
}

TEST_F(MoneyPileTest, StackWealthWhileSteppingStaysBetweenTheOldAndNewWealth) {
  // Every note worth 1 except a big one: stepping down from 100 to 12 passes counts whose
  // notes add up to more than 100 when the half-covered top note counts whole.
  vars.indexToValue = engine::Curve::FromPoints({{0, 1}, {10, 1}, {11, 99}, {12, 99}}, engine::CurveTangents::Linear);
  MoneyPile& pile = MakePile();
  pile.SetMoney(100);
  ASSERT_EQ(pile.Count(), 12);  // eleven 1s, and the 99 note covered 89 of 99 (at least half)
  // 12 pays the eleven 1s and leaves 1 of 99, so the target is 11 notes. The 12 notes shown until
  // then add up to 110, and the 11 after it to 11, both outside the range from 12 to 100.
  pile.UpdateOnChange(12, UpdateMethod::Normal);
  // The frame limit ends the loop even if the stack never settles.
  for (int frame = 0; frame < 200 && pile.IsStacking(); ++frame) {
    const float shown = pile.GetStackWealth();
    EXPECT_LE(shown, 100.0f) << "a loss never reads as a gain (" << pile.Count() << " notes)";
    EXPECT_GE(shown, 12.0f);
    scene.RunFrames(1);
  }
  EXPECT_FALSE(pile.IsStacking());
  EXPECT_FLOAT_EQ(pile.GetStackWealth(), 12.0f);
}

TEST_F(MoneyPileTest, SteeringSwaysTheStackAgainstTheMoveAndBack) {
  MoneyPile& pile = MakePile();
  pile.SetMoney(80);
  pile.LastPlayerMove = 1.0f;
  scene.RunFrames(1);
  EXPECT_LT(pile.Note(4)->GetObject().LocalPosition().x, 0.0f);
  // A move counts for one frame: the pile clears it after use, which lets the sway die out below.
  EXPECT_EQ(pile.LastPlayerMove, 0.0f);
  scene.RunFrames(60);
  EXPECT_NEAR(pile.Note(4)->GetObject().LocalPosition().x, 0.0f, 1e-3f);
}

TEST_F(MoneyPileTest, ATableWithoutNoteValuesShowsNothingInsteadOfCountingForever) {
  vars.indexToValue = engine::Curve::FromPoints({{0, 0}, {0.4f, 0}}, engine::CurveTangents::Linear);
  MoneyPile& empty = MakePile();
  // Notes worth 0 never use up the wealth, so counting needs an end of its own.
  EXPECT_EQ(empty.GetCount(1000), 0);
  vars.indexToValue = engine::Curve::Constant(0.0f);
  vars.indexToValue = engine::Curve::FromPoints({{0, 0}, {3, 0}}, engine::CurveTangents::Linear);
  MoneyPile& worthless = MakePile();
  EXPECT_EQ(worthless.GetCount(1000), 0);
}

}  // namespace

namespace {

TEST(StackRecipesTest, TheNoteStacksAndTheEffectsCleanUpAfterThemselves) {
  RegisterStackRecipes();
  engine::Scene scene;
  MoneyStackVars vars;
  vars.indexToValue = engine::Curve::FromPoints({{0, 1}, {10, 1}}, engine::CurveTangents::Linear);
  // No wait between notes; the Fast method's two per frame then bring 4 notes in two frames.
  vars.diffToStackSpeed = engine::Curve::Constant(0.0f);
  vars.money = engine::TemplateRef("MoneyNote");
  vars.fxMoneyPickup = engine::TemplateRef("FxMoneyPickup");
  vars.fxMoneyLoose = engine::TemplateRef("FxMoneyLoose");
  engine::Object& o = scene.CreateObject("Stack");
  auto& pile = o.AddComponent<MoneyPile>();
  pile.SetTuning(&vars);
  pile.UpdateOnChange(4, UpdateMethod::Fast);
  scene.RunFrames(3);
  ASSERT_EQ(pile.Count(), 4);
  engine::EffectPool& pool = engine::EffectPool::Of(scene);
  const size_t made = pool.Size();
  EXPECT_EQ(made, 4u) << "one effect per note, all alive at once";
  EXPECT_EQ(pool.GetObject().ChildCount(), made);
  scene.RunFrames(120);
  for (size_t i = 0; i < pool.GetObject().ChildCount(); ++i)
    EXPECT_FALSE(pool.GetObject().Child(i).ActiveSelf()) << "spent effects wait switched off";
  pile.UpdateOnChange(0, UpdateMethod::Fast);
  scene.RunFrames(3);
  pile.UpdateOnChange(4, UpdateMethod::Fast);
  scene.RunFrames(3);
  // Four pickup effects made earlier plus four loose ones give 8.
  EXPECT_EQ(pool.Size(), made + 4) << "the lost-note effects are new; the gained ones are reused";
  // The note's scale shrinks the slot to the character's back.
  EXPECT_NEAR(pile.MoneySize().x, 1.2f * 0.4f, 1e-6f);
  EXPECT_NEAR(pile.MoneySize().y, 0.15f * 0.4f, 1e-6f);
}

TEST(StackRecipesTest, ANoteTemplateWithoutItsComponentStacksNothingAndSaysSo) {
  engine::Templates::Register("NotANote", [](engine::Object&, const nlohmann::json&) {});
  engine::Scene scene;
  MoneyStackVars vars;
  vars.indexToValue = engine::Curve::FromPoints({{0, 1}, {10, 1}}, engine::CurveTangents::Linear);
  vars.money = engine::TemplateRef("NotANote");
  auto& pile = scene.CreateObject("Stack").AddComponent<MoneyPile>();
  pile.SetTuning(&vars);
  pile.SetMoney(5);
  EXPECT_EQ(pile.Count(), 0);
  EXPECT_EQ(pile.PoolSize(), 0u);
  // No expectation follows: the frames only have to run through with an empty pool.
  scene.RunFrames(2);
}

}  // namespace

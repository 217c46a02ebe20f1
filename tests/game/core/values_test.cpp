/*
 * Tests the observable values, the search for a bonus multiplier and the fixed numbers behind
 * several enums. Two ways of writing a value are told apart: SetAndInvoke stores it and calls the
 * listeners even when nothing changed, while Set only stores it. The value objects live outside
 * the scene, so listeners from a destroyed level have to drop out without unsubscribing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/scene.h"
#include "game/core/values.h"

// Enum numbers are stored in saves and scene data; the gaps of GameState are part of it.
static_assert(static_cast<int>(GameState::GameDone) == 10 && static_cast<int>(GameState::Dead) == 21 &&
              static_cast<int>(GameState::Revived) == 22 && static_cast<int>(GameState::GameOver) == 20);
static_assert(static_cast<int>(BonusGoalProgress::End) == 4 && static_cast<int>(LevelType::Bonus) == 1);

namespace {

// Stands in for a player of one level that subscribes when created and never unsubscribes.
struct GenderListener : engine::Component {
  GenderListener(KovraBase::BoolValue* v, int* c) : genderChanged(v), calls(c) {}
  KovraBase::BoolValue* genderChanged;
  // Points to a counter in the test, which can still be read after the component is destroyed.
  int* calls;
  void Awake() override { genderChanged->AddListener(this, &GenderListener::OnGenderChanged); }
  void OnGenderChanged(bool) { ++*calls; }
};

}  // namespace

TEST(ValuesTest, AfterALevelRebuildOnlyTheNewPlayerHearsTheGenderButton) {
  engine::Scene scene;
  KovraBase::BoolValue genderChanged;
  int oldCalls = 0, newCalls = 0;
  engine::Object& oldLevel = scene.CreateObject("level");
  scene.CreateObject("player", &oldLevel).AddComponent<GenderListener>(&genderChanged, &oldCalls);
  genderChanged.SetAndInvoke(true);
  EXPECT_EQ(oldCalls, 1);

  scene.Destroy(&oldLevel);
  // Running a frame lets the old level's destruction finish before its successor subscribes.
  scene.RunFrames(1);
  engine::Object& newLevel = scene.CreateObject("level");
  scene.CreateObject("player", &newLevel).AddComponent<GenderListener>(&genderChanged, &newCalls);
  genderChanged.SetAndInvoke(true);  // the same value again: still a call
  EXPECT_EQ(oldCalls, 1);
  EXPECT_EQ(newCalls, 1);
}

TEST(ValuesTest, RecordsTravelThroughTheirValues) {
  StockPickedValue picked;
  std::vector<glm::vec3> seen;
  int key = 0;
  // A lambda has no target object to be known by, so the address of key serves as the listener's
  // identity.
  picked.AddListener(engine::Handler<const StockPick&>::Keyed(&key, [&](const StockPick& p) { seen.push_back(p.boardLookAt); }));
  picked.SetAndInvoke(StockPick(nullptr, glm::vec3(1, 2, 3)));
  picked.Set(StockPick(nullptr, glm::vec3(4, 5, 6)));
  // Only the first record was heard; the second arrived through Set and shows up in Value() alone.
  EXPECT_EQ(seen, (std::vector<glm::vec3>{glm::vec3(1, 2, 3)}));
  EXPECT_EQ(picked.Value().boardLookAt, glm::vec3(4, 5, 6));
}

TEST(BonusMultiplyValueTest, FirstActiveComponentBelowTheRootOrFive) {
  engine::Scene scene;
  engine::Object& root = scene.CreateObject("animator");
  EXPECT_EQ(BonusMultiplyValue::FindMultiplier(root), 5);

  engine::Object& hidden = scene.CreateObject("zone x10", &root);
  hidden.AddComponent<BonusMultiplyValue>(10);
  hidden.SetActive(false);
  engine::Object& disabled = scene.CreateObject("zone x7", &root);
  disabled.AddComponent<BonusMultiplyValue>(7).SetEnabled(false);
  EXPECT_EQ(BonusMultiplyValue::FindMultiplier(root), 5) << "inactive and disabled zones do not count";

  engine::Object& zone3 = scene.CreateObject("zone x3", &root);
  zone3.AddComponent<BonusMultiplyValue>(3);
  scene.CreateObject("zone x4", &root).AddComponent<BonusMultiplyValue>(4);
  // Neither the largest nor the latest zone wins: x10 and x7 are switched off, and x3 comes before
  // x4 among the children.
  EXPECT_EQ(BonusMultiplyValue::FindMultiplier(root), 3);
}

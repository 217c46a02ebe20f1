/*
 * Checks which losses on a track even a perfect run could not afford. Each object list goes
 * through FaultsOn, which builds a level from it, hands that level to FindUnfairLosses and turns
 * each fault into a text such as "enemy@1", its kind and segment index. Whole lists are compared,
 * so a missing fault fails a case just as an extra one does.
 */
#include "game/run/level_fairness.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/scene.h"
#include "game/run/run_session.h"
#include "run_fixture.h"

namespace {

// The faults found on a fixture level whose one track segment holds `objects`, from a start
// money of 5 (the start segment holds no money).
std::vector<std::string> FaultsOn(const std::string& objects) {
  runfixture::OneStraightLevel level(objects, 40.0f);
  engine::Scene scene;
  RunWorld world(scene, level.set, false);
  std::string error;
  EXPECT_TRUE(world.Build(RunWorld::NewPlayerSetup(runfixture::GameTuning(), 1, LevelType::Normal), error)) << error;
  std::vector<std::string> kinds;
  // A failed build has been reported by the expectation above. Returning here keeps the missing
  // session from being dereferenced, so the other cases still run.
  if (!world.Session()) return kinds;
  for (const UnfairLoss& f : FindUnfairLosses(*world.Session()->GetLevel(), runfixture::GameTuning(), 5.0f))
    kinds.push_back(f.kind + "@" + std::to_string(f.segment));
  return kinds;
}

// With 5 at the start and an enemy costing 20, sixteen notes make 21 and are fair, while fifteen
// make exactly 20 and are not. Six units of red floor cost about 6.7, more than 5; three cost
// about 3.3.
TEST(LevelFairnessTest, ALossIsFairOnlyWhenAPerfectRunHoldsMoreThanItCosts) {
  // Run speed 9 and a note per 0.1 s on a red floor: a floor costs 1.11 a unit crossed.
  struct Case {
    const char* what;
    std::string objects;
    std::vector<std::string> faults;
  } cases[] = {
      {"an enemy met with the start money only", R"({"kind": "Enemy", "at": 6})", {"enemy@1"}},
      {"an enemy after enough notes", R"({"kind": "Money", "at": 2, "line": {"count": 16, "step": 0.5}},
                                        {"kind": "Enemy", "at": 20})", {}},
      {"exactly the stack is not enough (it empties it)", R"({"kind": "Money", "at": 2, "value": 15},
                                                            {"kind": "Enemy", "at": 20})", {"enemy@1"}},
      {"a red floor across the track", R"({"kind": "RedFloor", "at": 5, "length": 6, "width": 8})", {"redFloor@1"}},
      {"a short red floor", R"({"kind": "RedFloor", "at": 5, "length": 3, "width": 8})", {}},
      {"a long floor beside a free lane costs a second on it", R"({"kind": "RedFloor", "at": 5, "x": -2, "length": 20, "width": 2})",
       {"redFloor@1"}},
      {"which ten notes before it cover", R"({"kind": "Money", "at": 2, "value": 10},
                                            {"kind": "RedFloor", "at": 5, "x": -2, "length": 20, "width": 2})", {}},
      {"a tax gate shrinks what a perfect run holds", R"({"kind": "Money", "at": 2, "value": 25},
                                                        {"kind": "TaxGate", "at": 6, "tax": -50},
                                                        {"kind": "Negative", "at": 12},
                                                        {"kind": "SlotMachine", "at": 20, "values": [-15, 30]})",
       {"slotMachine@1"}},
      {"a jump that lands on the floor it jumps", R"({"kind": "Money", "at": 2, "value": 20},
                                                    {"kind": "JumpPad", "at": 8, "distance": 8},
                                                    {"kind": "RedFloor", "at": 10, "length": 7, "width": 8})",
       {"jumpPad landing on redFloor@1"}},
      {"and one that clears it", R"({"kind": "Money", "at": 2, "value": 20},
                                    {"kind": "JumpPad", "at": 8, "distance": 10},
                                    {"kind": "RedFloor", "at": 10, "length": 7, "width": 8})", {}},
      {"a money bag counts its eight notes", R"({"kind": "MoneyBag", "at": 3},
                                               {"kind": "Surfboard", "at": 20, "value": -12})", {}},
  };
  // For the jumps, a pad at 8 with distance 8 lands at 16, inside the floor from 10 to 17;
  // distance 10 lands at 18, past it. For the bag, 5 + 8 = 13 covers the surfboard's 12.
  for (const Case& c : cases) EXPECT_EQ(FaultsOn(c.objects), c.faults) << c.what;
}

}  // namespace

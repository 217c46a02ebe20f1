// The end-of-level flow on the real layout with the simulated channel: the income and its
// rounding, the badge and income from the first frame, the offer by video readiness and level
// type, the single credit with the cash count, the follow-up screens in their order and the
// bonus-level offer after every third level.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "end_flow_fixture.h"
#include "game/end/end_flow_follow_ups.h"
#include "game/end/end_flow_tuning.h"

namespace {
using namespace endtest;

TEST(Earnings, TheRoundedWealthTimesTheMultipliersPlusOne) {
  const struct {
    float wealth;
    int32_t multipliers;
    int32_t earnings;
  } cases[] = {{122.5f, 2, 366},  // round(122.5) is 122: halves go to the even neighbour
               {123.5f, 0, 124},
               {0.0f, 4, 0},
               {3e9f, 0, std::numeric_limits<int32_t>::max()},
               {2e9f, 1, std::numeric_limits<int32_t>::max()}};
  for (const auto& c : cases) EXPECT_EQ(EarningsOf(c.wealth, c.multipliers), c.earnings) << c.wealth;
  EXPECT_EQ(Multiplied(std::numeric_limits<int32_t>::max(), 3), std::numeric_limits<int32_t>::max());
}

TEST(Earnings, TheCountTakesLongerForMoreIncomeUpToAFullSecondMore) {
  const EndFlowTuning& t = EndTuning();
  const struct {
    float income;
    float seconds;
  } cases[] = {{0.0f, 0.4f}, {200.0f, 0.9f}, {400.0f, 1.4f}, {5000.0f, 1.4f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(t.CountSeconds(c.income), c.seconds) << c.income;
}

// The panel is up while the stack climbs: the badge and the income show the run's count at once
// and follow every change (they used to wait for the next pickup and then jump).
TEST_F(EndFlowTest, TheBadgeAndIncomeShowTheRunFromTheFirstFrameAndFollowTheWealth) {
  Boot(kVideosComplete, 4);
  GameDonePanel& panel = ShowPanel(40.0f, 2);
  EXPECT_EQ(panel.BadgeCount(), 2);
  ASSERT_NE(panel.BadgeText(), nullptr);
  EXPECT_EQ(panel.BadgeText()->text, "*3");
  EXPECT_EQ(panel.Income()->Shown(), 120);
  Values().wealth->SetAndInvoke(30.0f);  // a climb step spends money
  EXPECT_EQ(panel.Income()->Shown(), 90);
  EXPECT_EQ(panel.Income()->Multiplied(), 0);
  Values().multipliers->SetAndInvoke(3);
  EXPECT_EQ(panel.BadgeText()->text, "*4");
  EXPECT_EQ(panel.Income()->Shown(), 120);
  EXPECT_EQ(panel.Income()->Multiplied(), 1) << "a new multiplier punches the number";
  // Once the flow has fixed the income, the wealth no longer moves it.
  panel.StartEndFlow(true);
  EXPECT_EQ(panel.Earnings(), 120);
  Values().wealth->SetAndInvoke(10.0f);
  Values().multipliers->SetAndInvoke(5);
  EXPECT_EQ(panel.Income()->Shown(), 120);
  EXPECT_EQ(panel.BadgeText()->text, "*4");
}

// The panel is up from goal entry through the climb and the win ride: the player watches the
// ride through it, so its shade waits for the flow (it used to dim the top half all along).
TEST_F(EndFlowTest, TheClimbAndTheRideAreSeenUndimmedAndTheShadeComesWithTheFlow) {
  Boot(kVideosComplete, 4);
  for (int level = 0; level < 2; ++level) {
    SCOPED_TRACE(level);
    GameDonePanel& panel = ShowPanel(40.0f, 1);
    const engine::Object* shade = panel.GetObject().Find("Shade");
    ASSERT_NE(shade, nullptr);
    EXPECT_FALSE(shade->ActiveSelf());
    Seconds(2.0f);
    EXPECT_FALSE(shade->ActiveSelf()) << "the ride goes on behind the income";
    panel.StartEndFlow(true);
    EXPECT_TRUE(shade->ActiveSelf());
    PlayToTheEnd(panel);  // the next level's goal entry shows the panel again
  }
}

TEST_F(EndFlowTest, AWatchedVideoMultipliesTheIncomeWhichIsCreditedOnceAsCashAndNetWorth) {
  Boot(kVideosComplete, 4);  // level 4: the basic claim doubles
  world->manager->Data().cash = 1000;
  world->manager->Data().networth = 5000;
  GameDonePanel& panel = ShowPanel(122.5f, 2);
  panel.StartEndFlow(true);
  panel.StartEndFlow(true);  // a second start changes nothing
  EXPECT_EQ(panel.Earnings(), 366);
  const std::vector<std::string> taps = PlayToTheEnd(panel);
  EXPECT_EQ(taps, (std::vector<std::string>{"Extra/Basic/Claim", "Continue"}));
  EXPECT_EQ(nextClicks, 1);
  EXPECT_EQ(panel.Earnings(), 732);
  EXPECT_EQ(world->manager->Cash(), 1732);
  EXPECT_EQ(world->manager->Networth(), 5732);
  EXPECT_EQ(panel.Cash()->Shown(), 1732) << "the cash display counted up to the new balance";
  EXPECT_EQ(panel.Income()->Shown(), 0) << "while the income counted down";
  EXPECT_FALSE(panel.Cash()->piggyBank->Filling());
  Seconds(5.0f);
  EXPECT_EQ(world->manager->Cash(), 1732) << "credited once";
}

TEST_F(EndFlowTest, DecliningFailedOrMissingVideosLeaveTheIncome) {
  const struct {
    const char* sdk;
    std::vector<std::string> taps;
  } cases[] = {
      {kVideosFail, {"Extra/Basic/Claim", "Extra/NoThanks", "Continue"}},  // fails, then declined
      {kNoVideos, {"Continue"}},                                          // no offer at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sdk);
    Boot(c.sdk, 4);
    world->manager->Data().cash = 0;
    GameDonePanel& panel = ShowPanel(122.5f, 2);
    panel.StartEndFlow(true);
    EXPECT_EQ(PlayToTheEnd(panel), c.taps);
    EXPECT_EQ(world->manager->Cash(), 366);
    EXPECT_EQ(nextClicks, 1);
  }
}

TEST_F(EndFlowTest, ABonusLevelCountsItsIncomeUpAndOffersTripleOnlyAtTheGoal) {
  const struct {
    bool reachedGoal;
    std::vector<std::string> taps;
    int32_t credited;
  } cases[] = {{true, {"Bonus/Choice", "Continue"}, 300},
               // Short of the goal the normal levels' game is offered (level 4: the basic claim).
               {false, {"Extra/Basic/Claim", "Continue"}, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reachedGoal);
    Boot(kVideosComplete, 4, LevelType::Bonus);
    world->manager->Data().cash = 0;
    GameDonePanel& panel = ShowPanel(100.0f, 0);
    EXPECT_EQ(panel.Income()->Shown(), 0) << "a bonus level's income starts at 0";
    panel.StartEndFlow(c.reachedGoal);
    EXPECT_FLOAT_EQ(Values().pile->Value(), 0.9f);
    Seconds(0.45f);
    EXPECT_GT(panel.Income()->Shown(), 0);
    EXPECT_LT(panel.Income()->Shown(), 100) << "counting up over 0.9 s";
    Seconds(0.5f);
    EXPECT_EQ(panel.Income()->Shown(), 100);
    EXPECT_EQ(PlayToTheEnd(panel), c.taps);
    EXPECT_EQ(world->manager->Cash(), c.credited);
    EXPECT_EQ(world->manager->Level(), 4) << "a bonus level never advances the saved level";
  }
}

// The follow-up screens, as the flow sees them through the interface.
struct RecordedFollowUps : EndFlowFollowUps {
  std::vector<std::string> calls;
  bool chest = false, gift = false, buyItem = false, collectibles = false, bonusOffer = false;
  const ChestRewardData* bestReward = nullptr;
  int framesActive = 0;  // each screen stays this many asks
  int left = 0;
  bool Busy() { return left-- > 0; }

  void HideFollowUps() override { calls.push_back("hidden"); }
  bool CanOpenChestRoom() override { return chest; }
  // Each call with the cash at that moment: the credit comes between the chest room and the rest.
  void Called(const std::string& what) {
    calls.push_back(what + " " + std::to_string(SaveGameManager::Instance()->Cash()));
    left = framesActive;
  }
  void ShowChestRoom(const ChestRewardData* best) override {
    bestReward = best;
    Called("chest");
  }
  bool ChestRoomActive() override { return Busy(); }
  bool CanShowGiftScreen() override { return gift; }
  void ShowGiftScreen() override { Called("gift"); }
  bool GiftScreenActive() override { return Busy(); }
  bool CanShowBuyItemScreen() override { return buyItem; }
  void ShowBuyItemScreen() override { Called("buyItem"); }
  bool BuyItemScreenActive() override { return Busy(); }
  bool HasCollectiblesStep() override { return collectibles; }
  void RunCollectibles(float increment) override { Called("collectibles " + std::to_string(increment).substr(0, 3)); }
  bool CollectiblesDone() override { return !Busy(); }
  bool HasBonusLevelOffer() override { return bonusOffer; }
  void ShowBonusLevelOffer() override { Called("bonusOffer"); }
  bool BonusLevelOfferDone() override { return !Busy(); }
};

TEST_F(EndFlowTest, TheFollowUpScreensComeInTheirOrderAfterTheCreditAndOnlyWhenTheyApply) {
  struct Case {
    const char* name;
    int32_t level;
    bool chest, gift, buyItem, collectibles, bonusOffer;
    std::vector<std::string> calls;
    std::vector<std::string> taps;
  } cases[] = {
      {"everything, after level 2", 2, true, true, true, true, true,
       {"hidden", "chest 100", "gift 150", "collectibles 0.1 150", "bonusOffer 150"}, {"Continue"}},
      {"buy-item instead of a gift, after level 3: no bonus offer", 3, false, false, true, true, true,
       {"hidden", "buyItem 150", "collectibles 0.1 150"}, {}},
      {"nothing offered", 5, false, false, false, false, false, {"hidden"}, {"Continue"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Boot(kNoMultiplierVideo, c.level);
    // Cheapest locked item that cannot be bought is the best prize; a cheaper one can be.
    world->AddItem("Lamp", 50);
    BuyableItem& statue = world->AddItem("Statue", 900);
    world->manager->Data().cash = 100;
    world->manager->Data().unlocking = 1;
    RecordedFollowUps follow;
    follow.chest = c.chest, follow.gift = c.gift, follow.buyItem = c.buyItem;
    follow.collectibles = c.collectibles, follow.bonusOffer = c.bonusOffer;
    follow.framesActive = 3;
    EndFlowFollowUps::Bind(&follow);
    GameDonePanel& panel = ShowPanel(50.0f, 0);
    panel.StartEndFlow(true);
    const std::vector<std::string> taps = PlayToTheEnd(panel);
    EndFlowFollowUps::Bind(nullptr);
    EXPECT_EQ(follow.calls, c.calls);
    EXPECT_EQ(taps, c.taps);
    EXPECT_EQ(nextClicks, 1);
    EXPECT_EQ(world->manager->Cash(), 150);
    if (c.chest) {
      EXPECT_EQ(follow.bestReward, &statue.ChestReward());
    }
  }
}

TEST(ChestRoomPrize, TheCheapestItemOutOfReachElseTheCheapestInReachElseNone) {
  testsupport::SaveWorld saved;
  testsupport::SaveWorld* world = &saved;
  world->Start();
  EXPECT_EQ(BestChestReward(&world->catalogue), nullptr) << "an empty catalogue has no prize";
  BuyableItem& lamp = world->AddItem("Lamp", 50);
  world->manager->Data().cash = 100;
  EXPECT_EQ(BestChestReward(&world->catalogue), &lamp.ChestReward()) << "only an affordable item is left";
  BuyableItem& statue = world->AddItem("Statue", 900);
  world->AddItem("Fountain", 1200);
  EXPECT_EQ(BestChestReward(&world->catalogue), &statue.ChestReward());
  EXPECT_EQ(BestChestReward(nullptr), nullptr);
}

}  // namespace

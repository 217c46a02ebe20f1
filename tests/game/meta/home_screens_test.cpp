// The home-building screens: the offered pair, buying for cash (once, saved) and for a video,
// the island turning to the new item, the buy-item screen's timings and its autopilot choice,
// the home overlay's buttons, and the world strip's states.
#include <map>
#include <set>

#include "engine/camera/camera_rig.h"
#include "engine/ui/elements.h"
#include "game/core/random.h"
#include "game/meta/world_overlay.h"
#include "game/meta/island_fixture.h"

namespace {

using islandtest::IslandScreensTest;

// A small catalogue with its own owner: the prices, which are owned, and the cash.
struct Shop {
  engine::Scene scene;
  MetaData meta;
  PlayerInventory inventory;
  // Stays zero in the pair tests, which still expect a first item: the pair is chosen without
  // regard to what the player can afford.
  int32_t cash = 0;
  Shop(const std::vector<int32_t>& prices, const std::set<size_t>& owned = {}) {
    for (size_t i = 0; i < prices.size(); ++i) {
      auto item = std::make_unique<BuyableItem>();
      // The id follows the position in the price list, so ids are unique and the list order is the
      // catalogue order that ties are decided by.
      item->internalId = "item" + std::to_string(i);
      item->price = prices[i];
      meta.AddItem(std::move(item));
    }
    // The three callbacks capture this, so a Shop has to stay where it was built and must not be
    // copied or moved.
    meta.SetOwner({[this]() -> PlayerInventory& { return inventory; }, [this] { return cash; }, [this](int32_t p) { cash -= p; }},
                  &scene.CreateObject("owner"));
    // Puts the items straight into the inventory, so owning them costs nothing. It needs the
    // catalogue filled first, because the numbers are positions in it.
    for (size_t i : owned) inventory.AddItem(*meta.BuyableItems()[i], 1);
  }
  // Gives -1 for no item, which lets "nothing offered" stand among the expected prices.
  int32_t PriceOf(const BuyableItem* i) const { return i ? i->Price() : -1; }
};

TEST(OfferedPairTest, CheapestForCashAndOneOfTheDearestForAVideo) {
  struct Case {
    const char* name;
    std::vector<int32_t> prices;
    // Positions in prices, not prices: {0, 1} owns both items of a two-item shop.
    std::set<size_t> owned;
    int32_t first;
    std::set<int32_t> seconds;  // every price the second card may show; {-1}: none
  } cases[] = {
      {"four items", {300, 100, 700, 500}, {}, 100, {700, 500}},
      {"two items", {300, 100}, {}, 100, {300}},
      {"one item", {250}, {}, 250, {-1}},
      {"all owned", {250, 400}, {0, 1}, -1, {-1}},
      {"owned ones are not offered", {100, 300, 500}, {0}, 300, {500}},
      {"eight items: one of the five dearest", {10, 20, 30, 40, 50, 60, 70, 80}, {}, 10, {80, 70, 60, 50, 40}},
  };
  // A fixed seed makes the draws the same on each run.
  KovraBase::Random::InitState(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shop shop(c.prices, c.owned);
    std::set<int32_t> seen;
    // Enough draws to see the whole pool: if five items are equally likely, one of them stays
    // unseen with odds of about 0.8 to the power 200.
    for (int draw = 0; draw < 200; ++draw) {
      // The 5 limits the pool but does not promise its size. With prices 100, 300, 500 and 700 the
      // first card takes 100 and the second comes from 700 and 500, never 300; with eight items
      // the pool is the five dearest, 80 down to 40.
      const OfferedPair p = ChooseOfferedPair(shop.meta, 5);
      EXPECT_EQ(shop.PriceOf(p.first), c.first);
      seen.insert(shop.PriceOf(p.second));
    }
    EXPECT_EQ(seen, c.seconds) << "every allowed price is drawn, and no other";
  }
}

TEST(OfferedPairTest, EqualPricesOfferTheEarlierAndPrerequisitesHoldItemsBack) {
  Shop equal({200, 200, 900});
  // Items 0 and 1 both cost 200; compared by address, because the price could not tell them apart.
  EXPECT_EQ(ChooseOfferedPair(equal.meta, 5).first, equal.meta.BuyableItems()[0].get());
  Shop chain({900, 50});
  // Item 1 now requires item 0, which is not owned. That leaves the 900 as the single purchasable
  // item, so the second card stays empty.
  chain.meta.BuyableItems()[1]->requiredItems = {chain.meta.BuyableItems()[0].get()};
  const OfferedPair p = ChooseOfferedPair(chain.meta, 5);
  EXPECT_EQ(chain.PriceOf(p.first), 900) << "the 50 waits for its prerequisite";
  EXPECT_EQ(p.second, nullptr);
}

class BuyItemScreenTest : public IslandScreensTest {
 protected:
  // The order matters: the save is written and loaded before the island is built, and StartScreens
  // installs fresh wiring that knows only the catalogue. The island is therefore added to that
  // wiring afterwards, and before the overlay is shown.
  BuyItemScreen& Open(const std::vector<std::string>& owned, int32_t cash, int32_t level = 4) {
    StartWith(owned, cash, level);
    isle = &BuildIsland();
    StartScreens();
    MetaWiring w = CurrentMetaWiring();
    w.island = [this] { return isle; };
    SetMetaWiring(std::move(w));
    BuyItemScreen* s = ui->ShowOverlay<BuyItemScreen>();
    EXPECT_NE(s, nullptr);
    s->RefreshCards();  // as the end flow does right after showing it
    return *s;
  }
  // Null when the path leads nowhere or the object has no Button.
  engine::ui::Button* ButtonAt(KovraBase::BasePanel& p, const char* path) {
    engine::Object* o = p.GetObject().Find(path);
    return o ? o->GetComponent<engine::ui::Button>() : nullptr;
  }
  Island* isle = nullptr;
};

TEST_F(BuyItemScreenTest, BuyingForCashPaysOnceSavesAndTurnsTheIslandToTheItem) {
  // Fifty more than the first item costs, whatever the catalogue's ladder says.
  const int32_t price = Item("palm_tree").Price();
  BuyItemScreen& s = Open({}, price + 50);
  ASSERT_NE(s.FirstCard()->Item(), nullptr);
  EXPECT_EQ(s.FirstCard()->Item()->InternalID(), "palm_tree") << "the cheapest purchasable item";
  EXPECT_TRUE(s.FirstCard()->BuyShown());
  EXPECT_TRUE(s.SecondCard()->VideoShown());
  EXPECT_EQ(s.PilotChoice(), "First/Buy");
  ASSERT_TRUE(ButtonAt(s, "First/Buy")->Click());
  // The cash was price + 50, so one payment leaves exactly 50; the same figure at the end shows
  // that nothing was charged later.
  EXPECT_EQ(world.manager->Cash(), 50);
  EXPECT_EQ(world.manager->Networth(), 0) << "spending leaves net worth alone";
  // Read with no frame and no quit since the click, so the purchase itself must have caused the
  // write.
  const std::string saved = testsupport::ReadText(world.SavePath());
  EXPECT_NE(saved.find("\"palm_tree\""), std::string::npos) << "the purchase is written at once";
  EXPECT_TRUE(isle->IsFocused());
  // The height is zero at the moment of purchase; the growth takes place over the following
  // frames.
  EXPECT_EQ(isle->InstanceOf(Item("palm_tree"))->GetObject().LocalScale().y, 0.0f) << "it pops up";
  EXPECT_FALSE(s.FirstCard()->GetObject().ActiveSelf());
  EXPECT_FALSE(s.SecondCard()->GetObject().ActiveSelf());
  EXPECT_FALSE(ButtonAt(s, "First/Buy")->Click()) << "the card is gone: no second payment";
  // A frame is 0.1 s here. Continue is absent at 0.7 s and present at 0.9 s; the margin on both
  // sides avoids depending on the exact frame.
  Frames(7);
  EXPECT_FALSE(s.ContinueShown());
  Frames(2);
  EXPECT_TRUE(s.ContinueShown());
  // Brings the time to 2.9 s, well past the two seconds or so after which no thanks appears when
  // nothing was taken.
  Frames(20);
  EXPECT_FALSE(s.NoThanksShown()) << "no thanks never comes once an item was taken";
  EXPECT_EQ(s.PilotChoice(), "Continue");
  ButtonAt(s, "Continue")->Click();
  EXPECT_FALSE(s.StillActive());
  EXPECT_EQ(world.manager->Cash(), 50);
  // Switched on again (as the end flow may do), it offers afresh.
  s.GetObject().SetActive(true);
  ASSERT_TRUE(s.FirstCard()->GetObject().ActiveSelf());
  // The palm tree is owned now, so the cheapest item left moves onto the first card.
  EXPECT_EQ(s.FirstCard()->Item()->InternalID(), "beach_umbrella");
  EXPECT_FALSE(s.NoThanksShown());
  EXPECT_FALSE(s.ContinueShown());
}

TEST_F(BuyItemScreenTest, WithoutTheCashTheCashCardBecomesAVideoCardAndThePilotSaysNoThanksLater) {
  // 40 does not cover the cheapest item, so neither card can be paid for with cash.
  BuyItemScreen& s = Open({}, 40);
  EXPECT_FALSE(s.FirstCard()->BuyShown());
  EXPECT_TRUE(s.FirstCard()->VideoShown());
  EXPECT_EQ(s.PilotChoice(), "") << "nothing to tap before no thanks shows";
  // Brackets the two-second delay: still hidden at 1.9 s, shown at 2.1 s.
  Frames(19);
  EXPECT_FALSE(s.NoThanksShown());
  Frames(2);
  EXPECT_TRUE(s.NoThanksShown());
  EXPECT_EQ(s.PilotChoice(), "NoThanks");
  ButtonAt(s, "NoThanks")->Click();
  EXPECT_FALSE(s.StillActive());
  EXPECT_EQ(world.manager->Cash(), 40);
}

TEST_F(BuyItemScreenTest, AVideoCardUnlocksItsItemOnlyWhenTheVideoCompletes) {
  BuyItemScreen& s = Open({}, 0);
  // The second card's item is drawn at random, so the test keeps the pointer and follows that item
  // rather than a fixed id.
  BuyableItem* offered = s.SecondCard()->Item();
  ASSERT_NE(offered, nullptr);
  ButtonAt(s, "Second/Video")->Click();
  ASSERT_EQ(videos.asked.back(), "dj_qelt");
  videos.Finish(false);
  EXPECT_FALSE(offered->IsBought());
  EXPECT_TRUE(s.SecondCard()->GetObject().ActiveSelf()) << "a failed video changes nothing";
  // Finish uses up the pending callback, so a second attempt needs a new tap and a new request.
  ButtonAt(s, "Second/Video")->Click();
  videos.Finish(true);
  EXPECT_TRUE(offered->IsBought());
  EXPECT_EQ(world.manager->Cash(), 0);
  EXPECT_TRUE(isle->IsFocused());
}

TEST_F(BuyItemScreenTest, WithNoVideoReadyAnUnaffordableOfferHidesItself) {
  // Must come before Open, which refreshes the cards. The first card then has neither enough cash
  // nor a video and the second has no video, so both hide.
  videos.ready = false;
  BuyItemScreen& s = Open({}, 40);
  EXPECT_FALSE(s.FirstCard()->GetObject().ActiveSelf());
  EXPECT_FALSE(s.SecondCard()->GetObject().ActiveSelf());
}

TEST_F(IslandScreensTest, TheBuyItemScreenIsOfferedAfterLevelsTwoToFiveAndEveryEvenLevel) {
  StartWith({}, 0);
  StartScreens();
  // Levels 2 to 5 are offered without a gap, odd ones included; from 6 on the even levels are.
  // Hence 3 and 5 are offered but 7 and 9 are not.
  const std::map<int32_t, bool> cases = {{1, false}, {2, true}, {3, true}, {5, true}, {6, true},
                                         {7, false}, {8, true}, {9, false}, {40, true}};
  for (const auto& [level, offered] : cases) {
    world.manager->Data().level = level;
    world.manager->OnLevelCreated(LevelType::Normal);
    EXPECT_EQ(BuyItemScreen::CanBeShown(), offered) << "level " << level;
  }
  for (const auto& item : world.catalogue.BuyableItems()) world.catalogue.UnlockItem(*item);
  // Level 8 was offered in the loop above, so the refusal here can come only from the empty
  // choice.
  world.manager->Data().level = 8;
  world.manager->OnLevelCreated(LevelType::Normal);
  EXPECT_FALSE(BuyItemScreen::CanBeShown()) << "nothing left to offer";
}

class HomeTest : public BuyItemScreenTest {
 protected:
  // Follows the same order as Open, with the island wired in after StartScreens, but shows the
  // home overlay and counts its Closed signals.
  MetaOverlay& OpenHome(int32_t cash) {
    StartWith({}, cash);
    isle = &BuildIsland();
    StartScreens();
    MetaWiring w = CurrentMetaWiring();
    w.island = [this] { return isle; };
    SetMetaWiring(std::move(w));
    MetaOverlay* home = ui->ShowOverlay<MetaOverlay>();
    EXPECT_NE(home, nullptr);
    closed = home->Closed.Connect([this] { ++closedCount; });
    return *home;
  }
  engine::Connection closed;
  int closedCount = 0;
};

TEST_F(HomeTest, TheHomeViewFocusesTheIslandAndItsSheetSwapsTheButtons) {
  MetaOverlay& home = OpenHome(0);
  EXPECT_TRUE(isle->IsFocused());
  EXPECT_TRUE(home.BuildButtonShown());
  EXPECT_TRUE(home.CloseButtonShown());
  // There is a button for each island item, owned or not; ownership decides later whether it is
  // visible.
  EXPECT_EQ(home.ItemButtons().size(), isle->Items().size());
  ButtonAt(home, "OpenBuildHome")->Click();
  // The sheet takes over: both outer buttons go and the pilot's way out becomes the sheet's
  // Return.
  EXPECT_FALSE(home.BuildButtonShown());
  EXPECT_FALSE(home.CloseButtonShown());
  EXPECT_EQ(home.PilotChoice(), "BuildHome/Return");
  ButtonAt(home, "BuildHome/Return")->Click();
  EXPECT_TRUE(home.CloseButtonShown());
  // Close is back at once, but the build button is still missing at 0.9 s and there at 1.1 s.
  Frames(9);
  EXPECT_FALSE(home.BuildButtonShown()) << "the build button comes back after a second";
  Frames(2);
  EXPECT_TRUE(home.BuildButtonShown());
  EXPECT_EQ(home.PilotChoice(), "Close");
  ButtonAt(home, "Close")->Click();
  // Closing gives the view back to the run and signals Closed exactly once.
  EXPECT_FALSE(isle->IsFocused());
  EXPECT_EQ(closedCount, 1);
}

TEST_F(HomeTest, TheSheetsCashCardStaysOneAndSaysWhenTheCashIsShort) {
  MetaOverlay& home = OpenHome(40);
  home.OnOpenBuildHome();
  BuildHomeItem* first = home.BuildHome()->FirstCard();
  ASSERT_NE(first->Item(), nullptr);
  // On the buy-item screen the same 40 turns this card into a video card; on the sheet it stays a
  // cash card and the tap answers with a notice.
  EXPECT_TRUE(first->BuyShown()) << "a cash card whatever the cash";
  ButtonAt(home, "BuildHome/First/Buy")->Click();
  EXPECT_EQ(notices, std::vector<std::string>{"您的存款不足!"});
  EXPECT_FALSE(first->Item()->IsBought());
  EXPECT_EQ(world.manager->Cash(), 40);
  EXPECT_TRUE(home.BuildHome()->GetObject().ActiveSelf()) << "the sheet stays";
}

TEST_F(HomeTest, BuyingOnTheSheetTurnsToTheItemAndTheVideoPaysAThousand) {
  MetaOverlay& home = OpenHome(5000);
  home.OnOpenBuildHome();
  ASSERT_TRUE(home.BuildHome()->GetMoneyShown());
  ButtonAt(home, "BuildHome/GetMoney")->Click();
  ASSERT_EQ(videos.asked.back(), "home_qelt");
  videos.Finish(true);
  // 5000 + 1000. Net worth starts at 0 in this save and counts the reward, while the purchase
  // below lowers cash alone.
  EXPECT_EQ(world.manager->Cash(), 6000);
  EXPECT_EQ(world.manager->Networth(), 1000);
  // Taken before the purchase, so the checks keep to the item that was bought whatever the card
  // shows next.
  BuyableItem* item = home.BuildHome()->FirstCard()->Item();
  ButtonAt(home, "BuildHome/First/Buy")->Click();
  EXPECT_TRUE(item->IsBought());
  EXPECT_EQ(world.manager->Cash(), 6000 - item->Price());
  EXPECT_FALSE(home.BuildHome()->GetObject().ActiveSelf()) << "the sheet closes on the new item";
  EXPECT_EQ(isle->InstanceOf(*item)->GetObject().LocalScale().y, 0.0f) << "the island turned to it and it pops up";
  EXPECT_TRUE(home.CloseButtonShown());
}

TEST_F(HomeTest, VideoButtonsStandOverTheItemsNotOwnedAndATapUnlocksOneForFree) {
  engine::CameraRig rig(world.scene);  // the home view's camera places the buttons
  MetaOverlay& home = OpenHome(0);
  // Gives the loop one owned item, whose button has to stay hidden.
  world.catalogue.UnlockItem(Item("fountain"));
  Frames(3);
  BuyableItemRvButton* tapped = nullptr;
  int shown = 0;
  for (BuyableItemRvButton* b : home.ItemButtons()) {
    const bool owned = b->Item()->Item()->IsBought();
    if (owned) {
      EXPECT_FALSE(b->GetObject().ActiveSelf()) << b->Item()->Item()->InternalID();
    }
    // A button can also be inactive for an item not owned, when its marker is out of view, so such
    // buttons are skipped rather than failed.
    if (!b->GetObject().ActiveSelf()) continue;
    ++shown;
    const glm::vec2 at = b->GetObject().GetComponent<engine::ui::RectTransform>()->offset;
    EXPECT_TRUE(at.x >= 0.0f && at.y >= 0.0f) << "inside its area";
    if (!tapped) tapped = b;
  }
  EXPECT_GT(shown, 5) << "most markers are in view";
  ASSERT_NE(tapped, nullptr);
  // Kept from before the tap, since the button itself is hidden once the item is owned.
  const BuyableItem* item = tapped->Item()->Item();
  ASSERT_TRUE(tapped->GetObject().GetComponent<engine::ui::Button>()->Click());
  ASSERT_EQ(videos.asked.back(), "island_item_qelt");
  videos.Finish(true);
  EXPECT_TRUE(item->IsBought());
  // The button is checked after a frame has run, which gives it the chance to react to the new
  // ownership.
  Frames(1);
  EXPECT_FALSE(tapped->GetObject().ActiveSelf());
  EXPECT_EQ(world.manager->Cash(), 0);
}

TEST(WorldOverlayTest, TheStripsStateNumbersAndMarkerFollowTheLevel) {
  struct Case {
    int32_t level;
    const char* state;
    int32_t first;
    float x;
  } cases[] = {{1, "ui_worldProgress_empty", 1, -170.0f}, {2, "ui_worldProgress_A", 1, -85.0f},
               {5, "ui_worldProgress_D", 1, 170.0f},     {6, "ui_worldProgress_empty", 6, -170.0f},
               {7, "ui_worldProgress_A", 6, -85.0f},     {10, "ui_worldProgress_D", 6, 170.0f}};
  // Levels go in blocks of five. Level 7 is the second of the block starting at 6, so its marker
  // stands one step of 85 from the left end: -170 + 85 = -85. Level 10 is the fifth, -170 + 4 * 85
  // = 170, and level 6 starts again at the empty state.
  for (const Case& c : cases) {
    EXPECT_EQ(WorldOverlay::StateFor(c.level), c.state) << c.level;
    EXPECT_EQ(WorldOverlay::FirstOfBlock(c.level), c.first) << c.level;
    EXPECT_FLOAT_EQ(WorldOverlay::IndicatorX(c.level), c.x) << c.level;
  }
}

}  // namespace

// The gifts on their real layouts: the item gift's levels, its video, item and cash rewards; the
// daily gift once a day (clock moved back and forward); the online gift from the main screen's
// countdown to the claim, plain, doubled and opened at once, three a day and the next day's.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/ui/ui.h"
#include "game/core/random.h"
#include "game/meta/gift_screens.h"
#include "game/ui/main_panel.h"
#include "meta_fixture.h"

namespace {

using namespace metatest;
using namespace std::chrono_literals;

// Plays the gift screens the way a player would and checks what ends up in the save and on the
// screen. A typical test shows a screen, taps its pilot choice, completes the requested video by
// hand with success or failure, lets the animation run with Seconds, then compares cash, ownership
// and visible objects with values taken earlier. Calendar days are a separate matter: tests move
// them by changing world.now. GiftTest holds the shared helpers, and OnlineGiftTest adds those
// that go through the main panel, whose countdown and the online gift's own state have to stay in
// step.
class GiftTest : public MetaTest {
 protected:
  // The number is written before OnLevelCreated, so that call already runs with the new level.
  void SetLevel(int32_t level) {
    Save().Data().level = level;
    Save().OnLevelCreated(LevelType::Normal);
  }
  // True when the object exists and it and its parents are active. A path that finds nothing also
  // counts as not shown, so false covers both hidden and absent.
  static bool Shown(const KovraBase::BasePanel& screen, const char* path) {
    engine::Object* o = screen.GetObject().Find(path);
    return o && o->ActiveInHierarchy();
  }
  static std::string TextOf(const KovraBase::BasePanel& screen, const char* path) {
    engine::Object* o = screen.GetObject().Find(path);
    auto* t = o ? o->GetComponent<engine::ui::Text>() : nullptr;
    return t ? t->text : "<none>";
  }
  // The box opened by its video, to the reward.
  void OpenByVideo(GiftBoxScreen& screen) {
    // A failed ASSERT leaves this helper but not the test that called it, and it needs a function
    // returning void, which is why nothing is returned here.
    ASSERT_EQ(screen.PilotChoice(), "RvOpen");
    ASSERT_TRUE(TapPilotChoice(screen));
    EXPECT_EQ(videos.lastPlacement, kGiftVideo);
    videos.Finish(true);
    EXPECT_TRUE(screen.BoxOpening());
    EXPECT_EQ(screen.PilotChoice(), "") << "nothing to tap while the box opens";
    // One second carries the opening through to the reward, so callers can read the reward
    // straight after this helper.
    Seconds(1.0f);
  }
};

TEST_F(GiftTest, TheItemGiftComesOnLevelThreeAndEveryFifthAfter) {
  // The offered levels are those with remainder 3 when divided by 5: 3, 8, 13 and 1003 (3 + 200 *
  // 5). Levels 4 and 9 check that the offer ends right after a gift level.
  const std::pair<int32_t, bool> cases[] = {{1, false}, {2, false}, {3, true},  {4, false},
                                            {8, true},  {9, false}, {13, true}, {1003, true}};
  // One shown screen answers for all the levels, so CanBeShown has to follow the save's current
  // level and not the one it was shown at.
  GetGiftScreen* screen = ui->ShowOverlay<GetGiftScreen>();
  ASSERT_NE(screen, nullptr);
  for (const auto& [level, offered] : cases) {
    SetLevel(level);
    EXPECT_EQ(screen->CanBeShown(), offered) << "level " << level;
  }
}

TEST_F(GiftTest, TheVideoOpensTheBoxOnARandomPurchasableItemWhichIsUnlockedForFree) {
  bool focused = false;
  // Stands in for the island. Returning true reports that the view turned to the item, which makes
  // the screen wait for Continue instead of closing on Get.
  ConfigureGiftScreens(&world.catalogue, &Content(), [&](bool focus, BuyableItem* item) {
    focused = focus && item;
    return true;
  });
  GetGiftScreen& screen = *ui->ShowOverlay<GetGiftScreen>();
  const int32_t cash = Save().Cash();
  EXPECT_TRUE(Shown(screen, "NoThanks"));
  EXPECT_FALSE(Shown(screen, "Reward"));
  OpenByVideo(screen);
  EXPECT_FALSE(Shown(screen, "Reward/Note"));
  BuyableItem* item = screen.RewardedItem();
  ASSERT_NE(item, nullptr);
  // The item is owned as soon as the reward shows, before Get is tapped. Get only leads on to the
  // island.
  EXPECT_TRUE(item->IsBought());
  EXPECT_EQ(Save().Cash(), cash) << "an item gift costs nothing";
  EXPECT_EQ(TextOf(screen, "Reward/Name"), item->ItemName());
  EXPECT_TRUE(Shown(screen, "Halo"));
  EXPECT_FALSE(Shown(screen, "Box"));
  ASSERT_TRUE(TapPilotChoice(screen));  // Get: the island turns to the item
  EXPECT_TRUE(focused);
  EXPECT_FALSE(Shown(screen, "Reward"));
  // While the view turns, the reward is hidden and there is nothing to tap; Continue is there a
  // second later.
  EXPECT_EQ(screen.PilotChoice(), "");
  Seconds(1.0f);
  EXPECT_EQ(screen.PilotChoice(), "Continue");
  ASSERT_TRUE(TapPilotChoice(screen));
  EXPECT_FALSE(screen.IsActive());
  // The callback holds a reference to the local variable focused, so it is replaced before that
  // variable goes out of scope.
  ConfigureGiftScreens(&world.catalogue, &Content(), nullptr);
}

TEST_F(GiftTest, AFailedVideoReturnsTheOfferAndNoThanksClosesWithNothingGiven) {
  GetGiftScreen& screen = *ui->ShowOverlay<GetGiftScreen>();
  ASSERT_TRUE(TapPilotChoice(screen));
  // With the video pending the way out is hidden, so the offer cannot be closed under a running
  // video. The failure below brings it back.
  EXPECT_FALSE(Shown(screen, "NoThanks"));
  videos.Finish(false);
  EXPECT_TRUE(Shown(screen, "NoThanks"));
  EXPECT_EQ(screen.PilotChoice(), "RvOpen");
  // Clicked directly, because the pilot choice is the video and would not take this way out.
  screen.GetObject().Find("NoThanks")->GetComponent<engine::ui::Button>()->Click();
  EXPECT_FALSE(screen.IsActive());
  // These two are what the catalogue can give here: unlocking both makes it complete in the next
  // test.
  EXPECT_FALSE(lighthouse->IsBought());
  EXPECT_FALSE(yacht->IsBought());
}

TEST_F(GiftTest, ACompleteCatalogueGivesTheGiftMoneyWithItsAmountShown) {
  // Set by the test, so the sum credited and the "+1500" label are both shown to come from this
  // field.
  world.catalogue.giftMoneyAmount = 1500;
  world.catalogue.UnlockItem(*lighthouse);
  world.catalogue.UnlockItem(*yacht);
  GetGiftScreen& screen = *ui->ShowOverlay<GetGiftScreen>();
  // Both are read before the video, since the money is credited by the time the box has opened.
  // Net worth rises with the gift as well as cash.
  const int32_t cash = Save().Cash(), worth = Save().Networth();
  OpenByVideo(screen);
  EXPECT_EQ(screen.RewardedItem(), nullptr);
  EXPECT_EQ(Save().Cash(), cash + 1500);
  EXPECT_EQ(Save().Networth(), worth + 1500);
  EXPECT_TRUE(Shown(screen, "Reward/Amount"));
  EXPECT_EQ(TextOf(screen, "Reward/Amount"), "+1500");
  EXPECT_FALSE(Shown(screen, "Reward/Name"));
  EXPECT_TRUE(Shown(screen, "Reward/Note")) << "the screen says every item is owned";
  ASSERT_TRUE(TapPilotChoice(screen));  // Get closes a money gift
  EXPECT_FALSE(screen.IsActive());
  EXPECT_EQ(Save().Cash(), cash + 1500) << "credited once";
}

TEST_F(GiftTest, TheDailyGiftComesOnTheFirstHubOfANewDayOnceAndNotForAClockMovedBack) {
  world.now += 24h;  // the next day after the save was made
  ASSERT_TRUE(Save().CanShowDailyGift());
  videos.ready = false;
  // The refusal must not use up the day: the date is marked when the gift is offered, not when it
  // was merely due.
  EXPECT_EQ(OfferDailyGift(nullptr), nullptr) << "no video to open it: not offered, still due";
  EXPECT_TRUE(Save().CanShowDailyGift());
  videos.ready = true;
  // Showing the hub makes the offer by itself; the test only looks the overlay up afterwards.
  MainPanel& hub = *ui->ShowPanel<MainPanel>();
  DailyPanel* daily = nullptr;
  ASSERT_TRUE(ui->TryGetOverlay(daily));
  EXPECT_TRUE(daily->IsActive());
  EXPECT_FALSE(Shown(hub, "Hub")) << "the hub's buttons wait behind the gift";
  EXPECT_FALSE(Save().CanShowDailyGift()) << "suggested today";
  OpenByVideo(*daily);
  ASSERT_NE(daily->RewardedItem(), nullptr);
  ASSERT_TRUE(TapPilotChoice(*daily));  // Get: no island here, so the gift closes
  EXPECT_FALSE(daily->IsActive());
  EXPECT_TRUE(Shown(hub, "Hub"));
  ui->ShowPanel<MainPanel>();
  EXPECT_FALSE(daily->IsActive()) << "once a process";
  // The clock moved back a day and then to the same day again: not due; the day after: due.
  world.now -= 24h;
  // With the gift suggested on day D, the clock goes to D-1, D and D+1. The refusal on D-1 must
  // leave the saved date at D, because a date set back to D-1 would make the return to D look like
  // a new day.
  EXPECT_EQ(OfferDailyGift(nullptr), nullptr);
  world.now += 24h;
  EXPECT_EQ(OfferDailyGift(nullptr), nullptr);
  world.now += 24h;
  EXPECT_NE(OfferDailyGift(nullptr), nullptr);
}

TEST_F(GiftTest, ASavedDailyDateInTheFutureOrFarPastNeitherBlocksNorRepeatsTheGift) {
  struct Case {
    const char* saved;
    bool dueNow;
  } cases[] = {{"2999-01-01T00:00:00Z", false},   // read as now: due again tomorrow, not never
               {"1901-02-03T04:05:06Z", false},   // before 2000: read as now as well
               {"2024-04-30T09:00:00", true}};    // a real yesterday
  for (const Case& c : cases) {
    // Quit and stop come before the file is touched, so the running manager cannot write over the
    // edit, and Start then reads the changed date.
    world.scene.NotifyApplicationQuit();
    world.Stop();
    std::string text;
    {
      // The inner block closes the reader before the same path is opened for writing.
      std::ifstream in(world.SavePath());
      text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t at = text.find("\"lastDailySuggested\": \"");
    ASSERT_NE(at, std::string::npos);
    const size_t from = at + std::string("\"lastDailySuggested\": \"").size();
    // Replaces just the characters between the value's quotes, so the new date may be longer or
    // shorter than the old one. The search relies on the writer's exact spacing after the colon.
    text.replace(from, text.find('"', from) - from, c.saved);
    // The temporary stream is flushed and closed at the end of this statement, before the manager
    // starts on the file.
    std::ofstream(world.SavePath()) << text;
    world.Start();
    EXPECT_EQ(Save().CanShowDailyGift(), c.dueNow) << c.saved;
    EXPECT_EQ(OfferDailyGift(nullptr) != nullptr, c.dueNow) << c.saved;
    EXPECT_FALSE(Save().CanShowDailyGift()) << "at most once a day: " << c.saved;
    world.now += 24h;
    EXPECT_TRUE(Save().CanShowDailyGift()) << "the next day: " << c.saved;
    // The look at tomorrow asked whether a gift was due without offering one, so the clock can go
    // back and the next case starts on the same day.
    world.now -= 24h;
    ui->HideOverlay<DailyPanel>();
  }
}

class OnlineGiftTest : public GiftTest {
 protected:
  MainPanel& HubShown() { return *ui->ShowPanel<MainPanel>(); }
  std::string Countdown(MainPanel& hub) { return hub.OnlineTimeText() ? hub.OnlineTimeText()->text : "<none>"; }
  // Opens the panel through the hub's own click, then looks it up. EXPECT is used because ASSERT
  // cannot stand in a function that returns a value.
  OnlineGiftPanel& OpenPanel(MainPanel& hub) {
    hub.OnlineClick();
    OnlineGiftPanel* panel = nullptr;
    EXPECT_TRUE(ui->TryGetOverlay(panel));
    return *panel;
  }
};

TEST_F(OnlineGiftTest, TheHubCountsDownAndAPlainClaimGivesTheFirstGiftAndStartsTheNextWait) {
  MainPanel& hub = HubShown();
  EXPECT_TRUE(hub.OnlineButtonShown());
  EXPECT_EQ(Countdown(hub), "05:00");
  Seconds(10.0f);
  EXPECT_EQ(Countdown(hub), "04:50");
  // 10 s and 290 s make up the 300 s of "05:00", so the label turns from a time to its claimable
  // text.
  Seconds(290.0f);
  EXPECT_EQ(Countdown(hub), "可领取");
  EXPECT_FALSE(online->TimerRunning());
  // Switched off before the panel opens, so it comes up with the plain claim at once and no
  // doubling.
  videos.ready = false;
  OnlineGiftPanel& panel = OpenPanel(hub);
  EXPECT_TRUE(panel.ClaimShown());
  EXPECT_EQ(TextOf(panel, "Card/Claim/Amount"), "+200");
  EXPECT_FALSE(Shown(panel, "Card/Claim/Double")) << "no video: no doubling";
  EXPECT_EQ(panel.PilotChoice(), "Card/Claim/Claim");
  const int32_t cash = Save().Cash(), worth = Save().Networth();
  ASSERT_TRUE(TapPilotChoice(panel));
  EXPECT_FALSE(panel.IsShown());
  EXPECT_EQ(Save().Cash(), cash + 200);
  EXPECT_EQ(Save().Networth(), worth + 200);
  // The index moves from 0 to 1, and with it the wait grows from five minutes to ten.
  EXPECT_EQ(online->GetCurOnlineGift(), 1);
  EXPECT_EQ(Countdown(hub), "10:00") << "the panel's closing checks the online gift again";
}

TEST_F(OnlineGiftTest, TheDoublingVideoGivesTwiceAndThePlainClaimFollowsAfterTwoSeconds) {
  // These two calls make the first gift claimable before the hub shows, so the panel opens on its
  // claim card without a 300 s wait.
  online->AnotherDay();
  online->AddTimeToFree();
  MainPanel& hub = HubShown();
  OnlineGiftPanel& panel = OpenPanel(hub);
  EXPECT_TRUE(Shown(panel, "Card/Claim/Double"));
  EXPECT_FALSE(Shown(panel, "Card/Claim/Claim"));
  // Half a second past the two-second delay. The plain claim is there now, yet the pilot still
  // prefers doubling.
  Seconds(2.5f);
  EXPECT_TRUE(Shown(panel, "Card/Claim/Claim"));
  EXPECT_EQ(panel.PilotChoice(), "Card/Claim/Double");
  const int32_t cash = Save().Cash();
  ASSERT_TRUE(TapPilotChoice(panel));
  EXPECT_EQ(videos.lastPlacement, kOnlineDoubleVideo);
  videos.Finish(false);
  EXPECT_EQ(Save().Cash(), cash) << "a failed video gives nothing";
  EXPECT_TRUE(panel.IsShown());
  ASSERT_TRUE(TapPilotChoice(panel));
  videos.Finish(true);
  // The doubled gift is 2 * 200 in total, not 400 on top of a plain 200.
  EXPECT_EQ(Save().Cash(), cash + 400);
  EXPECT_FALSE(panel.IsShown());
}

TEST_F(OnlineGiftTest, OpenNowMakesTheGiftClaimableAtOnce) {
  MainPanel& hub = HubShown();
  OnlineGiftPanel& panel = OpenPanel(hub);
  EXPECT_FALSE(panel.ClaimShown());
  EXPECT_EQ(TextOf(panel, "Card/Countdown/Time"), "05:00");
  Seconds(3.0f);
  EXPECT_EQ(TextOf(panel, "Card/Countdown/Time"), "04:57") << "the panel follows the count";
  EXPECT_EQ(panel.PilotChoice(), "Card/Countdown/OpenNow");
  ASSERT_TRUE(TapPilotChoice(panel));
  EXPECT_EQ(videos.lastPlacement, kOnlineOpenNowVideo);
  videos.Finish(true);
  EXPECT_TRUE(panel.ClaimShown());
  // Closing without claiming keeps the gift: the hub shows it as claimable.
  panel.OnCloseClick();
  EXPECT_EQ(Countdown(hub), "可领取");
  // Left open, the panel goes when the hub shows again (the next level's build).
  OpenPanel(hub);
  HubShown();
  // The reference comes from the first opening, so this check counts on the second opening using
  // the same panel object.
  EXPECT_FALSE(panel.IsShown());
}

TEST_F(OnlineGiftTest, AfterThreeClaimsTheButtonHidesUntilMidnightIsSeenWithinThreeSeconds) {
  // Ten seconds before midnight, so the first three-second look still falls on the same day.
  world.now = *ParseIsoDateTime("2024-05-01T23:59:50");
  MainPanel& hub = HubShown();
  for (int i = 0; i < 3; ++i) {
    // Moves the gift index on directly, without paying out; CheckOnline then lets the hub take in
    // the new state.
    online->AddCurOnlineGift();
    hub.CheckOnline();
  }
  EXPECT_FALSE(hub.OnlineButtonShown());
  Seconds(3.0f);
  EXPECT_FALSE(hub.OnlineButtonShown()) << "still the same day";
  world.now = *ParseIsoDateTime("2024-05-02T00:00:01");
  Seconds(3.25f);  // the hub looks every 3 s; the change came just after its last look
  EXPECT_TRUE(hub.OnlineButtonShown());
  // The new day starts over at the first gift, with its five-minute wait.
  EXPECT_EQ(online->GetCurOnlineGift(), 0);
  EXPECT_EQ(Countdown(hub), "05:00");
}

}  // namespace

// The hub's screens on their real layouts, with a save manager and a video service the test
// completes by hand: upgrades by cash and by video, idle earnings, the options switches across a
// restart, the both-upgrades offer rule and the content check of what the screens look up.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/content/content.h"
#include "engine/ui/ui.h"
#include "game/core/ui_manager.h"
#include "game/core/vibration_manager.h"
#include "game/progress/upgrade_offer.h"
#include "game/ui/float_text.h"
#include "game/ui/hub_services.h"
#include "game/ui/idle_earnings_panel.h"
#include "game/ui/main_panel.h"
#include "game/ui/options_overlay.h"
#include "game/ui/upgrade_button.h"
#include "hub_fixture.h"

namespace {
using namespace hubtest;

// Walks the button through its three states by moving the cash around the price. Cash equal to the
// price buys, whether or not a video is ready; one unit less leaves the choice to the video.
TEST_F(HubTest, TheUpgradeButtonOffersCashAtThePriceAVideoBelowItAndNothingWithoutAVideo) {
  // The cash is given as a shortfall, so the rows hold whatever price the save reports: 0 is
  // exactly enough, 1 is one too few.
  struct Case {
    int32_t cashBelowPrice;
    bool videoReady;
    ButtonState expected;
  } cases[] = {{0, false, ButtonState::CAN_BUY_WITH_CASH},
               {0, true, ButtonState::CAN_BUY_WITH_CASH},
               {1, true, ButtonState::CAN_WATCH_RV},
               {1, false, ButtonState::CANT_BUY}};
  UpgradeButton* button = Hub().StartMoneyButton();
  ASSERT_NE(button, nullptr);
  const int32_t price = Save().GetUpgradePrice(UpgradeType::START_MONEY);
  ASSERT_GT(price, 0);
  for (const Case& c : cases) {
    Save().Data().cash = price - c.cashBelowPrice;
    videos.ready = c.videoReady;
    // The cash and the readiness were changed behind the button's back, so it has to be told to
    // look again.
    button->UpdateVisuals();
    EXPECT_EQ(button->CurrentState(), c.expected) << "cash " << price - c.cashBelowPrice << ", video " << c.videoReady;
    // Exactly one look is shown, the state's.
    EXPECT_TRUE(button->GetObject().Find(c.expected == ButtonState::CANT_BUY ? "LookNone"
                                         : c.expected == ButtonState::CAN_WATCH_RV ? "LookVideo"
                                                                                    : "LookMoney")
                    ->ActiveSelf());
  }
}

TEST_F(HubTest, BuyingWithCashRaisesTheLevelLowersCashAndTellsThePlayer) {
  MainPanel& hub = Hub();
  UpgradeButton* button = hub.IdleEarningsButton();
  ASSERT_NE(button, nullptr);
  engine::ui::Text* level = TextAt(button->GetObject(), "Level");
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->text, "等级:1");  // a new save
  const int32_t price = Save().GetUpgradePrice(UpgradeType::IDLE_EARNINGS);
  // The extra 7 shows that exactly the price is taken: 7 is left, not 0.
  Save().Data().cash = price + 7;
  button->UpdateVisuals();
  int32_t heard = 0;
  // Inside these tests Hub() is the fixture's method that shows the panel, while Hub:: still names
  // the class, since a name before :: is never looked up as a function.
  auto conn = Hub::SharedValues().startMoneyBought->Connect([&](const int32_t& v) { heard = v; });
  ASSERT_TRUE(button->GetObject().GetComponent<engine::ui::Button>()->Click());
  EXPECT_EQ(Save().Cash(), 7);
  EXPECT_EQ(Save().GetUpgradesBought(UpgradeType::IDLE_EARNINGS), 1);
  // The label shows the upgrades bought plus one, so none reads as level 1 and one as level 2.
  EXPECT_EQ(level->text, "等级:2");
  // heard starts at 0, so -1 proves that the signal fired, though the upgrade bought here was idle
  // earnings and not start money.
  EXPECT_EQ(heard, -1);
  EXPECT_EQ(button->CurrentState(), ButtonState::CAN_WATCH_RV);  // 7 is short of the next price
}

TEST_F(HubTest, AVideoPurchaseGrantsOnlyOnSuccessAndDisablesTheButtonMeanwhile) {
  UpgradeButton* button = Hub().StartMoneyButton();
  auto* click = button->GetObject().GetComponent<engine::ui::Button>();
  Save().Data().cash = 5;
  button->UpdateVisuals();
  ASSERT_EQ(button->CurrentState(), ButtonState::CAN_WATCH_RV);

  ASSERT_TRUE(click->Click());
  EXPECT_EQ(videos.lastPlacement, kUpgradeVideo);
  EXPECT_FALSE(click->interactable);  // no second request while the video plays
  // Failure must hand the button back and change neither the upgrades nor the cash.
  videos.Finish(false);
  EXPECT_TRUE(click->interactable);
  EXPECT_EQ(Save().GetUpgradesBought(UpgradeType::START_MONEY), 0);
  EXPECT_EQ(Save().Cash(), 5);

  ASSERT_TRUE(click->Click());
  // The same request with the other answer, so only the video's result can explain the difference.
  videos.Finish(true);
  EXPECT_EQ(Save().GetUpgradesBought(UpgradeType::START_MONEY), 1);
  EXPECT_EQ(Save().Cash(), 5);  // a video takes no cash
}

TEST_F(HubTest, ATapWithNothingToBuySaysWhyAndTheNoticeGoesBackToItsPool) {
  MainPanel& hub = Hub();
  UpgradeButton* button = hub.StartMoneyButton();
  Save().Data().cash = 0;
  videos.ready = false;
  button->UpdateVisuals();
  ASSERT_EQ(button->CurrentState(), ButtonState::CANT_BUY);
  UIFloatText* notices = hub.GetObject().Find("FloatTexts")->GetComponent<UIFloatText>();
  ASSERT_NE(notices, nullptr);
  button->GetObject().GetComponent<engine::ui::Button>()->Click();
  button->GetObject().GetComponent<engine::ui::Button>()->Click();
  EXPECT_EQ(notices->ShowingCount(), 2u);  // two at once take two items
  EXPECT_EQ(Save().GetUpgradesBought(UpgradeType::START_MONEY), 0);
  engine::Object& item = notices->GetObject().Child(0);
  EXPECT_EQ(TextAt(item, "Label")->text, "存款不足!");
  world.scene.GetClock().timeScale = 0.0f;  // a pause does not hold notices
  // 1.4 s of frames at a time scale of zero: the notices can only run out if they count unscaled
  // time.
  Frames(14);
  EXPECT_EQ(notices->ShowingCount(), 0u);
  // Both items are back in the pool, ready for the next notices.
  EXPECT_EQ(notices->PoolSize(), 2u);
  world.scene.GetClock().timeScale = 1.0f;
}

TEST_F(HubTest, AVideoReadyWhileNothingCanBeBoughtIsOfferedWithinTenSeconds) {
  UpgradeButton* button = Hub().StartMoneyButton();
  Save().Data().cash = 0;
  videos.ready = false;
  button->UpdateVisuals();
  // UpdateVisuals is not called after this, so only the button's own periodic check can discover
  // the video.
  videos.ready = true;
  // 9.9 s, then 10.1 s after two more frames. The frame kept on each side of the 10 s mark absorbs
  // rounding in the summed time.
  Frames(99);
  EXPECT_EQ(button->CurrentState(), ButtonState::CANT_BUY);  // not yet: the check runs every 10 s
  Frames(2);
  EXPECT_EQ(button->CurrentState(), ButtonState::CAN_WATCH_RV);
}

TEST_F(HubTest, IdleEarningsAreClaimedPlainlyOrTripledByAVideoAndWrittenToTheSave) {
  Save().BuyUpgrade(UpgradeType::IDLE_EARNINGS, false);
  Save().BuyUpgrade(UpgradeType::IDLE_EARNINGS, false);
  // Two upgrades are owned, so 600 minutes give 600 x 0.1 x 2 = 120, plus 100 is 220, tripled 660.
  // Thirty minutes give 6 + 100 = 106, tripled 318. The third row's video fails, so it credits
  // nothing.
  struct Case {
    int minutesAway;
    bool video;
    bool videoOk;
    int32_t credited;  // round(minutes x 0.1 x 2) + 100, tripled by a completed video
  } cases[] = {{600, false, false, 220}, {600, true, true, 660}, {30, true, false, 0}, {30, true, true, 318}};
  for (const Case& c : cases) {
    Save().Data().cash = 0;
    // The claim time is set before the clock moves on, so each row measures only its own absence,
    // even after a row that claimed nothing.
    Save().Data().lastIdleClaim = world.now;
    world.now = world.now + std::chrono::minutes(c.minutesAway);
    videos.ready = c.video;
    // The panel is shown after the clock and the readiness are set, because the buttons checked
    // below depend on what was ready at that moment.
    IdleEarningsPanel* panel = ui->ShowPanel<IdleEarningsPanel>();
    ASSERT_NE(panel, nullptr);
    auto* triple = panel->GetObject().Find("Card/Triple");
    auto* plain = panel->GetObject().Find("Card/Claim");
    EXPECT_EQ(triple->ActiveSelf(), c.video);
    EXPECT_EQ(plain->ActiveSelf(), !c.video);  // with a video the plain claim comes later
    if (c.video) {
      triple->GetComponent<engine::ui::Button>()->Click();
      videos.Finish(c.videoOk);
    } else {
      plain->GetComponent<engine::ui::Button>()->Click();
    }
    EXPECT_EQ(Save().Cash(), c.credited) << c.minutesAway << " min, video " << c.video;
    const bool claimed = c.credited > 0;
    EXPECT_EQ(panel->IsShown(), !claimed);  // a failed video leaves the panel up
    MainPanel* main = nullptr;
    // A claim makes the hub the current panel; without one the lookup finds a different panel and
    // gives false.
    EXPECT_EQ(ui->TryGetCurrentPanel(main), claimed);
    if (claimed) {
      EXPECT_EQ(Save().Data().lastIdleClaim, world.now);  // the idle period restarts
      EXPECT_TRUE(Save().refreshIdleTime);
    }
  }
}

TEST_F(HubTest, ATripledClaimOfAHugeAmountStopsAtTheMostMoneyCanHold) {
  // The most upgrades and fifty years away drive the sum towards the limit of a 32-bit amount.
  Save().Data().idleEarnUpgrades = SaveLimits::kMaxUpgrades;
  Save().Data().lastIdleClaim = world.now - std::chrono::hours(24 * 365 * 50);  // far in the past
  // A little cash already held, so adding the reward must stop at the limit as well as tripling
  // it.
  Save().Data().cash = 5;
  IdleEarningsPanel* panel = ui->ShowPanel<IdleEarningsPanel>();
  ASSERT_NE(panel, nullptr);
  // A sum that had wrapped round could be negative here, before any tripling.
  EXPECT_GT(panel->Earnings(), 0);
  panel->GetObject().Find("Card/Triple")->GetComponent<engine::ui::Button>()->Click();
  videos.Finish(true);
  EXPECT_EQ(Save().Cash(), std::numeric_limits<int32_t>::max());
}

TEST_F(HubTest, TheSoundSwitchSurvivesARestartAndTheHapticsSwitchDoesNot) {
  OptionsOverlay* options = ui->ShowOverlay<OptionsOverlay>();
  ASSERT_NE(options, nullptr);
  // Finds the switch by path on each call, so the same helper serves before and after the restart.
  auto toggle = [&](const char* which) {
    return options->GetObject().Find(std::string("Card/Switches/") + which + "/Toggle")->GetComponent<engine::ui::Toggle>();
  };
  EXPECT_TRUE(toggle("Sound")->IsOn());
  toggle("Sound")->SetIsOn(false);
  toggle("Haptics")->SetIsOn(false);
  // The sound switch writes to the save and mutes the audio at once; the haptics switch only sets
  // the static VibrationManager::isOn.
  EXPECT_FALSE(Save().SoundOn());
  EXPECT_TRUE(engine::AudioService::Instance().IsMuted());
  EXPECT_FALSE(VibrationManager::isOn);

  world.Restart();
  EXPECT_FALSE(Save().SoundOn());
  // A new start makes a new overlay: haptics are on again, the sound toggle shows the save.
  VibrationManager::SetHapticsActive(true);
  // Built outside the scene, only to read the value a new overlay starts with.
  OptionsOverlay fresh;
  EXPECT_TRUE(fresh.isHapticsOn);
  // Showing the overlay again makes its toggle read the save, which still says off.
  options->Hide();
  options->Show();
  EXPECT_FALSE(toggle("Sound")->IsOn());
  // Also unmutes the audio service, which is shared by the whole process, so later tests do not
  // start muted.
  toggle("Sound")->SetIsOn(true);
  EXPECT_FALSE(engine::AudioService::Instance().IsMuted());

  // Back closes it and tells the hub.
  int closed = 0;
  auto conn = options->overlayClosed.Connect([&] { ++closed; });
  options->GetObject().Find("Card/Back")->GetComponent<engine::ui::Button>()->Click();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(options->IsShown());
}

TEST_F(HubTest, TheBothUpgradesOfferComesOnEvenLevelsOnceEach) {
  MainPanel& hub = Hub();
  // Clears the level of the last offer, so a value left by another test cannot hold back this one.
  Hub::SetPrefInt(MainPanel::kLastUpgradePopUpLv, 0);
  // The rows build on each other. Level 3 is odd; level 4 without a video offers nothing and does
  // not use up its turn, so the next row still offers; a second check at level 4 offers nothing;
  // level 6 offers again.
  struct Case {
    int32_t level;
    bool ready;
    bool offered;
  } cases[] = {{3, true, false}, {4, false, false}, {4, true, true}, {4, true, false}, {6, true, true}};
  for (const Case& c : cases) {
    Save().Data().level = c.level;
    // The save manager is told of the level after its number is written, in the same order as the
    // fixture's SetUp.
    Save().OnLevelCreated(LevelType::Normal);
    videos.ready = c.ready;
    hub.Show();
    hub.OnCheckUpgrade();
    EXPECT_EQ(hub.OfferShown(), c.offered) << "level " << c.level;
  }
  // Taken before the video, to show that both upgrades come without touching the cash.
  const int32_t cash = Save().Cash();
  hub.GetObject().Find("Offer/Card/Video")->GetComponent<engine::ui::Button>()->Click();
  EXPECT_EQ(videos.lastPlacement, kBothUpgradesVideo);
  videos.Finish(true);
  EXPECT_EQ(Save().GetUpgradesBought(UpgradeType::START_MONEY), 1);
  EXPECT_EQ(Save().GetUpgradesBought(UpgradeType::IDLE_EARNINGS), 1);
  EXPECT_EQ(Save().Cash(), cash);
  EXPECT_FALSE(hub.OfferShown());
}

TEST_F(HubTest, TheCashCountsUpToANewAmountAndTheGenderSwitchTellsThePlayer) {
  MainPanel& hub = Hub();
  // A first frame lets the display settle at 0, so the count below starts from a known amount.
  Frames(1);
  ASSERT_NE(hub.Money(), nullptr);
  EXPECT_EQ(hub.Money()->Shown(), 0);
  Save().MoneyCollected(1000);
  // 0.2 s in, the number must be strictly between 0 and 1000; 0.6 s later it must have arrived
  // exactly.
  Frames(2);
  EXPECT_GT(hub.Money()->Shown(), 0);
  EXPECT_LT(hub.Money()->Shown(), 1000);  // on its way
  Frames(6);
  EXPECT_EQ(hub.Money()->Shown(), 1000);
  EXPECT_EQ(TextAt(hub.GetObject(), "TopBar/Cash/Amount")->text, "1000");

  bool changed = false;
  auto conn = Hub::SharedValues().genderChanged->Connect([&](const bool& v) { changed = v; });
  engine::Object* gender = hub.GetObject().Find("Hub/Gender");
  gender->GetComponent<engine::ui::Button>()->Click();
  // The click moves from character 0 to 1, and the button must show the matching icon and hide the
  // other.
  EXPECT_EQ(Save().GetCurrentCharacterIndex(), 1);
  EXPECT_TRUE(changed);
  EXPECT_TRUE(gender->Find("Female")->ActiveSelf());
  EXPECT_FALSE(gender->Find("Male")->ActiveSelf());
}

TEST_F(HubTest, ALayoutLackingAnElementAScreenLooksUpIsAContentError) {
  const engine::ui::LayoutSpec* main = engine::ui::FindLayout("main_panel");
  ASSERT_NE(main, nullptr);
  // The untouched layout has to pass first; otherwise the error below could come from something
  // other than the removed element.
  engine::ContentErrors ok;
  engine::ui::CheckRequirements(*main, ok);
  EXPECT_EQ(ok.Count(), 0u) << ok.Text();

  // A copy, because FindLayout points at the layouts shared by the whole suite and emptying those
  // would break other tests.
  engine::ui::LayoutSpec broken = *main;
  for (auto& top : broken.root.children)
    if (top.name == "TopBar") top.children.clear();  // the cash display is gone
  engine::ContentErrors errors;
  engine::ui::CheckRequirements(broken, errors);
  // Only the children were removed, so the error must give the full path the screen looks up and
  // not just the name of the bar.
  EXPECT_NE(errors.Text().find("TopBar/Cash/Amount"), std::string::npos) << errors.Text();
}

}  // namespace

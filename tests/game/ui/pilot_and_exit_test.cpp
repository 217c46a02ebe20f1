// What the hub's screens name to the autopilot (PilotChoice), proven by tapping where the
// autopilot's screen tapper finds it, through the touch service; the exit panel as the bridge's quit dialog and on
// its own; the test button of test builds; and saves at the edges of what the reader takes.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>

#include "engine/input/touch_input.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/channel/vesk_channel.h"
#include "game/channel/vesk_manager.h"
#include "game/core/ui_manager.h"
#include "game/progress/save_data.h"
#include "game/progress/upgrade_offer.h"
#include "game/run/screen_tapper.h"
#include "game/ui/idle_earnings_panel.h"
#include "game/ui/main_panel.h"
#include "game/ui/options_overlay.h"
#include "game/ui/upgrade_button.h"
#include "hub_fixture.h"

namespace {
using namespace hubtest;
using namespace std::chrono_literals;

class HubPilotTest : public HubTest {
 protected:
  // Taps what the screens on show name, as the autoplay's finger does: down and up in one
  // frame at the element's centre. False when nothing is named.
  bool TapChoice() {
    engine::TouchInput* touch = engine::TouchInput::Find(world.scene);
    const std::optional<PilotTap> tap = FindPilotTap(*touch);
    if (!tap) return false;
    touch->InjectDown(7, tap->at);
    touch->InjectUp(7, tap->at);
    Frames(1);
    return true;
  }
};

TEST_F(HubPilotTest, TheHubNamesTheCheaperAffordableUpgradeAndATapOnItBuysIt) {
  MainPanel& hub = Hub();
  Frames(1);
  videos.ready = false;
  Save().Data().cash = 99;  // both cost 100 on a new save
  hub.StartMoneyButton()->UpdateVisuals();
  hub.IdleEarningsButton()->UpdateVisuals();
  EXPECT_EQ(hub.PilotChoice(), "") << "nothing affordable: the next press is on the track";
  EXPECT_FALSE(hub.GetObject().Find("Test")->ActiveSelf()) << "no channel, no test build";

  Save().Data().cash = 250;
  VeskGameEvent::refreshUpgrade.Invoke();
  EXPECT_EQ(hub.PilotChoice(), "Hub/Upgrades/StartMoney") << "start money on a tie";
  ASSERT_TRUE(TapChoice());
  EXPECT_EQ(Save().GetUpgradesBought(UpgradeType::START_MONEY), 1) << "the tap reached the button";
  EXPECT_EQ(Save().Cash(), 150);
  EXPECT_EQ(hub.PilotChoice(), "Hub/Upgrades/IdleEarnings") << "now the cheaper one";
  ASSERT_TRUE(TapChoice());
  EXPECT_EQ(Save().GetUpgradesBought(UpgradeType::IDLE_EARNINGS), 1);
  EXPECT_EQ(Save().Cash(), 50);
  EXPECT_FALSE(TapChoice()) << "50 buys nothing";

  Save().Data().cash = 5000;
  // Level 1 shows no hub widgets: nothing to tap there, however rich.
  Save().Data().level = 1;
  Save().OnLevelCreated(LevelType::Normal);
  MainPanel& levelOne = Hub();
  EXPECT_FALSE(levelOne.GetObject().Find("Hub")->ActiveSelf());
  EXPECT_EQ(levelOne.PilotChoice(), "");
}

TEST_F(HubPilotTest, TheBothUpgradesOfferIsTakenAndClosedOnceItsVideoFailed) {
  MainPanel& hub = Hub();
  Hub::SetPrefInt(MainPanel::kLastUpgradePopUpLv, 0);
  Save().Data().level = 4;
  Save().OnLevelCreated(LevelType::Normal);
  hub.Show();
  hub.OnCheckUpgrade();
  ASSERT_TRUE(hub.OfferShown());
  EXPECT_EQ(hub.PilotChoice(), "Offer/Card/Video");
  ASSERT_TRUE(TapChoice());
  EXPECT_EQ(videos.lastPlacement, kBothUpgradesVideo);
  EXPECT_EQ(hub.PilotChoice(), "") << "a video plays";
  videos.Finish(false);
  EXPECT_EQ(hub.PilotChoice(), "") << "the close button comes after 2 s";
  Frames(21);
  EXPECT_EQ(hub.PilotChoice(), "Offer/Card/Close");
  ASSERT_TRUE(TapChoice());
  EXPECT_FALSE(hub.OfferShown());
  EXPECT_EQ(Save().GetUpgradesBought(UpgradeType::START_MONEY), 0);
}

TEST_F(HubPilotTest, IdleEarningsAreTripledWhenTheVideoIsOfferedElseClaimedPlainly) {
  Save().Data().idleEarnUpgrades = 10;
  world.now += 100min;  // 100 + 100 earned
  IdleEarningsPanel* panel = ui->ShowPanel<IdleEarningsPanel>();
  ASSERT_NE(panel, nullptr);
  const int32_t earnings = panel->Earnings();
  ASSERT_EQ(earnings, 200);
  EXPECT_EQ(panel->PilotChoice(), "Card/Triple");
  ASSERT_TRUE(TapChoice());
  EXPECT_EQ(videos.lastPlacement, kIdleEarningsVideo);
  EXPECT_EQ(panel->PilotChoice(), "") << "a video plays";
  videos.Finish(false);
  EXPECT_EQ(panel->PilotChoice(), "") << "the plain claim shows 2 s after the panel";
  Frames(21);
  EXPECT_EQ(panel->PilotChoice(), "Card/Claim") << "a failed video is not asked for again";
  ASSERT_TRUE(TapChoice());
  EXPECT_EQ(Save().Cash(), earnings);
  MainPanel* hub = nullptr;
  EXPECT_TRUE(ui->TryGetCurrentPanel(hub)) << "the claim leads to the hub";

  // With the video the tap triples the claim.
  world.now += 100min;
  panel = ui->ShowPanel<IdleEarningsPanel>();
  ASSERT_TRUE(TapChoice());
  videos.Finish(true);
  EXPECT_EQ(Save().Cash(), earnings + 3 * panel->Earnings());

  // Without a video only the plain claim is there, at once.
  videos.ready = false;
  panel = ui->ShowPanel<IdleEarningsPanel>();
  EXPECT_EQ(panel->PilotChoice(), "Card/Claim");
}

// A scene with the channel bridge whose quit dialog the hub hands over.
class HubBridgeTest : public HubPilotTest {
 protected:
  void SetUp() override {
    HubPilotTest::SetUp();
    engine::Object& o = world.scene.CreateObject("Vesk");
    channel = &o.AddComponent<VeskChannel>();
    vesk = &o.AddComponent<VeskManager>();
    vesk->quitApplication = [this] { ++quits; };
  }
  VeskChannel* channel = nullptr;
  VeskManager* vesk = nullptr;
  int quits = 0;
};

TEST_F(HubBridgeTest, TheBackKeysQuitDialogIsTheExitPanelAndBothItsButtonsWork) {
  Hub();
  ExitPanel* exit = nullptr;
  ASSERT_TRUE(ui->TryGetOverlay(exit)) << "the hub caches the exit panel";
  EXPECT_EQ(vesk->quitObj.Get(), &exit->GetObject());
  EXPECT_FALSE(exit->IsShown());

  vesk->ShowQuit();
  EXPECT_TRUE(exit->IsShown());
  EXPECT_EQ(world.scene.GetClock().timeScale, 0.0f);
  EXPECT_EQ(exit->PilotChoice(), "Card/Cancel");
  ASSERT_TRUE(TapChoice()) << "the dialog is on top of the hub";
  EXPECT_FALSE(exit->IsShown());
  EXPECT_FALSE(vesk->showQuitGame);
  EXPECT_EQ(world.scene.GetClock().timeScale, 1.0f) << "cancel lets the game run again";
  EXPECT_EQ(quits, 0);

  vesk->ShowQuit();
  exit->GetObject().Find("Card/Sure")->GetComponent<engine::ui::Button>()->Click();
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(world.scene.GetClock().timeScale, 1.0f);
}

TEST_F(HubBridgeTest, AnExitPanelOfItsOwnHidesOnCancelAndEndsTheApplicationOnSure) {
  ExitPanel* own = ui->ShowOverlay<ExitPanel>();
  ASSERT_NE(own, nullptr);
  vesk->quitObj = nullptr;  // not the bridge's dialog
  own->CancleClick();
  EXPECT_FALSE(own->IsShown());
  EXPECT_FALSE(vesk->showQuitGame);
  own->SureClick();
  EXPECT_EQ(quits, 1);
}

TEST_F(HubBridgeTest, TheTestButtonShowsInTestBuildsOnly) {
  // The panel reads the switch when it is made (tests/scenario plays the button's rebuild).
  channel->isTest = true;
  MainPanel& hub = Hub();
  EXPECT_TRUE(hub.GetObject().Find("Test")->ActiveSelf());
  const int32_t level = Save().Level();
  hub.OnTestClick();  // no level mode here: said so, nothing changes
  EXPECT_EQ(Save().Level(), level);
}

// Saves at the edges of what the reader takes: the hub shows them without negative or wrapped
// numbers, and buying or claiming keeps money within int32.
TEST_F(HubPilotTest, SavesAtTheReadersLimitsShowSaneNumbersAndKeepMoneyWhole) {
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* name;
    int32_t cash;
    int32_t upgrades;
    std::chrono::hours away;  // since the last idle claim
  } cases[] = {
      {"upgrades at the limit, rich", kMax, SaveLimits::kMaxUpgrades, 0h},
      {"upgrades at the limit, a quarter century away", 0, SaveLimits::kMaxUpgrades, 24h * 365 * 25},
      {"the last claim lies ahead of the clock", 10, 3, -48h},
      {"no money at all", 0, 0, 0h},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Save().Data().cash = c.cash;
    Save().Data().startMoneyUpgrades = c.upgrades;
    Save().Data().idleEarnUpgrades = c.upgrades;
    Save().Data().lastIdleClaim = world.now - c.away;
    MainPanel& hub = Hub();
    for (UpgradeButton* b : {hub.StartMoneyButton(), hub.IdleEarningsButton()}) {
      ASSERT_NE(b, nullptr);
      EXPECT_GE(b->CachedPrice(), 0);
      EXPECT_EQ(TextAt(b->GetObject(), "Price")->text.find_first_not_of("0123456789"), std::string::npos);
      EXPECT_EQ(TextAt(b->GetObject(), "Level")->text.find('-'), std::string::npos);
      if (c.upgrades >= SaveLimits::kMaxUpgrades) {
        EXPECT_EQ(b->CurrentState(), ButtonState::CANT_BUY) << "nothing left to buy";
      }
      b->OnButtonClicked();
      if (!videos.pending) continue;
      videos.Finish(true);
    }
    EXPECT_LE(Save().GetUpgradesBought(UpgradeType::START_MONEY), SaveLimits::kMaxUpgrades);
    EXPECT_GE(Save().Cash(), 0);
    if (c.upgrades >= SaveLimits::kMaxUpgrades) {
      EXPECT_EQ(Save().Cash(), c.cash) << "a capped upgrade takes no cash";
    }
    const int32_t cashBefore = Save().Cash();
    IdleEarningsPanel* idle = ui->ShowPanel<IdleEarningsPanel>();
    ASSERT_NE(idle, nullptr);
    EXPECT_GE(idle->Earnings(), 0);
    EXPECT_EQ(TextAt(idle->GetObject(), "Card/Amount")->text, std::to_string(idle->Earnings()));
    idle->OnClaimClicked();
    EXPECT_GE(Save().Cash(), cashBefore) << "a claim never lowers or wraps the cash";
    EXPECT_GE(Save().Networth(), 0);
  }
}

// Tuning whose price curve climbs past what money holds: the price shows as the most money
// there is, and buying it (with exactly that much cash) leaves 0, never a wrapped amount.
TEST_F(HubPilotTest, APriceBeyondWhatMoneyHoldsStopsAtTheMostMoneyThereIs) {
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  world.variables.upgrades.upgradeToPrice = engine::Curve::Linear(0, 1e12f, 10, 1e13f);
  Save().Data().cash = kMax - 1;
  MainPanel& hub = Hub();
  UpgradeButton* button = hub.StartMoneyButton();
  EXPECT_EQ(button->CachedPrice(), kMax);
  EXPECT_EQ(TextAt(button->GetObject(), "Price")->text, std::to_string(kMax));
  EXPECT_NE(button->CurrentState(), ButtonState::CAN_BUY_WITH_CASH) << "one short of the price";
  EXPECT_EQ(hub.PilotChoice(), "");
  Save().Data().cash = kMax;
  button->UpdateVisuals();
  EXPECT_EQ(hub.PilotChoice(), "Hub/Upgrades/StartMoney");
  ASSERT_TRUE(TapChoice());
  EXPECT_EQ(Save().Cash(), 0);
  EXPECT_EQ(Save().GetUpgradesBought(UpgradeType::START_MONEY), 1);
}

}  // namespace

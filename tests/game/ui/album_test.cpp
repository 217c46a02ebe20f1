// The collectibles album and the end-of-level collectibles step on their real layouts, with a
// save manager holding the album's pairs and videos the test completes by hand: owned, chosen
// and locked models, a random pair for cash, the money video, the bar filled by levels and by a
// video, the claim, and what the autopilot taps.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/content/asset_set.h"
#include "engine/content/content.h"
#include "engine/ui/ui.h"
#include "game/channel/vesk_channel.h"
#include "game/core/shared_values.h"
#include "game/core/ui_manager.h"
#include "game/end/game_done_money.h"
#include "game/progress/album_content.h"
#include "game/progress/save_fixture.h"
#include "game/ui/collectible_overlay.h"
#include "game/ui/hub_screens.h"
#include "game/ui/hub_services.h"
#include "game/ui/main_panel.h"
#include "hub_fixture.h"

namespace {

using hubtest::ManualVideos;

// Runs the album and the end-of-level step against a real save manager. The content lives in
// world.values, where the registered screens find it, and tests change the save through Save(),
// open a screen with Album() or Step(), and act on it with Tap(). Cash written straight into the
// save data does not pass through the screens, so a test that needs the new look opens the screen
// again.
class AlbumTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { hubtest::LoadUiContent(); }

  void SetUp() override {
    Hub::SetVideos(&videos);
    Hub::SetFloatText([this](const std::string& t) { notices.push_back(t); });
    engine::ContentErrors errors;
    auto content = std::make_unique<AlbumContent>();
    // A fatal failure here makes the test framework skip the test's body, so no test runs with
    // album still null.
    ASSERT_TRUE(LoadAlbumContent(std::filesystem::path(BR_SOURCE_DIR) / "assets", *content, errors)) << errors.Text();
    // The values take ownership; album is only a borrowed pointer, good for as long as world
    // lives.
    album = world.values.Add("AlbumContent", std::move(content));
    // Set before the start, so that the save world begins with as many pairs as the album shows.
    world.pairs = album->PairCount();
    world.Start();
    world.manager->Data().level = 2;
    world.manager->OnLevelCreated(LevelType::Normal);
    RegisterHubScreens(screens, &world.values);
    RegisterAlbumScreens(screens, &world.values);
    ui = &world.scene.CreateObject("UiManager").AddComponent<KovraBase::UiManager>(&screens);
    world.scene.Frame(0.01f);
  }
  // The hooks are static and point into this fixture (the notice hook captures this), so they are
  // cleared while the members still exist. Left in place, they would dangle into the next test.
  void TearDown() override {
    Hub::SetVideos(nullptr);
    Hub::SetFloatText(nullptr);
    Hub::SetScreenOpener(Hub::Screen::Collectibles, nullptr);
    UnwireAlbumScreens();  // the album content goes with this test's world
  }

  // Takes seconds, unlike the hub fixture's Frames, which takes a count. Rounding in the sum can
  // add a step, so tests wait well past the moment they check.
  void Frames(float seconds, float dt = 0.05f) {
    for (float t = 0; t < seconds; t += dt) world.scene.Frame(dt);
  }
  SaveGameManager& Save() { return *world.manager; }
  // Shows the overlay on each call, so calling it after a hide is a reopening. A null result is
  // only reported, not stopped, because a fatal assertion cannot be used in a function that
  // returns a value.
  CollectibleOverlay& Album() {
    CollectibleOverlay* a = ui->ShowOverlay<CollectibleOverlay>();
    EXPECT_NE(a, nullptr);
    return *a;
  }
  GameDoneCollectibles& Step() {
    GameDoneCollectibles* s = ui->ShowOverlay<GameDoneCollectibles>();
    EXPECT_NE(s, nullptr);
    return *s;
  }
  // Gives false when the path is missing, the object is hidden or the button refuses the click. A
  // true result therefore proves all three, while a false one does not say which failed.
  static bool Tap(KovraBase::BasePanel& screen, const std::string& path) {
    engine::Object* o = screen.GetObject().Find(path);
    auto* b = o ? o->GetComponent<engine::ui::Button>() : nullptr;
    return b && o->ActiveInHierarchy() && b->Click();
  }
  // A missing label reads "?", so a wrong path fails the comparison with a readable message and
  // does not crash.
  static std::string Text(KovraBase::BasePanel& screen, const std::string& path) {
    engine::Object* o = screen.GetObject().Find(path);
    auto* t = o ? o->GetComponent<engine::ui::Text>() : nullptr;
    return t ? t->text : "?";
  }
  KovraBase::IntValue& Positive() { return Save().CurrentPositiveCollectible(); }
  KovraBase::IntValue& Negative() { return Save().CurrentNegativeCollectible(); }

  testsupport::SaveWorld world;
  ManualVideos videos;
  std::vector<std::string> notices;
  const AlbumContent* album = nullptr;
  KovraBase::UiElementsCollection screens;
  KovraBase::UiManager* ui = nullptr;
};

using Look = CollectibleButton::Look;

TEST_F(AlbumTest, ANewPlayerOwnsTheFirstPairChosenAndEveryOtherModelIsLocked) {
  CollectibleOverlay& a = Album();
  ASSERT_EQ(a.posButtons.size(), static_cast<size_t>(album->PairCount()));
  ASSERT_EQ(a.negButtons.size(), static_cast<size_t>(album->PairCount()));
  // Pair1 in the layout is index 1 of the content: both count from zero, and pair 0 is the one
  // owned from the start.
  EXPECT_EQ(Text(a, "Card/Pairs/Pair1/Name"), album->pairs[1].name);
  for (size_t i = 0; i < a.posButtons.size(); ++i) {
    const Look want = i == 0 ? Look::Selected : Look::Disabled;
    EXPECT_EQ(a.posButtons[i]->CurrentLook(), want) << i;
    EXPECT_EQ(a.negButtons[i]->CurrentLook(), want) << i;
  }
  // A locked model cannot be chosen.
  EXPECT_FALSE(Tap(a, "Card/Pairs/Pair2/Positive"));
  // Calls the handler directly, past the button that just refused the tap, so the handler's own
  // check for a locked model is tested too.
  a.posButtons[2]->OnButtonClicked();
  EXPECT_EQ(Positive().Value(), 0);
}

TEST_F(AlbumTest, ChoosingOneModelOfAPairLeavesTheOtherKindAsItWas) {
  Save().UnlockCollectibles();  // the pair in line (1) comes and both kinds switch to it
  ASSERT_EQ(Positive().Value(), 1);
  ASSERT_EQ(Negative().Value(), 1);
  CollectibleOverlay& a = Album();
  EXPECT_EQ(a.posButtons[1]->CurrentLook(), Look::Selected);
  EXPECT_EQ(a.posButtons[0]->CurrentLook(), Look::Normal);
  ASSERT_TRUE(Tap(a, "Card/Pairs/Pair0/Positive"));
  EXPECT_EQ(Positive().Value(), 0);
  // The two kinds are chosen separately: the positive model goes back to pair 0 while the negative
  // one stays on pair 1.
  EXPECT_EQ(Negative().Value(), 1);
  EXPECT_EQ(a.posButtons[0]->CurrentLook(), Look::Selected) << "every button of the kind refreshes";
  EXPECT_EQ(a.posButtons[1]->CurrentLook(), Look::Normal);
  EXPECT_EQ(a.negButtons[1]->CurrentLook(), Look::Selected);
}

TEST_F(AlbumTest, TheHubOpensTheAlbumWhenNoUpgradeIsLeftToBuyAndTheCashCoversAPair) {
  MainPanel* hub = ui->ShowPanel<MainPanel>();
  ASSERT_NE(hub, nullptr);
  Frames(0.1f);
  // Upgrades at their limit take no cash: what is left over is the album's.
  Save().Data().startMoneyUpgrades = Save().Data().idleEarnUpgrades = SaveLimits::kMaxUpgrades;
  Save().Data().cash = 4999;
  EXPECT_EQ(hub->PilotChoice(), "") << "a pair costs 5000";
  Save().Data().cash = 5000;
  EXPECT_EQ(hub->PilotChoice(), "Hub/Album");
  // With one upgrade back at zero the same 5000 can buy it, so the album is no longer the choice.
  Save().Data().startMoneyUpgrades = 0;
  EXPECT_NE(hub->PilotChoice(), "Hub/Album") << "an affordable upgrade comes first";
}

TEST_F(AlbumTest, ARandomPairCostsThePairsOwnedTimesThePriceAndSwitchesBothKinds) {
  // The price is 5000 times the pairs owned. With one owned, 20000 - 5000 leaves 15000; with two
  // owned the next costs 10000.
  Save().Data().cash = 20000;
  CollectibleOverlay& a = Album();
  EXPECT_EQ(Text(a, "Card/Unlock/Button/Price"), "5000");
  EXPECT_EQ(a.PilotChoice(), "Card/Unlock/Button");
  ASSERT_TRUE(Tap(a, "Card/Unlock/Button"));
  EXPECT_EQ(Save().Cash(), 15000);
  EXPECT_EQ(Text(a, "Card/Cash/Amount"), "15000");
  EXPECT_EQ(Save().GetUnlockCount(), 2);
  const int32_t got = Positive().Value();
  // Pair 0 is owned and pair 1 is in line for the progress bar, so the draw must fall on index 2
  // or higher.
  EXPECT_NE(got, 0);
  EXPECT_NE(got, 1) << "a random pair other than the one in line";
  EXPECT_EQ(Negative().Value(), got);
  EXPECT_EQ(a.posButtons[static_cast<size_t>(got)]->CurrentLook(), Look::Selected);
  EXPECT_EQ(Text(a, "Card/Unlock/Button/Price"), "10000");

  const auto unlockColour = [&a] {
    return a.GetObject().Find("Card/Unlock/Button")->GetComponent<engine::ui::Image>()->colour;
  };
  const glm::vec4 affordable = unlockColour();
  // One short of the 10000 price, the closest amount that must be refused.
  Save().Data().cash = 9999;
  // Hiding and showing again makes the overlay look at the cash anew. The reference a is still
  // used below, so this relies on the manager showing the same overlay object again.
  ui->HideOverlay<CollectibleOverlay>();
  Album();
  EXPECT_NE(unlockColour(), affordable) << "greyed while the cash falls short";
  EXPECT_EQ(a.PilotChoice(), "Card/Close") << "a player who cannot pay closes the album";
  // The greyed button still takes the tap, and answers with a notice where a purchase would have
  // been; cash and pairs stay as they were.
  ASSERT_TRUE(Tap(a, "Card/Unlock/Button"));
  EXPECT_EQ(notices, std::vector<std::string>{"您的存款不足!"});
  EXPECT_EQ(Save().Cash(), 9999);
  EXPECT_EQ(Save().GetUnlockCount(), 2);
}

TEST_F(AlbumTest, WhenEveryPairIsOwnedTheUnlockGroupGoes) {
  // Enough for nineteen purchases, 5000 x (1 + 2 + ... + 19) = 950000, so the loop ends because
  // nothing is left to unlock and not for want of cash.
  Save().Data().cash = 1000000;
  CollectibleOverlay& a = Album();
  // Stops the loop after 20 taps if the group never hides.
  int guard = 0;
  while (a.btnRoot->ActiveSelf() && guard++ < 20) ASSERT_TRUE(Tap(a, "Card/Unlock/Button"));
  EXPECT_EQ(Save().GetUnlockCount(), album->PairCount());
  EXPECT_FALSE(Save().HasCollectibleToUnlock());
  EXPECT_FALSE(a.btnRoot->ActiveSelf());
  EXPECT_EQ(a.PilotChoice(), "Card/Close");
  for (CollectibleButton* b : a.posButtons) EXPECT_NE(b->CurrentLook(), Look::Disabled);
}

TEST_F(AlbumTest, TheMoneyVideoPaysOnlyWhenWatchedAndIsOfferedOnlyWhenReady) {
  CollectibleOverlay& a = Album();
  ASSERT_TRUE(a.getMoneyBtn->ActiveSelf());
  EXPECT_EQ(Text(a, "Card/GetMoney/Amount"), "+1000");
  const int32_t before = Save().Cash();
  ASSERT_TRUE(Tap(a, "Card/GetMoney"));
  EXPECT_EQ(videos.lastPlacement, kAlbumMoneyVideo);
  EXPECT_FALSE(Tap(a, "Card/GetMoney")) << "the button waits for the video";
  // An abandoned video pays nothing but must free the button, or the next tap would fail.
  videos.Finish(false);
  EXPECT_EQ(Save().Cash(), before);
  ASSERT_TRUE(Tap(a, "Card/GetMoney"));
  videos.Finish(true);
  EXPECT_EQ(Save().Cash(), before + 1000);
  // The reward counts as money earned, so the net worth rises with the cash.
  EXPECT_EQ(Save().Networth(), before + 1000);
  // The cash display is the end of level's: it counts up while its piggy bank fills.
  ASSERT_NE(a.cash, nullptr);
  ASSERT_NE(a.cash->piggyBank, nullptr);
  Frames(0.2f);
  EXPECT_TRUE(a.cash->piggyBank->Filling());
  // Read 0.2 s into the count, when the label must lie strictly between the old and the new
  // amount. The save already holds the full sum.
  const int shownMidway = std::stoi(Text(a, "Card/Cash/Amount"));
  EXPECT_GT(shownMidway, before);
  EXPECT_LT(shownMidway, before + 1000);
  Frames(1.5f);
  EXPECT_FALSE(a.cash->piggyBank->Filling());
  EXPECT_EQ(Text(a, "Card/Cash/Amount"), std::to_string(before + 1000));
  // The offer is decided when the overlay is shown, so it has to be reopened to notice that the
  // video is gone.
  videos.ready = false;
  ui->HideOverlay<CollectibleOverlay>();
  EXPECT_FALSE(Album().getMoneyBtn->ActiveSelf());
}

TEST_F(AlbumTest, TheHubsAlbumButtonOpensItAndClosingBringsTheHubBack) {
  MainPanel* hub = ui->ShowPanel<MainPanel>();
  ASSERT_NE(hub, nullptr);
  ASSERT_TRUE(Tap(*hub, "Hub/Album"));
  CollectibleOverlay* a = nullptr;
  // Only looks the overlay up and does not show it, so it proves that the hub's button did the
  // opening.
  ASSERT_TRUE(ui->TryGetOverlay(a));
  EXPECT_TRUE(a->IsShown());
  EXPECT_FALSE(hub->GetObject().Find("Hub")->ActiveSelf());
  ASSERT_TRUE(Tap(*a, "Card/Close"));
  EXPECT_FALSE(a->IsShown());
  EXPECT_TRUE(hub->GetObject().Find("Hub")->ActiveSelf());
  // Twice, so a second opening reports its own close.
  ASSERT_TRUE(Tap(*hub, "Hub/Album"));
  ASSERT_TRUE(Tap(*a, "Card/Close"));
  EXPECT_TRUE(hub->GetObject().Find("Hub")->ActiveSelf());
}

TEST_F(AlbumTest, ATestBuildShowsTheWholeAlbum) {
  // The channel is put in the scene before the album is opened, and both checks on the save come
  // after the opening.
  world.scene.CreateObject("VeskChannel").AddComponent<VeskChannel>().isTest = true;
  Album();
  EXPECT_FALSE(Save().HasCollectibleToUnlock());
  EXPECT_EQ(Save().GetUnlockCount(), album->PairCount());
}

TEST_F(AlbumTest, TenWonLevelsFillTheBarAndTheClaimUnlocksThePairInLine) {
  // With a video ready the autopilot would pick Card/AddProgress, as the next test shows, and the
  // bar would not grow by levels alone.
  videos.ready = false;
  GameDoneCollectibles& step = Step();
  for (int level = 1; level <= 9; ++level) {
    // Each level adds a tenth: after level 3 the fill is 0.3 and the label reads 30%. The progress
    // is kept in the save, so one step object serves all the levels.
    step.RunFlow(album->progressPerLevel);
    EXPECT_EQ(step.PilotChoice(), "") << "nothing to tap while the bar fills";
    // Long enough for the bar to finish filling; until then the autopilot has nothing to choose.
    Frames(0.7f);
    EXPECT_NEAR(step.ShownFill(), 0.1f * level, 1e-4f) << level;
    EXPECT_EQ(Text(step, "Card/Bar/Percent"), std::to_string(level * 10) + "%");
    ASSERT_EQ(step.PilotChoice(), "Card/Continue") << "no video ready: only continue";
    ASSERT_TRUE(Tap(step, "Card/Continue"));
    EXPECT_TRUE(step.IsDone());
  }
  step.RunFlow(album->progressPerLevel);
  EXPECT_FALSE(step.IsDone());
  // The previews leave out pair 0, which every player owns, so preview 0 stands for pair 1.
  EXPECT_TRUE(step.collectibles[0]->ActiveSelf()) << "the preview of pair 1, the one in line";
  EXPECT_FALSE(step.collectibles[1]->ActiveSelf());
  Frames(0.7f);
  EXPECT_EQ(Text(step, "Card/Bar/Percent"), "100%");
  EXPECT_EQ(step.UnlockedPreview(), 0);
  ASSERT_EQ(step.PilotChoice(), "Card/Claim");
  ASSERT_TRUE(Tap(step, "Card/Claim"));
  EXPECT_TRUE(step.IsDone());
  // The claim does four things at once: it unlocks the pair, switches both kinds to it, empties
  // the bar and moves the line on to pair 2.
  EXPECT_EQ(Save().GetUnlockCount(), 2);
  EXPECT_EQ(Positive().Value(), 1);
  EXPECT_EQ(Negative().Value(), 1);
  EXPECT_FLOAT_EQ(Save().SkinProgress(), 0.0f);
  EXPECT_EQ(Save().UnlockingIndex(), 2);
}

TEST_F(AlbumTest, TheProgressVideoAddsItsShareOnlyWhenWatched) {
  GameDoneCollectibles& step = Step();
  step.RunFlow(album->progressPerLevel);
  Frames(0.7f);
  EXPECT_EQ(Text(step, "Card/AddProgress/Label"), "+30%");
  ASSERT_EQ(step.PilotChoice(), "Card/AddProgress");
  ASSERT_TRUE(step.nothanksBtn->GetObject().ActiveSelf());
  ASSERT_TRUE(Tap(step, "Card/AddProgress"));
  EXPECT_EQ(videos.lastPlacement, kCollectibleProgressVideo);
  EXPECT_EQ(step.PilotChoice(), "") << "the video plays";
  // A failed video leaves the level's own 10% in the save and makes the button usable again.
  videos.Finish(false);
  EXPECT_TRUE(step.addProgressBtn->IsInteractable());
  EXPECT_NEAR(Save().SkinProgress(), 0.1f, 1e-5f);
  ASSERT_TRUE(Tap(step, "Card/AddProgress"));
  videos.Finish(true);
  EXPECT_FALSE(step.addProgressBtn->GetObject().ActiveSelf()) << "the bar fills again first";
  Frames(0.7f);
  // 10% from the level and 30% from the video.
  EXPECT_NEAR(Save().SkinProgress(), 0.4f, 1e-5f);
  EXPECT_EQ(Text(step, "Card/Bar/Percent"), "40%");
  ASSERT_TRUE(Tap(step, "Card/NoThanks"));
  EXPECT_TRUE(step.IsDone());
  // At 40% the bar is not full, so leaving the step unlocks nothing.
  EXPECT_EQ(Save().GetUnlockCount(), 1);
}

TEST_F(AlbumTest, ABarPastFullStillShowsFullAndTheVideoAfterItIsNotOffered) {
  // With the level's share the progress comes to about 1.4, while the bar and its label must stop
  // at 1.0 and 100%.
  Save().Data().skinProgress = 1.3f;
  GameDoneCollectibles& step = Step();
  step.RunFlow(album->progressPerLevel);
  Frames(0.7f);
  EXPECT_FLOAT_EQ(step.ShownFill(), 1.0f);
  EXPECT_EQ(Text(step, "Card/Bar/Percent"), "100%");
  // A video is ready by default in this fixture, so it is the full bar that keeps the offer away.
  EXPECT_FALSE(step.addProgressBtn->GetObject().ActiveSelf());
  EXPECT_EQ(step.PilotChoice(), "Card/Claim");
}

}  // namespace

// The bonus-level offer: after which levels it comes, its two buttons, and the tap a player
// would make.
#include "game/end/game_done_bonus_level_rv.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/content/asset_set.h"
#include "engine/content/content.h"
#include "engine/scene/scene.h"
#include "engine/ui/elements.h"
#include "engine/ui/ui.h"
#include "game/core/shared_values.h"

namespace {

// Checks the bonus-level offer in two parts: the rule for which won levels bring it, as a plain
// function, and then the overlay itself, shown by a UI manager and tapped through its buttons. The
// overlay answers through its own state and through the shared go-to-bonus value, whose
// notifications the fixture counts.
TEST(GameDoneBonusLevelRvTest, ComesAfterEveryThirdLevel) {
  struct Case {
    int32_t levelWon;
    bool offered;
  };
  // Levels with an offer leave a remainder of 2 when divided by 3, so the next level is a multiple
  // of three: 2, 5, 8 and 11 lead to 3, 6, 9 and 12. Level -1 would lead to 0, also a multiple,
  // yet gets no offer. The two largest cases sit just below the int32_t limit: 2147483645 is 3 *
  // 715827881 + 2.
  const Case cases[] = {{1, false}, {2, true}, {3, false}, {4, false}, {5, true}, {8, true},
                        {9, false}, {11, true}, {0, false}, {-1, false}, {2147483646, false}, {2147483645, true}};
  for (const Case& c : cases) EXPECT_EQ(GameDoneBonusLevelRv::OffersAfter(c.levelWon), c.offered) << c.levelWon;
}

class BonusOfferTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    engine::ContentErrors errors;
    const std::filesystem::path assets = std::filesystem::path(BR_SOURCE_DIR) / "assets";
    ASSERT_TRUE(engine::ui::LoadIconSprites(assets, nullptr, errors)) << errors.Text();
    ASSERT_TRUE(engine::ui::LoadLayouts(assets, errors)) << errors.Text();
    // Must happen before a fixture object is built, because the goToBonus member looks its value
    // up in this asset set while it is being initialised.
    AddSharedValues(engine::AssetSet::Main());
  }
  void SetUp() override {
    AddBonusLevelOffer(screens);
    ui = &scene.CreateObject("UiManager").AddComponent<KovraBase::UiManager>(&screens);
    scene.Frame(0.1f);
    goToBonus.AddListener(this, &BonusOfferTest::OnGoToBonus);
    offer = ui->ShowOverlay<GameDoneBonusLevelRv>();
    ASSERT_NE(offer, nullptr);
  }
  // The shared value belongs to the main asset set and outlives this fixture, so a listener left
  // behind would point at a destroyed object.
  void TearDown() override { goToBonus.RemoveListener(this, &BonusOfferTest::OnGoToBonus); }
  // Counts notifications and ignores the value, so asking twice for the same level shows up as 2.
  void OnGoToBonus(const bool&) { ++bonusLevelsAsked; }
  // Gives null both for a missing path and for an object without a button, so the tests assert the
  // result before the first click.
  engine::ui::Button* Button(const char* path) {
    engine::Object* o = offer->GetObject().Find(path);
    return o ? o->GetComponent<engine::ui::Button>() : nullptr;
  }

  engine::Scene scene;
  KovraBase::UiElementsCollection screens;
  KovraBase::UiManager* ui = nullptr;
  GameDoneBonusLevelRv* offer = nullptr;
  KovraBase::BoolValue& goToBonus = RequireValue(engine::AssetSet::Main(), SharedValue::GoToBonusLevel);
  int bonusLevelsAsked = 0;
};

// Play needs no video: the level mode is asked at once, once, and the pilot taps nothing more.
TEST_F(BonusOfferTest, PlayAsksTheLevelModeForTheBonusLevelOnceWithoutAVideo) {
  EXPECT_EQ(offer->PilotChoice(), GameDoneBonusLevelRv::kPlayPath) << "a player offered more money plays for it";
  ASSERT_NE(Button(GameDoneBonusLevelRv::kPlayPath), nullptr);
  ASSERT_TRUE(Button(GameDoneBonusLevelRv::kPlayPath)->Click());
  EXPECT_EQ(bonusLevelsAsked, 1);
  EXPECT_TRUE(goToBonus.Value());
  EXPECT_TRUE(offer->BonusLevelChosen());
  EXPECT_FALSE(offer->Done()) << "the level build replaces the end of the level; the flow does not go on";
  EXPECT_FALSE(offer->IsShown());
  EXPECT_FALSE(Button(GameDoneBonusLevelRv::kPlayPath)->Click()) << "a second tap builds nothing more";
  // Calling the handler directly bypasses the button, so the offer itself has to ignore the
  // repeat.
  offer->OnPlayBonusLevelClicked();
  EXPECT_EQ(bonusLevelsAsked, 1);
  EXPECT_EQ(offer->PilotChoice(), "");
  offer->OnNoThanksClicked();
  EXPECT_FALSE(offer->Done()) << "declining after choosing changes nothing";
}

TEST_F(BonusOfferTest, DecliningIsDoneAndAskesForNoBonusLevel) {
  ASSERT_NE(Button(GameDoneBonusLevelRv::kNoThanksPath), nullptr);
  ASSERT_TRUE(Button(GameDoneBonusLevelRv::kNoThanksPath)->Click());
  EXPECT_TRUE(offer->Done());
  EXPECT_FALSE(offer->IsShown());
  EXPECT_FALSE(offer->BonusLevelChosen());
  EXPECT_EQ(bonusLevelsAsked, 0);
  EXPECT_EQ(offer->PilotChoice(), "");
  // The next showing is a fresh offer.
  offer->Show();
  // The same overlay object is shown again, so the earlier decline must be cleared, the play
  // button tappable and the pilot ready to choose it.
  EXPECT_FALSE(offer->Done());
  EXPECT_TRUE(Button(GameDoneBonusLevelRv::kPlayPath)->interactable);
  EXPECT_EQ(offer->PilotChoice(), GameDoneBonusLevelRv::kPlayPath);
}

}  // namespace

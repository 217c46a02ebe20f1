// The multiplier games on the real layout: which game a level gets, prize labels and meter
// zones as numbers (never below 1), the wheel's tick at each sector boundary and its award, the
// tap-time meter's result, and the bonus level's triple offer with its delayed continue.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "end_flow_fixture.h"
#include "game/core/random.h"
#include "game/core/values.h"

namespace {
using namespace endtest;

// Reading stops at the first character after the digits, so "x1.5" gives 1 and "x12 (x3)" gives
// 12. No digits, a zero or a number too large for int32_t all give 1, which leaves the income as
// it is.
TEST(PrizeLabels, TheFirstRunOfDigitsIsTheMultiplierAndNothingBelowOneCounts) {
  const struct {
    const char* label;
    int32_t value;
  } cases[] = {{"x3", 3},  {"10X", 10}, {"x1.5", 1}, {"x12 (x3)", 12},
               // A label or zone worth 0 would take the whole income for a watched video.
               {"x0", 1},  {"free", 1}, {"", 1},    {"x99999999999", 1}};
  for (const auto& c : cases) EXPECT_EQ(ParsePrizeValue(c.label), c.value) << c.label;
}

// Sector 0 lies on both sides of zero. Adding 22.5 and dividing by 45 shows it: 67.6 gives 2.002,
// sector 2, while 337.6 gives 8.002, which wraps to 0. Negative angles and those over a full turn
// wrap first, so -22.6 counts as 337.4, sector 7.
TEST(WheelSectors, BoundariesLieAt22AndAHalfDegreesPlusMultiplesOf45) {
  const struct {
    float angle;
    int sector;
  } cases[] = {{0.0f, 0}, {22.4f, 0}, {22.6f, 1}, {67.6f, 2}, {337.4f, 7}, {337.6f, 0}, {-1.0f, 0}, {-22.6f, 7}, {719.0f, 0}};
  for (const auto& c : cases) EXPECT_EQ(GameDoneMultiplyWheel::SectorAt(c.angle), c.sector) << c.angle;
}

TEST_F(EndFlowTest, TheLevelWonPicksTheGame) {
  Boot(kVideosComplete, 1);
  GameDonePanel& panel = ShowPanel(100.0f, 0);
  GameDoneExtraMultiplier& extra = *panel.ExtraMultiplier();
  // The games repeat every three levels: level 5 gives (5 - 1) % 3 = 1, the second game, TapTime.
  const struct {
    int32_t level;
    const char* game;
  } cases[] = {{1, "Basic"}, {2, "TapTime"}, {3, "Wheel"}, {4, "Basic"}, {5, "TapTime"}, {6, "Wheel"}};
  for (const auto& c : cases) {
    world->manager->Data().level = c.level;
    // The level number alone is not enough here; the manager is also told that a normal level was
    // created before the offer is shown.
    world->manager->OnLevelCreated(LevelType::Normal);
    extra.Show();
    ASSERT_NE(extra.currentMultiplier, nullptr);
    EXPECT_EQ(extra.currentMultiplier->GetObject().Name(), c.game) << "level " << c.level;
    EXPECT_TRUE(extra.currentMultiplier->GetObject().ActiveSelf());
    int shown = 0;
    // ActiveSelf adds up as 0 or 1, so the sum is the number of games visible at once.
    for (const char* g : {"Basic", "TapTime", "Wheel"}) shown += extra.GetObject().Find(g)->ActiveSelf();
    EXPECT_EQ(shown, 1) << "one game at a time";
    extra.Hide();
  }
}

TEST_F(EndFlowTest, TheWheelTicksOncePerSectorBoundaryAndNotAcrossZero) {
  Boot(kVideosComplete, 3);
  GameDoneMultiplyWheel& wheel = *ShowPanel(100.0f, 0).ExtraMultiplier()->wheel;
  ASSERT_NE(wheel.needle, nullptr);
  // A full turn clockwise in one-degree steps crosses eight boundaries.
  wheel.SetAngle(10.0f);
  int before = wheel.needle->Ticks();
  // 60 degrees per second for a sixtieth of a second is one degree a step, so 360 steps end where
  // they began. The angle check allows for the rounding that adds up on the way.
  for (int i = 0; i < 360; ++i) wheel.SpinStep(60.0f, 1.0f / 60.0f);
  EXPECT_EQ(wheel.needle->Ticks() - before, 8);
  EXPECT_NEAR(wheel.Angle(), 10.0f, 1e-2f);
  // From 1 to -1 degrees (359 once wrapped) is no boundary.
  wheel.SetAngle(1.0f);
  before = wheel.needle->Ticks();
  // SpinStep lowers the angle by speed times time. Both 1 and 359 lie in sector 0, so the wrap
  // itself must not count as a boundary.
  wheel.SpinStep(2.0f, 1.0f);
  EXPECT_EQ(wheel.needle->Ticks(), before);
  // One frame that crosses two boundaries ticks once.
  wheel.SetAngle(30.0f);
  before = wheel.needle->Ticks();
  // From 30 the wheel goes to -30, or 330, passing 22.5 and 337.5. A tick marks a change of sector
  // between two frames, not the number of boundaries passed.
  wheel.SpinStep(60.0f, 1.0f);
  EXPECT_EQ(wheel.needle->Ticks() - before, 1);
}

TEST_F(EndFlowTest, TheLabelNearestTheNeedleIsTheOneOfTheSectorUnderIt) {
  Boot(kVideosComplete, 3);
  GameDoneMultiplyWheel& wheel = *ShowPanel(100.0f, 0).ExtraMultiplier()->wheel;
  // Whole degrees keep clear of the boundaries, which all end in .5, so the nearest label is never
  // a tie.
  for (float a = 0.0f; a < 360.0f; a += 7.0f) {
    wheel.SetAngle(a);
    const int sector = GameDoneMultiplyWheel::SectorAt(a);
    // Labels turn with the wheel, so their index runs against the sector: sector 1 has label 7 at
    // the needle. The modulo turns 8 back into 0 for sector 0.
    EXPECT_EQ(wheel.NearestLabel(), (GameDoneMultiplyWheel::kSectors - sector) % GameDoneMultiplyWheel::kSectors) << a;
  }
}

TEST_F(EndFlowTest, AWatchedWheelVideoSpinsAndAwardsTheLabelThatStopsAtTheNeedle) {
  Boot(kVideosComplete, 3);
  GameDonePanel& panel = ShowPanel(100.0f, 0);
  GameDoneExtraMultiplier& extra = *panel.ExtraMultiplier();
  extra.Show();
  GameDoneMultiplyWheel& wheel = *extra.wheel;
  Seconds(1.0f);
  EXPECT_TRUE(wheel.idleSpin.IsActive()) << "it turns while it waits";
  const float idle = wheel.Angle();
  Seconds(0.5f);
  EXPECT_NE(wheel.Angle(), idle);
  ASSERT_EQ(wheel.PilotChoice(), "Spin");
  // The click stops the idle turning at once, but the prize spin waits for the video to finish.
  ASSERT_TRUE(wheel.spinBtn->Click());
  EXPECT_FALSE(wheel.idleSpin.IsActive());
  EXPECT_FALSE(extra.noThanksBtn->GetObject().ActiveSelf()) << "no thanks hides while the video plays";
  EXPECT_EQ(wheel.PilotChoice(), "");
  Seconds(1.2f);  // the video
  EXPECT_TRUE(wheel.Spinning());
  EXPECT_FALSE(wheel.HasValue()) << "nothing before the wheel stops and the prize has pulsed";
  // Ticks are counted from here so that those of the idle turning are left out. More than eight
  // means more than one full turn.
  const int ticks = wheel.needle->Ticks();
  Seconds(5.0f);
  EXPECT_FALSE(wheel.Spinning());
  EXPECT_GT(wheel.needle->Ticks() - ticks, 8) << "a spin of thousands of degrees ticks many times";
  ASSERT_TRUE(wheel.HasValue());
  // The award is compared with the label that actually stands at the needle, so what is paid and
  // what is seen cannot drift apart.
  EXPECT_EQ(wheel.Value(), ParsePrizeValue(wheel.labels[wheel.NearestLabel()]->text));
  EXPECT_TRUE(extra.Done());
  EXPECT_EQ(extra.Multiplier(), wheel.Value());
}

TEST_F(EndFlowTest, AWheelHiddenMidSpinStopsTickingAndAwardsNothing) {
  Boot(kVideosComplete, 3);
  GameDonePanel& panel = ShowPanel(100.0f, 0);
  GameDoneMultiplyWheel& wheel = *panel.ExtraMultiplier()->wheel;
  panel.ExtraMultiplier()->Show();
  ASSERT_TRUE(wheel.spinBtn->Click());
  Seconds(1.5f);
  ASSERT_TRUE(wheel.Spinning());
  // Hiding comes while the spin is running. The angle and ticks are read afterwards and must stay
  // put for 5 s, long enough for the spin in the test above to finish and pay.
  panel.Hide();  // the next level's main panel replaces it
  const int ticks = wheel.needle->Ticks();
  const float angle = wheel.Angle();
  Seconds(5.0f);
  EXPECT_EQ(wheel.needle->Ticks(), ticks);
  EXPECT_EQ(wheel.Angle(), angle);
  EXPECT_FALSE(wheel.HasValue());
}

TEST_F(EndFlowTest, TheMeterPaysTheZoneUnderTheNeedleAtTheTap) {
  Boot(kVideosComplete, 2);
  GameDoneExtraMultiplier& extra = *ShowPanel(100.0f, 0).ExtraMultiplier();
  extra.Show();
  GameDoneMultiplyTapTime& tap = *extra.tapTime;
  TapTimeMeter& meter = *tap.animator;
  ASSERT_EQ(meter.Zones().size(), 5u) << "the layout's zones";
  EXPECT_EQ(meter.BestValue(), 5);
  Seconds(0.3f);
  EXPECT_GT(meter.Share(), 0.0f) << "the needle sweeps";
  // The player waits for the best zone, as the autopilot does.
  for (int i = 0; i < 200 && tap.PilotChoice().empty(); ++i) Frames(1);
  ASSERT_EQ(tap.PilotChoice(), "Claim");
  // The comma operator clicks first and then reads the needle, with no frame in between, so frozen
  // is the position at the tap itself.
  const float frozen = (tap.claimBtn->Click(), meter.Share());
  EXPECT_EQ(meter.LitValue(), 5);
  Seconds(1.2f);
  // Exact equality is meant: even one more step of the needle during the video would show.
  EXPECT_EQ(meter.Share(), frozen) << "the meter freezes at the tap";
  ASSERT_TRUE(tap.HasValue());
  EXPECT_EQ(tap.Value(), 5);
}

TEST_F(EndFlowTest, AFailedVideoGivesTheButtonBackAndGrantsNothing) {
  Boot(kVideosFail, 2);
  GameDoneExtraMultiplier& extra = *ShowPanel(100.0f, 0).ExtraMultiplier();
  extra.Show();
  GameDoneMultiplyTapTime& tap = *extra.tapTime;
  ASSERT_TRUE(tap.claimBtn->Click());
  // While the video is pending the button is locked and the meter stands still; the failed answer
  // has to undo both, or the player would be stuck on the offer.
  EXPECT_FALSE(tap.claimBtn->interactable);
  EXPECT_FALSE(tap.animator->Enabled());
  Seconds(1.0f);
  EXPECT_FALSE(tap.HasValue());
  EXPECT_TRUE(tap.claimBtn->interactable);
  EXPECT_TRUE(tap.animator->Enabled()) << "the meter runs again";
  EXPECT_TRUE(extra.noThanksBtn->GetObject().ActiveSelf());
  EXPECT_EQ(extra.PilotChoice(), "NoThanks") << "after a failed video the player may decline";
  ASSERT_TRUE(extra.noThanksBtn->Click());
  EXPECT_TRUE(extra.Done());
  // Declining gives a multiplier of 1, so the level's income is kept unchanged.
  EXPECT_EQ(extra.Multiplier(), 1);
}

TEST_F(EndFlowTest, ALateAnswerForAHiddenGameGrantsNothing) {
  Boot(kVideosComplete, 1);
  GameDoneExtraMultiplier& extra = *ShowPanel(100.0f, 0).ExtraMultiplier();
  extra.Show();
  ASSERT_TRUE(extra.basic->claimBtn->Click());
  extra.Hide();
  // The same game is shown again while the first video is still pending. Its answer arrives during
  // the new offer, so it must be tied to the showing that asked for it and not just to the game
  // object.
  extra.Show();  // the next level's offer
  Seconds(1.5f);
  EXPECT_FALSE(extra.basic->HasValue()) << "the earlier offer's video does not pay the new one";
}

TEST_F(EndFlowTest, TheBonusOfferShowsContinueAfterTwoSecondsAndTriplesForAVideo) {
  Boot(kVideosComplete, 3, LevelType::Bonus);
  GameDoneBonusMultiplier& bonus = *ShowPanel(100.0f, 0).BonusMultiplier();
  struct Case {
    bool watch;
    int32_t value;
  } cases[] = {{true, 3}, {false, 1}};
  // Both cases use the same object, so the second pass also shows that Show clears the earlier
  // result and hides the continue button again.
  for (const Case& c : cases) {
    bonus.Show();
    // The checks at 1.9 s and 2.1 s bracket the two-second delay.
    Seconds(1.9f);
    EXPECT_FALSE(bonus.countinueBtn->GetObject().ActiveSelf());
    Seconds(0.2f);
    EXPECT_TRUE(bonus.countinueBtn->GetObject().ActiveSelf()) << "2 s after the offer";
    ASSERT_TRUE(c.watch ? bonus.choiceButton->Click() : bonus.countinueBtn->Click());
    if (c.watch) {
      EXPECT_FALSE(bonus.Done()) << "not before the video";
      Seconds(1.2f);
    }
    EXPECT_TRUE(bonus.Done());
    EXPECT_TRUE(bonus.HasValue());
    // A watched video triples, and continuing without one pays 1. Either way the offer has a value
    // and closes itself.
    EXPECT_EQ(bonus.Value(), c.value);
    EXPECT_FALSE(bonus.GetObject().ActiveSelf());
  }
}

}  // namespace

// The autopilot on the tap-time meter, on the real layout and the shipped autopilot tuning:
// over many seeded offers the multiplier it wins rises with its skill, skill 1 stops the needle
// on the best zone, skill 0 anywhere; the same seed gives the same taps, and no tap draws from
// the shared generator. The needle's sweep ends on the zones, so no bare end pays the fallback.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "end_flow_fixture.h"
#include "game/core/random.h"
#include "game/end/end_flow_tuning.h"
#include "game/run/autopilot.h"
#include "game/run/pilot_choices.h"

namespace {
using namespace endtest;

// Counts every draw of the shared generator.
struct MeterSharedDraws : KovraBase::RandomSource {
  int draws = 0;
  int Range(int a, int) override { return ++draws, a; }
  float Range(float a, float) override { return ++draws, a; }
  float Value() override { return ++draws, 0.0f; }
};

struct MeterTap {
  int frame = -1;  // frames from the offer to the tap landing
  float share = 0.0f;
  int32_t won = 0;
  bool operator==(const MeterTap&) const = default;
};

class MeterPilotTest : public EndFlowTest {
 protected:
  void SetUp() override {
    engine::ContentErrors errors;
    ASSERT_TRUE(LoadAutopilotTuning(std::filesystem::path(BR_SOURCE_DIR) / "assets", tuning, errors)) << errors.Text();
    Boot(kVideosComplete, 2);  // level 2 won: the meter
    extra = ShowPanel(100.0f, 0).ExtraMultiplier();
  }

  AutopilotChoices Pilot(float skill, int32_t seed) const {
    AutopilotChoices p;
    p.skill = skill;
    p.meterTap = tuning.meterTap;
    p.random = KovraBase::SeededRandom(seed);
    return p;
  }

  // One offer played as the autoplay's tapper plays it: the press goes in when the screen names
  // the claim, the click comes with the lift a frame later; then the video pays.
  MeterTap TapOnce(const AutopilotChoices& pilot) {
    const ScopedPilotChoices active(pilot);
    extra->Show();
    GameDoneMultiplyTapTime& tap = *extra->tapTime;
    MeterTap result;
    for (int frame = 0; frame < 600 && result.frame < 0; ++frame) {
      if (extra->PilotChoice() == "TapTime/Claim") {
        Frames(kPilotTapFramesToLand);
        EXPECT_TRUE(tap.claimBtn->Click());
        result.frame = frame + kPilotTapFramesToLand;
      } else {
        Frames(1);
      }
    }
    EXPECT_GE(result.frame, 0) << "the pilot never tapped";
    result.share = tap.animator->Share();
    Seconds(1.1f);  // the video
    EXPECT_TRUE(tap.HasValue());
    result.won = tap.Value();
    extra->Hide();
    return result;
  }

  AutopilotTuning tuning;
  GameDoneExtraMultiplier* extra = nullptr;
};

TEST_F(MeterPilotTest, TheMultiplierWonRisesWithSkillAndSkillOneStopsOnTheBestZone) {
  constexpr int kOffers = 120;
  struct Row {
    float skill;
    double best;       // share of offers that won the best zone (x5)
    double neighbour;  // ... its neighbours (x3)
    double mean;
    std::map<int32_t, int> wins;
  };
  std::vector<Row> rows;
  for (float skill : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
    Row row{skill, 0.0, 0.0, 0.0, {}};
    for (int32_t seed = 1; seed <= kOffers; ++seed) ++row.wins[TapOnce(Pilot(skill, seed)).won];
    for (const auto& [won, count] : row.wins) row.mean += static_cast<double>(won) * count / kOffers;
    row.best = static_cast<double>(row.wins[5]) / kOffers;
    row.neighbour = static_cast<double>(row.wins[3]) / kOffers;
    rows.push_back(row);
  }
  for (size_t i = 1; i < rows.size(); ++i)
    EXPECT_GT(rows[i].mean, rows[i - 1].mean) << "skill " << rows[i].skill << " against " << rows[i - 1].skill;
  EXPECT_GE(rows.back().best, 0.95) << "skill 1 lands in the best zone nearly always";
  EXPECT_GE(rows[2].neighbour, 0.3) << "skill 0.5 often lands in a neighbour";
  EXPECT_LT(rows[2].best, 0.6);
  // Skill 0 lands anywhere: every zone, the far ones too, and the best one seldom.
  for (int32_t zone : {2, 3, 5}) EXPECT_GT(rows[0].wins[zone], 0) << "x" << zone << " at skill 0";
  EXPECT_LT(rows[0].best, 0.3);
  EXPECT_EQ(rows[0].wins.size(), 3u) << "only the layout's zones pay";
}

TEST_F(MeterPilotTest, TheSameSeedGivesTheSameTapsAndTheSharedGeneratorIsNotDrawn) {
  MeterSharedDraws shared;
  // From the same start (a new scene, the meter at rest), offers one after another.
  auto play = [&](int32_t seed) {
    Boot(kVideosComplete, 2);
    extra = ShowPanel(100.0f, 0).ExtraMultiplier();
    const KovraBase::Random::ScopedSource counting(shared);
    std::vector<MeterTap> taps;
    const AutopilotChoices pilot = Pilot(0.5f, seed);
    for (int offer = 0; offer < 8; ++offer) taps.push_back(TapOnce(pilot));  // one generator across offers
    return taps;
  };
  const std::vector<MeterTap> first = play(11);
  EXPECT_EQ(play(11), first);
  EXPECT_NE(play(12), first) << "another seed, other taps";
  EXPECT_EQ(shared.draws, 0) << "the pilot's timing comes from its own generator";
}

TEST_F(MeterPilotTest, AMomentMissedWaitsForTheNextPass) {
  const AutopilotChoices pilot = Pilot(1.0f, 3);
  const ScopedPilotChoices active(pilot);
  extra->Show();
  GameDoneMultiplyTapTime& tap = *extra->tapTime;
  int named = 0;
  // The tapper holds every tap back (as its tap interval does): each moment passes unused.
  for (int frame = 0; frame < 400; ++frame) {
    if (extra->PilotChoice() == "TapTime/Claim") {
      ++named;
      EXPECT_EQ(tap.animator->LitValue(), 5) << "named only with the best zone under the needle, frame " << frame;
    }
    Frames(1);
  }
  // 400 frames are over four passes of the needle (1.6 s each): a claim named once at each.
  EXPECT_GE(named, 4);
  EXPECT_LE(named, 5);
}

TEST_F(MeterPilotTest, TheNeedlesEndsLightTheOuterZones) {
  extra->Show();
  TapTimeMeter& meter = *extra->tapTime->animator;
  const struct {
    float share;
    int32_t lit;
  } cases[] = {{0.0f, 2}, {0.01f, 2}, {0.5f, 5}, {0.99f, 2}, {1.0f, 2}};
  for (const auto& c : cases) {
    meter.Place(c.share);
    EXPECT_EQ(meter.LitValue(), c.lit) << c.share;
  }
  const double pass = EndTuning().meterSweepSeconds;
  EXPECT_NEAR(meter.NextBestPass(0.0), 0.5 * pass, 1e-6) << "the x5 zone is in the middle";
  EXPECT_NEAR(meter.NextBestPass(0.5 * pass), 1.5 * pass, 1e-6) << "next on the way back";
  EXPECT_EQ(TapTimeMeter::NeedleShare(pass, pass), 1.0f);
}

}  // namespace

// The chest room: the chance per opening and per visit with seeded draws (the steps that decide
// the best prize are exclusive), the last unopened chests, and the room on its real layout: keys
// spent, cash credited once per chest, the more-keys video and its odds, the best-prize screen,
// and the way through the room the autopilot takes.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "engine/ui/ui.h"
#include "game/core/log_capture.h"
#include "game/core/random.h"
#include "game/end/game_done_panel.h"
#include "game/meta/chest_room.h"
#include "meta_fixture.h"

namespace {

using namespace metatest;

// One visit of `keys` openings on `n` chests with the best prize in a random chest; the tapped
// chest is a random unopened one, or the one holding the best prize when `tapTheBest`. Returns
// the opening that won it (0-based), or -1. Checks on the way that a won prize is the tapped
// chest's and that the prize only ever moves to an unopened chest.
int PlayVisit(int n, int keys, float p, bool tapTheBest, KovraBase::RandomSource& draws, KovraBase::Pcg32& taps) {
  std::vector<ChestSlot> chests(static_cast<size_t>(n));
  chests[taps.Below(static_cast<uint32_t>(n))].holdsBestPrize = true;
  bool won = false;
  int wonAt = -1;
  for (int k = 0; k < keys && k < n; ++k) {
    std::vector<int32_t> closed;
    for (int i = 0; i < n; ++i)
      if (!chests[static_cast<size_t>(i)].opened) closed.push_back(i);
    int32_t tapped = closed[taps.Below(static_cast<uint32_t>(closed.size()))];
    if (tapTheBest && !won)
      for (int32_t i : closed)
        if (chests[static_cast<size_t>(i)].holdsBestPrize) tapped = i;
    const ChestOpening o = DecideChestOpening(chests, tapped, won, p, draws);
    if (o.swapWith >= 0) {
      EXPECT_FALSE(chests[static_cast<size_t>(o.swapWith)].opened) << "a prize moves only between unopened chests";
      EXPECT_NE(o.swapWith, tapped);
      std::swap(chests[static_cast<size_t>(tapped)].holdsBestPrize, chests[static_cast<size_t>(o.swapWith)].holdsBestPrize);
    }
    chests[static_cast<size_t>(tapped)].opened = true;
    EXPECT_EQ(o.wonBestPrize, !won && chests[static_cast<size_t>(tapped)].holdsBestPrize)
        << "the best prize is won exactly when the opened chest holds it";
    if (o.wonBestPrize) {
      won = true;
      wonAt = k;
    }
  }
  return wonAt;
}

TEST(ChestOpening, EachOpeningWinsTheUnclaimedBestPrizeWithTheStatedChance) {
  constexpr int kVisits = 20000;
  struct Case {
    float p;
    bool tapTheBest;
  } cases[] = {{0.2f, false}, {0.2f, true}, {0.3f, false}, {0.45f, true}};
  for (const Case& c : cases) {
    KovraBase::PcgRandomSource draws(7);
    KovraBase::Pcg32 taps(11, 3);
    int firstWins = 0;
    for (int v = 0; v < kVisits; ++v) firstWins += PlayVisit(9, 1, c.p, c.tapTheBest, draws, taps) == 0;
    // 4 standard deviations of 20000 draws at p <= 0.5 is under 0.015.
    EXPECT_NEAR(firstWins / static_cast<double>(kVisits), c.p, 0.015) << "p " << c.p << ", tapping the best " << c.tapTheBest;
  }
}

TEST(ChestOpening, ThreeKeysWithoutAVideoWinTheBestPrizeOfNineChestsWithChance0488) {
  constexpr int kVisits = 20000;
  KovraBase::PcgRandomSource draws(21);
  KovraBase::Pcg32 taps(5, 9);
  int wins = 0;
  for (int v = 0; v < kVisits; ++v) wins += PlayVisit(9, 3, 0.2f, false, draws, taps) >= 0;
  EXPECT_NEAR(wins / static_cast<double>(kVisits), 1.0 - std::pow(0.8, 3), 0.015);
}

TEST(ChestOpening, TheLastUnopenedChestsAlwaysIncludeTheBestPrize) {
  KovraBase::PcgRandomSource draws(3);
  KovraBase::Pcg32 taps(1, 1);
  // Nine keys for nine chests: the visit always ends with the prize won, even at chance 0.
  for (float p : {0.0f, 0.2f, 1.0f})
    for (int v = 0; v < 200; ++v) EXPECT_GE(PlayVisit(9, 9, p, false, draws, taps), 0) << "p " << p;
  // Only the best prize's chest left: opening it wins, whatever the draw.
  const ChestSlot lastOne[] = {{true, false}, {false, true}, {true, false}};
  const ChestOpening o = DecideChestOpening(lastOne, 1, false, 0.0f, draws);
  EXPECT_TRUE(o.wonBestPrize);
  EXPECT_EQ(o.swapWith, -1);
  // Once won, nothing moves.
  const ChestSlot after[] = {{true, true}, {false, false}};
  EXPECT_FALSE(DecideChestOpening(after, 1, true, 1.0f, draws).wonBestPrize);
  EXPECT_EQ(DecideChestOpening(after, 1, true, 1.0f, draws).swapWith, -1);
}

// A fixed chance, so a room's outcome is known.
struct FixedChance : IChestRoomBestPrizeProbability {
  explicit FixedChance(float v) : p(v) {}
  float Get(int32_t) override { return p; }
  float p;
};

class ChestRoomTest : public MetaTest {
 protected:
  ChestRoom& Room() {
    ui->CacheOverlay<ChestRoom>();
    ChestRoom* room = nullptr;
    EXPECT_TRUE(ui->TryGetOverlay(room));
    return *room;
  }
  ChestRoom& OpenRoom(int32_t keys, std::optional<ChestRewardData> best, float chance) {
    Save().ChestRoomKeyCounter().SetAndInvoke(keys);
    ChestRoom& room = Room();
    room.SetProbabilitySource(std::make_unique<FixedChance>(chance));
    room.SetBestReward(std::move(best));
    room.Show();
    Frames(15);  // the chests appear one after another
    return room;
  }
  static int32_t CashOfOpened(const ChestRoom& room) {
    int32_t sum = 0;
    for (const RoomChest* c : room.Chests())
      if (c->IsOpened() && c->Data().isCurrency) sum += c->Data().amount;
    return sum;
  }
  static size_t Opened(const ChestRoom& room) {
    size_t n = 0;
    for (const RoomChest* c : room.Chests()) n += c->IsOpened();
    return n;
  }
  static bool Shown(const ChestRoom& room, const char* path) {
    engine::Object* o = room.GetObject().Find(path);
    return o && o->ActiveInHierarchy();
  }
};

TEST_F(ChestRoomTest, TheBestPrizeIsTheCheapestItemOutOfReachElseTheCheapestAffordableElseCash) {
  const auto itemOf = [](const ChestRewardData* d) -> const BuyableItem* {
    if (!d) return nullptr;
    auto* custom = dynamic_cast<const BuyableItemRoomChestCustomReward*>(d->customReward.get());
    return custom ? &custom->Item() : nullptr;
  };
  struct Case {
    int32_t cash;
    bool lighthouseOwned, yachtOwned;
    const BuyableItem* expected;
  } cases[] = {{0, false, false, lighthouse},       // neither affordable: the cheaper
               {300, false, false, yacht},          // the lighthouse is affordable: the yacht is out of reach
               {9000, false, false, lighthouse},    // both affordable: the cheaper
               {0, true, false, yacht},
               {0, true, true, nullptr}};           // every item owned: cash
  for (const Case& c : cases) {
    Save().Data().cash = c.cash;
    Save().Inventory() = PlayerInventory();
    if (c.lighthouseOwned) world.catalogue.UnlockItem(*lighthouse);
    if (c.yachtOwned) world.catalogue.UnlockItem(*yacht);
    const ChestRewardData* best = BestChestReward(&world.catalogue);
    EXPECT_EQ(itemOf(best), c.expected) << "cash " << c.cash;
    EXPECT_EQ(best != nullptr, c.expected != nullptr);
  }
}

TEST_F(ChestRoomTest, TheRoomOpensOnlyWithThreeKeysAndTakesThemIntoTheVisit) {
  Save().ChestRoomKeyCounter().SetAndInvoke(2);
  ChestRoom& room = Room();
  EXPECT_FALSE(room.CanBeOpened());
  room.Show();
  EXPECT_FALSE(room.IsActive());
  EXPECT_EQ(Save().ChestRoomKeys(), 2) << "a room that did not open spends nothing";
  OpenRoom(3, yacht->ChestReward(), 0.0f);
  EXPECT_TRUE(room.IsActive());
  EXPECT_EQ(Save().ChestRoomKeys(), 0);
  EXPECT_EQ(room.KeysLeft(), 3);
  ASSERT_EQ(room.Chests().size(), Content().chestRoom.ordinaryCash.size() + 1) << "the layout's chests match the tuning";
  int best = 0;
  for (const RoomChest* c : room.Chests()) {
    EXPECT_TRUE(c->Visible());
    EXPECT_TRUE(c->Interactable());
    best += c->Data().isBestPrize;
  }
  EXPECT_EQ(best, 1);
  EXPECT_FALSE(Shown(room, "BestPrize/Label")) << "an item on offer needs no note";
  // Three icons for three keys; the others wait for a fourth.
  for (int k = 0; k < 6; ++k) {
    const std::string key = "Keys/Row/Key" + std::to_string(k);
    EXPECT_EQ(Shown(room, key.c_str()), k < 3) << key;
  }
}

TEST_F(ChestRoomTest, EveryKeyOpensOneChestAndItsCashIsCreditedOnce) {
  videos.ready = false;  // no more-keys video: the next button when the keys are gone
  ChestRoom& room = OpenRoom(3, yacht->ChestReward(), 0.0f);
  const int32_t cashBefore = Save().Cash(), worthBefore = Save().Networth();
  RoomChest* first = nullptr;
  while (room.KeysLeft() > 0) {
    const std::string path = room.PilotChoice();
    ASSERT_EQ(path.rfind("Grid/", 0), 0u) << "with keys left the pilot opens a chest, got '" << path << "'";
    ASSERT_TRUE(TapPilotChoice(room));
    if (!first)
      for (RoomChest* c : room.Chests())
        if (c->IsOpened()) first = c;
    Frames(5);
  }
  ASSERT_NE(first, nullptr);
  first->Click();  // an opened chest gives nothing again
  Frames(5);
  EXPECT_EQ(Opened(room), 3u);
  EXPECT_FALSE(room.HasGotBestPrize()) << "chance 0 and chests left: the prize kept moving away";
  EXPECT_FALSE(yacht->IsBought());
  EXPECT_EQ(Save().Cash() - cashBefore, CashOfOpened(room));
  EXPECT_EQ(Save().Networth() - worthBefore, CashOfOpened(room));
  EXPECT_GT(CashOfOpened(room), 0);
  EXPECT_EQ(room.PilotChoice(), "") << "the notice that the keys ran out shows first";
  Seconds(1.5f);
  EXPECT_FALSE(Shown(room, "MoreKeys"));
  EXPECT_EQ(room.PilotChoice(), "Next");
  ASSERT_TRUE(TapPilotChoice(room));
  EXPECT_FALSE(room.IsActive());
}

TEST_F(ChestRoomTest, TheMoreKeysVideoGivesSixKeysAndBetterOddsOnlyWhenItCompletes) {
  ChestRoom& room = OpenRoom(3, yacht->ChestReward(), 0.0f);
  room.SetProbabilitySource(std::make_unique<DefaultChestRoomBestPrizeProbability>(Content().chestRoom));
  EXPECT_FLOAT_EQ(room.BestPrizeProbability(), Content().chestRoom.chanceNoVideo);
  KovraBase::Random::InitState(4);
  for (int k = 0; k < 3; ++k) room.Chests()[static_cast<size_t>(k)]->Click();
  Seconds(1.5f);
  ASSERT_TRUE(Shown(room, "MoreKeys"));
  EXPECT_EQ(room.PilotChoice(), "MoreKeys/Video");
  ASSERT_TRUE(TapPilotChoice(room));
  EXPECT_EQ(videos.lastPlacement, kMoreKeysVideo);
  EXPECT_EQ(room.PilotChoice(), "") << "nothing to tap while the video plays";
  videos.Finish(false);
  EXPECT_EQ(room.KeysLeft(), 0);
  EXPECT_TRUE(Shown(room, "MoreKeys")) << "a failed video leaves the offer";
  ASSERT_TRUE(TapPilotChoice(room));
  videos.Finish(true);
  EXPECT_EQ(room.KeysLeft(), Content().chestRoom.moreKeysCount);
  EXPECT_EQ(room.VideosWatched(), 1);
  EXPECT_FLOAT_EQ(room.BestPrizeProbability(), Content().chestRoom.chanceOneVideo);
  EXPECT_GT(Content().chestRoom.chanceOneVideo, Content().chestRoom.chanceNoVideo);
  EXPECT_FALSE(Shown(room, "MoreKeys"));
  Frames(3);
  for (int k = 0; k < 6; ++k) EXPECT_TRUE(Shown(room, ("Keys/Row/Key" + std::to_string(k)).c_str())) << k;
  // A second video: a fresh draw in the range at every opening.
  room.Chests()[3]->Click();
  for (int k = 0; k < 20; ++k) {
    const float p = DefaultChestRoomBestPrizeProbability(Content().chestRoom).Get(2);
    EXPECT_GE(p, Content().chestRoom.chanceMoreVideosMin);
    EXPECT_LE(p, Content().chestRoom.chanceMoreVideosMax);
  }
}

TEST_F(ChestRoomTest, AWonItemIsUnlockedAndAnnouncedFullScreen) {
  ChestRoom& room = OpenRoom(3, yacht->ChestReward(), 1.0f);
  LogCapture log;
  room.Chests()[0]->Click();
  Frames(6);
  EXPECT_TRUE(room.HasGotBestPrize());
  EXPECT_TRUE(room.Chests()[0]->Data().isBestPrize) << "the tapped chest holds the prize it gave";
  EXPECT_TRUE(yacht->IsBought());
  EXPECT_TRUE(log.Contains("Get best reward"));
  EXPECT_TRUE(Shown(room, "FullScreen"));
  auto* name = room.GetObject().Find("FullScreen/Card/Name")->GetComponent<engine::ui::Text>();
  EXPECT_EQ(name->text, "yacht");
  EXPECT_EQ(room.PilotChoice(), "FullScreen/Card/Ok");
  ASSERT_TRUE(TapPilotChoice(room));
  EXPECT_FALSE(Shown(room, "FullScreen"));
}

TEST_F(ChestRoomTest, WithNoItemLeftTheBestPrizeIsTenTimesTheBaseCashWithoutTheFullScreen) {
  ChestRoom& room = OpenRoom(3, std::nullopt, 1.0f);
  const int32_t before = Save().Cash();
  room.Chests()[4]->Click();
  Frames(6);
  const ChestRewardData& won = room.Chests()[4]->Data();
  EXPECT_TRUE(won.isBestPrize);
  EXPECT_EQ(won.amount, Content().chestRoom.baseCash * Content().chestRoom.bestPrizeCashMultiplier);
  EXPECT_EQ(Save().Cash() - before, won.amount);
  EXPECT_FALSE(Shown(room, "FullScreen"));
  EXPECT_TRUE(Shown(room, "BestPrize/Amount"));
  EXPECT_FALSE(Shown(room, "BestPrize/Name"));
  EXPECT_TRUE(Shown(room, "BestPrize/Label")) << "the room says every item is owned";
}

// Every opening says what the chest paid, with the player's keys and the more-keys video's alike;
// an opened chest pays once, and a chest with nothing in it is opened without a prize.
TEST_F(ChestRoomTest, EveryOpenedChestReportsWhatItPaidOnce) {
  std::vector<ChestPayout> paid;
  const engine::Connection listen = ChestPayout::Paid.Connect([&paid](const ChestPayout& p) { paid.push_back(p); });
  ChestRoom& room = OpenRoom(3, lighthouse->ChestReward(), 0.0f);
  const int32_t cashBefore = Save().Cash();
  for (int k = 0; k < 3; ++k) room.Chests()[static_cast<size_t>(k)]->Click();
  room.Chests()[0]->Click();  // opened already: no second payout
  EXPECT_EQ(paid.size(), 3u);
  Seconds(1.5f);
  ASSERT_TRUE(TapPilotChoice(room));  // the more-keys video
  videos.Finish(true);
  for (RoomChest* c : room.Chests()) c->Click();
  ASSERT_EQ(paid.size(), room.Chests().size()) << "the video's six keys open the other six chests";
  int32_t cash = 0, items = 0, best = 0;
  for (const ChestPayout& p : paid) {
    EXPECT_TRUE(p.Won());
    cash += p.kind == ChestPayout::Kind::Cash ? p.cash : 0;
    items += p.kind == ChestPayout::Kind::Item;
    best += p.bestPrize;
    if (p.kind == ChestPayout::Kind::Item) {
      EXPECT_EQ(p.item, lighthouse);
    }
  }
  EXPECT_EQ(items, 1) << "the last chests always hold the best prize";
  EXPECT_EQ(best, 1);
  EXPECT_TRUE(lighthouse->IsBought());
  const std::vector<int32_t>& amounts = Content().chestRoom.ordinaryCash;
  EXPECT_EQ(cash, std::accumulate(amounts.begin(), amounts.end(), 0));
  EXPECT_EQ(Save().Cash() - cashBefore, cash) << "what the chests say they paid is what the save was credited";

  // All owned: the best prize is cash; a reward of no kind pays nothing.
  room.Hide();
  paid.clear();
  ChestRoom& again = OpenRoom(3, std::nullopt, 1.0f);
  again.Chests()[2]->Click();
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_EQ(paid[0].kind, ChestPayout::Kind::Cash);
  EXPECT_TRUE(paid[0].bestPrize);
  EXPECT_EQ(paid[0].cash, Content().chestRoom.baseCash * Content().chestRoom.bestPrizeCashMultiplier);
  again.Chests()[5]->SetReward(ChestRewardData{});
  again.Chests()[5]->Click();
  ASSERT_EQ(paid.size(), 2u);
  EXPECT_EQ(paid[1].kind, ChestPayout::Kind::Nothing);
  EXPECT_FALSE(paid[1].Won());
  EXPECT_TRUE(again.Chests()[5]->IsOpened()) << "an empty chest still counts as opened";
}

TEST_F(ChestRoomTest, TheAutopilotGoesThroughAVisitToTheEnd) {
  ChestRoom& room = OpenRoom(3, lighthouse->ChestReward(), 0.2f);
  KovraBase::Random::InitState(9);
  int taps = 0;
  for (int frame = 0; frame < 2000 && room.IsActive(); ++frame) {
    if (TapPilotChoice(room)) ++taps;
    if (!videos.pending) {
      Frames(1);
      continue;
    }
    videos.Finish(true);
  }
  EXPECT_FALSE(room.IsActive()) << "the pilot left the room";
  EXPECT_FALSE(room.HasMoreChestsToOpen()) << "with video keys it opened every chest";
  EXPECT_TRUE(room.HasGotBestPrize());
  EXPECT_TRUE(lighthouse->IsBought());
  EXPECT_GE(taps, 10);
}

}  // namespace

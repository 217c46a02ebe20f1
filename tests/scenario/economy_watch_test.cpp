// What the autoplay reports of the economy, counted in the whole game booted headless on a
// simulated channel: the bridge's answers to rewarded videos, the catalogue's purchases and
// unlocks, the keys the chest room takes from the counter, the chests it opens and what they
// paid, the collectible pairs unlocked.
#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "engine/ui/ui.h"
#include "game/catalogue/meta_data.h"
#include "game/channel/vesk_manager.h"
#include "game/core/ui_manager.h"
#include "game/meta/chest_room.h"
#include "game/meta/gift_content.h"
#include "game/progress/save_game_manager.h"
#include "game/run/economy_watch.h"
#include "harness.h"
#include "sdk/simulator.h"

namespace {

constexpr float kEconomyDt = 1.0f / 60.0f;

class Economy : public ::testing::Test {
 protected:
  void SetUp() override {
    sdk::SdkConfig c;
    c.defaults.videoSeconds = 1.0f;
    c.placements["level_win_qelt"].failRate = 1.0f;  // the multiplier video never plays
    sdk::Simulator::Start(c, sdk::SdkSession{"normal", {}, false});
    game_ = scenario::Boot(dir_.path());
    ASSERT_TRUE(game_ && game_->save && game_->vesk);
    catalogue_ = engine::AssetSet::Main().Get<MetaData>("MetaData");
    ASSERT_NE(catalogue_, nullptr);
  }
  void TearDown() override {
    if (game_) game_->scene->NotifyApplicationQuit();
    game_.reset();
    sdk::Simulator::Reset();
  }
  // Asks for a video and plays frames until the bridge has answered; the answer.
  bool Watch(const char* placement) {
    int answer = -1;
    game_->vesk->ShowRewardVideo(placement, [&answer](bool ok) { answer = ok ? 1 : 0; });
    for (int i = 0; i < 600 && answer < 0; ++i) game_->scene->Frame(kEconomyDt);
    EXPECT_GE(answer, 0) << placement << " was never answered";
    return answer == 1;
  }

  scenario::TempDir dir_;
  std::unique_ptr<app::Game> game_;
  MetaData* catalogue_ = nullptr;
};

TEST_F(Economy, EachFigureCountsWhatReallyHappenedSinceBegin) {
  SaveGameManager& save = *game_->save;
  EconomyWatch watch;
  EXPECT_TRUE(Watch("gift_qelt")) << "before Begin: not counted";
  watch.Begin();

  EXPECT_TRUE(Watch("gift_qelt"));
  EXPECT_TRUE(Watch("mission_qelt"));
  EXPECT_FALSE(Watch("level_win_qelt")) << "a failed video wins nothing";
  EXPECT_TRUE(Watch("level_fail_qelt"));

  save.MoneyCollected(1000000);
  BuyableItem* cheapest = catalogue_->GetCheapestLockedBuyableItem();
  ASSERT_NE(cheapest, nullptr);
  catalogue_->BuyItem(*cheapest);
  BuyableItem* next = catalogue_->GetCheapestLockedBuyableItem();
  ASSERT_NE(next, nullptr);
  catalogue_->UnlockItem(*next);  // a video's or a gift's item: not paid for

  save.Data().level = 5;
  save.OnLevelCreated(LevelType::Normal);  // keys are found from level 3 on
  for (int i = 0; i < 3; ++i) save.ChestRoomKeyCollected();
  save.ChestRoomKeyCounter().SetAndInvoke(0);  // the chest room takes them, as it opens
  save.ChestRoomKeyCollected();                // a new key of the next run spends nothing
  ASSERT_TRUE(save.HasCollectibleToUnlock());
  save.UnlockCollectibles();

  const EconomyCounts c = watch.Counts();
  EXPECT_EQ(c.Watched("gift_qelt"), 1);
  EXPECT_EQ(c.Watched("level_win_qelt"), 0);
  EXPECT_EQ(c.VideosWatched(), 3);
  EXPECT_EQ(c.MultipliersWon(), 1) << "the bonus triple; the failed level-win video is none";
  EXPECT_EQ(c.GiftsTaken(), 1);
  EXPECT_EQ(c.itemsBought, 1);
  EXPECT_EQ(c.itemsWon, 1);
  EXPECT_EQ(c.keysSpent, 3);
  EXPECT_EQ(c.pairsUnlocked, 1);
  const VideoTally& failed = game_->vesk->Videos().at("level_win_qelt");
  EXPECT_EQ(failed.asked, 1);
  EXPECT_EQ(failed.failed, 1);
  EXPECT_EQ(game_->vesk->Videos().at("gift_qelt").completed, 2) << "the bridge counts for its whole life";

  watch.Begin();
  const EconomyCounts fresh = watch.Counts();
  EXPECT_EQ(fresh.VideosWatched(), 0);
  EXPECT_TRUE(fresh.videosWatched.empty());
  EXPECT_EQ(fresh.itemsBought + fresh.itemsWon + fresh.keysSpent + fresh.pairsUnlocked, 0);
}

// A visit of the real room: the player's three keys, then the more-keys video's six, open all
// nine chests; every chest paid, the best prize (always among the last chests) an item, the
// others their cash, which is also what the visit added to the net worth.
TEST_F(Economy, AChestRoomVisitCountsEveryChestOpenedAndWhatItPaid) {
  SaveGameManager& save = *game_->save;
  KovraBase::UiManager* ui = KovraBase::UiManager::Instance();
  ASSERT_NE(ui, nullptr);
  ui->CacheOverlay<ChestRoom>();
  ChestRoom* room = nullptr;
  ASSERT_TRUE(ui->TryGetOverlay(room));
  BuyableItem* best = catalogue_->GetCheapestLockedNotBuyableItem();
  ASSERT_NE(best, nullptr);
  save.ChestRoomKeyCounter().SetAndInvoke(3);
  EconomyWatch watch;
  watch.Begin();
  const int32_t worthBefore = save.Networth();
  room->SetBestReward(best->ChestReward());
  room->Show();
  ASSERT_TRUE(room->IsActive());
  // The way through a visit the autopilot takes: a chest while keys are left, the prize's
  // announcement away, the more-keys video, and the next button once every chest is open.
  for (int frame = 0; frame < 1200 && room->IsActive(); ++frame) {
    game_->scene->Frame(kEconomyDt);
    const std::string path = room->PilotChoice();
    engine::Object* o = path.empty() ? nullptr : room->GetObject().Find(path);
    if (auto* button = o ? o->GetComponent<engine::ui::Button>() : nullptr) button->Click();
  }
  ASSERT_FALSE(room->IsActive()) << "the visit ended";
  ASSERT_FALSE(room->HasMoreChestsToOpen()) << "the video's keys open the rest";

  const EconomyCounts c = watch.Counts();
  const GiftContent* gifts = engine::AssetSet::Main().Get<GiftContent>("GiftContent");
  ASSERT_NE(gifts, nullptr);
  const std::vector<int32_t>& amounts = gifts->chestRoom.ordinaryCash;
  EXPECT_EQ(c.keysSpent, 3) << "the video's keys are not the player's";
  EXPECT_EQ(c.chestsOpened, 9);
  EXPECT_EQ(c.Watched(kMoreKeysVideo), 1);
  EXPECT_EQ(c.prizesWon, 9);
  EXPECT_EQ(c.itemPrizes, 1);
  EXPECT_TRUE(best->IsBought());
  EXPECT_EQ(c.itemsWon, 1);
  EXPECT_EQ(c.prizeCash, std::accumulate(amounts.begin(), amounts.end(), 0));
  EXPECT_EQ(save.Networth() - worthBefore, c.prizeCash);
}

// A video asked for while none is ready never reaches the channel: nothing is counted, and the
// caller is not answered (the bridge's rule).
TEST_F(Economy, AVideoThatWasNeverReadyIsNotCounted) {
  sdk::SdkConfig c;
  c.placements["gift_qelt"].ready = false;
  sdk::Simulator::Start(c, sdk::SdkSession{"normal", {}, false});
  EconomyWatch watch;
  watch.Begin();
  bool answered = false;
  game_->vesk->ShowRewardVideo("gift_qelt", [&answered](bool) { answered = true; });
  game_->scene->RunFrames(120, kEconomyDt);
  EXPECT_FALSE(answered);
  EXPECT_EQ(game_->vesk->Videos().count("gift_qelt"), 0u);
  EXPECT_EQ(watch.Counts().GiftsTaken(), 0);
}

}  // namespace

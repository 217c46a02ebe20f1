// The end of a level in the whole game, booted headless on a simulated channel whose videos all
// fill: the autopilot plays the level and then taps what every screen of the end flow names, as a
// player would. Each follow-up step the save calls for appears and does its work (the chest room
// spends the keys, the leaderboard moves the standing, the gift screen gives its gift, the buy-item
// screen buys what the cash allows, the collectibles step runs, the bonus-level offer starts the
// bonus level), and the level's income reaches the cash exactly once whatever ran around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/input/touch_input.h"
#include "engine/render/canvas.h"
#include "engine/scene/object.h"
#include "engine/ui/rect_transform.h"
#include "game/catalogue/meta_data.h"
#include "game/channel/simulated_ad_overlay.h"
#include "game/core/random.h"
#include "game/core/ui_manager.h"
#include "game/end/game_done_bonus_level_rv.h"
#include "game/end/game_done_leaderboard.h"
#include "game/end/game_done_panel.h"
#include "game/level/level.h"
#include "game/meta/chest_room.h"
#include "game/meta/gift_screens.h"
#include "game/meta/home_screens.h"
#include "game/progress/save_game_manager.h"
#include "game/run/autoplay.h"
#include "game/run/level_mode.h"
#include "game/run/player.h"
#include "game/run/screen_tapper.h"
#include "game/ui/collectible_overlay.h"
#include "harness.h"
#include "sdk/simulator.h"

namespace {

constexpr float kFlowDt = 1.0f / 60.0f;

template <class T>
bool FlowOverlayShown() {
  KovraBase::UiManager* ui = KovraBase::UiManager::Instance();
  T* overlay = nullptr;
  return ui && ui->TryGetOverlay(overlay) && overlay->IsShown();
}

// The follow-up screens that may pay money of their own (prizes, gifts, album videos).
bool PayingScreenShown() {
  return FlowOverlayShown<ChestRoom>() || FlowOverlayShown<GetGiftScreen>() || FlowOverlayShown<BuyItemScreen>() ||
         FlowOverlayShown<GameDoneCollectibles>();
}

int32_t ItemsOwned(SaveGameManager& save) {
  int32_t n = 0;
  for (const PlayerInventory::Slot& s : save.Inventory().Slots()) n += s.quantity;
  return n;
}

// What one level's end looked like, frame by frame.
struct FlowSeen {
  std::vector<std::string> taps;  // "screen/element", in order
  std::set<std::string> screens;  // the screens tapped on
  std::vector<std::string> underAd;  // taps whose button the native ad's stand-in covered
  bool won = false;
  int32_t cashAtGoal = 0;         // the hub's shopping before the run is done by then
  bool levelRebuilt = false;
  int32_t earnings = 0;           // the panel's income at its credit
  int64_t gainedOffScreens = 0;   // net worth gained while no paying follow-up was up
  int64_t cashOnBuyScreen = 0;    // cash change while the buy-item screen was up
  int32_t itemsOnBuyScreen = 0;   // items added then
  int32_t priceOfBought = 0;      // the price of the items added then
  int64_t gainedOnGiftScreen = 0;
  int32_t itemsOnGiftScreen = 0;
  int32_t keysWhenRoomOpened = -1;
  int32_t chestsOpened = 0;
  int32_t standingAtNext = 0;     // the player's row when the leaderboard's next was tapped
  int32_t networthAtNext = 0;     // and the net worth then
};

struct FlowCase {
  const char* name;
  int32_t level;
  int32_t cash;
  int32_t keys;
  std::vector<std::string> screens;    // the follow-ups that must be tapped on
  std::vector<std::string> notScreens; // and those that must not appear
  bool giftVideo = true;               // the gift screen's video fills
};

class EndFlow : public ::testing::Test {
 protected:
  void Boot(const FlowCase& c) {
    sdk::SdkConfig config;
    config.defaults.videoSeconds = 0.5f;
    config.placements["gift_qelt"].ready = c.giftVideo;
    config.placements["gift_qelt"].videoSeconds = 0.5f;
    sdk::Simulator::Start(config, sdk::SdkSession{"normal", {}, false});
    game_ = scenario::Boot(dir_.path());
    ASSERT_TRUE(game_ && game_->levelMode);
    SaveData100& d = game_->save->Data();
    d.level = c.level;
    d.cash = c.cash;
    game_->save->ChestRoomKeyCounter().SetAndInvoke(c.keys);
    game_->levelMode->StartLevel(LevelType::Normal);
  }
  void TearDown() override {
    if (game_) game_->scene->NotifyApplicationQuit();
    game_.reset();
    sdk::Simulator::Reset();
  }

  // Plays the built level with the autopilot and its end with the screen taps, until the level
  // mode builds the next level (or a minute of game time after the goal passes).
  FlowSeen Play() {
    FlowSeen seen;
    engine::TouchInput* touch = engine::TouchInput::Find(*game_->scene);
    LevelMode& mode = *game_->levelMode;
    SaveGameManager& save = *game_->save;
    AutopilotTuning tuning;
    engine::ContentErrors errors;
    EXPECT_TRUE(LoadAutopilotTuning(std::filesystem::path(BR_SOURCE_DIR) / "assets", tuning, errors)) << errors.Text();
    AutopilotPilot pilot(tuning, 1.0f, 7);
    pilot.SetScreenTap([&]() -> std::optional<glm::vec2> {
      const std::optional<PilotTap> tap = FindPilotTap(*touch);
      if (!tap) return std::nullopt;
      Tapping(*tap, seen);
      const std::string what = tap->screen + "/" + tap->element;
      if (NativeAdCovers(tap->at / engine::FitCanvas(touch->ScreenSize()).scale) &&
          std::find(seen.underAd.begin(), seen.underAd.end(), what) == seen.underAd.end())
        seen.underAd.push_back(what);
      return tap->at;
    });
    pilot.Begin(*touch);
    const int32_t builds = mode.LevelBuilds();
    double goalAt = -1.0;
    int64_t networth = save.Networth(), cash = save.Cash();
    int32_t items = ItemsOwned(save);
    engine::Connection opened = RoomChest::Opened.Connect([&seen](RoomChest&) { ++seen.chestsOpened; });
    const double start = game_->scene->GetClock().time;
    while (mode.LevelBuilds() == builds) {
      const double t = game_->scene->GetClock().time - start;
      if (t > kStuckSeconds || (goalAt >= 0.0 && t - goalAt > 60.0)) return seen;
      if (Player* p = mode.GetPlayer(); p && (p->InputAllowed() || p->State() != GameState::Start)) pilot.Drive(*p, *touch, t);
      game_->scene->Frame(kFlowDt);
      if (Player* p = mode.GetPlayer(); p && p->State() == GameState::GameDone && goalAt < 0.0) {
        goalAt = t;
        seen.won = true;
        seen.cashAtGoal = save.Cash();
      }
      if (GameDonePanel* panel = Panel()) seen.earnings = panel->Earnings();
      Observe(seen, networth, cash, items);
      if (FlowOverlayShown<ChestRoom>() && seen.keysWhenRoomOpened < 0) seen.keysWhenRoomOpened = save.ChestRoomKeys();
    }
    seen.levelRebuilt = true;
    pilot.SetScreenTap(nullptr);
    return seen;
  }

  // Attributes this frame's money to the screen that was up at its end.
  void Observe(FlowSeen& seen, int64_t& networth, int64_t& cash, int32_t& items) {
    SaveGameManager& save = *game_->save;
    const int64_t gained = save.Networth() - networth, spent = save.Cash() - cash;
    const int32_t added = ItemsOwned(save) - items;
    if (FlowOverlayShown<BuyItemScreen>()) {
      seen.cashOnBuyScreen += spent;
      seen.itemsOnBuyScreen += added;
      if (added > 0) seen.priceOfBought += save.Inventory().Slots().back().item->Price();
    }
    if (FlowOverlayShown<GetGiftScreen>()) {
      seen.gainedOnGiftScreen += gained;
      seen.itemsOnGiftScreen += added;
    }
    if (!PayingScreenShown()) seen.gainedOffScreens += gained;
    networth = save.Networth();
    cash = save.Cash();
    items = ItemsOwned(save);
  }

  void Tapping(const PilotTap& tap, FlowSeen& seen) {
    const std::string what = tap.screen + "/" + tap.element;
    if (seen.taps.empty() || seen.taps.back() != what) seen.taps.push_back(what);
    seen.screens.insert(tap.screen);
    if (tap.screen != "game_done_leaderboard") return;
    KovraBase::UiManager* ui = KovraBase::UiManager::Instance();
    GameDoneLeaderboard* board = nullptr;
    if (ui && ui->TryGetOverlay(board) && !board->humanPlayers.empty()) {
      seen.standingAtNext = board->humanPlayers.front()->cachedStanding;
      seen.networthAtNext = game_->save->Networth();
    }
  }

  // The native ad is drawn above every screen (and takes no touch): a button beneath it is one
  // the player cannot see.
  static bool NativeAdCovers(glm::vec2 canvasPoint) {
    KovraBase::UiManager* ui = KovraBase::UiManager::Instance();
    AdStandInOverlay* ads = nullptr;
    if (!ui || !ui->TryGetOverlay(ads) || !ads->IsShown()) return false;
    const engine::Object* ad = ads->GetObject().Find("LoadMsgAd");
    const auto* rect = ad && ad->ActiveInHierarchy() ? ad->GetComponent<engine::ui::RectTransform>() : nullptr;
    return rect && rect->Contains(canvasPoint);
  }

  GameDonePanel* Panel() {
    GameDonePanel* p = nullptr;
    return KovraBase::UiManager::Instance()->TryGetCurrentPanel(p) ? p : nullptr;
  }

  scenario::TempDir dir_;
  std::unique_ptr<app::Game> game_;
};

std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += x + "\n";
  return s;
}

TEST_F(EndFlow, EveryFollowUpTheSaveCallsForRunsAndTheIncomeIsCreditedOnce) {
  const FlowCase cases[] = {
      // A new save: the leaderboard and an album pair in line; no chest room without keys, no
      // buy-item screen or gift on level 1.
      {"level 1", 1, 0, 0, {"game_done_leaderboard", "game_done_collectibles", "game_done_panel"},
       {"chest_room", "buy_item_screen", "get_gift_screen", "game_done_bonus_level_rv"}},
      // Level 3 with three keys: the chest room before the credit, the gift after it.
      {"level 3 keys", 3, 0, 3, {"chest_room", "game_done_leaderboard", "get_gift_screen"},
       {"buy_item_screen", "game_done_bonus_level_rv"}},
      // Without the gift's video the buy-item screen comes in its place; no keys, no chest room.
      {"level 3 no gift video", 3, 0, 0, {"game_done_leaderboard", "buy_item_screen"},
       {"chest_room", "get_gift_screen"}, false},
  };
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.name);
    KovraBase::Random::InitState(7);
    Boot(c);
    const int32_t networthBefore = game_->save->Networth();
    const int32_t standingBefore = Leaderboard::GetStanding(networthBefore);
    const FlowSeen seen = Play();
    ASSERT_TRUE(seen.won) << "the autopilot reaches the goal";
    EXPECT_TRUE(seen.levelRebuilt) << "the flow ended in the next level\n" << Joined(seen.taps);
    for (const std::string& s : c.screens) EXPECT_TRUE(seen.screens.count(s)) << s << " was tapped\n" << Joined(seen.taps);
    for (const std::string& s : c.notScreens) EXPECT_FALSE(seen.screens.count(s)) << s << " stays away";
    EXPECT_GT(seen.earnings, 0);
    EXPECT_TRUE(seen.underAd.empty()) << "hidden by the native ad:\n" << Joined(seen.underAd);
    EXPECT_EQ(seen.gainedOffScreens, seen.earnings) << "the income, once, and nothing else outside the prize screens";
    EXPECT_EQ(game_->save->Level(), c.level + 1);
    if (seen.screens.count("game_done_leaderboard")) {
      EXPECT_EQ(seen.standingAtNext, Leaderboard::GetStanding(seen.networthAtNext)) << "counted to the credited net worth";
      EXPECT_LT(seen.standingAtNext, standingBefore) << "the income moved the player up";
    }
    if (c.keys >= 3) {
      EXPECT_EQ(seen.keysWhenRoomOpened, 0) << "the keys moved into the visit";
      EXPECT_GE(seen.chestsOpened, 3) << "one chest per key";
      EXPECT_EQ(game_->save->ChestRoomKeys(), 0);
    }
    if (seen.screens.count("get_gift_screen")) {
      EXPECT_TRUE(seen.itemsOnGiftScreen > 0 || seen.gainedOnGiftScreen > 0) << "the gift was taken";
    }
    TearDown();
  }
}

// Level 2 with money to spend: the buy-item screen buys what the cash allows, paid once; then the
// bonus-level offer, whose play button starts the bonus level at the same saved level.
TEST_F(EndFlow, AfterLevelTwoAnItemIsBoughtForCashAndTheBonusLevelStarts) {
  KovraBase::Random::InitState(7);
  Boot({"level 2", 2, 5000, 0, {}, {}});
  const FlowSeen seen = Play();
  ASSERT_TRUE(seen.won);
  EXPECT_TRUE(seen.levelRebuilt) << Joined(seen.taps);
  EXPECT_TRUE(seen.screens.count("buy_item_screen")) << Joined(seen.taps);
  EXPECT_FALSE(seen.screens.count("get_gift_screen"));
  EXPECT_EQ(seen.itemsOnBuyScreen, 1) << "one item bought";
  EXPECT_GT(seen.priceOfBought, 0);
  EXPECT_EQ(seen.cashOnBuyScreen, -seen.priceOfBought) << "paid once, at its price";
  EXPECT_EQ(seen.gainedOffScreens, seen.earnings);
  EXPECT_TRUE(seen.underAd.empty()) << "hidden by the native ad:\n" << Joined(seen.underAd);
  EXPECT_EQ(game_->save->Cash(), seen.cashAtGoal + seen.earnings - seen.priceOfBought);
  ASSERT_FALSE(seen.taps.empty());
  EXPECT_EQ(seen.taps.back(), std::string("game_done_bonus_level_rv/") + GameDoneBonusLevelRv::kPlayPath);
  ASSERT_NE(game_->levelMode->Level(), nullptr);
  EXPECT_TRUE(game_->levelMode->Level()->IsBonusLevel()) << "the bonus level was built";
  EXPECT_EQ(game_->save->Level(), 3) << "the won level counted; the bonus level does not move it";
}

}  // namespace

// The online gift in the booted game: the hub counts down from its first showing, the count is
// written beside the save of the run and goes on after a restart; the chest room is ready for
// the end of level.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/store/preferences.h"
#include "engine/ui/ui.h"
#include "game/channel/vesk_data_manager.h"
#include "game/core/ui_manager.h"
#include "game/meta/chest_room.h"
#include "game/ui/main_panel.h"
#include "harness.h"

namespace {

std::string HubCountdown() {
  KovraBase::UiManager* ui = KovraBase::UiManager::Instance();
  MainPanel* hub = nullptr;
  if (!ui || !ui->TryGetCurrentPanel(hub) || !hub->OnlineTimeText()) return "<no hub>";
  return hub->OnlineTimeText()->text;
}

}  // namespace

TEST(OnlineGift, TheHubCountsDownAndTheCountGoesOnAfterARestart) {
  scenario::TempDir dir;
  {
    auto game = scenario::Boot(dir.path());
    ASSERT_TRUE(game);
    game->scene->RunFrames(30);
    EXPECT_EQ(HubCountdown(), "05:00") << "the first report comes at once";
    KovraBase::UiManager* ui = KovraBase::UiManager::Instance();
    ChestRoom* room = nullptr;
    EXPECT_TRUE(ui && ui->TryGetOverlay(room)) << "the level mode caches the chest room";
    VeskDataManager* online = VeskDataManager::instance();
    ASSERT_NE(online, nullptr);
    game->scene->RunFrames(60, 0.1f);  // six seconds waiting at the start
    EXPECT_GE(online->onlinetime(), 5);
    game->scene->NotifyApplicationQuit();
  }
  engine::store::Preferences prefs((dir.path() / "preferences.json").string());
  prefs.Open();
  const int32_t counted = prefs.GetInt(VeskDataManager::kTodayOnlineTime, -1);
  EXPECT_GE(counted, 5) << "written beside the save of this run";
  auto again = scenario::Boot(dir.path());
  ASSERT_TRUE(again);
  again->scene->RunFrames(2);
  EXPECT_EQ(HubCountdown(), VeskDataManager::GetTime(300 - counted));
}

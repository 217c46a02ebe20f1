// The home island in the booted game: the level's island shows the saved items, the hub's home
// button opens the home view over it (the strip hidden, the run not started) and its close button
// brings the hub back.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/ui/ui.h"
#include "game/catalogue/meta_data.h"
#include "game/core/ui_manager.h"
#include "game/level/level.h"
#include "game/meta/home_screens.h"
#include "game/meta/island.h"
#include "game/meta/world_overlay.h"
#include "game/run/level_mode.h"
#include "game/ui/hub_services.h"
#include "game/ui/main_panel.h"
#include "harness.h"

namespace {

// A null panel counts as not shown, so the check works whether or not a lookup found the overlay.
bool OverlayShown(KovraBase::BasePanel* p) { return p && p->IsShown(); }

TEST(HomeIsland, TheHubsHomeButtonOpensTheHomeViewOverTheSavedItems) {
  scenario::TempDir dir;
  // The save has to be on disk before Boot reads it. The unnamed stream is destroyed at the end of
  // this statement, which flushes and closes the file. It holds palm_tree and castle but no yacht,
  // and the checks below rest on that difference.
  std::ofstream(dir.path() / "savegame.json")
      << R"({"SaveData100": {"level": 3, "cash": 500, "items": [{"itemId": "palm_tree", "quantity": 1},
                                                              {"itemId": "castle", "quantity": 1}]}})";
  auto game = scenario::Boot(dir.path());
  ASSERT_TRUE(game);
  game->scene->RunFrames(30);
  KovraBase::UiManager* ui = KovraBase::UiManager::Instance();
  MainPanel* hub = nullptr;
  ASSERT_TRUE(ui && ui->TryGetCurrentPanel(hub));
  engine::Object* home = hub->GetObject().Find("Hub/Home");
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(home->ActiveSelf()) << "the level has an island";
  engine::Object* isle = game->levelMode->Level()->GetIsland();
  Island* island = isle ? isle->GetComponent<Island>() : nullptr;
  ASSERT_NE(island, nullptr);
  // The catalogue comes from the same main asset set that Boot loads the content into, so this
  // lookup has to follow a successful Boot.
  const MetaData& catalogue = *engine::AssetSet::Main().Get<MetaData>("MetaData");
  // The castle is in the save and the yacht is not: together they show that owned items are built
  // and the others stay hidden while the home view is closed.
  EXPECT_TRUE(island->InstanceOf(*catalogue.GetBuyableItemByID("castle"))->ModelShown());
  EXPECT_FALSE(island->InstanceOf(*catalogue.GetBuyableItemByID("yacht"))->GetObject().ActiveSelf());
  WorldOverlay* strip = nullptr;
  ASSERT_TRUE(ui->TryGetOverlay(strip));
  EXPECT_TRUE(strip->IsShown());

  KovraBase::BasePanel* opened = Hub::OpenScreen(Hub::Screen::Meta);  // what the home button does
  MetaOverlay* overlay = nullptr;
  ASSERT_TRUE(ui->TryGetOverlay(overlay));
  // OpenScreen has to hand back the very overlay the manager lists, not a second instance.
  EXPECT_EQ(opened, overlay);
  game->scene->RunFrames(10);
  EXPECT_TRUE(overlay->IsShown());
  EXPECT_TRUE(island->IsFocused());
  EXPECT_FALSE(strip->IsShown()) << "the strip steps aside for the home view";
  // The yacht's object was inactive before the view opened; now the unowned item offers its
  // button.
  EXPECT_TRUE(island->InstanceOf(*catalogue.GetBuyableItemByID("yacht"))->RvButtonShown());
  EXPECT_EQ(overlay->PilotChoice(), "Close");
  // The click goes through the button component, so the button's own wiring is tested as well as
  // the closing.
  overlay->GetObject().Find("Close")->GetComponent<engine::ui::Button>()->Click();
  game->scene->RunFrames(2);
  EXPECT_FALSE(OverlayShown(overlay));
  EXPECT_FALSE(island->IsFocused());
  EXPECT_TRUE(strip->IsShown());
  EXPECT_TRUE(hub->GetObject().Find("Hub")->ActiveSelf()) << "the hub's widgets are back";
  EXPECT_EQ(game->levelMode->wiring.gameState->Value(), GameState::Start) << "looking at the island started no run";
}

}  // namespace

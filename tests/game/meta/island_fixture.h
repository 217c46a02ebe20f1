// The island's test scene: the shipped catalogue and island content, a save manager on a
// temporary folder (its save written first, so items come from the save), the island built from
// its recipe, and, for the screens, the panel manager with the real layouts and a video service
// the test completes by hand.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/content_reader.h"
#include "engine/input/touch_input.h"
#include "engine/ui/ui.h"
#include "game/catalogue/catalogue_loader.h"
#include "game/core/ui_manager.h"
#include "game/meta/home_screens.h"
#include "game/meta/island.h"
#include "game/meta/island_content.h"
#include "game/meta/meta_screens.h"
#include "game/progress/save_data.h"
#include "game/progress/save_fixture.h"
#include "game/ui/hub_services.h"

namespace islandtest {

inline std::filesystem::path Assets() { return std::filesystem::path(BR_SOURCE_DIR) / "assets"; }

struct ManualVideos : RewardVideos {
  bool ready = true;
  std::vector<std::string> asked;
  std::function<void(bool)> pending;
  bool IsADReady(const std::string&) override { return ready; }
  void ShowRewardVideo(const std::string& placement, std::function<void(bool)> onComplete) override {
    asked.push_back(placement);
    pending = std::move(onComplete);
  }
  void Finish(bool ok) {
    auto done = std::move(pending);
    pending = nullptr;
    ASSERT_TRUE(done) << "no video was requested";
    done(ok);
  }
};

class IslandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ContentErrors errors;
    ASSERT_TRUE(LoadMetaData(Assets(), world.catalogue, errors)) << errors.Text();
    ASSERT_TRUE(LoadIslandContent(Assets(), island, errors)) << errors.Text();
    RegisterIslandRecipes();
    SetIslandContent(&island);
    SetIslandCatalogue(&world.catalogue);
    Hub::SetVideos(&videos);
    Hub::SetFloatText([this](const std::string& t) { notices.push_back(t); });
  }
  void TearDown() override {
    Hub::SetVideos(nullptr);
    Hub::SetFloatText(nullptr);
    SetIslandContent(nullptr);
    SetIslandCatalogue(nullptr);
    SetMetaWiring({});
  }

  // Writes a save holding these items and this cash, then starts the manager on it.
  SaveGameManager& StartWith(const std::vector<std::string>& owned, int32_t cash, int32_t level = 2) {
    nlohmann::ordered_json record = SaveDataToJson(SaveData100::New(world.now));
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const std::string& id : owned) items.push_back({{"itemId", id}, {"quantity", 1}});
    record["items"] = items;
    record["cash"] = cash;
    record["level"] = level;
    testsupport::WriteText(world.SavePath(), nlohmann::ordered_json{{"SaveData100", record}}.dump());
    return world.Start();
  }

  Island& BuildIsland() {
    engine::Object* o = world.scene.Instantiate("Island");
    EXPECT_NE(o, nullptr);
    Island* i = o ? o->GetComponent<Island>() : nullptr;
    EXPECT_NE(i, nullptr);
    return *i;
  }

  BuyableItem& Item(const std::string& id) {
    BuyableItem* i = world.catalogue.GetBuyableItemByID(id);
    EXPECT_NE(i, nullptr) << id;
    return *i;
  }

  void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) world.scene.Frame(dt);
  }

  testsupport::SaveWorld world;
  IslandContent island;
  ManualVideos videos;
  std::vector<std::string> notices;
};

// The screens on their real layouts, with the panel manager; the island of a stand-in level.
class IslandScreensTest : public IslandTest {
 protected:
  static void SetUpTestSuite() {
    engine::ContentErrors errors;
    ASSERT_TRUE(engine::ui::LoadIconSprites(Assets(), nullptr, errors)) << errors.Text();
    ASSERT_TRUE(engine::ui::LoadLayouts(Assets(), errors)) << errors.Text();
  }
  void StartScreens() {
    world.scene.CreateObject("input").AddComponent<engine::TouchInput>();
    screens.Add<MetaOverlay>(MetaOverlay::kLayout);
    screens.Add<BuyItemScreen>(BuyItemScreen::kLayout);
    ui = &world.scene.CreateObject("UiManager").AddComponent<KovraBase::UiManager>(&screens);
    MetaWiring w;
    w.metaData = &world.catalogue;
    SetMetaWiring(std::move(w));
  }

  KovraBase::UiElementsCollection screens;
  KovraBase::UiManager* ui = nullptr;
};

}  // namespace islandtest

// Pictures of the chest room and the gifts as a player sees them, played by their own code on the
// real layouts and tuning: the room mid-opening, the best-prize announcement, the item gift's
// reward and the daily gift's offer. Set BR_META_SHOTS to a folder to keep the pictures (the ones
// in docs/ come from here).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/content/content.h"
#include "engine/platform/platform.h"
#include "engine/platform/viewer.h"
#include "engine/render/image.h"
#include "engine/store/preferences.h"
#include "engine/store/store_test_support.h"
#include "engine/ui/ui.h"
#include "game/catalogue/catalogue_loader.h"
#include "game/core/random.h"
#include "game/core/shared_values.h"
#include "game/meta/chest_room.h"
#include "game/meta/gift_screens.h"
#include "game/progress/save_game_manager.h"
#include "game/ui/hub_screens.h"
#include "game/ui/hub_services.h"
#include "meta_fixture.h"

namespace {

using metatest::Assets;

// Videos that complete on the next frame, as the channel would after a watched video.
struct WatchedVideos : RewardVideos {
  std::deque<std::function<void(bool)>> pending;
  bool IsADReady(const std::string&) override { return true; }
  void ShowRewardVideo(const std::string&, std::function<void(bool)> done) override { pending.push_back(std::move(done)); }
  void Deliver() {
    while (!pending.empty()) {
      auto done = std::move(pending.front());
      pending.pop_front();
      done(true);
    }
  }
};

// What the pictures' scene holds beside the scene itself.
struct ShotWorld {
  engine::AssetSet values;
  MetaData catalogue;
  GiftContent content;
  testsupport::StoreTempDir dir;
  KovraBase::UiElementsCollection screens;
  std::unique_ptr<engine::store::Preferences> prefs;
  WatchedVideos videos;
  KovraBase::UiManager* ui = nullptr;
};

class MetaShot : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!engine::OffscreenContext::Create(error)) GTEST_SKIP() << error;
    engine::ContentErrors errors;
    ASSERT_TRUE(engine::ui::LoadIconSprites(Assets(), nullptr, errors)) << errors.Text();
    ASSERT_TRUE(engine::ui::LoadLayouts(Assets(), errors)) << errors.Text();
    options_.renderer.assetsDir = Assets().string();
    options_.size = {540, 960};
  }
  void TearDown() override {
    Hub::SetVideos(nullptr);
    for (Hub::Screen s : {Hub::Screen::OnlineGift, Hub::Screen::DailyGift}) Hub::SetScreenOpener(s, nullptr);
  }

  // Builds the meta's screens in the viewer's scene, runs `script` before every frame (with the
  // seconds gone) and takes the picture at `seconds`. Returns the picture.
  engine::Image Shoot(const std::string& name, float seconds,
                      std::function<void(ShotWorld&, double)> script) {
    const char* keep = getenv("BR_META_SHOTS");
    options_.screenshot = (keep ? std::filesystem::path(keep) : std::filesystem::path(tmp_.Path())) / (name + ".png");
    options_.seconds = seconds;
    auto world = std::make_shared<ShotWorld>();
    const int code = engine::RunSceneViewer(options_, [&](engine::Scene& scene, engine::Renderer& renderer,
                                                          engine::ViewerSetup& setup, std::string& error) {
      setup.owned = {world};
      return Build(*world, scene, renderer, error) && (setup.beforeFrame = [world, script](engine::Scene& s) {
               world->videos.Deliver();
               script(*world, s.GetClock().realTime);
             }, true);
    });
    EXPECT_EQ(code, 0);
    engine::Image img;
    std::string error;
    EXPECT_TRUE(engine::LoadImage(options_.screenshot, img, error)) << error;
    return img;
  }

  static bool Build(ShotWorld& w, engine::Scene& scene, engine::Renderer& renderer, std::string& error) {
    engine::ContentErrors errors;
    AddSharedValues(w.values);
    if (!LoadMetaData(Assets(), w.catalogue, errors) || !LoadGiftContent(Assets(), w.content, errors)) {
      error = errors.Text();
      return false;
    }
    SaveGameManager::Wiring wiring;
    wiring.saveDirectory = w.dir.Path();
    wiring.metaData = &w.catalogue;
    wiring.WireSharedValues(w.values);
    SaveGameManager& save = scene.CreateObject("SaveGameManager").AddComponent<SaveGameManager>(std::move(wiring));
    save.Data().level = 5;
    save.Data().cash = 120;
    save.OnLevelCreated(LevelType::Normal);
    w.prefs = std::make_unique<engine::store::Preferences>(w.dir.File("preferences.json"));
    VeskDataManager& online = scene.CreateObject("VeskManager").AddComponent<VeskDataManager>();
    online.gifts = w.content.onlineGifts;
    online.prefs = w.prefs.get();
    Hub::SetVideos(&w.videos);
    RegisterHubScreens(w.screens, &w.values);
    RegisterGiftScreens(w.screens, &w.catalogue, &w.content, &save.ChestRoomKeyCounter());
    w.ui = &scene.CreateObject("UiManager").AddComponent<KovraBase::UiManager>(&w.screens);
    engine::ui::RegisterIconTexture(renderer);
    engine::ui::DrawWithRenderer(renderer, *w.ui->Canvas());
    KovraBase::Random::InitState(2);
    return true;
  }

  // A fixed chance, so the picture is the same every time.
  struct FixedChance : IChestRoomBestPrizeProbability {
    explicit FixedChance(float v) : p(v) {}
    float Get(int32_t) override { return p; }
    float p;
  };
  // The room with three keys, the catalogue's dearest item as its best prize and a fixed chance.
  static ChestRoom* OpenRoom(ShotWorld& w, float chance) {
    SaveGameManager::Instance()->ChestRoomKeyCounter().SetAndInvoke(3);
    w.ui->CacheOverlay<ChestRoom>();
    ChestRoom* room = nullptr;
    if (!w.ui->TryGetOverlay(room)) return nullptr;
    room->SetProbabilitySource(std::make_unique<FixedChance>(chance));
    room->SetBestReward(w.catalogue.BuyableItems().back()->ChestReward());
    room->Show();
    return room;
  }

  static int CountNear(const engine::Image& img, glm::vec3 colour, int tolerance = 30) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const glm::u8vec4 p = img.Pixel(x, y);
        n += std::abs(p.r - colour.r) < tolerance && std::abs(p.g - colour.g) < tolerance && std::abs(p.b - colour.b) < tolerance;
      }
    return n;
  }

  testsupport::StoreTempDir tmp_;
  engine::ViewerOptions options_;
};

// Two chests open, the third bursting open: cash prizes on their plates, sparks in flight.
// (What the scene held is gone once the picture is taken: the scripts note what they saw.)
TEST_F(MetaShot, TheChestRoomMidOpening) {
  ChestRoom* room = nullptr;
  int taps = 0, keysLeft = -1;
  const engine::Image img = Shoot("chest_room_opening", 2.15f, [&](ShotWorld& w, double t) {
    if (!room) room = OpenRoom(w, 0.0f);
    const double at[] = {1.3, 1.7, 2.05};
    const size_t chest[] = {1, 5, 6};
    if (room && taps < 3 && t >= at[taps]) room->Chests()[chest[taps++]]->Click();
    if (room) keysLeft = room->KeysLeft();
  });
  EXPECT_EQ(taps, 3);
  EXPECT_EQ(keysLeft, 0);
  EXPECT_GT(CountNear(img, {0x2B, 0x31, 0x57}, 12), 2000) << "the opened chests' plates show";
  EXPECT_GT(CountNear(img, {0xFF, 0xE0, 0x66}, 40), 100) << "the sparks of the opening chest show";
}

// The best prize won on the first tap: the announcement over the room.
TEST_F(MetaShot, TheBestPrizeAnnouncement) {
  ChestRoom* room = nullptr;
  bool tapped = false, won = false;
  const engine::Image img = Shoot("chest_room_best_prize", 2.3f, [&](ShotWorld& w, double t) {
    if (!room) room = OpenRoom(w, 1.0f);
    if (room && !tapped && t >= 1.4) {
      room->Chests()[2]->Click();
      tapped = true;
    }
    won = room && room->HasGotBestPrize();
  });
  ASSERT_TRUE(tapped);
  EXPECT_TRUE(won);
  EXPECT_GT(CountNear(img, {255, 255, 255}, 8), 540 * 960 / 5) << "the announcement's card fills the middle";
}

// The item gift after its video: the item and its name where the box was.
TEST_F(MetaShot, TheItemGiftsReward) {
  GetGiftScreen* screen = nullptr;
  bool owned = false;
  const engine::Image img = Shoot("gift_screen_reward", 1.6f, [&](ShotWorld& w, double t) {
    if (!screen) screen = w.ui->ShowOverlay<GetGiftScreen>();
    if (screen && t >= 0.3 && screen->PilotChoice() == "RvOpen") screen->OnOpenGiftClicked();
    owned = screen && screen->RewardedItem() && screen->RewardedItem()->IsBought();
  });
  EXPECT_TRUE(owned) << "the gift's item was unlocked";
  EXPECT_GT(CountNear(img, {0x2E, 0xC4, 0xB6}, 12), 3000) << "the get button shows";
}

// The daily gift as it is offered on the first hub of a new day.
TEST_F(MetaShot, TheDailyGiftsOffer) {
  KovraBase::BasePanel* daily = nullptr;
  const engine::Image img = Shoot("daily_gift", 0.5f, [&](ShotWorld& w, double) {
    if (!daily) daily = w.ui->ShowOverlay<DailyPanel>();
  });
  EXPECT_NE(daily, nullptr);
  EXPECT_GT(CountNear(img, {0xFF, 0x5D, 0x73}, 20), 10000) << "the wrapped box shows";
}

}  // namespace

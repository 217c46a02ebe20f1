/*
 * Boots the whole game against a temporary save directory and checks what start-up, the first
 * frames, a pause and a quit leave behind. Tests about persistence run one game in an inner block,
 * so that it is destroyed before a second one boots on the same directory and has to read what the
 * first wrote. The asset set and the audio service are process-wide and outlive each game, so
 * state left in them can reach the next boot unless a test resets it. The last test takes the
 * start apart, stepping the scene build by hand before activating it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/content/asset_set.h"
#include "game/core/shared_values.h"
#include "game/main/main.h"
#include "game/progress/save_game_manager.h"
#include "game/run/level_mode.h"
#include "harness.h"
#include "sdk/callback_queue.h"

TEST(Boot, MainSceneComesUpAndTheSaveIsWrittenOnPauseAndQuit) {
  scenario::TempDir dir;
  {
    auto game = scenario::Boot(dir.path());
    ASSERT_TRUE(game);
    ASSERT_NE(game->main, nullptr);
    EXPECT_EQ(Main::Instance(), game->main);
    EXPECT_NE(game->main->KovraAds(), nullptr) << "the creation step makes the do-nothing ads service";
    EXPECT_NE(game->main->KovraAnalytics(), nullptr);
    EXPECT_EQ(SaveGameManager::Instance(), game->save);
    game->scene->RunFrames(10);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "savegame.json")) << "nothing is written before a pause";
    game->scene->NotifyApplicationPause(true);
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "savegame.json"));
    EXPECT_NE(dir.Read("savegame.json").find("\"SaveData100\""), std::string::npos);
    game->scene->NotifyApplicationQuit();
  }
  // A second start reads what the first one wrote.
  auto again = scenario::Boot(dir.path());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->save->Level(), 1);
}

TEST(Boot, ABrokenSaveIsKeptAsideAndTheBackupIsUsed) {
  scenario::TempDir dir;
  {
    auto game = scenario::Boot(dir.path());
    ASSERT_TRUE(game);
    // The pause writes 250. The next 50 makes 300, which the quit writes to the main file while
    // the 250 file moves to the backup, so the two files can be told apart by their cash.
    game->save->MoneyCollected(250);
    game->scene->NotifyApplicationPause(true);
    game->save->MoneyCollected(50);
    game->scene->NotifyApplicationQuit();  // the first file becomes the backup
  }
  // Cuts the JSON off in the middle of an object, so it cannot be parsed. Only the main file is
  // overwritten; the backup stays as the quit left it.
  std::ofstream(dir.path() / "savegame.json", std::ios::trunc) << "{\"SaveData100\": {\"level\": 3, \"cash\"";
  auto game = scenario::Boot(dir.path());
  ASSERT_TRUE(game);
  EXPECT_EQ(game->save->Cash(), 250) << "the backup holds the state of the pause before the quit";
  bool keptAside = false;
  for (auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().filename().string().find("broken") != std::string::npos) keptAside = true;
  EXPECT_TRUE(keptAside) << "the unreadable file is kept under another name, not deleted";
}

TEST(Boot, FirstFrameRegistersTheSoundsAndAppliesTheSavedSoundSwitch) {
  scenario::TempDir dir;
  {
    auto game = scenario::Boot(dir.path());
    ASSERT_TRUE(game);
    game->scene->RunFrames(1);
    EXPECT_TRUE(engine::AudioService::Instance().HasCategory("sfx"));
    EXPECT_TRUE(engine::AudioService::Instance().HasItem("money_up"));
    EXPECT_FALSE(engine::AudioService::Instance().IsMuted());
    game->save->SetSoundOn(false);
    game->scene->NotifyApplicationQuit();
  }
  auto game = scenario::Boot(dir.path());
  ASSERT_TRUE(game);
  game->scene->RunFrames(1);
  EXPECT_TRUE(engine::AudioService::Instance().IsMuted()) << "the saved switch is off";
  // The service outlives this game, so the mute is lifted here or later tests in the same process
  // would start muted.
  engine::AudioService::Instance().UnmuteAll();
}

TEST(Boot, TheMainLoopRunsTheSdkCallbacksEveryFrame) {
  scenario::TempDir dir;
  auto game = scenario::Boot(dir.path());
  ASSERT_TRUE(game);
  int ran = 0;
  sdk::CallbackQueue::Post([&ran] { ++ran; });
  game->scene->RunFrames(1);
  EXPECT_EQ(ran, 1) << "a completion callback is handled in the next frame";
  sdk::CallbackQueue::Post([&ran] { ++ran; });
  // Three frames rather than one: a callback left in the queue would run again and push the count
  // past 2.
  game->scene->RunFrames(3);
  EXPECT_EQ(ran, 2) << "and only once";
}

TEST(Boot, TheSaveManagerReadsAndWritesTheSharedCollectibleAndKeyValues) {
  scenario::TempDir dir;
  // Looks the value up in the main asset set on each call, so the same lambda serves before,
  // between and after the two boots.
  auto shared = [](ValueAsset<KovraBase::IntValue> v) { return WireValue(engine::AssetSet::Main(), v); };
  {
    auto game = scenario::Boot(dir.path());
    ASSERT_TRUE(game);
    ASSERT_NE(shared(SharedValue::ChestRoomKeys), nullptr) << "start-up fills the asset set's values";
    // Compares addresses, not numbers: the save manager must use the very object the rest of the
    // game writes to, since an equal copy would miss later changes.
    EXPECT_EQ(&game->save->ChestRoomKeyCounter(), shared(SharedValue::ChestRoomKeys));
    EXPECT_EQ(&game->save->CurrentNegativeCollectible(), shared(SharedValue::CurrentNegativeCollectible));
    EXPECT_EQ(&game->save->CurrentPositiveCollectible(), shared(SharedValue::CurrentPositiveCollectible));
    // What a chest room or a collectible writes into the shared values is what gets saved.
    shared(SharedValue::ChestRoomKeys)->Set(2);
    shared(SharedValue::CurrentPositiveCollectible)->Set(1);
    game->scene->NotifyApplicationQuit();
  }
  // The shared values survive the first game. Without this reset the 2 and the 1 would still be
  // there, and the checks below would pass even if loading did nothing.
  shared(SharedValue::ChestRoomKeys)->Set(0);
  shared(SharedValue::CurrentPositiveCollectible)->Set(0);
  auto game = scenario::Boot(dir.path());
  ASSERT_TRUE(game);
  EXPECT_EQ(shared(SharedValue::ChestRoomKeys)->Value(), 2) << "loading fills the shared key counter";
  EXPECT_EQ(shared(SharedValue::CurrentPositiveCollectible)->Value(), 1);
  EXPECT_EQ(game->save->Data().chestRoomKeys, 2);
}

// The window's start builds the main scene a step a frame beside the loading scene: the
// progress climbs to 0.9 and waits there; nothing plays until activation creates Main.
TEST(Boot, TheMainSceneIsBuiltInStepsAndHeldUntilActivated) {
  scenario::TempDir dir;
  app::Options o;
  o.mode = app::Mode::Headless;
  o.saveDir = dir.path().string();
  const std::filesystem::path assetsDir = std::filesystem::path(BR_SOURCE_DIR) / "assets";
  engine::ContentErrors errors;
  ASSERT_TRUE(app::LoadGameContent(assetsDir, engine::AssetSet::Main(), errors)) << errors.Text();
  app::MainSceneBuild build(o, assetsDir, engine::AssetSet::Main());
  std::vector<float> seen{build.Progress()};
  while (build.Step()) seen.push_back(build.Progress());
  // The step that returns false still does work, and the loop body does not record it. With N
  // steps that gives one reading before, N - 1 in the loop and this one: N + 1 in all.
  seen.push_back(build.Progress());
  EXPECT_EQ(seen.front(), 0.0f);
  EXPECT_FLOAT_EQ(seen.back(), app::MainSceneBuild::kBuilt) << "built and held";
  EXPECT_EQ(seen.size(), static_cast<size_t>(app::MainSceneBuild::kSteps) + 1);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  EXPECT_FALSE(build.Step()) << "nothing is left but the activation";
  EXPECT_EQ(Main::InstanceIfRegistered(), nullptr) << "held: Main is not created before activation";

  std::unique_ptr<app::Game> game = build.Activate();
  ASSERT_TRUE(game && game->main && game->levelMode);
  EXPECT_EQ(Main::Instance(), game->main);
  game->scene->RunFrames(5);
  EXPECT_NE(game->levelMode->GetPlayer(), nullptr) << "the activation built the level";
  game->scene->NotifyApplicationQuit();
}

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/scene.h"
#include "game/channel/kovra_ads.h"
#include "game/core/game_mode.h"
#include "game/main/main.h"
#include "game/progress/save_fixture.h"

using namespace KovraBase;
using testsupport::LogCapture;

namespace {
class MainTest : public ::testing::Test {
 protected:
  // gtest constructs a new fixture for each test, so no objects carry over in the scene.
  engine::Scene scene;
};
}  // namespace

namespace {
struct LevelLikeMode : GameMode {
  // Shared by all instances, so an entry is counted even when the mode belongs to a root that gets
  // destroyed.
  static inline int allEnters = 0;
  int enters = 0;
  void OnEnter() override {
    ++enters;
    ++allEnters;
    GameMode::OnEnter();
  }
};

// The main scene's root, as its recipe builds it: the mode on a child, then the controller,
// then Main.
engine::Object& BuildMainRoot(engine::Scene& scene, const std::string& name) {
  engine::Recipe recipe = [&scene](engine::Object& root, const nlohmann::json&) {
    LevelLikeMode& mode = scene.CreateObject("LevelMode", &root).AddComponent<LevelLikeMode>();
    root.AddComponent<Main>();
    GameModeController& c = root.AddComponent<GameModeController>();
    // The list is filled after both components are added, so the mode can be entered only after
    // this line.
    c.gameModeList = {engine::Ref<GameMode>(&mode)};
  };
  return scene.Instantiate(name, recipe, nullptr, glm::vec3(0), glm::quat(1, 0, 0, 0), {});
}
}  // namespace

TEST_F(MainTest, MainCreatesDummyServicesAndEntersTheFirstMode) {
  engine::Object& root = BuildMainRoot(scene, "Main");
  Main* main = Main::Instance();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(main->KovraAds(), nullptr);
  ASSERT_NE(main->KovraAnalytics(), nullptr);
  EXPECT_EQ(main->GameController(), root.GetComponent<GameModeController>());
  LevelLikeMode* mode = nullptr;
  // Succeeds only if a mode is current by now; no frame has been run yet.
  ASSERT_TRUE(main->GameController()->TryGetCurrentGameMode(mode));
  EXPECT_EQ(mode->enters, 1);
  EXPECT_TRUE(mode->GetObject().ActiveSelf());
  // The dummy services succeed at once.
  bool done = false;
  main->KovraAds()->ShowInterstitial("LevelDone", [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_TRUE(main->KovraAds()->IsRewardedVideoReady());
  scene.RunFrames(1);  // first frame: the banner request goes to the do-nothing service
}

TEST_F(MainTest, SecondMainIsDestroyedAndDoesNotEnterItsModes) {
  LogCapture log;
  // The static count outlives a test, so entries from an earlier one in the same process must be
  // cleared.
  LevelLikeMode::allEnters = 0;
  BuildMainRoot(scene, "Main");
  engine::Object& second = BuildMainRoot(scene, "Main (copy)");
  EXPECT_TRUE(second.IsDestroyed());
  EXPECT_EQ(LevelLikeMode::allEnters, 1) << "only the first Main entered its mode";
  EXPECT_EQ(Main::Instance()->GetObject().Name(), "Main");
}

TEST(MainWiring, MainHandsItsAnalyticsToTheSaveManagerAndTakesThemBackWhenItGoes) {
  testsupport::SaveWorld w;
  SaveGameManager::Wiring wiring = w.MakeWiring();
  wiring.analytics = nullptr;  // the game's manager comes up before Main has any service
  SaveGameManager& save = w.Start(std::move(wiring));
  engine::Recipe recipe = [](engine::Object& root, const nlohmann::json&) {
    // No modes are listed, as only the analytics handover matters here.
    root.AddComponent<GameModeController>();
    root.AddComponent<Main>();
  };
  engine::Object& root = w.scene.Instantiate("Main", recipe, nullptr, glm::vec3(0), glm::quat(1, 0, 0, 0), {});
  ASSERT_NE(Main::Instance(), nullptr);
  EXPECT_EQ(save.Analytics(), Main::Instance()->KovraAnalytics());
  save.OnLevelStarted(LevelType::Normal);  // reaches Main's do-nothing service
  w.scene.Destroy(&root);
  w.scene.FlushDestroyed();
  EXPECT_EQ(save.Analytics(), nullptr) << "Main's service died with it";
  // With analytics null, level events must still work: two starts and one finish leave the level
  // at 2.
  save.OnLevelStarted(LevelType::Normal);
  save.OnLevelDone(LevelType::Normal);
  EXPECT_EQ(save.Level(), 2);
}

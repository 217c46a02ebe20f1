// The island: items placed from the content and the save (owned ones stand, the others are
// absent in the run and show only their video marker in the home view), the turn of the camera
// to a newly obtained item with its pop-up, the video reward, and the island's content checks.
#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/camera/virtual_camera.h"
#include "game/core/variables.h"
#include "game/end/level_win.h"
#include "game/meta/island_fixture.h"

namespace {

using islandtest::IslandTest;

// Checks the built island against the three things it is made from: its content, the catalogue and
// the save. Tests call StartWith first, so that ownership is loaded, then BuildIsland, and then
// switch views with Focus or obtain an item and look at the model, the video marker and the
// camera. Ownership changes reach the standing instances without a rebuild. One test carries the
// island on to the end of the winning flight, and the last two need no scene: they load the
// shipped content and cross-check it with the catalogue.
glm::vec3 Flat(const glm::vec3& v) { return glm::normalize(glm::vec3(v.x, 0.0f, v.z)); }

TEST_F(IslandTest, EveryCatalogueItemHasOneInstanceAtItsPlace) {
  StartWith({}, 0);
  Island& i = BuildIsland();
  // Equal counts, together with an instance found for each place below, rule out both missing and
  // surplus items.
  ASSERT_EQ(i.Items().size(), world.catalogue.BuyableItems().size());
  for (const IslandContent::Placement& p : island.places) {
    BuyableItemInstance* inst = i.InstanceOf(Item(p.what));
    ASSERT_NE(inst, nullptr) << p.what;
    EXPECT_EQ(inst->GetObject().LocalPosition(), p.at) << p.what;
  }
  ASSERT_NE(i.PlayerSpawn(), nullptr);
  ASSERT_NE(i.SpawnOffset(), nullptr);
  EXPECT_EQ(i.SpawnOffset()->LocalPosition(), island.spawnOffset);
}

TEST_F(IslandTest, OwnedItemsStandNotOwnedAreAbsentInTheRunAndShowOnlyTheirMarkerAtHome) {
  const std::vector<std::string> owned = {"palm_tree", "fountain", "castle"};
  StartWith(owned, 0);
  Island& i = BuildIsland();
  // Judged by the list written into the save, not by IsBought, so the expectation does not rest on
  // the loading being tested.
  auto isOwned = [&](const BuyableItemInstance& b) {
    return std::find(owned.begin(), owned.end(), b.Item()->InternalID()) != owned.end();
  };
  // The run view comes twice, so items shown at home just for their marker have to disappear again
  // afterwards.
  for (bool home : {false, true, false}) {
    i.Focus(home);
    EXPECT_EQ(i.IsFocused(), home);
    ASSERT_NE(i.islandCam.Get(), nullptr);
    EXPECT_EQ(i.islandCam->GetObject().ActiveSelf(), home) << "the home camera is live exactly in the home view";
    for (const auto& r : i.Items()) {
      const BuyableItemInstance& b = *r.Get();
      const bool mine = isOwned(b);
      SCOPED_TRACE(b.Item()->InternalID() + (home ? " at home" : " in the run"));
      // An item not owned is active at home merely to carry its marker; its model stays hidden in
      // both views.
      EXPECT_EQ(b.GetObject().ActiveInHierarchy(), mine || home);
      EXPECT_EQ(b.ModelShown(), mine);
      EXPECT_EQ(b.RvButtonShown(), !mine && home);
    }
  }
}

TEST_F(IslandTest, AnItemObtainedInTheHomeViewAppearsAtOnceAndLosesItsMarker) {
  StartWith({}, 0);
  Island& i = BuildIsland();
  i.Focus(true);
  BuyableItemInstance& pool = *i.InstanceOf(Item("swimming_pool"));
  ASSERT_TRUE(pool.RvButtonShown());
  world.catalogue.UnlockItem(Item("swimming_pool"));
  // No frame runs and no view changes after the unlock, so the instance has to react to the
  // catalogue directly.
  EXPECT_TRUE(pool.ModelShown());
  EXPECT_FALSE(pool.RvButtonShown());
  i.Focus(false);
  EXPECT_TRUE(pool.GetObject().ActiveInHierarchy()) << "owned now, it stays in the run view";
}

TEST_F(IslandTest, TheVideoMarkerPlaysTheItemsVideoAndUnlocksItForFree) {
  StartWith({}, 300);
  Island& i = BuildIsland();
  i.Focus(true);
  BuyableItemInstance& lighthouse = *i.InstanceOf(Item("lighthouse"));
  lighthouse.OnTapped();
  ASSERT_EQ(videos.asked, std::vector<std::string>{"island_item_qelt"});
  lighthouse.OnTapped();  // a second tap while it plays asks nothing more
  EXPECT_EQ(videos.asked.size(), 1u);
  // The failure also ends the waiting state, which is why the next tap asks for a video again.
  videos.Finish(false);
  EXPECT_FALSE(Item("lighthouse").IsBought());
  lighthouse.OnTapped();
  videos.Finish(true);
  EXPECT_TRUE(Item("lighthouse").IsBought());
  EXPECT_EQ(world.manager->Cash(), 300) << "a video costs no cash";
  EXPECT_TRUE(lighthouse.ModelShown());
}

TEST_F(IslandTest, FocusOnAnItemTurnsTheCameraToItsSideAndItPopsUpOutOfTheGround) {
  // Owned from the start, so a model hidden below is due to the pop-up and not to missing
  // ownership.
  StartWith({"golden_statue", "yacht", "castle"}, 0);
  Island& i = BuildIsland();
  Frames(1);
  for (const char* id : {"golden_statue", "yacht", "castle"}) {
    SCOPED_TRACE(id);
    // Back to the run view first, so each item is focused from the same starting state.
    i.Focus(false);
    i.Focus(true, Item(id));
    BuyableItemInstance& b = *i.InstanceOf(Item(id));
    // The camera sits on the item's side of the pivot, looking across it.
    const glm::vec3 pivot = i.orbit->pivot->Position();
    // The camera's place is worked out from the arm's pose and the follow offset turned with it,
    // so no frame has to run before the check.
    const glm::vec3 camera = i.orbit->arm->Position() + i.orbit->arm->Rotation() * i.islandCam->followOffset;
    // Heights are dropped and only directions over the ground compared; 0.999 allows about 2.5
    // degrees between them.
    EXPECT_GT(glm::dot(Flat(camera - pivot), Flat(b.GetCameraFocusGuide() - pivot)), 0.999f);
    EXPECT_FALSE(i.orbit->rigEnabled) << "the rig holds the pose afterwards";
    const float y = b.GetObject().LocalScale().y;
    EXPECT_EQ(y, 0.0f);
    EXPECT_FALSE(b.ModelShown());
    Frames(3);  // 0.3 s: still hidden
    EXPECT_FALSE(b.ModelShown());
    // Together with the three frames above this makes 1.5 s, by which time the item stands at full
    // height.
    Frames(12);
    EXPECT_TRUE(b.ModelShown());
    EXPECT_NEAR(b.GetObject().LocalScale().y, 1.0f, 1e-4f);
    EXPECT_TRUE(b.celebrate->ActiveSelf());
  }
}

TEST_F(IslandTest, FocusOnAnItemWithoutAnInstanceOnlySwitchesTheView) {
  StartWith({}, 0);
  Island& i = BuildIsland();
  BuyableItem stranger;
  stranger.internalId = "not_on_this_island";
  // Any angle but zero would do: it makes the zero below proof that focus reset the orbit.
  i.orbit->SetHorizontalAngle(37.0f);
  i.Focus(true, stranger);
  EXPECT_TRUE(i.IsFocused());
  EXPECT_EQ(i.orbit->horizontalAngle, 0.0f) << "focus resets the orbit and nothing turns it";
}

TEST_F(IslandTest, AnInstanceWithoutAnItemWarnsAndNeverShowsAMarker) {
  StartWith({}, 0);
  // Has to be listening before Instantiate, since the warning is expected while the island is
  // being built.
  testsupport::LogCapture log;
  BuyableItemInstance* inst = nullptr;
  // Builds the smallest island that shows the case: a root and one place with a marker but no
  // item. The instance pointer is handed out through the capture for the checks below.
  engine::Recipe recipe = [&](engine::Object& root, const nlohmann::json&) {
    root.AddComponent<Island>();
    engine::Object& place = world.scene.CreateObject("Lonely", &root);
    engine::Object& marker = world.scene.CreateObject("Video", &place);
    inst = &place.AddComponent<BuyableItemInstance>();
    inst->rvButton = engine::Ref<engine::Object>(&marker);
  };
  engine::Object& root = world.scene.Instantiate("Island", recipe, nullptr, glm::vec3(0.0f), glm::quat(1, 0, 0, 0),
                                                 nlohmann::json::object());
  EXPECT_TRUE(log.Contains("No item set for instance Lonely"));
  root.GetComponent<Island>()->Focus(true);
  EXPECT_FALSE(inst->RvButtonShown());
  EXPECT_TRUE(inst->GetObject().ActiveSelf()) << "it stays as authored";
}

TEST_F(IslandTest, TheRideLandsOnTheIslandPlacedByItsSpawnOffsetAtThePathsEnd) {
  StartWith({}, 0);
  RegisterLevelWinRecipes();
  Variables vars;
  vars.level.island = engine::TemplateRef("Island");
  const glm::quat turn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  const glm::vec3 at(10, 5, 0);
  engine::Object* set = engine::TemplateRef("LevelWinHelicopter", nlohmann::json{{"path", {{0, 0, 0}, {0, 0, 50}}}})
                            .Instantiate(world.scene, nullptr, at, turn);
  ASSERT_NE(set, nullptr);
  LevelWin& win = *set->GetComponent<LevelWin>();
  // Set before the first frame, in which the win scene puts up the island named in these
  // variables.
  win.variables = &vars;
  Frames(1);
  ASSERT_NE(win.Island.Get(), nullptr);
  // The path is local to the set. A quarter turn about the y axis takes (0, 0, 50) to (50, 0, 0),
  // so from (10, 5, 0) the flight ends at (60, 5, 0).
  const glm::vec3 end = at + turn * glm::vec3(0, 0, 50);
  // The spawn offset is turned with the set; added unturned, it would point the wrong way over the
  // ground.
  const glm::vec3 expected = end + turn * island.spawnOffset;
  EXPECT_LT(glm::distance(win.Island->Position(), expected), 1e-3f);
  EXPECT_GT(glm::dot(win.Island->Forward(), turn * glm::vec3(0, 0, 1)), 0.9999f) << "the island faces along the flight";
  const engine::Object* spot = win.LandingSpot();
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->Name(), "PlayerSpawn");
  // The spawn point is a position within the island, so it gets the same turn and is added to the
  // island's own place.
  EXPECT_LT(glm::distance(spot->Position(), expected + turn * island.playerSpawn.at), 1e-3f);
}

TEST(IslandContentTest, TheShippedIslandPlacesEveryItemAndNamesOnlyKnownModels) {
  engine::ContentErrors errors;
  MetaData catalogue;
  IslandContent island;
  ASSERT_TRUE(LoadMetaData(islandtest::Assets(), catalogue, errors)) << errors.Text();
  ASSERT_TRUE(LoadIslandContent(islandtest::Assets(), island, errors)) << errors.Text();
  CheckIslandAgainstCatalogue(island, catalogue, errors);
  // The cross-check adds to the same list as the two loads, so one count covers all three steps.
  EXPECT_EQ(errors.Count(), 0u) << errors.Text();
}

TEST(IslandContentTest, BadPlacesAndModelsAreReportedWithFileAndField) {
  struct Case {
    const char* name;
    // Damages content that has just loaded correctly, so the reported problem comes from this one
    // change.
    std::function<void(IslandContent&, MetaData&)> spoil;
    const char* expected;
  } cases[] = {
      {"an item without a place", [](IslandContent& i, MetaData&) { i.places.erase(i.places.begin()); },
       "assets/catalogue/items.json: buyableItems[0].internalId: the item \"palm_tree\" has no place on the island"},
      {"a place for no item", [](IslandContent& i, MetaData&) { i.places.push_back({"jacuzzi", {}, 0, 1}); },
       "assets/island/island.json: places[20].item: no catalogue item has the id \"jacuzzi\""},
      {"two places for one item", [](IslandContent& i, MetaData&) { i.places.push_back(i.places[3]); },
       "assets/island/island.json: places[20].item: \"flower_bed\" has a place already"},
      {"an icon of no model", [](IslandContent& i, MetaData&) { i.models.erase("castle"); },
       "assets/catalogue/items.json: buyableItems[19].icon.params.model: no island model named \"castle\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Errors, catalogue and island are new for each case, so no damage carries over. The shipped
    // island has 20 places, 0 to 19, which is why an appended one is reported as places[20].
    engine::ContentErrors errors;
    MetaData catalogue;
    IslandContent island;
    ASSERT_TRUE(LoadMetaData(islandtest::Assets(), catalogue, errors));
    ASSERT_TRUE(LoadIslandContent(islandtest::Assets(), island, errors));
    c.spoil(island, catalogue);
    CheckIslandAgainstCatalogue(island, catalogue, errors);
    // Looks for the expected line within the whole text, since one change may lead to more than
    // one report.
    EXPECT_NE(errors.Text().find(c.expected), std::string::npos) << errors.Text();
  }
}

}  // namespace

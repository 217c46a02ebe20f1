// The track's collectibles wear the album's chosen models: built with the save's choice, restyled
// at once when the player chooses another model of their kind, the other kind left alone.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/content/content.h"
#include "engine/render/renderable.h"
#include "engine/scene/scene.h"
#include "game/progress/album_content.h"
#include "game/progress/save_fixture.h"
#include "game/run/track_kinds.h"
#include "game/run/track_objects.h"

namespace {

glm::vec4 FirstColour(const engine::Object& root) {
  const engine::Object* look = root.Find("Look");
  const auto* mr = look ? look->GetComponentInChildren<engine::MeshRenderer>(true) : nullptr;
  return mr ? mr->material.color : glm::vec4(-1.0f);
}

TEST(CollectibleModels, PickupsShowTheChosenModelAndFollowANewChoiceOfTheirKind) {
  AlbumContent album;
  engine::ContentErrors errors;
  ASSERT_TRUE(LoadAlbumContent(std::filesystem::path(BR_SOURCE_DIR) / "assets", album, errors)) << errors.Text();
  testsupport::SaveWorld world;
  world.pairs = album.PairCount();
  world.Start();
  world.manager->UnlockCollectibles();  // pair 1 owned and chosen for both kinds
  RegisterTrackKinds();
  SetCollectibleAlbum(&album);
  TrackSetUp setUp;
  SetUpLevelTrackObjects(setUp);

  engine::Object* money = world.scene.Instantiate("MoneyPickup", nullptr);
  engine::Object& negative = world.scene.CreateObject("neg");
  ASSERT_NE(money, nullptr);
  auto& negModel = negative.AddComponent<CollectibleModel>();
  negModel.positive = false;
  world.scene.Frame(0.02f);
  const CollectibleModel* moneyModel = money->GetComponent<CollectibleModel>();
  ASSERT_NE(moneyModel, nullptr);
  EXPECT_EQ(moneyModel->ShownIndex(), 1);
  EXPECT_EQ(FirstColour(*money), album.pairs[1].positive.colour);
  EXPECT_EQ(FirstColour(negative), album.pairs[1].negative.colour);

  // The album's choice restyles the money on the track at once; the losses stay.
  world.manager->CurrentPositiveCollectible().SetAndInvoke(0);
  world.scene.Frame(0.02f);
  EXPECT_EQ(moneyModel->ShownIndex(), 0);
  EXPECT_EQ(FirstColour(*money), album.pairs[0].positive.colour);
  EXPECT_EQ(negModel.ShownIndex(), 1);
  size_t looks = 0;
  for (size_t i = 0; i < money->ChildCount(); ++i) looks += money->Child(i).Name() == "Look";
  EXPECT_EQ(looks, 1u) << "the old model went";

  // An index the album does not have shows its last pair; without an album, the bank note.
  world.manager->CurrentNegativeCollectible().SetAndInvoke(99);
  EXPECT_EQ(negModel.ShownIndex(), album.PairCount() - 1);
  SetCollectibleAlbum(nullptr);
  SetUpLevelTrackObjects(TrackSetUp{});
  engine::Object* plain = world.scene.Instantiate("MoneyPickup", nullptr);
  world.scene.Frame(0.02f);
  EXPECT_EQ(FirstColour(*plain), album.pairs[0].positive.colour) << "pair 0 is the plain note";
}

}  // namespace

// The home island at the end of every level: Island (the spawn offset and player spawn the win
// ride uses, the home camera and its orbit, the switch between the run view and the home view),
// the catalogue items placed on it (BuyableItemInstance: owned ones stand there, the others are
// absent in the run and show only their video marker in the home view), the turn of the camera
// to a newly obtained item and its pop-up celebration. The recipes "Island" and "IslandItemIcon"
// build them from assets/island/island.json (island_content.h).
// May include the engine, meta/ and the game layers below it (docs/layers.md).
// State: an island lives with its level (from the level-win set's first frame to the level's
// teardown); Island::onIslandSpawned is process-wide.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/scene/entity.h"
#include "engine/tween/tween.h"
#include "engine/value/event.h"

namespace engine {
class MeshRenderer;
class VirtualCamera;
}  // namespace engine
class BuyableItem;
class BuyableItemInstance;

// The home camera's orbit about a pivot: the camera follows `arm`, a child of the pivot turned
// by `horizontalAngle` degrees about up. While disabled the angle holds.
class IslandOrbit : public engine::Component {
 public:
  engine::Ref<engine::Object> pivot;  // the camera's follow target's frame (its forward is f)
  engine::Ref<engine::Object> arm;
  float horizontalAngle = 0.0f;
  bool rigEnabled = false;

  void SetHorizontalAngle(float degrees);
};

class Island : public engine::Component {
 public:
  // Raised with true on an island's first frame and false when it goes; the hub shows its home
  // button while an island exists.
  inline static engine::Event<bool> onIslandSpawned;

  engine::Ref<engine::Object> spawnOffset;  // placed at the level-win anchor (named "SpawnOffset")
  engine::Ref<engine::Object> playerSpawn;  // the landed character's spot (named "PlayerSpawn")
  engine::Ref<engine::VirtualCamera> islandCam;
  engine::Ref<IslandOrbit> orbit;
  // The open sea lies at one height in the world whatever the goal's height, so it never covers
  // the track; the rock under the island reaches down to it.
  engine::Ref<engine::Object> sea;
  engine::Ref<engine::Object> rock;
  float seaWorldY = 0.0f;
  engine::Event<bool> FocusChanged;

  engine::Object* SpawnOffset() const { return spawnOffset.Get(); }
  engine::Object* PlayerSpawn() const { return playerSpawn.Get(); }
  bool IsFocused() const { return focused_; }
  const std::vector<engine::Ref<BuyableItemInstance>>& Items() const { return items_; }
  // The home view on or off: the island camera is live exactly while focused.
  void Focus(bool focus);
  // The same, then the camera turns (at once) to the item's instance, which celebrates; an item
  // without an instance here only switches the view.
  void Focus(bool focus, const BuyableItem& focusItem);
  BuyableItemInstance* InstanceOf(const BuyableItem& item) const;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void TurnTo(BuyableItemInstance& instance);
  void SettleOnTheSea();
  std::vector<engine::Ref<BuyableItemInstance>> items_;
  bool focused_ = false;
  bool announced_ = false;
};

class BuyableItemInstance : public engine::Component {
 public:
  // Seconds of the pop-up: the model hidden, then springing out of the ground.
  static constexpr float kCelebrateDelay = 0.4f;
  static constexpr float kCelebrateGrow = 0.6f;

  BuyableItem* item = nullptr;  // authored (the place's catalogue item)
  engine::Ref<engine::Object> cameraGuide;  // optional; the instance's own position otherwise
  engine::Ref<engine::Object> celebrate;    // optional effect shown on celebration
  engine::Ref<engine::Object> rvButton;     // the video marker, shown while not owned

  const BuyableItem* Item() const { return item; }
  Island* GetIsland() const { return island_.Get(); }
  void Refresh();
  void UpdateMaterials();
  glm::vec3 GetCameraFocusGuide() const;
  void Celebrate();
  // The video reward for this item: unlocks it for free.
  void OnRVRewarded();
  // A tap on the item (or its marker) in the home view: the item's video, when one is ready.
  void OnTapped();
  bool RvButtonShown() const;
  bool ModelShown() const;

  void Awake() override;
  void OnDestroy() override;

 private:
  void OnFocusChanged(bool) { Refresh(); }
  void OnItemUnlocked(BuyableItem& unlocked);
  void ShowRenderers(bool on);
  engine::Ref<Island> island_;
  std::vector<engine::Ref<engine::MeshRenderer>> renderers_;
  glm::vec3 originalScale_{1.0f};
  engine::Connection focusChanged_;
  engine::Connection itemUnlocked_;
  engine::Tween celebration_;
  bool videoPlaying_ = false;
};

// Registers "Island" and "IslandItemIcon" (needs the island content and the catalogue set with
// SetIslandContent / SetIslandCatalogue before an island is built).
void RegisterIslandRecipes();
struct MetaData;
void SetIslandCatalogue(MetaData* catalogue);
MetaData* IslandCatalogue();

// The track objects the level's own rules touch: collectibles (re-set when a segment is adapted),
// keys (a random level keeps one), checkpoints (the second segment hides its own), the stock gate
// of an investment segment and the goal segment's stairs. Every other kind, and how each one is
// read from content and built, lives with the run's behaviours in game/run/ (track_kinds.h).
// May include the engine, level/ and the game layers below it (docs/layers.md).
// State: components live with their level.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/content/content_types.h"
#include "engine/render/renderable.h"
#include "engine/scene/component.h"
#include "engine/scene/entity.h"
#include "game/core/values.h"
#include "game/level/stocks.h"

struct AlbumContent;
struct Variables;
class Segment;
namespace KovraBase {
class KovraAds;
}

// What the track objects reach of the run: its values and services, set by the run's set-up
// before a level is built (SetTrackWiring) and read when an object acts. Empty parts do
// nothing: a level built for a picture or a test runs without them.
struct TrackWiring {
  const Variables* variables = nullptr;
  KovraBase::IntValue* multipliersCollected = nullptr;
  GameStateValue* gameState = nullptr;
  // A design event for the studio's analytics ("GatePicked:Alpha:3").
  std::function<void(const std::string&)> designEvent;
  std::function<int32_t()> levelNumber;
  // The save's key rules: whether a key may be collected now, and one more key held.
  std::function<bool()> canCollectKeys;
  std::function<void()> keyCollected;
  // The album's chosen models (the save's current-collectible values) and its pairs; null:
  // every collectible shows the plain bank note.
  KovraBase::IntValue* positiveCollectible = nullptr;
  KovraBase::IntValue* negativeCollectible = nullptr;
  const AlbumContent* album = nullptr;
  // The advertising service a rewarded-video pickup asks (none: it pays nothing).
  std::function<KovraBase::KovraAds*()> ads;
};
void SetTrackWiring(TrackWiring wiring);
const TrackWiring& CurrentTrackWiring();

class Pickup : public engine::Component {
 public:
  int32_t value = 1;
  std::string pickupSfx;
  int32_t Value() const { return value; }
  // The object's own reaction when `by` (the player) touches it; the caller reads Value after.
  virtual void OnPickUp(engine::Object& by) = 0;

 protected:
  // Sound, gone from the track, a pulse: medium for a bigger amount, light otherwise.
  void PlayAndRemove();
};

// A pickup whose look is the collectible chosen in the album.
class Collectible : public Pickup {
 public:
  bool hidden = false;
  int32_t cachedCollectibleIndex = -1;
  void OnPickUp(engine::Object&) override { PlayAndRemove(); }
};
// A chest-room key: gone on its first frame when the save may not take one more.
class Key : public Pickup {
 public:
  void Start() override;
  void OnPickUp(engine::Object& by) override;
};

class Checkpoint : public engine::Component {
 public:
  std::string triggerSfx = "checkpoint";
  // Sound and a pulse (its banner's animation comes with an animator).
  void OnTriggered();
};
class CrashCheckpoint : public engine::Component {
 public:
  std::string triggerSfx = "crash_checkpoint";
  void Triggered();
};

// One half of the stock gate.
class GatePart : public engine::Component {
 public:
  engine::Ref<engine::Object> logo;
  engine::Ref<engine::MeshRenderer> background;
  engine::Ref<engine::MeshRenderer> poleLeft, poleRight;
  engine::Material poleGood, poleBad, poleNeutral;

  // Shows the company: logo, background tinted with its colour (keeping the panel's alpha),
  // both posts neutral. Good and bad are not shown to the player.
  void SetData(const StockData* data, bool isGood);
  void ApplyMaterials(bool isBest);
  const StockData* Stock() const { return data_; }
  bool IsGood() const { return isGood_; }

 private:
  const StockData* data_ = nullptr;
  bool isGood_ = false;
};

class Gate : public engine::Component {
 public:
  engine::Ref<GatePart> leftPart, rightPart;
  // The left half is good when its best case is strictly higher (or a stock is missing).
  void Init(const StockData* leftStock, const StockData* rightStock);
  // The player passed at lateral offset `x` (0 counts as left): shows the board of the picked
  // half's stock, takes the gate off the track, reports the pick; the picked stock (null when
  // that half shows none).
  const StockData* OnTriggered(float x);
};

// What the investment segment asks of its board. The board itself (its graph, texts and
// motion) belongs to the run (game/run/stock_board.h); the segment only starts it and reads
// where the board camera looks.
class BoardBase : public engine::Component {
 public:
  // Plays the whole board sequence for the picked stock; a board plays once.
  virtual void StartStockGraph(const StockData* stock) = 0;
  // World position the board camera looks at.
  virtual glm::vec3 LookAt() const = 0;
};

// The investment segment's own part: the two companies, the gate and the board, which stands
// 35 units along the segment's path.
class SegmentInvest : public engine::Component {
 public:
  static constexpr float kBoardDistance = 35.0f;

  const StockData* left = nullptr;
  const StockData* right = nullptr;
  const Variables* variables = nullptr;
  engine::Ref<Gate> gate;
  engine::Ref<engine::Object> board;

  void SetStocks(const StockData* leftStock, const StockData* rightStock);
  // A stock board stands here that plays the graph and reports the result (the tuning's board
  // template is built); false while only a plain anchor marks its place.
  bool BoardPlays() const { return boardPlays_; }
  glm::vec3 GatePosition() const;
  glm::quat GateRotation() const;
  glm::vec3 BoardLookAt() const;
  // Activates the board and starts it with the picked stock (the stock gate calls this). A
  // board that is only an anchor (no board template built) shows and does nothing more.
  void ShowBoard(const StockData* stock);

  // Creation: finds the gate, makes the board (the tuning's board template when there is one,
  // else an anchor) on the segment's path at 35 units and hides it.
  void Awake() override;
  void Start() override;

 private:
  bool boardPlays_ = false;
};

class GoalFloor : public engine::Component {
 public:
  engine::Ref<engine::Object> baseTransform;
  glm::vec3 FloorPosition() const;
};

// The goal segment's own part: the stairs and where the level-win set stands.
class SegmentGoal : public engine::Component {
 public:
  engine::Ref<engine::Object> levelWinSpawn;
  std::vector<engine::Ref<GoalFloor>> steps;  // bottom step first
  const Variables* variables = nullptr;
  engine::Ref<engine::Object> levelWin;
  // The win ride's rider, set by the level-win set when it is built: the anchor the level
  // mode's win cameras follow. Null without a level-win set.
  engine::Ref<engine::Object> playerLevelWinAnchor;
  // Level-win template picked by the saved win-vehicle index; empty: none is built.
  engine::TemplateRef levelWinTemplate;

  void Awake() override;
};

class Goal : public engine::Component {
 public:
  engine::Ref<engine::Object> confettiHat;
  std::string enterSfx;  // played when the gate is run into
};

// A prop of the world dressing (for level descriptions).
class PropTag : public engine::Component {
 public:
  std::string prop;
};

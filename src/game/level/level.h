// Level objects: the component on a level's root that lays its segments end to end, joins
// their paths, applies the world's look and dresses the track (LevelBase); designed levels
// (Level, LevelBonus) and the random level that assembles itself from the catalogue's segment
// templates (LevelRandom). This is the level module's main header.
// May include the engine, level/ and the game layers below it (docs/layers.md).
// State: a level object lives from its instantiation until the next level build destroys it, and
// its look (RenderSettings on its root) goes with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/renderable.h"
#include "engine/scene/component.h"
#include "engine/scene/entity.h"
#include "game/level/level_content.h"
#include "game/level/level_generator.h"
#include "game/level/segment.h"
#include "game/level/stocks.h"
#include "game/level/track_objects.h"
#include "game/level/world.h"

class LevelBase : public engine::Component {
 public:
  explicit LevelBase(const LevelContent* content = nullptr);

  LevelGenerator* levelGenerator = nullptr;
  const WorldCollection* worlds = nullptr;
  engine::TemplateRef connection{"SegmentConnection"};
  engine::Ref<SegmentGoal> goalSegment;
  bool useRandomVariations = false;

  SegmentGoal* GoalSegment() const { return goalSegment.Get(); }
  virtual void Init();
  void PositionSegments();
  void ConnectSegments();
  void AddEnvironment(const WorldData* world);
  bool IsBonusLevel() const;
  engine::SplinePath* GetFirstSpline() const;
  // The island object of the level win, else the first object named "Island" below the root.
  engine::Object* GetIsland() const;

  // The active segments below the root, depth first.
  std::vector<Segment*> Segments() const;
  // The saved level number this level was built for.
  int32_t LevelNumber() const;
  const WorldData* World() const { return world_; }
  // The scene look this level owns (its world's sky), on the level's root; the renderer uses
  // it while the level exists.
  engine::RenderSettings& Look();

  // What AddEnvironment placed, for descriptions: "<kind> <template>: placed n, hidden m".
  struct EnvironmentRecord {
    std::string kind;
    std::string what;
    int placed = 1;
    int hidden = 0;
  };
  const std::vector<EnvironmentRecord>& EnvironmentLog() const { return environmentLog_; }

  void Start() override;

 protected:
  const WorldData* world_ = nullptr;
  std::vector<EnvironmentRecord> environmentLog_;
};

class Level : public LevelBase {
 public:
  using LevelBase::LevelBase;
  std::vector<engine::Ref<Segment>> mirroredSegments;
  void UpdateActiveSegments(Segment*) {}
  void UpdateEditor() { PositionSegments(); }
  // Creation step: mirrors the listed segments and their variations.
  void Awake() override;
};

class LevelBonus : public Level {
 public:
  using Level::Level;
};

class LevelRandom : public LevelBase {
 public:
  enum class SegmentType : int32_t { Normal = 0, Invest = 1, World = 2 };
  enum class Layout : int32_t { Design = 0, Mirror = 1 };

  explicit LevelRandom(const LevelContent* content = nullptr);

  const StockPairs* pairs = nullptr;
  float maxAngle = 45.0f;

  // Creation step: assembles the level from the seeded generator.
  void Awake() override;
  void Init() override;
  glm::quat CreateSegment(const engine::TemplateRef& fab, const glm::quat& dir);
  void SetStocks(const std::vector<SegmentInvest*>& segs);

  // What the assembly drew (for descriptions and tests).
  struct Plan {
    int W = 0, B = 0, I = 0;
    std::vector<SegmentType> positions;
  };
  const Plan& GetPlan() const { return plan_; }
  // Name of the key kept by Init ("" when the level had none).
  const std::string& KeptKey() const { return keptKey_; }

 private:
  Plan plan_;
  std::string keptKey_;
};

const char* ToString(LevelRandom::SegmentType t);

// Builds level `levelNr` of `type` the way every run does: the catalogue picks and seeds the
// template, which is instantiated under `parent` (the scene root when null) at the origin. Its
// creation step runs now (mirroring, random assembly); it lays itself out on its first frame,
// so callers that need the finished track run one frame. Null, after a log line, when the
// template builds no level. The game, the level viewer and --describe-level all build here.
LevelBase* BuildLevel(engine::Scene& scene, LevelGenerator& generator, int32_t levelNr, LevelType type,
                      engine::Object* parent = nullptr);

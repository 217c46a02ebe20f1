// Level content: segments, levels, worlds, props, environment strips and stocks, read from
// assets/segments, assets/levels, assets/worlds and assets/stocks and validated (each problem names
// the file, the field and what was expected). The loaded content is what the level recipes build
// from: "Segment" {"segment": name}, "Level" {"level": name}, "LevelRandom", "Prop" {"prop": name},
// "EnvStrip" {"strip": name}, "SegmentConnection" (level_recipes.cpp); the objects on segments are
// built by their track-object kinds (track_kind.h).
// May include the engine, level/ and the game layers below it (docs/layers.md).
// State: the game loads one LevelContent for the process and makes it the active one; tests make
// their own (ActiveLevelContent scope).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/content/content.h"
#include "engine/render/renderable.h"
#include "game/level/level_generator.h"
#include "game/level/stocks.h"
#include "game/level/world.h"

struct Variables;

// The width of a segment's floor when its file gives none, and of everything that spans the
// track (gates, checkpoints, stairs) unless it says otherwise.
inline constexpr float kTrackWidth = 8.0f;

// Upper bounds of what content may ask for: a typo of a few zeros must give an error naming the
// field, not a level of millions of objects. Generous next to the game's own content.
namespace content_limits {
inline constexpr int kRepeat = 200;          // objects in one line or curve
inline constexpr int kObjectsPerSegment = 2000;  // after lines and curves are laid out
inline constexpr int kVariations = 32;       // variations of one random-element group
inline constexpr int kPathPoints = 512;
inline constexpr float kCoordinate = 5000.0f;  // path points, placements and offsets
inline constexpr float kLength = 200.0f;       // lengths and distances of one object
inline constexpr float kFloorWidth = 40.0f;
inline constexpr float kHeight = 20.0f;
inline constexpr int kGoalSteps = 100;
inline constexpr int kMoneyValue = 1000;     // one pickup or obstacle prize
inline constexpr int kListEntries = 256;     // names and values in one list (worlds, prizes...)
inline constexpr int kSegmentsPerLevel = 64;
inline constexpr int kPartsPerProp = 64;
inline constexpr int kPiecesPerStrip = 256;
inline constexpr float kStripLength = 1000.0f;
}  // namespace content_limits

enum class SegmentKind { Start, Normal, Invest, Goal };
const char* ToString(SegmentKind k);

// One object placed on a segment: a track-object recipe with its fields, at a pose in the
// segment's space (computed from the path when the segment is first built).
struct PlacedObject {
  engine::TemplateRef recipe;           // kind and its data fields
  bool byPath = true;                   // pose from (at, x, y, yaw) along the path
  float at = 0.0f, x = 0.0f, y = 0.0f, yaw = 0.0f;
  glm::vec3 position{0.0f};             // pose when not by path (segment space)
  glm::quat rotation{1, 0, 0, 0};
  std::vector<std::string> onlyInWorlds;
  // A random-element group: its variations, each a list of pieces.
  std::vector<std::vector<PlacedObject>> variations;
};

struct SegmentDef {
  std::string name;
  std::string file;
  SegmentKind kind = SegmentKind::Normal;
  std::vector<glm::vec3> points;
  float floorWidth = kTrackWidth;
  std::vector<PlacedObject> objects;
};

struct PropPart {
  engine::Primitive shape = engine::Primitive::Box;
  glm::vec4 color{1.0f};
  glm::vec3 offset{0.0f};
  glm::vec3 size{1.0f};
  glm::vec3 euler{0.0f};
  float emission = 0.0f;
};
struct PropDef {
  std::vector<PropPart> parts;
};

struct StripPiece {
  std::string prop;
  glm::vec3 position{0.0f};
  float yaw = 0.0f;
};
struct StripDef {
  float length = 0.0f;  // where the end marker lies
  std::vector<StripPiece> pieces;
};

struct LevelSegmentEntry {
  std::string segment;
  bool mirrored = false;
  // The two companies of an investment stop (left, right); ids of assets/stocks.
  const StockData* left = nullptr;
  const StockData* right = nullptr;
};
struct LevelDef {
  std::string name;
  bool bonus = false;
  std::vector<LevelSegmentEntry> segments;
};

struct LevelContent {
  LevelContent() = default;
  LevelContent(const LevelContent&) = delete;
  LevelContent& operator=(const LevelContent&) = delete;

  std::map<std::string, SegmentDef, std::less<>> segments;
  std::map<std::string, LevelDef, std::less<>> levels;
  std::map<std::string, PropDef, std::less<>> props;
  std::map<std::string, StripDef, std::less<>> strips;
  std::map<std::string, std::unique_ptr<WorldData>, std::less<>> worldData;
  std::map<std::string, std::unique_ptr<StockData>, std::less<>> companies;
  WorldCollection worlds;
  StockPairs stockPairs;
  LevelGenerator generator;
  // The connection template between segments (the level tuning's `connection`).
  engine::TemplateRef connection{"SegmentConnection"};
  // The tuning (board template, level-win sets); may be null (tests, tools).
  const Variables* variables = nullptr;

  const SegmentDef* FindSegment(std::string_view name) const;
  const WorldData* FindWorld(std::string_view name) const;
  // The name a world was loaded under ("" for none).
  static const std::string& WorldName(const WorldData* world);
};

// Reads all level content from the assets folder into `out`. False when anything is missing or
// wrong; every problem is added to `errors`. The track-object kinds must be registered first.
bool LoadLevelContent(const std::filesystem::path& assetsDir, LevelContent& out, engine::ContentErrors& errors);

// Loads the content, takes the connection template from the tuning (when given), hands it to
// the asset set as "LevelContent" and makes it the active content. On failure nothing is added.
LevelContent* LoadLevelAssets(const std::filesystem::path& assetsDir, engine::AssetSet& assets,
                              const Variables* variables, engine::ContentErrors& errors);

// The content the recipes build from. Null until some content is made active.
const LevelContent* ActiveLevelContent();
LevelContent* MutableActiveLevelContent();
void SetActiveLevelContent(LevelContent* content);

// Makes `content` active for the lifetime of this object (tests, tools).
class ScopedLevelContent {
 public:
  explicit ScopedLevelContent(LevelContent& content);
  ~ScopedLevelContent();
  ScopedLevelContent(const ScopedLevelContent&) = delete;
  ScopedLevelContent& operator=(const ScopedLevelContent&) = delete;

 private:
  LevelContent* previous_;
};

// A template as people read it: the content name it builds ("city_palms"), else its recipe.
std::string TemplateName(const engine::TemplateRef& t);

// Registers the level recipes with engine::Templates (idempotent; also done at program start).
void RegisterLevelRecipes();
// The goal's staircase needs at least this many steps: one per outfit of a character.
inline constexpr int kMinGoalSteps = 8;

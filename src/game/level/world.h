// Worlds: the visual themes of the levels (sky, floor material, strips of props along the
// track, goal and crash floors, attractions, themed segments), the world of a level number,
// and the three ways a level adapts to its world: environment strips (WorldEnvironment),
// random-element groups (RandomElements) and world-only props (OnlyInWorlds).
// May include the engine, level/ and the game layers below it (docs/layers.md).
// State: WorldData and WorldCollection live for the process in the level content; the components
// live with their level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/content_types.h"
#include "engine/render/renderable.h"
#include "engine/scene/component.h"
#include "engine/spline/spline_path.h"
#include "game/core/random.h"

struct WorldData {
  std::string name;
  engine::RenderEnvironment skybox;   // the sky and light of every level of this world
  engine::Material pathMaterial;      // the floor of every segment
  std::vector<engine::TemplateRef> pathEnvironments;
  std::vector<engine::TemplateRef> goalFloors;
  std::vector<engine::TemplateRef> crashFloors;
  std::vector<engine::TemplateRef> attractions;
  std::vector<engine::TemplateRef> startAttractions;
  std::vector<engine::TemplateRef> segments;
};

struct WorldCollection {
  std::vector<const WorldData*> worlds;  // in level order
  const WorldData* bonusWorld = nullptr;

  // Five levels per world, cycling: ((levelNr - 1) / 5, truncating) modulo the count. Null
  // when there are no worlds.
  const WorldData* GetWorld(int32_t levelNr) const;
  const WorldData* GetBonusWorld() const { return bonusWorld; }
};

// A strip of props laid along the track. Its direct children are its pieces (local z: distance
// along the track, x: to the right, y: up); `end` marks where the next strip starts.
class WorldEnvironment : public engine::Component {
 public:
  engine::Ref<engine::Object> end;

  // Places the pieces from `percent` on `path` onwards, following junction nodes from path to
  // path and never entering `endSpline`. Updates `percent` to refer to the returned path, the
  // one the next strip continues on; null when the track is used up.
  engine::SplinePath* PositionElements(engine::SplinePath* path, double& percent, const engine::SplinePath* endSpline);

  // What the last PositionElements did (for level descriptions).
  int placedCount = 0;
  int hiddenCount = 0;
};

// A group of variations inside a segment; exactly one is shown in random levels.
class RandomElements : public engine::Component {
 public:
  // One draw of next(0, count) even without variations; shows that variation only and
  // mirrors it when `mirror`.
  void Init(KovraBase::SeededRandom& random, bool mirror);
  // Designed levels: activity as authored; mirrors the active variations when `mirror`.
  void Init(bool mirror);
  // Mirrors the pieces of every active variation (position x negated, rotation reflected),
  // when the group itself is active.
  void Mirror();
  // Index of the first active variation, -1 when none is.
  int ActiveVariation() const;
};

// A prop that exists only in some worlds.
class OnlyInWorlds : public engine::Component {
 public:
  std::vector<const WorldData*> worlds;
  bool ExistsInWorld(const WorldData* world) const;
};

// The reflection of a local rotation in the x = 0 plane of its parent: the sign of the
// vertical-axis (y) and forward-axis (z) parts flips. A yaw of a degrees becomes -a; applying
// it twice gives the rotation back exactly.
glm::quat MirrorRotation(const glm::quat& q);

// Segments: one authored piece of track (a path, a floor extruded along it and the objects on
// it) and the connection that joins the end of one segment's path to the start of the next.
// May include the engine, level/ and the game layers below it (docs/layers.md).
// State: components living with their level.
#pragma once

#include <memory>

#include "engine/scene/component.h"
#include "engine/scene/entity.h"
#include "engine/spline/spline.h"
#include "game/core/random.h"

struct WorldData;

class Segment : public engine::Component {
 public:
  engine::CrossSection floorMesh;
  engine::Ref<engine::PathExtruder> floor;
  engine::Ref<engine::SplinePath> spline;
  bool isMirrored = false;
  // The name of the segment's content, for descriptions and messages.
  std::string contentName;

  engine::SplinePath* Spline() const { return spline.Get(); }

  // Adapts the segment to a world: floor material, collectible rotations, one variation of each
  // random-element group (drawn from `random` when given), world-only props.
  void Init(const WorldData* world, KovraBase::SeededRandom* random);
  // Mirrors the segment left to right in its own space (path points, direct children, tracer
  // and extruder offsets).
  void Mirror();
  void MirrorVariations();
  // Hides the checkpoint unless the segment also has a crash checkpoint.
  void HideCheckpoint();
  // Rebuilds the path and the floor (mesh, renderer, collider) now.
  void RebuildImmediate();
  // The first control point lies more than 2 units above the last (world heights).
  bool HasDownWardSlope() const;
};

class SegmentConnection : public engine::Component {
 public:
  engine::Ref<engine::JunctionNode> node;
  // Joins the last point of `from` to the first point of `to`, placing the connection halfway.
  void Connect(engine::SplinePath& from, engine::SplinePath& to);
};

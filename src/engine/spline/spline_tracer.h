// Components that put their object on a spline path: the follower moves along it at a speed
// and reports junction nodes it passes and the path's end; the positioner holds its object at a
// distance or percent. Both apply a motion offset (x to the path's right, y along its up).
// May include the engine; never game/. State: components; live with their objects.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/scene/entity.h"
#include "engine/spline/junction_node.h"
#include "engine/spline/spline_path.h"

namespace engine {

// Shared part of everything that traces a path: the path, where on it, and the offset.
class SplineTracer : public Component {
 public:
  SplinePath* Path() const { return path_.Get(); }
  // Keeps the current percent on the new path and places the object there.
  void SetPath(SplinePath* path);

  // Offset from the centre line in the sample's frame: x along right, y along up.
  glm::vec2 MotionOffset() const { return offset_; }
  void SetMotionOffset(const glm::vec2& offset);

  double Percent() const { return percent_; }
  void SetPercent(double percent);
  // Places the object at a distance from the path's start. A positioner keeps that distance
  // when the path changes length; a follower moves on from it.
  void SetDistance(float distanceFromStart);
  // Path length from the start to the current percent.
  float DistanceFromStart() const;

  // The centre-line sample at the current percent (without the offset).
  const SplineSample& Sample() const { return sample_; }
  // The offset point: sample position + right * offset.x + up * offset.y.
  glm::vec3 OffsetPosition() const;

  // Rebuilds the path now, re-samples and places the object.
  void RebuildImmediate();

  // Turn the object to look along the path (default on).
  bool applyRotation = true;

  void OnEnable() override;
  void Update() override;

 protected:
  // Re-samples at the current percent and, when active and enabled, moves the object there.
  void Place();
  // Re-places when the path was rebuilt since the last placement.
  void Refresh();
  // +1 when the object faces along the path, -1 when it faces back.
  virtual float Facing() const { return 1.0f; }

  Ref<SplinePath> path_;
  double percent_ = 0.0;
  float distance_ = 0.0f;
  bool byDistance_ = false;
  glm::vec2 offset_{0.0f};
  SplineSample sample_;
  uint64_t placedVersion_ = 0;
};

enum class FollowWrap : uint8_t { Stop, Loop, PingPong };

// A junction node passed in one step of a follower, with the point it sits on.
struct PassedNode {
  Ref<JunctionNode> node;
  int pointIndex = 0;
  double percent = 0.0;
};

class SplineFollower : public SplineTracer {
 public:
  // Units per second of game time; negative speeds run against `direction`.
  float followSpeed = 0.0f;
  bool following = false;
  TravelDirection direction = TravelDirection::Forward;
  FollowWrap wrap = FollowWrap::Stop;

  // Called after a step that passed junction nodes, in the order they were passed. The handler
  // may switch the follower to another path.
  std::function<void(std::span<const PassedNode>)> onNode;
  // Called once each time a stopping follower arrives at the end it runs towards.
  std::function<void()> onEndReached;

  // Moves `distance` along the path now (in `direction`), with node and end reports.
  // Returns the distance covered.
  float Move(float distance);
  // At the end it runs towards (percent 1 forward, 0 backward).
  bool ReachedEnd() const;

  void Update() override;

 protected:
  float Facing() const override { return static_cast<float>(direction); }

 private:
  void CollectNodes(double from, double to);
  std::vector<PassedNode> passed_;
  bool endReported_ = false;
};

class SplinePositioner : public SplineTracer {};

}  // namespace engine

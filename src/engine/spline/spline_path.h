// A spline path: control points in the local space of its object and the smooth curve through
// them, evaluated by arc length ("percent" 0..1 is the share of the path's length).
// May include the engine; never game/.
// State: a component; lives with its object (level lifetime for track paths). Queries are cheap and
// allocation-free once the path is built.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/component.h"
#include "engine/scene/entity.h"

namespace engine {

class JunctionNode;

// One control point, in the path object's local space. `normal` is the path's up hint at the
// point; `size` scales what is built on the path there (extruded cross-sections).
struct SplinePoint {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  float size = 1.0f;
};

// A point of the curve in world space with an orthonormal frame: forward along the path, up
// from the points' normals, right = cross(up, forward).
struct SplineSample {
  glm::vec3 position{0.0f};
  glm::vec3 forward{0.0f, 0.0f, 1.0f};
  glm::vec3 up{0.0f, 1.0f, 0.0f};
  glm::vec3 right{1.0f, 0.0f, 0.0f};
  float size = 1.0f;
  double percent = 0.0;

  glm::quat Rotation() const;
};

enum class TravelDirection : int8_t { Forward = 1, Backward = -1 };

struct TravelResult {
  double percent = 0.0;
  float moved = 0.0f;  // distance actually covered, never more than asked for
};

// Junction links of one path: the node at a control point index.
struct PathNodeLink {
  int pointIndex = 0;
  Ref<JunctionNode> node;
};

// The curve is a centripetal Catmull-Rom spline: it passes through every point, its shape
// follows from the point positions alone (so negating x of every point mirrors it exactly),
// and it does not loop or cusp between close points. The end tangents come from mirrored
// neighbours. Queries rebuild the arc-length table lazily when the points or the object's
// transform changed since the last build.
class SplinePath : public Component {
 public:
  // Control points (local space).
  size_t PointCount() const { return points_.size(); }
  std::span<const SplinePoint> Points() const { return points_; }
  // Logs and returns a default point for an index out of range.
  SplinePoint GetPoint(size_t index) const;
  void SetPoints(std::vector<SplinePoint> points);
  void SetPoint(size_t index, const SplinePoint& point);
  void AddPoint(const SplinePoint& point);

  // Rebuilds the curve and its length table now (after moving points or the object), so the
  // next query needs no work. Every rebuild raises Version().
  void RebuildImmediate();
  // Raised by every rebuild; dependents (extruders, positioners) compare it to notice changes.
  uint64_t Version() const;

  // World-space length of the whole path.
  float Length() const;
  // Length of the stretch between two percents, in either order.
  float CalculateLength(double from = 0.0, double to = 1.0) const;

  // The sample at a percent (clamped to 0..1).
  SplineSample Evaluate(double percent) const;
  void Evaluate(double percent, SplineSample& out) const;
  glm::vec3 EvaluatePosition(double percent) const;
  // Percent and sample of a control point.
  double GetPointPercent(size_t index) const;
  SplineSample EvaluatePoint(size_t index) const;
  // Travels `distance` world units along the path from `fromPercent`; stops at the ends.
  TravelResult Travel(double fromPercent, float distance,
                      TravelDirection direction = TravelDirection::Forward) const;
  // Percent at a distance from the start (clamped).
  double PercentAtDistance(float distance) const;
  // The percent of the curve point nearest to a world point (between `from` and `to`).
  double Project(const glm::vec3& worldPoint, double from = 0.0, double to = 1.0) const;

  // Junction nodes linked to control points of this path (kept by JunctionNode).
  JunctionNode* NodeAt(int pointIndex) const;
  std::span<const PathNodeLink> Nodes() const { return nodes_; }

 private:
  friend class JunctionNode;
  void LinkNode(int pointIndex, JunctionNode& node);
  void UnlinkNode(const JunctionNode& node, int pointIndex);

  struct Segment {
    glm::vec3 a, b, c, d;  // world-space cubic a t^3 + b t^2 + c t + d
    glm::vec3 n0, n1;      // world-space up hints at both ends
    float s0, s1;          // sizes at both ends
  };

  void EnsureBuilt() const;
  void Build() const;
  // Segment index and local parameter for a distance along the path.
  void Locate(float distance, size_t& segment, float& t) const;
  void SampleAt(size_t segment, float t, double percent, SplineSample& out) const;
  float DistanceAt(double percent) const;
  double PercentOf(float distance) const;

  std::vector<SplinePoint> points_;
  std::vector<PathNodeLink> nodes_;

  // Built state (world space); mutable because queries rebuild lazily.
  mutable std::vector<Segment> segments_;
  mutable std::vector<float> distances_;       // cumulative length at each table entry
  mutable std::vector<glm::vec3> tablePoints_;  // curve position at each table entry
  mutable std::vector<uint32_t> lookup_;        // per equal-length bin: last entry at or before it
  mutable float binLength_ = 0.0f;
  mutable float length_ = 0.0f;
  mutable glm::mat4 builtMatrix_{0.0f};
  mutable glm::vec3 fallbackForward_{0.0f, 0.0f, 1.0f};
  mutable glm::vec3 fallbackPosition_{0.0f};
  mutable uint64_t version_ = 0;
  mutable bool dirty_ = true;
};

}  // namespace engine

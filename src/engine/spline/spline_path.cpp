/*
 * Turns control points in the object's local space into world-space cubic segments and a table of
 * cumulative chord lengths, then answers queries by share of that length. Setters store points and
 * mark the path dirty; queries that need the curve call EnsureBuilt first, which rebuilds after a
 * point change or a move of the object. A percent becomes a distance, Locate turns the distance
 * into a segment and a local parameter, and SampleAt computes position and frame there. With fewer
 * than two points there are no segments, and queries answer from a fallback position and direction
 * kept by the build.
 */
#include "engine/spline/spline_path.h"

#include <algorithm>
#include <cmath>

#include "engine/log/log.h"
#include "engine/scene/object.h"
#include "engine/spline/junction_node.h"

namespace engine {

namespace {

// Table entries per curve segment. 32 chords keep the chord-length error far below a
// millimetre for track-sized segments while a lookup stays a short binary search.
constexpr size_t kSteps = 32;

// Knot spacing of the centripetal parameterisation; a floor keeps coincident points finite.
float KnotGap(const glm::vec3& a, const glm::vec3& b) {
  // Points 4 units apart get a gap of 2. Build divides by these gaps, so none of them may be zero.
  return std::max(std::sqrt(glm::length(b - a)), 1e-4f);
}

double Clamp01(double p) {
  if (!(p > 0.0)) return 0.0;  // also NaN
  return p < 1.0 ? p : 1.0;
}

bool IsFinite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsFinite(const SplinePoint& p) { return IsFinite(p.position) && IsFinite(p.normal) && std::isfinite(p.size); }

}  // namespace

glm::quat SplineSample::Rotation() const { return LookRotation(forward, up); }

SplinePoint SplinePath::GetPoint(size_t index) const {
  if (index >= points_.size()) {
    log::Error("SplinePath {} has no point {} (it has {})", GetObject().Name(), index, points_.size());
    return {};
  }
  return points_[index];
}

// Checks the whole list before storing any of it, so a rejected call leaves both the points and
// the dirty flag alone. Junction links keep their point indices whatever the new count is.
void SplinePath::SetPoints(std::vector<SplinePoint> points) {
  for (size_t i = 0; i < points.size(); ++i) {
    if (!IsFinite(points[i])) {
      log::Error("SplinePath {}: point {} is not a finite number; the points are left unchanged",
                 GetObject().Name(), i);
      return;
    }
  }
  points_ = std::move(points);
  dirty_ = true;
}

void SplinePath::SetPoint(size_t index, const SplinePoint& point) {
  if (index >= points_.size()) {
    log::Error("SplinePath {} has no point {} to set (it has {})", GetObject().Name(), index, points_.size());
    return;
  }
  if (!IsFinite(point)) {
    log::Error("SplinePath {}: point {} is not a finite number; ignored", GetObject().Name(), index);
    return;
  }
  points_[index] = point;
  dirty_ = true;
}

void SplinePath::AddPoint(const SplinePoint& point) {
  if (!IsFinite(point)) {
    log::Error("SplinePath {}: a point that is not a finite number was not added", GetObject().Name());
    return;
  }
  points_.push_back(point);
  dirty_ = true;
}

void SplinePath::RebuildImmediate() { Build(); }

// Builds first, so a pending change is already counted in the number returned. A dependent can
// therefore notice a moved point by comparing versions alone, without sampling the curve.
uint64_t SplinePath::Version() const {
  EnsureBuilt();
  return version_;
}

void SplinePath::EnsureBuilt() const {
  if (dirty_ || GetObject().LocalToWorld() != builtMatrix_) Build();
}

void SplinePath::Build() const {
  const Object& object = GetObject();
  const glm::mat4& m = object.LocalToWorld();
  const glm::mat3 linear(m);
  const glm::quat rotation = object.Rotation();
  // Matrix and dirty flag are settled before the early return below, so a path with too few points
  // also counts as built and is not rebuilt by each query.
  builtMatrix_ = m;
  dirty_ = false;
  ++version_;

  fallbackForward_ = rotation * glm::vec3(0, 0, 1);
  fallbackPosition_ = points_.empty() ? object.Position() : glm::vec3(m * glm::vec4(points_[0].position, 1.0f));
  // Emptied before the point count is checked: no segments and a zero length are what the queries
  // test to choose their fallback.
  segments_.clear();
  distances_.clear();
  tablePoints_.clear();
  lookup_.clear();
  length_ = 0.0f;
  binLength_ = 0.0f;
  const size_t n = points_.size();
  if (n < 2) return;

  // Normals take the object's rotation but not its scale, which would skew them. One of nearly
  // zero length is replaced by the object's own up.
  auto worldNormal = [&](const glm::vec3& local) {
    glm::vec3 w = rotation * local;
    float len2 = glm::dot(w, w);
    return len2 > 1e-12f ? w / std::sqrt(len2) : rotation * glm::vec3(0, 1, 0);
  };

  segments_.reserve(n - 1);
  for (size_t i = 0; i + 1 < n; ++i) {
    const glm::vec3 p1 = points_[i].position;
    const glm::vec3 p2 = points_[i + 1].position;
    // Mirrored neighbours at the ends keep the construction symmetric under reflection.
    const glm::vec3 p0 = i > 0 ? points_[i - 1].position : 2.0f * p1 - p2;
    const glm::vec3 p3 = i + 2 < n ? points_[i + 2].position : 2.0f * p2 - p1;
    const float d01 = KnotGap(p0, p1), d12 = KnotGap(p1, p2), d23 = KnotGap(p2, p3);
    // Tangents of the Barry-Goldman form, scaled to the unit parameter of this segment.
    glm::vec3 m1 = ((p1 - p0) / d01 - (p2 - p0) / (d01 + d12) + (p2 - p1) / d12) * d12;
    glm::vec3 m2 = ((p2 - p1) / d12 - (p3 - p1) / (d12 + d23) + (p3 - p2) / d23) * d12;
    glm::vec3 a = 2.0f * p1 - 2.0f * p2 + m1 + m2;
    glm::vec3 b = -3.0f * p1 + 3.0f * p2 - 2.0f * m1 - m2;
    Segment s;
    // a, b and c are directions and take only the linear part of the matrix; d is a point and
    // takes the translation too. Lengths measured on the result thus include the object's scale.
    s.a = linear * a;
    s.b = linear * b;
    s.c = linear * m1;
    s.d = glm::vec3(m * glm::vec4(p1, 1.0f));
    s.n0 = worldNormal(points_[i].normal);
    s.n1 = worldNormal(points_[i + 1].normal);
    s.s0 = points_[i].size;
    s.s1 = points_[i + 1].size;
    segments_.push_back(s);
  }

  // Neighbouring segments share their boundary entry. Three points give 2 * 32 + 1 = 65 entries:
  // entry 32 starts the second segment and entry 64 is the end of the path.
  const size_t entries = (n - 1) * kSteps + 1;
  distances_.reserve(entries);
  tablePoints_.reserve(entries);
  float total = 0.0f;
  for (size_t j = 0; j < entries; ++j) {
    // The last entry has no segment of its own. With three points, entry 64 would give segment 2,
    // so it is held at segment 1 and evaluated at t = 1.
    const size_t seg = std::min(j / kSteps, n - 2);
    const float t = j == entries - 1 ? 1.0f : static_cast<float>(j % kSteps) / kSteps;
    const Segment& s = segments_[seg];
    glm::vec3 p = ((s.a * t + s.b) * t + s.c) * t + s.d;
    if (j > 0) total += glm::length(p - tablePoints_.back());
    tablePoints_.push_back(p);
    distances_.push_back(total);
  }
  length_ = total;

  // Equal-length bins let a lookup start next to its entry instead of searching the table.
  lookup_.assign(entries, 0);
  binLength_ = total / static_cast<float>(entries);
  // A path of zero length keeps a zero bin length. Locate never divides by it, because there each
  // distance is already at or past one of the ends.
  if (binLength_ > 0.0f) {
    // Bins and distances both rise, so one forward pass fills the table. j stops at the second to
    // last entry, since a lookup also reads the entry after it.
    uint32_t j = 0;
    for (size_t bin = 0; bin < entries; ++bin) {
      const float at = binLength_ * static_cast<float>(bin);
      while (j + 2 < entries && distances_[j + 1] <= at) ++j;
      lookup_[bin] = j;
    }
  }
}

float SplinePath::Length() const {
  EnsureBuilt();
  return length_;
}

// Neither this nor PercentOf builds the path; callers run EnsureBuilt first so that length_ is
// current.
float SplinePath::DistanceAt(double percent) const { return static_cast<float>(Clamp01(percent) * length_); }

double SplinePath::PercentOf(float distance) const {
  if (length_ <= 0.0f) return 0.0;
  return Clamp01(static_cast<double>(distance) / length_);
}

// Needs a built path with at least one segment. Distances at or beyond an end return that end
// exactly, without touching the bins.
void SplinePath::Locate(float distance, size_t& segment, float& t) const {
  const size_t last = distances_.size() - 1;
  if (distance <= 0.0f) {
    segment = 0;
    t = 0.0f;
    return;
  }
  if (distance >= distances_[last]) {
    segment = segments_.size() - 1;
    t = 1.0f;
    return;
  }
  // The quotient can round up to the bin count for a distance just short of the end, hence the
  // cap.
  const size_t bin = std::min(static_cast<size_t>(distance / binLength_), lookup_.size() - 1);
  size_t j = lookup_[bin];
  while (j > 0 && distances_[j] > distance) --j;  // rounding at a bin edge
  while (j + 1 < last && distances_[j + 1] <= distance) ++j;
  const float span = distances_[j + 1] - distances_[j];
  const float f = span > 0.0f ? (distance - distances_[j]) / span : 0.0f;
  // Halfway between entries 40 and 41, j is 40 and f is 0.5: segment 40 / 32 = 1 and t = (8 + 0.5)
  // / 32 = 0.265625.
  segment = j / kSteps;
  t = (static_cast<float>(j % kSteps) + f) / kSteps;
}

void SplinePath::SampleAt(size_t segment, float t, double percent, SplineSample& out) const {
  const Segment& s = segments_[segment];
  out.position = ((s.a * t + s.b) * t + s.c) * t + s.d;
  glm::vec3 tangent = (3.0f * s.a * t + 2.0f * s.b) * t + s.c;
  float len2 = glm::dot(tangent, tangent);
  if (len2 <= 1e-12f) {
    tangent = s.a + s.b + s.c;  // chord of the segment
    len2 = glm::dot(tangent, tangent);
  }
  out.forward = len2 > 1e-12f ? tangent * (1.0f / std::sqrt(len2)) : fallbackForward_;
  // The blended hint need not be a unit vector or perpendicular to the path. Only its cross
  // product with forward is used, and up is then recomputed from forward and right, which makes
  // the frame orthonormal. Opposite hints at the two ends cancel halfway and end in the branch
  // below.
  glm::vec3 upHint = s.n0 + (s.n1 - s.n0) * t;
  glm::vec3 right = glm::cross(upHint, out.forward);
  float r2 = glm::dot(right, right);
  if (r2 < 1e-8f) {
    // The path runs along its own normal: pick any up across it.
    upHint = std::abs(out.forward.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, -1);
    // This product cannot vanish. With forward.y below 0.99 its squared length is above 1 - 0.9801
    // = 0.0199; otherwise forward is nearly vertical and far from the z axis.
    right = glm::cross(upHint, out.forward);
    r2 = glm::dot(right, right);
  }
  out.right = right * (1.0f / std::sqrt(r2));
  out.up = glm::cross(out.forward, out.right);
  out.size = s.s0 + (s.s1 - s.s0) * t;
  out.percent = percent;
}

void SplinePath::Evaluate(double percent, SplineSample& out) const {
  EnsureBuilt();
  percent = Clamp01(percent);
  // With one point the position is that point in world space, with none it is the object's own.
  // The frame is the object's orientation in both cases.
  if (segments_.empty()) {
    out = SplineSample{};
    out.position = fallbackPosition_;
    out.forward = fallbackForward_;
    const glm::quat r = GetObject().Rotation();
    out.up = r * glm::vec3(0, 1, 0);
    out.right = r * glm::vec3(1, 0, 0);
    out.size = points_.empty() ? 1.0f : points_[0].size;
    out.percent = percent;
    return;
  }
  size_t segment;
  float t;
  Locate(DistanceAt(percent), segment, t);
  SampleAt(segment, t, percent, out);
}

SplineSample SplinePath::Evaluate(double percent) const {
  SplineSample s;
  Evaluate(percent, s);
  return s;
}

glm::vec3 SplinePath::EvaluatePosition(double percent) const {
  EnsureBuilt();
  if (segments_.empty()) return fallbackPosition_;
  size_t segment;
  float t;
  Locate(DistanceAt(percent), segment, t);
  const Segment& s = segments_[segment];
  return ((s.a * t + s.b) * t + s.c) * t + s.d;
}

// Control point i sits at table entry i * 32, so its percent is read without a search. The last
// point returns exactly 1. When all points coincide the percents are spread by index: three points
// give 0, 0.5 and 1.
double SplinePath::GetPointPercent(size_t index) const {
  EnsureBuilt();
  const size_t n = points_.size();
  if (index >= n) {
    log::Error("SplinePath {} has no point {} (it has {})", GetObject().Name(), index, n);
    return index == 0 ? 0.0 : 1.0;
  }
  if (n < 2) return 0.0;
  if (index == n - 1) return 1.0;
  if (length_ <= 0.0f) return static_cast<double>(index) / static_cast<double>(n - 1);
  return static_cast<double>(distances_[index * kSteps]) / length_;
}

SplineSample SplinePath::EvaluatePoint(size_t index) const {
  SplineSample out;
  // This call also brings the build up to date, so it must come before segments_ is read.
  const double percent = GetPointPercent(index);
  if (segments_.empty() || index >= points_.size()) {
    Evaluate(percent, out);
    return out;
  }
  // Sample the control point itself rather than going through the length table.
  if (index + 1 < points_.size()) SampleAt(index, 0.0f, percent, out);
  else SampleAt(index - 1, 1.0f, percent, out);
  return out;
}

// Works in distance and clamps to the path. On a length of 10, going 3 forward from 0.9 starts at
// 9, stops at 10 and reports moved = 1 and percent = 1. A distance that is not finite moves
// nothing.
TravelResult SplinePath::Travel(double fromPercent, float distance, TravelDirection direction) const {
  EnsureBuilt();
  TravelResult r;
  const double from = Clamp01(fromPercent);
  r.percent = from;
  if (!std::isfinite(distance) || length_ <= 0.0f) return r;
  const double start = from * length_;
  const double target = std::clamp(start + static_cast<double>(distance) * static_cast<int>(direction), 0.0,
                                   static_cast<double>(length_));
  r.moved = static_cast<float>(std::abs(target - start));
  r.percent = Clamp01(target / length_);
  return r;
}

double SplinePath::PercentAtDistance(float distance) const { return Travel(0.0, distance).percent; }

float SplinePath::CalculateLength(double from, double to) const {
  EnsureBuilt();
  return static_cast<float>(std::abs(Clamp01(to) - Clamp01(from)) * length_);
}

// The coarse search over the whole range comes first because the refinement only follows the local
// tangent and could settle on the wrong stretch of a winding path.
double SplinePath::Project(const glm::vec3& point, double from, double to) const {
  EnsureBuilt();
  from = Clamp01(from);
  to = Clamp01(to);
  if (from > to) std::swap(from, to);
  if (segments_.empty() || length_ <= 0.0f) return from;
  const float dMin = DistanceAt(from), dMax = DistanceAt(to);

  // Nearest point of the table's polyline within the range...
  const size_t last = distances_.size() - 1;
  size_t j0 = static_cast<size_t>(std::upper_bound(distances_.begin(), distances_.end(), dMin) - distances_.begin());
  // Steps back to the entry at or before dMin, so the chord containing the start of the range is
  // included. The cap keeps entry j + 1 valid.
  j0 = std::min(j0 == 0 ? 0 : j0 - 1, last - 1);
  float bestDistance = dMin;
  float best2 = INFINITY;
  for (size_t j = j0; j < last && distances_[j] <= dMax; ++j) {
    const glm::vec3 a = tablePoints_[j], ab = tablePoints_[j + 1] - a;
    const float span = distances_[j + 1] - distances_[j];
    const float ab2 = glm::dot(ab, ab);
    float f = ab2 > 0.0f ? std::clamp(glm::dot(point - a, ab) / ab2, 0.0f, 1.0f) : 0.0f;
    // The range can begin or end inside a chord. On a chord from distance 10 to 12 with dMin = 11,
    // f = 0.25 gives 10.5, which is raised to 11, and f becomes 0.5 to match.
    float d = std::clamp(distances_[j] + f * span, dMin, dMax);
    if (span > 0.0f) f = (d - distances_[j]) / span;
    const glm::vec3 q = a + ab * f;
    const float e2 = glm::dot(point - q, point - q);
    if (e2 < best2) {
      best2 = e2;
      bestDistance = d;
    }
  }
  // ...then a few Newton steps on the curve itself, kept only while they get closer.
  SplineSample s;
  Evaluate(PercentOf(bestDistance), s);
  best2 = glm::dot(point - s.position, point - s.position);
  for (int i = 0; i < 4; ++i) {
    // forward has unit length, so the dot product is the distance to the point measured along the
    // tangent and serves directly as a step in arc length.
    const float next = std::clamp(bestDistance + glm::dot(point - s.position, s.forward), dMin, dMax);
    if (std::abs(next - bestDistance) < 1e-6f) break;
    SplineSample c;
    Evaluate(PercentOf(next), c);
    const float e2 = glm::dot(point - c.position, point - c.position);
    if (e2 >= best2) break;
    best2 = e2;
    bestDistance = next;
    s = c;
  }
  return PercentOf(bestDistance);
}

// Links whose node no longer resolves are passed over, so a live node linked at the same index is
// still found.
JunctionNode* SplinePath::NodeAt(int pointIndex) const {
  for (const PathNodeLink& link : nodes_)
    if (link.pointIndex == pointIndex)
      if (JunctionNode* node = link.node.Get()) return node;
  return nullptr;
}

// One node may be linked at several indices; only a repeated pair of node and index is ignored.
void SplinePath::LinkNode(int pointIndex, JunctionNode& node) {
  for (const PathNodeLink& link : nodes_)
    if (link.pointIndex == pointIndex && link.node.SameAs(&node)) return;
  nodes_.push_back(PathNodeLink{pointIndex, Ref<JunctionNode>(&node)});
}

// Also sweeps out links whose node is gone, whatever their index.
void SplinePath::UnlinkNode(const JunctionNode& node, int pointIndex) {
  std::erase_if(nodes_, [&](const PathNodeLink& link) {
    return !link.node || (link.node.SameAs(&node) && link.pointIndex == pointIndex);
  });
}

}  // namespace engine

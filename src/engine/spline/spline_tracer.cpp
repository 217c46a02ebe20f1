#include "engine/spline/spline_tracer.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {

// ---- SplineTracer ----

void SplineTracer::SetPath(SplinePath* path) {
  path_ = Ref<SplinePath>(path);
  Place();
}

void SplineTracer::SetMotionOffset(const glm::vec2& offset) {
  offset_ = offset;
  Place();
}

void SplineTracer::SetPercent(double percent) {
  percent_ = std::isfinite(percent) ? std::clamp(percent, 0.0, 1.0) : 0.0;
  byDistance_ = false;
  Place();
}

void SplineTracer::SetDistance(float distanceFromStart) {
  distance_ = std::isfinite(distanceFromStart) ? distanceFromStart : 0.0f;
  byDistance_ = true;
  Place();
}

float SplineTracer::DistanceFromStart() const {
  const SplinePath* path = path_.Get();
  return path ? path->CalculateLength(0.0, percent_) : 0.0f;
}

glm::vec3 SplineTracer::OffsetPosition() const {
  return sample_.position + sample_.right * offset_.x + sample_.up * offset_.y;
}

void SplineTracer::RebuildImmediate() {
  if (SplinePath* path = path_.Get()) path->RebuildImmediate();
  Place();
}

void SplineTracer::OnEnable() { Place(); }

void SplineTracer::Update() { Refresh(); }

void SplineTracer::Refresh() {
  const SplinePath* path = path_.Get();
  if (path && path->Version() != placedVersion_) Place();
}

void SplineTracer::Place() {
  const SplinePath* path = path_.Get();
  if (!path) return;
  if (byDistance_) percent_ = path->PercentAtDistance(distance_);
  path->Evaluate(percent_, sample_);
  placedVersion_ = path->Version();
  // A disabled tracer keeps its sample current but leaves its object alone (a released
  // body falls freely); enabling it places the object again.
  if (!IsActiveAndEnabled()) return;
  Object& object = GetObject();
  if (applyRotation) {
    const glm::vec3 look = sample_.forward * Facing();
    object.SetPositionAndRotation(OffsetPosition(), LookRotation(look, sample_.up));
  } else {
    object.SetPosition(OffsetPosition());
  }
}

// ---- SplineFollower ----

bool SplineFollower::ReachedEnd() const {
  return direction == TravelDirection::Forward ? percent_ >= 1.0 : percent_ <= 0.0;
}

void SplineFollower::CollectNodes(double from, double to) {
  const SplinePath* path = path_.Get();
  if (!path || from == to) return;
  const bool forward = to > from;
  const size_t first = passed_.size();
  for (const PathNodeLink& link : path->Nodes()) {
    // A node left on a point that the path no longer has is never passed.
    if (!link.node || static_cast<size_t>(link.pointIndex) >= path->PointCount()) continue;
    const double p = path->GetPointPercent(static_cast<size_t>(link.pointIndex));
    // The point we start on was handled by the step that reached it.
    const bool crossed = forward ? (p > from && p <= to) : (p < from && p >= to);
    if (crossed) passed_.push_back(PassedNode{link.node, link.pointIndex, p});
  }
  std::sort(passed_.begin() + static_cast<std::ptrdiff_t>(first), passed_.end(),
            [forward](const PassedNode& a, const PassedNode& b) {
              return forward ? a.percent < b.percent : a.percent > b.percent;
            });
}

float SplineFollower::Move(float distance) {
  SplinePath* path = path_.Get();
  if (!path || !std::isfinite(distance) || distance == 0.0f) return 0.0f;
  byDistance_ = false;
  passed_.clear();
  if (distance < 0.0f) {
    direction = direction == TravelDirection::Forward ? TravelDirection::Backward : TravelDirection::Forward;
    float moved = Move(-distance);
    direction = direction == TravelDirection::Forward ? TravelDirection::Backward : TravelDirection::Forward;
    return moved;
  }
  if (!ReachedEnd()) endReported_ = false;
  const float length = path->Length();
  float remaining = distance;
  if (wrap != FollowWrap::Stop && length > 0.0f && remaining > 2.0f * length)
    remaining = std::fmod(remaining, 2.0f * length);  // whole round trips change nothing
  float moved = 0.0f;
  // A wrapping follower may turn at both ends within one step; four legs cover any
  // remainder below two lengths.
  for (int leg = 0; leg < 4 && remaining > 0.0f; ++leg) {
    const TravelResult r = path->Travel(percent_, remaining, direction);
    CollectNodes(percent_, r.percent);
    percent_ = r.percent;
    moved += r.moved;
    remaining -= r.moved;
    if (remaining <= 1e-6f || !ReachedEnd() || length <= 0.0f) break;
    if (wrap == FollowWrap::Stop) break;
    if (wrap == FollowWrap::Loop) percent_ = direction == TravelDirection::Forward ? 0.0 : 1.0;
    else direction = direction == TravelDirection::Forward ? TravelDirection::Backward : TravelDirection::Forward;
  }
  Place();

  const bool atEnd = wrap == FollowWrap::Stop && ReachedEnd();
  if (!passed_.empty() && onNode) {
    // The handler may move this follower again; hand it its own list.
    std::vector<PassedNode> report;
    report.swap(passed_);
    onNode(report);
    if (passed_.empty()) {
      report.clear();
      passed_.swap(report);
    }
  }
  // The handler may have moved the follower onto another path; report the end only if it
  // is still there.
  if (atEnd && path_.SameAs(path) && ReachedEnd() && !endReported_) {
    endReported_ = true;
    if (onEndReached) onEndReached();
  }
  return moved;
}

void SplineFollower::Update() {
  Refresh();
  if (!following) return;
  const float step = followSpeed * GetScene().GetClock().deltaTime;
  if (step != 0.0f) Move(step);
}

}  // namespace engine

/*
 * Keeps a node's list of path points in step with the links the paths hold back to the node.
 * Adding records a pair and then links the path, while removing and clearing undo both sides.
 * Reads drop pairs whose path is gone before they look at the list, and destroying the node
 * unlinks it from the paths still alive.
 */
#include "engine/spline/junction_node.h"

#include <algorithm>

#include "engine/log/log.h"
#include "engine/scene/object.h"

namespace engine {

void JunctionNode::AddConnection(SplinePath& path, int pointIndex) {
  if (pointIndex < 0 || static_cast<size_t>(pointIndex) >= path.PointCount()) {
    log::Error("JunctionNode {}: path {} has no point {} (it has {}); not connected", GetObject().Name(),
               path.GetObject().Name(), pointIndex, path.PointCount());
    return;
  }
  if (HasConnection(path, pointIndex)) {
    log::Warning("JunctionNode {}: point {} of path {} is connected already", GetObject().Name(), pointIndex,
                 path.GetObject().Name());
    return;
  }
  connections_.push_back(JunctionConnection{Ref<SplinePath>(&path), pointIndex});
  path.LinkNode(pointIndex, *this);
}

void JunctionNode::RemoveConnection(SplinePath& path, int pointIndex) {
  std::erase_if(connections_, [&](const JunctionConnection& c) {
    return c.path.SameAs(&path) && c.pointIndex == pointIndex;
  });
  // Runs even when no pair matched above, so the path is asked to unlink in every case.
  path.UnlinkNode(*this, pointIndex);
}

void JunctionNode::ClearConnections() {
  for (const JunctionConnection& c : connections_)
    if (SplinePath* path = c.path.Get()) path->UnlinkNode(*this, c.pointIndex);
  connections_.clear();
}

bool JunctionNode::HasConnection(const SplinePath& path, int pointIndex) const {
  return std::any_of(connections_.begin(), connections_.end(), [&](const JunctionConnection& c) {
    return c.path.SameAs(&path) && c.pointIndex == pointIndex;
  });
}

// Const because connections_ is mutable. Dropping a pair shifts the later ones, so iterators into
// the list must not be kept across calls to Connections.
void JunctionNode::Prune() const {
  std::erase_if(connections_, [](const JunctionConnection& c) { return !c.path; });
}

const std::vector<JunctionConnection>& JunctionNode::Connections() const {
  Prune();
  return connections_;
}

JunctionConnection JunctionNode::FirstOtherThan(const SplinePath* current) const {
  for (const JunctionConnection& c : Connections())
    if (!c.path.SameAs(current)) return c;
  return {};
}

void JunctionNode::OnDestroy() { ClearConnections(); }

}  // namespace engine

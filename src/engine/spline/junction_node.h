// Junction nodes: join control points of several paths (typically the end of one path to the
// start of the next) so that path followers can hand over from one to another.
// May include the engine; never game/. State: a component; lives with its object (level lifetime).
#pragma once

#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/entity.h"
#include "engine/spline/spline_path.h"

namespace engine {

struct JunctionConnection {
  Ref<SplinePath> path;
  int pointIndex = 0;
};

class JunctionNode : public Component {
 public:
  // Links a control point of a path to this node. Logs and ignores a point index out of range
  // or a connection that exists already.
  void AddConnection(SplinePath& path, int pointIndex);
  void RemoveConnection(SplinePath& path, int pointIndex);
  void ClearConnections();
  bool HasConnection(const SplinePath& path, int pointIndex) const;
  // Live connections in the order they were added (connections to destroyed paths are
  // dropped first).
  const std::vector<JunctionConnection>& Connections() const;
  // The first connection on another path than `current`; null path when there is none.
  JunctionConnection FirstOtherThan(const SplinePath* current) const;

  void OnDestroy() override;

 private:
  void Prune() const;
  mutable std::vector<JunctionConnection> connections_;
};

}  // namespace engine

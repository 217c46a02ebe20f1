// Plain triangle-mesh data shared by mesh producers (path extruders) and consumers (the
// renderer, triangle-mesh floors in physics).
// May include the engine; never game/. State: a value type owned by its producer.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

// positions, normals and uvs are parallel arrays (one entry per vertex). Every three indices
// form a triangle (a, b, c) wound so that cross(b - a, c - a) points to the side its vertex
// normals face.
struct MeshData {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<uint32_t> indices;

  size_t VertexCount() const { return positions.size(); }
  size_t TriangleCount() const { return indices.size() / 3; }
  bool Empty() const { return indices.empty(); }
  void Clear() {
    positions.clear();
    normals.clear();
    uvs.clear();
    indices.clear();
  }
};

}  // namespace engine

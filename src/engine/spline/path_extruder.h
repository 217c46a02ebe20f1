// Path-mesh extruders: sweep 2D cross-sections along a spline path into triangle-mesh data
// (floors, rails, flight-path ribbons) for the renderer and physics floors.
// May include the engine; never game/.
// State: a component; its mesh is rebuilt when the path, the sections or the settings change, and
// lives with its object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/scene/entity.h"
#include "engine/spline/mesh_data.h"
#include "engine/spline/spline_path.h"

namespace engine {

// A cross-section vertex in the path's right/up plane: position.x to the right, position.y up;
// the normal in the same plane; u is the texture coordinate across the section.
struct SectionVertex {
  glm::vec2 position{0.0f};
  glm::vec2 normal{0.0f, 1.0f};
  float u = 0.0f;
};

// Consecutive vertices are joined into a strip; `closed` also joins the last to the first.
// Repeat a vertex with another normal for a hard edge (zero-length edges make no faces).
struct CrossSection {
  std::string name;
  std::vector<SectionVertex> vertices;
  bool closed = false;
};

// A channel is one group of sections; each section of it is swept along the whole path.
class ExtruderChannel {
 public:
  friend class PathExtruder;
  size_t MeshCount() const { return sections_.size(); }
  const CrossSection& GetMesh(size_t index) const { return sections_[index]; }
  void AddMesh(CrossSection section);
  // Logs and ignores an index out of range.
  void RemoveMesh(size_t index);
  void ClearMeshes();

 private:
  std::vector<CrossSection> sections_;
};

class PathExtruder : public Component {
 public:
  SplinePath* Path() const { return path_.Get(); }
  void SetPath(SplinePath* path);

  // Offset of every section in the sample's frame: x right, y up, z along the path.
  glm::vec3 Offset() const { return offset_; }
  void SetOffset(const glm::vec3& offset);
  // Path length between two rings of vertices (at least 0.01).
  float Spacing() const { return spacing_; }
  void SetSpacing(float spacing);
  // v texture coordinate per unit of path length.
  float VScale() const { return vScale_; }
  void SetVScale(float vScale);
  // Percent range of the path that is covered (clamped to 0..1, from <= to).
  void SetClipRange(double from, double to);

  size_t ChannelCount() const { return channels_.size(); }
  // Non-const access to a channel marks the mesh for a rebuild.
  ExtruderChannel& Channel(size_t index);
  const ExtruderChannel& Channel(size_t index) const;
  ExtruderChannel& AddChannel();

  // The mesh in this object's local space; rebuilt first if anything changed.
  const MeshData& Mesh();
  // Raised by every rebuild of the mesh.
  uint64_t MeshVersion() const { return meshVersion_; }
  void RebuildImmediate();

  void Update() override;

 private:
  bool NeedsRebuild() const;
  void Build();
  void SweepSection(const CrossSection& section, size_t rings, float span);

  Ref<SplinePath> path_;
  std::vector<ExtruderChannel> channels_;
  glm::vec3 offset_{0.0f};
  float spacing_ = 1.0f;
  float vScale_ = 1.0f;
  double clipFrom_ = 0.0;
  double clipTo_ = 1.0;
  MeshData mesh_;
  uint64_t meshVersion_ = 0;
  uint64_t builtPathVersion_ = 0;
  Ref<SplinePath> builtPath_;
  glm::mat4 builtMatrix_{0.0f};
  bool dirty_ = true;
  std::vector<SplineSample> rings_;
};

}  // namespace engine

/*
 * Sweeps cross-sections along a spline path and caches the result as one triangle mesh. Setters
 * and non-const channel access only mark the mesh dirty; Update and Mesh then compare the path,
 * its version and the object's matrix with those of the last build and rebuild on a difference.
 * Build samples the path into a shared list of rings, and SweepSection appends each section's
 * vertices ring by ring and joins neighbouring rings with triangles.
 */
#include "engine/spline/path_extruder.h"

#include <algorithm>
#include <cmath>

#include "engine/log/log.h"
#include "engine/scene/object.h"

namespace engine {

// ---- ExtruderChannel ----

void ExtruderChannel::AddMesh(CrossSection section) { sections_.push_back(std::move(section)); }

void ExtruderChannel::RemoveMesh(size_t index) {
  if (index >= sections_.size()) {
    log::Warning("Extruder channel has no mesh {} to remove (it has {})", index, sections_.size());
    return;
  }
  sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(index));
}

void ExtruderChannel::ClearMeshes() { sections_.clear(); }

// ---- PathExtruder ----

void PathExtruder::SetPath(SplinePath* path) {
  path_ = Ref<SplinePath>(path);
  dirty_ = true;
}

void PathExtruder::SetOffset(const glm::vec3& offset) {
  if (!std::isfinite(offset.x) || !std::isfinite(offset.y) || !std::isfinite(offset.z)) {
    log::Error("PathExtruder {}: offset is not a finite number; ignored", GetObject().Name());
    return;
  }
  offset_ = offset;
  dirty_ = true;
}

void PathExtruder::SetSpacing(float spacing) {
  if (!std::isfinite(spacing)) {
    log::Error("PathExtruder {}: spacing is not a finite number; ignored", GetObject().Name());
    return;
  }
  // The floor keeps the division in Build finite and bounds the ring count: a span of 100 gives
  // about 10001 rings at most.
  spacing_ = std::max(spacing, 0.01f);
  dirty_ = true;
}

void PathExtruder::SetVScale(float vScale) {
  if (!std::isfinite(vScale)) {
    log::Error("PathExtruder {}: v scale is not a finite number; ignored", GetObject().Name());
    return;
  }
  vScale_ = vScale;
  dirty_ = true;
}

void PathExtruder::SetClipRange(double from, double to) {
  // A non-finite end counts as 0 before the ends are ordered: (0.8, 0.2) becomes 0.2..0.8, and
  // (0.25, NaN) becomes 0..0.25.
  auto clamp01 = [](double p) { return std::isfinite(p) ? std::clamp(p, 0.0, 1.0) : 0.0; };
  clipFrom_ = clamp01(from);
  clipTo_ = clamp01(to);
  if (clipFrom_ > clipTo_) std::swap(clipFrom_, clipTo_);
  dirty_ = true;
}

ExtruderChannel& PathExtruder::Channel(size_t index) {
  BR_ASSERT(index < channels_.size(), "PathExtruder::Channel index out of range; check ChannelCount or AddChannel first");
  // Channels cannot mark the extruder themselves, so handing out a writable reference counts as a
  // change. Fetch the channel again for later edits: a rebuild clears the mark, and AddChannel may
  // move the channels in memory.
  dirty_ = true;
  return channels_[index];
}

const ExtruderChannel& PathExtruder::Channel(size_t index) const {
  BR_ASSERT(index < channels_.size(), "PathExtruder::Channel index out of range; check ChannelCount or AddChannel first");
  return channels_[index];
}

ExtruderChannel& PathExtruder::AddChannel() {
  dirty_ = true;
  channels_.emplace_back();
  return channels_.back();
}

bool PathExtruder::NeedsRebuild() const {
  // The path itself is compared before its version, since two paths may carry equal version
  // numbers.
  if (dirty_ || !(builtPath_ == path_)) return true;
  const SplinePath* path = path_.Get();
  if (path && path->Version() != builtPathVersion_) return true;
  // Vertices are stored relative to this object, so moving it changes the mesh even when the path
  // stays put.
  return GetObject().LocalToWorld() != builtMatrix_;
}

const MeshData& PathExtruder::Mesh() {
  if (NeedsRebuild()) Build();
  return mesh_;
}

void PathExtruder::RebuildImmediate() {
  // The path goes first so that Build samples its new shape.
  if (SplinePath* path = path_.Get()) path->RebuildImmediate();
  Build();
}

void PathExtruder::Update() {
  if (NeedsRebuild()) Build();
}

void PathExtruder::Build() {
  // The built state is recorded before the early returns below, so an empty result also counts as
  // built and is not redone on each Update.
  dirty_ = false;
  builtPath_ = path_;
  builtMatrix_ = GetObject().LocalToWorld();
  ++meshVersion_;
  mesh_.Clear();
  const SplinePath* path = path_.Get();
  builtPathVersion_ = path ? path->Version() : 0;
  if (!path || path->PointCount() < 2) return;

  const float length = path->Length();
  const float start = static_cast<float>(clipFrom_) * length;
  const float span = static_cast<float>(clipTo_ - clipFrom_) * length;
  if (span <= 0.0f) return;
  // Rounding up makes spacing an upper limit on the gap: span 10 with spacing 3 gives 4 gaps, so 5
  // rings 2.5 apart.
  const size_t rings = std::max<size_t>(2, static_cast<size_t>(std::ceil(span / spacing_)) + 1);
  rings_.resize(rings);
  for (size_t k = 0; k < rings; ++k) {
    // The z offset slides rings along the path and the clamp stops them at its ends. With length
    // 10, 5 rings and offset 3, the distances are 3, 5.5, 8, 10 and 10.
    const float d = std::clamp(start + span * static_cast<float>(k) / static_cast<float>(rings - 1) + offset_.z,
                               0.0f, length);
    path->Evaluate(static_cast<double>(d) / length, rings_[k]);
  }

  size_t vertices = 0, triangles = 0;
  for (const ExtruderChannel& channel : channels_)
    for (const CrossSection& section : channel.sections_) {
      vertices += section.vertices.size() * rings;
      // Two triangles per edge and ring gap, counting an edge for each vertex; open sections need
      // fewer, so this is an upper bound.
      triangles += section.vertices.size() * 2 * (rings - 1);
    }
  mesh_.positions.reserve(vertices);
  mesh_.normals.reserve(vertices);
  mesh_.uvs.reserve(vertices);
  mesh_.indices.reserve(triangles * 3);
  for (const ExtruderChannel& channel : channels_)
    for (const CrossSection& section : channel.sections_) SweepSection(section, rings, span);
}

void PathExtruder::SweepSection(const CrossSection& section, size_t rings, float span) {
  const size_t count = section.vertices.size();
  if (count < 2) return;
  // World to this object's space; normals go through the transpose of the forward linear map.
  const glm::mat4& toWorld = GetObject().LocalToWorld();
  const glm::mat4 toLocal = glm::inverse(toWorld);
  const glm::mat3 normalToLocal = glm::transpose(glm::mat3(toWorld));
  const bool mirrored = glm::determinant(glm::mat3(toWorld)) < 0.0f;

  // Sections share the mesh arrays, so indices start after the vertices already there.
  const uint32_t base = static_cast<uint32_t>(mesh_.positions.size());
  for (size_t k = 0; k < rings; ++k) {
    const SplineSample& s = rings_[k];
    const float v = span * static_cast<float>(k) / static_cast<float>(rings - 1) * vScale_;
    for (const SectionVertex& sv : section.vertices) {
      // The sample's size scales the section but not the offset.
      const glm::vec3 world = s.position + s.right * (offset_.x + sv.position.x * s.size) +
                              s.up * (offset_.y + sv.position.y * s.size);
      glm::vec3 n = normalToLocal * (s.right * sv.normal.x + s.up * sv.normal.y);
      const float n2 = glm::dot(n, n);
      // A normal too short to normalise falls back to the path's up direction.
      n = n2 > 1e-12f ? n / std::sqrt(n2) : normalToLocal * s.up;
      mesh_.positions.push_back(glm::vec3(toLocal * glm::vec4(world, 1.0f)));
      mesh_.normals.push_back(n);
      mesh_.uvs.push_back(glm::vec2(sv.u, v));
    }
  }

  // In a closed section of 4 vertices, the extra edge joins vertex 3 to vertex 0 through the
  // modulo.
  const size_t edges = section.closed ? count : count - 1;
  for (size_t e = 0; e < edges; ++e) {
    const size_t i0 = e, i1 = (e + 1) % count;
    const SectionVertex& a = section.vertices[i0];
    const SectionVertex& b = section.vertices[i1];
    const glm::vec2 edge = b.position - a.position;
    if (glm::dot(edge, edge) < 1e-12f) continue;  // a hard-edge seam
    // Sweeping the edge forward gives the face normal (edge.y, -edge.x) in the right/up plane;
    // wind each quad so its face agrees with the vertex normals of the edge.
    bool flip = glm::dot(glm::vec2(edge.y, -edge.x), a.normal + b.normal) < 0.0f;
    // An edge running right, (1, 0), has face normal (0, -1); with both vertex normals (0, 1) the
    // dot product is -2, so it flips. A mirroring matrix reverses the winding in local space,
    // which toggles the choice.
    if (mirrored) flip = !flip;
    for (size_t k = 0; k + 1 < rings; ++k) {
      // With base 0, 4 vertices per ring and k = 1, edge 1 to 2 gives p = 5, q = 6, pNext = 9 and
      // qNext = 10.
      const uint32_t r0 = base + static_cast<uint32_t>(k * count), r1 = r0 + static_cast<uint32_t>(count);
      const uint32_t p = r0 + static_cast<uint32_t>(i0), q = r0 + static_cast<uint32_t>(i1);
      const uint32_t pNext = r1 + static_cast<uint32_t>(i0), qNext = r1 + static_cast<uint32_t>(i1);
      if (!flip) mesh_.indices.insert(mesh_.indices.end(), {p, q, pNext, q, qNext, pNext});
      else mesh_.indices.insert(mesh_.indices.end(), {p, pNext, q, q, pNext, qNext});
    }
  }
}

}  // namespace engine

// GPU meshes and the instanced batches: one slot per mesh, texture and blend kind, ordered for
// drawing, packed into the one instance buffer and drawn one call each.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/log/log.h"
#include "engine/render/gl.h"
#include "engine/render/renderer_impl.h"
#include "engine/spline/mesh_data.h"

namespace engine {

void UploadMesh(GpuMesh& g, const MeshData& m, GLuint instanceVbo) {
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  std::vector<MeshVertex> v(m.positions.size());
  glm::vec3 lo(0.0f), hi(0.0f);
  for (size_t i = 0; i < v.size(); ++i) {
    v[i].position = m.positions[i];
    v[i].normal = i < m.normals.size() ? m.normals[i] : glm::vec3(0, 1, 0);
    v[i].uv = i < m.uvs.size() ? m.uvs[i] : glm::vec2(0.0f);
    lo = i ? glm::min(lo, m.positions[i]) : m.positions[i];
    hi = i ? glm::max(hi, m.positions[i]) : m.positions[i];
  }
  // Indices past the vertex list would read outside the buffer on some drivers.
  std::vector<uint32_t> idx;
  idx.reserve(m.indices.size());
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
    if (m.indices[i] < v.size() && m.indices[i + 1] < v.size() && m.indices[i + 2] < v.size())
      idx.insert(idx.end(), {m.indices[i], m.indices[i + 1], m.indices[i + 2]});
  if (idx.size() != m.indices.size() - m.indices.size() % 3 || m.indices.size() % 3)
    log::Warning("Mesh: dropped triangles whose indices are past its {} vertices", v.size());
  g.halfExtents = (hi - lo) * 0.5f;
  g.centre = (hi + lo) * 0.5f;
  g.indexCount = static_cast<GLsizei>(idx.size());
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(MeshVertex)), v.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
               GL_STATIC_DRAW);
  // Instance attributes come from the shared per-frame buffer; the offset is set per batch.
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  for (GLuint a = 3; a <= 8; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
}

const GpuMesh* Renderer::Impl::MeshFor(const MeshRenderer& r) {
  if (r.primitive != Primitive::Custom) return &primitives[static_cast<int>(r.primitive)];
  if (!r.mesh || r.mesh->Empty()) return nullptr;
  CustomMesh& e = custom[r.mesh.get()];
  // A new mesh at the address of a freed one, or changed contents: upload again.
  if (e.data.lock() != r.mesh || e.version != r.meshVersion || !e.gpu.vao) {
    e.data = r.mesh;
    e.version = r.meshVersion;
    UploadMesh(e.gpu, *r.mesh, instanceVbo);
  }
  return &e.gpu;
}

void Renderer::Impl::PurgeCustom() {
  for (auto it = custom.begin(); it != custom.end();) {
    if (it->second.data.expired()) {
      it->second.gpu.Release();
      it = custom.erase(it);
    } else {
      ++it;
    }
  }
}

MeshBatch& Renderer::Impl::BatchFor(const BatchKey& key) {
  auto [it, inserted] = batchIndex.try_emplace(key, batches.size());
  if (inserted) {
    batches.emplace_back();
    batches.back().key = key;
  }
  MeshBatch& b = batches[it->second];
  if (b.frame != frameStamp) {
    b.frame = frameStamp;
    b.instances.clear();
    active.push_back(it->second);
  }
  return b;
}

// Opaque batches first, then transparent ones far to near (and far to near inside each).
void Renderer::Impl::OrderBatches() {
  order.clear();
  for (size_t i : active) {
    MeshBatch& b = batches[i];
    b.rank = order.size();
    if (b.key.transparent) {
      auto depthOf = [&](const MeshInstance& in) { return glm::dot(glm::vec3(in.model[3]) - cam.position, camForward); };
      std::sort(b.instances.begin(), b.instances.end(),
                [&](const MeshInstance& a, const MeshInstance& c) { return depthOf(a) > depthOf(c); });
      b.depth = depthOf(b.instances.front());
    }
    order.push_back(i);
  }
  // Stable by rank, without the buffer a stable sort would allocate every frame.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const MeshBatch &x = batches[a], &y = batches[b];
    if (x.key.transparent != y.key.transparent) return !x.key.transparent;
    if (x.key.transparent && x.depth != y.depth) return x.depth > y.depth;
    return x.rank < y.rank;
  });
}

// Every ordered batch's instances into the one instance buffer; `firsts` keeps where each starts.
void Renderer::Impl::UploadInstances() {
  packed.clear();
  firsts.resize(order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    firsts[k] = packed.size();
    const auto& inst = batches[order[k]].instances;
    packed.insert(packed.end(), inst.begin(), inst.end());
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.size() * sizeof(MeshInstance)), packed.data(),
               GL_STREAM_DRAW);
}

// One instanced draw of the k-th ordered batch. The instance attributes point into whatever
// buffer is bound to GL_ARRAY_BUFFER, which must be the instance buffer.
void Renderer::Impl::DrawBatch(size_t k, GLint hasTex) {
  const MeshBatch& b = batches[order[k]];
  if (b.instances.empty()) return;
  glFrontFace(b.key.mirrored ? GL_CCW : GL_CW);
  glBindTexture(GL_TEXTURE_2D, b.key.texture ? b.key.texture : white);
  glUniform1f(hasTex, b.key.texture ? 1.0f : 0.0f);
  glBindVertexArray(b.key.mesh->vao);
  const size_t base = firsts[k] * sizeof(MeshInstance);
  for (GLuint c = 0; c < 4; ++c)
    glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                          reinterpret_cast<void*>(base + offsetof(MeshInstance, model) + c * sizeof(glm::vec4)));
  glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                        reinterpret_cast<void*>(base + offsetof(MeshInstance, color)));
  glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                        reinterpret_cast<void*>(base + offsetof(MeshInstance, params)));
  glDrawElementsInstanced(GL_TRIANGLES, b.key.mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                          static_cast<GLsizei>(b.instances.size()));
}

}  // namespace engine

// The renderer's GPU side, private to src/engine/render: the per-frame buffers, the batches and
// the GL objects behind Renderer (render.h).
//
// Where things live:
//   renderer_impl.h          the internal types and Renderer::Impl (this file)
//   renderer.cpp             construction, vertex layouts, textures, the render phase's order
//   renderer_batches.cpp     GPU meshes, batch slots, their order and the instanced draws
//   renderer_collect.cpp     Collect: camera, meshes, shadows, 3D text and lines, CPU only
//   renderer_scene_pass.cpp  the 3D scene's GL passes: sky, opaque, shadows, transparent, lines, text
//   renderer_ui_pass.cpp     the font atlas and the canvas over the picture
//   render_target.cpp        offscreen targets and the scaled scene's target
// GL stays inside these files; render.h never sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/lines/line_mesh.h"
#include "engine/render/gl.h"
#include "engine/render/render.h"
#include "engine/spline/mesh_data.h"

namespace engine {

struct MeshVertex {
  glm::vec3 position, normal;
  glm::vec2 uv;
};

struct MeshInstance {
  glm::mat4 model;
  glm::vec4 color;
  glm::vec4 params;  // x: emission
};

struct ShadowInstance {
  glm::vec4 centre;  // xyz, radius
  float alpha;
};

struct TextVertex {
  glm::vec3 position;
  glm::vec2 uv;
  glm::vec4 color;
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  glm::vec3 halfExtents{0.5f};
  glm::vec3 centre{0.0f};
  void Release() {
    if (vao) glDeleteVertexArrays(1, &vao);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ibo) glDeleteBuffers(1, &ibo);
    vao = vbo = ibo = 0;
    indexCount = 0;
  }
};

// Uploads `m` into `g` (made on first use), with the instance attributes on `instanceVbo`.
void UploadMesh(GpuMesh& g, const MeshData& m, GLuint instanceVbo);

struct BatchKey {
  const GpuMesh* mesh;
  GLuint texture;
  bool transparent;
  bool mirrored;
  bool operator==(const BatchKey&) const = default;
};
struct BatchKeyHash {
  size_t operator()(const BatchKey& k) const {
    return std::hash<const void*>()(k.mesh) ^ (size_t(k.texture) * 0x9E3779B97F4A7C15ull) ^ (k.transparent << 1) ^
           k.mirrored;
  }
};

struct MeshBatch {
  BatchKey key{};
  std::vector<MeshInstance> instances;
  float depth = 0.0f;  // transparent ones: farthest first
  uint64_t frame = 0;  // the frame that last used it
  size_t rank = 0;     // its place among this frame's batches, before ordering
};

// A range of the frame's line vertices drawn with one texture.
struct LineDraw {
  size_t first = 0, count = 0;
  GLuint texture = 0;
};

struct CustomMesh {
  std::weak_ptr<const MeshData> data;
  uint32_t version = 0;
  GpuMesh gpu;
};

struct Renderer::Impl {
  gl::Program mesh, sky, shadow, text, ui, line;
  GpuMesh primitives[static_cast<int>(Primitive::Custom)];
  std::unordered_map<const MeshData*, CustomMesh> custom;
  std::unordered_map<std::string, GLuint> textures;
  std::vector<std::string> missingTextures;
  GLuint white = 0, fontTex = 0;
  uint32_t fontVersion = 0;
  GLuint instanceVbo = 0;
  GLuint emptyVao = 0;
  GLuint shadowVao = 0, shadowQuad = 0, shadowVbo = 0;
  GLuint textVao = 0, textVbo = 0;
  GLuint uiVao = 0, uiVbo = 0;
  GLuint lineVao = 0, lineVbo = 0;

  // Every batch key met so far keeps its slot, so a steady frame finds its batches without
  // allocating; `active` lists the slots this frame uses, in the order they were first used.
  std::unordered_map<BatchKey, size_t, BatchKeyHash> batchIndex;
  std::vector<MeshBatch> batches;
  std::vector<size_t> active;
  uint64_t frameStamp = 0;
  std::vector<size_t> order;
  std::vector<size_t> firsts;  // each ordered batch's first instance in `packed`
  std::vector<MeshInstance> packed;
  std::vector<ShadowInstance> shadows;
  std::vector<TextVertex> textVerts;
  std::vector<GlyphQuad> glyphs;
  LineTriangles lineTris;  // one line's triangles, by texture
  std::vector<LineVertex> lineVerts;
  std::vector<LineDraw> lineDraws;
  std::vector<std::string> missingCaps;
  RenderEnvironment env;
  RenderCamera cam;
  glm::vec3 camRight{1, 0, 0}, camUp{0, 1, 0}, camForward{0, 0, 1};

  // The registered texture of that name; 0 (and one warning per name) when there is none.
  GLuint Texture(const std::string& name);

  // Vertex layouts made once, by the constructor.
  void SetUpShadowQuad();
  void SetUpTextBuffer();
  void SetUpCanvasBuffer();
  void SetUpLineBuffer();

  // Batches and GPU meshes.
  MeshBatch& BatchFor(const BatchKey& key);
  const GpuMesh* MeshFor(const MeshRenderer& r);
  void OrderBatches();
  void UploadInstances();
  void DrawBatch(size_t k, GLint hasTex);
  // Frees the GPU meshes whose mesh data is gone.
  void PurgeCustom();

  // Collect's steps.
  void BeginFrame();
  // Points the camera; returns the view-projection matrix.
  glm::mat4 PlaceCamera(float aspect);
  void CollectMesh(const Object& o, const MeshRenderer& mr, const GroundProbe& probe, RenderStats& stats);
  void CollectText(const Object& o, const TextRenderer3D& tr, Font& font, RenderStats& stats);
  void CollectLine(const Line& line, const glm::mat4& viewProj, glm::vec2 viewport, RenderStats& stats);
  void AddLineDraw(const std::vector<LineVertex>& verts, const std::string& texture);
  const EndCap* CapOf(const Line& line);

  // Submit's steps.
  void ClearTarget(GLuint framebuffer, glm::ivec2 size) const;
  void DrawSky(const glm::mat4& viewProj);
  void UseMeshProgram(const glm::mat4& viewProj);
  size_t DrawOpaque(const glm::mat4& viewProj);
  void DrawShadows(const glm::mat4& viewProj, bool on);
  void DrawTransparent(size_t first);
  void SyncFont(const Font& font);
  void DrawText3D(const glm::mat4& viewProj);
  void DrawLines();
  void DrawCanvas(const Canvas& canvas);
  void StretchScene(GLuint from, glm::ivec2 fromSize, GLuint to, glm::ivec2 toSize) const;
};

}  // namespace engine

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/lines/line_mesh.h"
#include "engine/log/log.h"
#include "engine/render/gl.h"
#include "engine/render/primitives.h"
#include "engine/render/render.h"
#include "engine/render/shaders.h"
#include "engine/scene/object.h"
#include "engine/spline/mesh_data.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Render target

RenderTarget::~RenderTarget() { Release(); }

void RenderTarget::Release() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (color_) glDeleteRenderbuffers(1, &color_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  fbo_ = color_ = depth_ = 0;
  size_ = glm::ivec2(0);
}

bool RenderTarget::Create(int w, int h) {
  Release();
  if (w <= 0 || h <= 0) return false;
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glGenRenderbuffers(1, &color_);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    log::Error("Offscreen target of {} x {} is not complete on this driver", w, h);
    Release();
    return false;
  }
  size_ = {w, h};
  return true;
}

Image RenderTarget::ReadPixels() const {
  Image img;
  if (!fbo_) return img;
  img.Resize(size_.x, size_.y);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size_.x, size_.y, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // GL's first row is the bottom one.
  const size_t row = static_cast<size_t>(size_.x) * 4;
  std::vector<uint8_t> tmp(row);
  for (int y = 0; y < size_.y / 2; ++y) {
    uint8_t* a = &img.rgba[y * row];
    uint8_t* b = &img.rgba[(size_.y - 1 - y) * row];
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  return img;
}

// ---------------------------------------------------------------------------------------------
// Renderer internals

namespace {

struct Vertex {
  glm::vec3 position, normal;
  glm::vec2 uv;
};

struct Instance {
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

void Upload(GpuMesh& g, const MeshData& m, GLuint instanceVbo) {
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  std::vector<Vertex> v(m.positions.size());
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
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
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

struct Batch {
  BatchKey key{};
  std::vector<Instance> instances;
  float depth = 0.0f;  // transparent ones: farthest first
  uint64_t frame = 0;  // the frame that last used it
  size_t rank = 0;     // its place among this frame's batches, before ordering
};

// A range of the frame's line vertices drawn with one texture.
struct LineDraw {
  size_t first = 0, count = 0;
  GLuint texture = 0;
};

struct CustomEntry {
  std::weak_ptr<const MeshData> data;
  uint32_t version = 0;
  GpuMesh gpu;
};

}  // namespace

struct Renderer::Impl {
  gl::Program mesh, sky, shadow, text, ui, line;
  GpuMesh primitives[static_cast<int>(Primitive::Custom)];
  std::unordered_map<const MeshData*, CustomEntry> custom;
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
  std::vector<Batch> batches;
  std::vector<size_t> active;
  uint64_t frameStamp = 0;
  std::vector<size_t> order;
  std::vector<size_t> firsts;  // each ordered batch's first instance in `packed`
  std::vector<Instance> packed;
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

  GLuint Texture(const std::string& name) {
    if (name.empty()) return 0;
    auto it = textures.find(name);
    if (it != textures.end()) return it->second;
    if (std::find(missingTextures.begin(), missingTextures.end(), name) == missingTextures.end()) {
      missingTextures.push_back(name);
      log::Warning("Renderer: no texture named \"{}\"; drawing its colour only", name);
    }
    return 0;
  }

  Batch& BatchFor(const BatchKey& key) {
    auto [it, inserted] = batchIndex.try_emplace(key, batches.size());
    if (inserted) {
      batches.emplace_back();
      batches.back().key = key;
    }
    Batch& b = batches[it->second];
    if (b.frame != frameStamp) {
      b.frame = frameStamp;
      b.instances.clear();
      active.push_back(it->second);
    }
    return b;
  }

  const GpuMesh* MeshFor(const MeshRenderer& r) {
    if (r.primitive != Primitive::Custom) return &primitives[static_cast<int>(r.primitive)];
    if (!r.mesh || r.mesh->Empty()) return nullptr;
    CustomEntry& e = custom[r.mesh.get()];
    // A new mesh at the address of a freed one, or changed contents: upload again.
    if (e.data.lock() != r.mesh || e.version != r.meshVersion || !e.gpu.vao) {
      e.data = r.mesh;
      e.version = r.meshVersion;
      Upload(e.gpu, *r.mesh, instanceVbo);
    }
    return &e.gpu;
  }

  // Vertex layouts made once, by the constructor.
  void SetUpShadowQuad();
  void SetUpTextBuffer();
  void SetUpCanvasBuffer();
  void SetUpLineBuffer();

  // Collect's steps.
  void BeginFrame();
  // Points the camera; returns the view-projection matrix.
  glm::mat4 PlaceCamera(float aspect);
  void CollectMesh(const Object& o, const MeshRenderer& mr, const GroundProbe& probe, RenderStats& stats);
  void CollectText(const Object& o, const TextRenderer3D& tr, Font& font, RenderStats& stats);
  void CollectLine(const Line& line, const glm::mat4& viewProj, glm::vec2 viewport, RenderStats& stats);
  void AddLineDraw(const std::vector<LineVertex>& verts, const std::string& texture);
  const EndCap* CapOf(const Line& line);
  void OrderBatches();

  // Submit's steps.
  void ClearTarget(GLuint framebuffer, glm::ivec2 size) const;
  void DrawSky(const glm::mat4& viewProj);
  void UploadInstances();
  void UseMeshProgram(const glm::mat4& viewProj);
  void DrawBatch(size_t k, GLint hasTex);
  size_t DrawOpaque(const glm::mat4& viewProj);
  void DrawShadows(const glm::mat4& viewProj, bool on);
  void DrawTransparent(size_t first);
  void SyncFont(const Font& font);
  void DrawText3D(const glm::mat4& viewProj);
  void DrawLines();
  void DrawCanvas(const Canvas& canvas);
  void StretchScene(GLuint from, glm::ivec2 fromSize, GLuint to, glm::ivec2 toSize) const;

  void PurgeCustom() {
    for (auto it = custom.begin(); it != custom.end();) {
      if (it->second.data.expired()) {
        it->second.gpu.Release();
        it = custom.erase(it);
      } else {
        ++it;
      }
    }
  }
};

// ---------------------------------------------------------------------------------------------

// Shadow discs: one quad, instanced.
void Renderer::Impl::SetUpShadowQuad() {
  glGenVertexArrays(1, &shadowVao);
  glGenBuffers(1, &shadowQuad);
  glGenBuffers(1, &shadowVbo);
  glBindVertexArray(shadowVao);
  const float quad[12] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
  glBindBuffer(GL_ARRAY_BUFFER, shadowQuad);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, shadowVbo);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ShadowInstance), nullptr);
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(ShadowInstance),
                        reinterpret_cast<void*>(offsetof(ShadowInstance, alpha)));
  glVertexAttribDivisor(2, 1);
}

namespace {

// A float vertex attribute of a stream: where it binds, how many floats, where in the vertex.
struct Attribute {
  GLuint location;
  GLint floats;
  size_t offset;
};

// A vertex array over a new buffer of `stride`-byte vertices with these attributes.
void MakeVertexStream(GLuint& vao, GLuint& vbo, GLsizei stride, std::initializer_list<Attribute> attributes) {
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  for (const Attribute& a : attributes) {
    glEnableVertexAttribArray(a.location);
    glVertexAttribPointer(a.location, a.floats, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(a.offset));
  }
  glBindVertexArray(0);
}

}  // namespace

// 3D text: a stream of textured, coloured vertices.
void Renderer::Impl::SetUpTextBuffer() {
  MakeVertexStream(textVao, textVbo, sizeof(TextVertex),
                   {{0, 3, offsetof(TextVertex, position)}, {1, 2, offsetof(TextVertex, uv)}, {2, 4, offsetof(TextVertex, color)}});
}

// The canvas: its own vertex layout (canvas.h).
void Renderer::Impl::SetUpCanvasBuffer() {
  using UV = Canvas::Vertex;
  MakeVertexStream(uiVao, uiVbo, sizeof(UV),
                   {{0, 2, offsetof(UV, position)},
                    {1, 2, offsetof(UV, uv)},
                    {2, 4, offsetof(UV, color)},
                    {3, 2, offsetof(UV, local)},
                    {4, 4, offsetof(UV, shape)},
                    {5, 1, offsetof(UV, kind)}});
}

// Lines: clip-space vertices built on the CPU each frame.
void Renderer::Impl::SetUpLineBuffer() {
  MakeVertexStream(lineVao, lineVbo, sizeof(LineVertex),
                   {{0, 4, offsetof(LineVertex, clip)}, {1, 2, offsetof(LineVertex, uv)}, {2, 4, offsetof(LineVertex, color)}});
}

Renderer::Renderer(Scene& scene, const RendererOptions& options) : scene_(scene), impl_(std::make_unique<Impl>()), canvas_(&font_) {
  Impl& I = *impl_;
  ok_ = I.mesh.Build("mesh", shaders::kMeshVs, shaders::kMeshFs) &&
        I.sky.Build("sky", shaders::kSkyVs, shaders::kSkyFs) &&
        I.shadow.Build("shadow", shaders::kShadowVs, shaders::kShadowFs) &&
        I.text.Build("text", shaders::kTextVs, shaders::kTextFs) && I.ui.Build("ui", shaders::kUiVs, shaders::kUiFs) &&
        I.line.Build("line", shaders::kLineVs, shaders::kLineFs);

  glGenBuffers(1, &I.instanceVbo);
  for (int p = 0; p < static_cast<int>(Primitive::Custom); ++p)
    Upload(I.primitives[p], BuildPrimitiveMesh(static_cast<Primitive>(p)), I.instanceVbo);
  const uint8_t white[4] = {255, 255, 255, 255};
  I.white = gl::UploadTexture(0, 1, 1, white, false, false);
  glGenVertexArrays(1, &I.emptyVao);

  I.SetUpShadowQuad();
  I.SetUpTextBuffer();
  I.SetUpCanvasBuffer();
  I.SetUpLineBuffer();

  std::string error;
  if (!font_.Load(options.fontFile, error)) {
    log::Warning("Renderer: {}; texts are not drawn", error);
  } else {
    font_.Bake(options.assetsDir.empty() ? std::vector<uint32_t>{} : GameCharset(options.assetsDir));
  }
  canvas_.SetTargetSize(glm::vec2(targetSize_));
  if (glGetError() != GL_NO_ERROR) log::Warning("Renderer: the driver reported an error while setting up");
  if (!ok_) log::Error("Renderer: shaders failed to build; nothing is drawn");
  scene_.AddSystem(this);
}

Renderer::~Renderer() {
  scene_.RemoveSystem(this);
  Impl& I = *impl_;
  for (GpuMesh& m : I.primitives) m.Release();
  for (auto& [k, e] : I.custom) e.gpu.Release();
  for (auto& [k, t] : I.textures) glDeleteTextures(1, &t);
  GLuint tex[2] = {I.white, I.fontTex};
  glDeleteTextures(2, tex);
  GLuint bufs[6] = {I.instanceVbo, I.shadowQuad, I.shadowVbo, I.textVbo, I.uiVbo, I.lineVbo};
  glDeleteBuffers(6, bufs);
  GLuint vaos[5] = {I.emptyVao, I.shadowVao, I.textVao, I.uiVao, I.lineVao};
  glDeleteVertexArrays(5, vaos);
}

void Renderer::SetTargetSize(glm::ivec2 px) {
  if (px.x <= 0 || px.y <= 0) return;
  targetSize_ = px;
  canvas_.SetTargetSize(glm::vec2(px));
}

void Renderer::SetRenderScale(float scale) {
  renderScale_ = std::isfinite(scale) ? std::clamp(scale, kMinRenderScale, 1.0f) : 1.0f;
}

glm::ivec2 Renderer::SceneSize() const {
  if (renderScale_ >= 1.0f) return targetSize_;
  return glm::max(glm::ivec2(glm::round(glm::vec2(targetSize_) * renderScale_)), glm::ivec2(1));
}

void Renderer::SetTarget(RenderTarget* target) {
  target_ = target;
  if (target) SetTargetSize(target->Size());
}

void Renderer::RegisterTexture(const std::string& name, const Image& image) {
  if (name.empty() || name[0] == '#' || image.Empty()) {
    log::Warning("Renderer: texture \"{}\" not registered (empty name or image, or a reserved name)", name);
    return;
  }
  GLuint& t = impl_->textures[name];
  t = gl::UploadTexture(t, image.width, image.height, image.rgba.data(), false, true);
  std::erase(impl_->missingTextures, name);
}

bool Renderer::HasTexture(const std::string& name) const { return impl_->textures.count(name) != 0; }

void Renderer::OnComponentRemoved(Component&) {}

void Renderer::OnRender() {
  if (!drawing_) {
    canvas_.Clear();
    return;
  }
  Collect();
  Submit();
}

// ---- Collect: this frame's batches, shadows and 3D text, CPU only ----

namespace {

// The first active RenderSettings of the scene, or null.
const RenderSettings* ActiveSettings(Scene& scene) {
  RenderSettings* settings = scene.FindFirst<RenderSettings>();
  if (!settings || settings->IsActiveAndEnabled()) return settings;
  // Rare (a look switched off): look further rather than fall back to the defaults.
  for (RenderSettings* rs : scene.FindAll<RenderSettings>())
    if (rs->IsActiveAndEnabled()) return rs;
  return nullptr;
}

// A blob under the mesh box of `model`, fading as it lifts off the ground; none when the
// probe finds no ground or the mesh is too high.
std::optional<ShadowInstance> ShadowUnder(const glm::mat4& model, const GpuMesh& gm, const GroundProbe& probe) {
  // World bounds of the mesh box: centre and half extents along the world axes.
  const glm::vec3 c = glm::vec3(model * glm::vec4(gm.centre, 1.0f));
  const glm::mat3 m3(model);
  const glm::vec3 e =
      glm::abs(m3[0]) * gm.halfExtents.x + glm::abs(m3[1]) * gm.halfExtents.y + glm::abs(m3[2]) * gm.halfExtents.z;
  const float bottom = c.y - e.y;
  float ground = bottom;
  if (probe && !probe(glm::vec3(c.x, bottom + 0.05f, c.z), ground)) return std::nullopt;
  const float lift = std::max(bottom - ground, 0.0f);
  const float alpha = 0.42f * std::clamp(1.0f - lift / 6.0f, 0.0f, 1.0f);
  if (alpha <= 0.0f) return std::nullopt;
  const float radius = std::max(e.x, e.z) * (1.15f + lift * 0.05f);
  return ShadowInstance{glm::vec4(c.x, ground + 0.03f, c.z, radius), alpha};
}

}  // namespace

void Renderer::Impl::BeginFrame() {
  ++frameStamp;
  active.clear();
  shadows.clear();
  textVerts.clear();
  lineVerts.clear();
  lineDraws.clear();
}

glm::mat4 Renderer::Impl::PlaceCamera(float aspect) {
  glm::vec3 fwd = cam.target - cam.position;
  if (glm::dot(fwd, fwd) < 1e-10f) fwd = glm::vec3(0, 0, 1);
  fwd = glm::normalize(fwd);
  glm::vec3 up = glm::length(glm::cross(cam.up, fwd)) < 1e-5f ? glm::vec3(0, 0, 1) : cam.up;
  // Left-handed like the scene (+x right, +y up, +z forward).
  const glm::mat4 view = glm::lookAtLH(cam.position, cam.position + fwd, up);
  const float nearP = std::max(cam.nearPlane, 0.001f);
  const float farP = std::max(cam.farPlane, nearP * 2.0f);
  const float fov = glm::radians(std::clamp(cam.fovYDegrees, 1.0f, 170.0f));
  camForward = fwd;
  camRight = glm::normalize(glm::cross(up, fwd));
  camUp = glm::cross(fwd, camRight);
  return glm::perspectiveLH_NO(fov, aspect, nearP, farP) * view;
}

void Renderer::Impl::CollectMesh(const Object& o, const MeshRenderer& mr, const GroundProbe& probe,
                                 RenderStats& stats) {
  const GpuMesh* gm = MeshFor(mr);
  if (!gm || !gm->indexCount) return;
  glm::mat4 local = glm::translate(glm::mat4(1.0f), mr.offset) * glm::scale(glm::mat4(1.0f), mr.size);
  const glm::mat4 model = o.LocalToWorld() * local;
  const bool mirrored = glm::determinant(glm::mat3(model)) < 0.0f;
  const GLuint tex = Texture(mr.material.texture);
  const bool transparent = mr.material.transparent || mr.material.color.a < 0.999f;
  Batch& b = BatchFor({gm, tex, transparent, mirrored});
  b.instances.push_back({model, mr.material.color, glm::vec4(mr.material.emission, 0, 0, 0)});
  ++stats.meshRenderers;
  if (!mr.castShadow) return;
  if (std::optional<ShadowInstance> blob = ShadowUnder(model, *gm, probe)) shadows.push_back(*blob);
}

void Renderer::Impl::CollectText(const Object& o, const TextRenderer3D& tr, Font& font, RenderStats& stats) {
  if (tr.text.empty() || !font.Loaded() || tr.height <= 0.0f) return;
  glyphs.clear();
  const glm::vec2 block = font.Layout(tr.text, tr.height, TextAlign::Center, glyphs);
  const glm::vec3 origin = o.Position();
  glm::vec3 right, upv;
  if (tr.billboard) {
    right = camRight * o.LossyScale().x;
    upv = camUp * o.LossyScale().y;
  } else {
    right = o.TransformVector({1, 0, 0});
    upv = o.TransformVector({0, 1, 0});
  }
  const float lift = block.y * 0.5f;  // centre the block on the object
  for (const GlyphQuad& q : glyphs) {
    auto at = [&](float x, float y) { return origin + right * x + upv * (y + lift); };
    const TextVertex v[4] = {{at(q.min.x, q.min.y), q.uvMin, tr.color},
                             {at(q.max.x, q.min.y), {q.uvMax.x, q.uvMin.y}, tr.color},
                             {at(q.max.x, q.max.y), q.uvMax, tr.color},
                             {at(q.min.x, q.max.y), {q.uvMin.x, q.uvMax.y}, tr.color}};
    for (int k : {0, 1, 2, 0, 2, 3}) textVerts.push_back(v[k]);
    ++stats.textQuads;
  }
}

const EndCap* Renderer::Impl::CapOf(const Line& line) {
  if (line.endCap.empty()) return nullptr;
  if (const EndCap* cap = EndCaps::Find(line.endCap)) return cap;
  if (std::find(missingCaps.begin(), missingCaps.end(), line.endCap) == missingCaps.end()) {
    missingCaps.push_back(line.endCap);
    log::Warning("Renderer: line \"{}\" asks for the end cap \"{}\", which is not defined; drawn without it",
                 line.Name(), line.endCap);
  }
  return nullptr;
}

void Renderer::Impl::AddLineDraw(const std::vector<LineVertex>& verts, const std::string& texture) {
  if (verts.empty()) return;
  lineDraws.push_back({lineVerts.size(), verts.size(), Texture(texture)});
  lineVerts.insert(lineVerts.end(), verts.begin(), verts.end());
}

void Renderer::Impl::CollectLine(const Line& line, const glm::mat4& viewProj, glm::vec2 viewport, RenderStats& stats) {
  if (!line.Drawn()) return;
  const EndCap* cap = CapOf(line);
  lineTris.Clear();
  BuildLineTriangles({line.DrawnPoints(), line.widthPixels, line.color, cap, line.endCapColor}, viewProj, viewport,
                     lineTris);
  static const std::string kNone;
  AddLineDraw(lineTris.body, cap ? cap->lineTexture : kNone);
  if (cap) {
    AddLineDraw(lineTris.front, cap->frontTexture);
    AddLineDraw(lineTris.back, cap->backTexture);
  }
  ++stats.lines;
}

// Opaque batches first, then transparent ones far to near (and far to near inside each).
void Renderer::Impl::OrderBatches() {
  order.clear();
  for (size_t i : active) {
    Batch& b = batches[i];
    b.rank = order.size();
    if (b.key.transparent) {
      auto depthOf = [&](const Instance& in) { return glm::dot(glm::vec3(in.model[3]) - cam.position, camForward); };
      std::sort(b.instances.begin(), b.instances.end(),
                [&](const Instance& a, const Instance& c) { return depthOf(a) > depthOf(c); });
      b.depth = depthOf(b.instances.front());
    }
    order.push_back(i);
  }
  // Stable by rank, without the buffer a stable sort would allocate every frame.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const Batch &x = batches[a], &y = batches[b];
    if (x.key.transparent != y.key.transparent) return !x.key.transparent;
    if (x.key.transparent && x.depth != y.depth) return x.depth > y.depth;
    return x.rank < y.rank;
  });
}

void Renderer::Collect() {
  Impl& I = *impl_;
  I.BeginFrame();
  stats_ = {};
  // The scene's settings first, so billboards know the camera.
  const RenderSettings* settings = ActiveSettings(scene_);
  I.env = settings ? settings->environment : defaultEnvironment_;
  I.cam = settings ? settings->camera : defaultCamera_;
  const float aspect = static_cast<float>(targetSize_.x) / static_cast<float>(std::max(targetSize_.y, 1));
  viewProj_ = I.PlaceCamera(aspect);

  for (size_t r = 0; r < scene_.RootCount(); ++r) {
    scene_.Root(r).WalkPreOrder(false, [&](const Object& o) {
      for (size_t c = 0; c < o.ComponentCount(); ++c) {
        Component& comp = o.ComponentAt(c);
        if (!comp.Enabled() || comp.IsDestroyed()) continue;
        if (auto* mr = dynamic_cast<MeshRenderer*>(&comp)) I.CollectMesh(o, *mr, groundProbe_, stats_);
        else if (auto* tr = dynamic_cast<TextRenderer3D*>(&comp)) I.CollectText(o, *tr, font_, stats_);
        else if (auto* ln = dynamic_cast<Line*>(&comp)) I.CollectLine(*ln, viewProj_, glm::vec2(targetSize_), stats_);
      }
      return true;
    });
  }
  I.OrderBatches();
  stats_.batches = static_cast<uint32_t>(I.active.size());
  stats_.shadows = static_cast<uint32_t>(I.shadows.size());
}

// ---- Submit: the GL commands, in drawing order ----

void Renderer::Impl::ClearTarget(GLuint framebuffer, glm::ivec2 size) const {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, size.x, size.y);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(env.skyHorizon.r, env.skyHorizon.g, env.skyHorizon.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void Renderer::Impl::DrawSky(const glm::mat4& viewProj) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  sky.Use();
  glUniformMatrix4fv(sky.Uniform("uInvViewProj"), 1, GL_FALSE, &glm::inverse(viewProj)[0][0]);
  glUniform3fv(sky.Uniform("uCameraPos"), 1, &cam.position[0]);
  glUniform3fv(sky.Uniform("uSkyTop"), 1, &env.skyTop[0]);
  glUniform3fv(sky.Uniform("uSkyHorizon"), 1, &env.skyHorizon[0]);
  glUniform3fv(sky.Uniform("uFogColor"), 1, &env.fogColor[0]);
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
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
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.size() * sizeof(Instance)), packed.data(),
               GL_STREAM_DRAW);
}

void Renderer::Impl::UseMeshProgram(const glm::mat4& viewProj) {
  const glm::vec3 lightDir =
      glm::length(env.lightDirection) > 1e-6f ? glm::normalize(env.lightDirection) : glm::vec3(0, -1, 0);
  mesh.Use();
  glUniformMatrix4fv(mesh.Uniform("uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
  glUniform3fv(mesh.Uniform("uLightDir"), 1, &lightDir[0]);
  glUniform3fv(mesh.Uniform("uLightColor"), 1, &env.lightColor[0]);
  glUniform3fv(mesh.Uniform("uAmbient"), 1, &env.ambient[0]);
  glUniform3fv(mesh.Uniform("uSkyTop"), 1, &env.skyTop[0]);
  glUniform3fv(mesh.Uniform("uFogColor"), 1, &env.fogColor[0]);
  glUniform2f(mesh.Uniform("uFog"), env.fogStart, env.fogEnd);
  glUniform3fv(mesh.Uniform("uCameraPos"), 1, &cam.position[0]);
  glUniform1i(mesh.Uniform("uTex"), 0);
}

// One instanced draw of the k-th ordered batch. The instance attributes point into whatever
// buffer is bound to GL_ARRAY_BUFFER, which must be the instance buffer.
void Renderer::Impl::DrawBatch(size_t k, GLint hasTex) {
  const Batch& b = batches[order[k]];
  if (b.instances.empty()) return;
  glFrontFace(b.key.mirrored ? GL_CCW : GL_CW);
  glBindTexture(GL_TEXTURE_2D, b.key.texture ? b.key.texture : white);
  glUniform1f(hasTex, b.key.texture ? 1.0f : 0.0f);
  glBindVertexArray(b.key.mesh->vao);
  const size_t base = firsts[k] * sizeof(Instance);
  for (GLuint c = 0; c < 4; ++c)
    glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offsetof(Instance, model) + c * sizeof(glm::vec4)));
  glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                        reinterpret_cast<void*>(base + offsetof(Instance, color)));
  glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                        reinterpret_cast<void*>(base + offsetof(Instance, params)));
  glDrawElementsInstanced(GL_TRIANGLES, b.key.mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                          static_cast<GLsizei>(b.instances.size()));
}

// Draws the opaque batches and returns the index of the first transparent one.
size_t Renderer::Impl::DrawOpaque(const glm::mat4& viewProj) {
  UploadInstances();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  UseMeshProgram(viewProj);
  glActiveTexture(GL_TEXTURE0);
  const GLint hasTex = mesh.Uniform("uHasTex");
  size_t k = 0;
  for (; k < order.size() && !batches[order[k]].key.transparent; ++k) DrawBatch(k, hasTex);
  return k;
}

// Blob shadows lie on the opaque ground, under the transparent things. Leaves blending on and
// depth writes off for what follows.
void Renderer::Impl::DrawShadows(const glm::mat4& viewProj, bool on) {
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  if (!on || shadows.empty()) return;
  shadow.Use();
  glUniformMatrix4fv(shadow.Uniform("uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
  glBindVertexArray(shadowVao);
  glBindBuffer(GL_ARRAY_BUFFER, shadowVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shadows.size() * sizeof(ShadowInstance)), shadows.data(),
               GL_STREAM_DRAW);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -2.0f);
  glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(shadows.size()));
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void Renderer::Impl::DrawTransparent(size_t first) {
  if (first >= order.size()) return;
  glEnable(GL_CULL_FACE);
  mesh.Use();
  // The shadows bound their own buffer.
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  const GLint hasTex = mesh.Uniform("uHasTex");
  for (size_t k = first; k < order.size(); ++k) DrawBatch(k, hasTex);
  glDisable(GL_CULL_FACE);
}

// Uploads the font atlas when glyphs were added (3D text, or the canvas).
void Renderer::Impl::SyncFont(const Font& font) {
  if (!font.Loaded() || font.Version() == fontVersion) return;
  fontTex = gl::UploadTexture(fontTex, font.AtlasWidth(), font.AtlasHeight(), font.AtlasPixels().data(), true, true);
  fontVersion = font.Version();
}

void Renderer::Impl::DrawText3D(const glm::mat4& viewProj) {
  if (textVerts.empty()) return;
  text.Use();
  glUniformMatrix4fv(text.Uniform("uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
  glUniform1i(text.Uniform("uTex"), 0);
  glBindTexture(GL_TEXTURE_2D, fontTex);
  glBindVertexArray(textVao);
  glBindBuffer(GL_ARRAY_BUFFER, textVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(textVerts.size() * sizeof(TextVertex)), textVerts.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(textVerts.size()));
}

// Over the scene's surfaces (depth-tested, not written), under its 3D text.
void Renderer::Impl::DrawLines() {
  if (lineDraws.empty()) return;
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  line.Use();
  glUniform1i(line.Uniform("uTex"), 0);
  glBindVertexArray(lineVao);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lineVerts.size() * sizeof(LineVertex)), lineVerts.data(),
               GL_STREAM_DRAW);
  for (const LineDraw& d : lineDraws) {
    glBindTexture(GL_TEXTURE_2D, d.texture ? d.texture : white);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(d.first), static_cast<GLsizei>(d.count));
  }
}

// The scaled scene over the whole picture, filtered; the canvas then draws on top at full size.
void Renderer::Impl::StretchScene(GLuint from, glm::ivec2 fromSize, GLuint to, glm::ivec2 toSize) const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  glBlitFramebuffer(0, 0, fromSize.x, fromSize.y, 0, 0, toSize.x, toSize.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, to);
  glViewport(0, 0, toSize.x, toSize.y);
}

void Renderer::Impl::DrawCanvas(const Canvas& canvas) {
  const auto& verts = canvas.Vertices();
  if (verts.empty()) return;
  glDisable(GL_DEPTH_TEST);
  ui.Use();
  glUniform2fv(ui.Uniform("uCanvasSize"), 1, &canvas.Size()[0]);
  glUniform1f(ui.Uniform("uPixel"), 1.0f / canvas.Scale());
  glUniform1i(ui.Uniform("uTex"), 0);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(Canvas::Vertex)), verts.data(),
               GL_STREAM_DRAW);
  glEnable(GL_SCISSOR_TEST);
  for (const Canvas::Batch& b : canvas.Batches()) {
    if (!b.count) continue;
    const GLuint tex = b.texture.empty() ? white : b.texture == "#font" ? fontTex : Texture(b.texture);
    glBindTexture(GL_TEXTURE_2D, tex ? tex : white);
    const glm::vec2 lo = glm::floor(canvas.CanvasToScreen(b.clip.min));
    const glm::vec2 hi = glm::ceil(canvas.CanvasToScreen(b.clip.max));
    glScissor(static_cast<GLint>(lo.x), static_cast<GLint>(lo.y), static_cast<GLsizei>(std::max(hi.x - lo.x, 0.0f)),
              static_cast<GLsizei>(std::max(hi.y - lo.y, 0.0f)));
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
  }
  glDisable(GL_SCISSOR_TEST);
}

// The scaled scene's target, made again only when its size changes. 0 when drawing straight
// into the picture (the scale is 1, or the driver refused the size).
unsigned Renderer::SceneFramebuffer() {
  const glm::ivec2 size = SceneSize();
  if (size == targetSize_) return 0;
  if (sceneTarget_.Size() != size) {
    if (size == refusedSceneSize_) return 0;  // asked once already; not again every frame
    ++sceneTargetAllocations_;
    if (!sceneTarget_.Create(size.x, size.y)) {
      refusedSceneSize_ = size;
      return 0;
    }
  }
  return sceneTarget_.Framebuffer();
}

void Renderer::Submit() {
  Impl& I = *impl_;
  if (!ok_) {
    canvas_.Clear();  // UI code keeps drawing into it every frame
    return;
  }
  const GLuint picture = target_ ? target_->Framebuffer() : 0;
  const GLuint scaled = SceneFramebuffer();
  I.ClearTarget(scaled ? scaled : picture, scaled ? sceneTarget_.Size() : targetSize_);
  I.DrawSky(viewProj_);
  const size_t firstTransparent = I.DrawOpaque(viewProj_);
  I.DrawShadows(viewProj_, blobShadows_);
  I.DrawTransparent(firstTransparent);
  I.DrawLines();
  I.SyncFont(font_);
  I.DrawText3D(viewProj_);
  if (scaled) I.StretchScene(scaled, sceneTarget_.Size(), picture, targetSize_);

  if (uiCallback_) uiCallback_(canvas_);
  I.SyncFont(font_);  // the canvas may have laid out new glyphs
  stats_.uiVertices = static_cast<uint32_t>(canvas_.Vertices().size());
  I.DrawCanvas(canvas_);
  canvas_.Clear();
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  I.PurgeCustom();
}

}  // namespace engine

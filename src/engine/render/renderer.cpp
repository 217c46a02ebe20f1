// Construction, the vertex layouts, textures and the order of the render phase (renderer_impl.h
// lists where the rest lives).
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/render/gl.h"
#include "engine/render/primitives.h"
#include "engine/render/render.h"
#include "engine/render/renderer_impl.h"
#include "engine/render/shaders.h"

namespace engine {

// Shadow discs: one quad, instanced.
void Renderer::Impl::SetUpShadowQuad() {
  glGenVertexArrays(1, &shadowVao);
  glGenBuffers(1, &shadowQuad);
  glGenBuffers(1, &shadowVbo);
  glBindVertexArray(shadowVao);
  // Two triangles covering the square from -1 to 1, so a corner times the instance's radius gives
  // a point of the disc's square.
  const float quad[12] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
  glBindBuffer(GL_ARRAY_BUFFER, shadowQuad);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  // glVertexAttribPointer captures the buffer bound at the time of the call, so the instance
  // buffer has to be bound before attributes 1 and 2 are described.
  glBindBuffer(GL_ARRAY_BUFFER, shadowVbo);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ShadowInstance), nullptr);
  // A divisor of 1 advances the attribute once per instance, so all six corners share one centre
  // and radius.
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
  // The vertex array stays bound through the loop, since it is what records each enable and
  // pointer.
  for (const Attribute& a : attributes) {
    glEnableVertexAttribArray(a.location);
    glVertexAttribPointer(a.location, a.floats, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(a.offset));
  }
  // Unbound so that later attribute calls cannot alter this layout by accident.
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

// Needs a current GL context. Failed shaders or a missing font do not stop construction: the first
// clears ok_, which makes Submit draw nothing, and the second only costs the texts.
Renderer::Renderer(Scene& scene, const RendererOptions& options) : scene_(scene), impl_(std::make_unique<Impl>()), canvas_(&font_) {
  Impl& I = *impl_;
  // The && chain stops at the first program that fails, so the ones after it are not built either.
  ok_ = I.mesh.Build("mesh", shaders::kMeshVs, shaders::kMeshFs) &&
        I.sky.Build("sky", shaders::kSkyVs, shaders::kSkyFs) &&
        I.shadow.Build("shadow", shaders::kShadowVs, shaders::kShadowFs) &&
        I.text.Build("text", shaders::kTextVs, shaders::kTextFs) && I.ui.Build("ui", shaders::kUiVs, shaders::kUiFs) &&
        I.line.Build("line", shaders::kLineVs, shaders::kLineFs);

  // Made before the meshes because UploadMesh gets the buffer's name by value and binds it.
  glGenBuffers(1, &I.instanceVbo);
  // Custom ends the enum and has no built-in shape. The slot index is the enum value, which
  // MeshFor relies on, so a new primitive goes before Custom.
  for (int p = 0; p < static_cast<int>(Primitive::Custom); ++p)
    UploadMesh(I.primitives[p], BuildPrimitiveMesh(static_cast<Primitive>(p)), I.instanceVbo);
  // DrawBatch binds this single white texel for batches without a texture.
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
    const std::vector<uint32_t> charset = options.assetsDir.empty() ? std::vector<uint32_t>{} : GameCharset(options.assetsDir);
    if (options.bakedDir.empty())
      font_.Bake(charset);
    else
      BakeWithBakedFields(font_, charset, std::filesystem::path(options.bakedDir) / kBakedGlyphsFile);
  }
  canvas_.SetTargetSize(glm::vec2(targetSize_));
  // glGetError reports any error recorded since it was last read, so this one check covers the
  // whole setup above.
  if (glGetError() != GL_NO_ERROR) log::Warning("Renderer: the driver reported an error while setting up");
  if (!ok_) log::Error("Renderer: shaders failed to build; nothing is drawn");
  // Registered last, once everything the render phase uses exists; the destructor unregisters
  // first for the same reason.
  scene_.AddSystem(this);
}

Renderer::~Renderer() {
  scene_.RemoveSystem(this);
  Impl& I = *impl_;
  for (GpuMesh& m : I.primitives) m.Release();
  for (auto& [k, e] : I.custom) e.gpu.Release();
  for (auto& [k, t] : I.textures) glDeleteTextures(1, &t);
  // GL ignores the name 0 when deleting, so a texture that was never made needs no check here.
  GLuint tex[2] = {I.white, I.fontTex};
  glDeleteTextures(2, tex);
  GLuint bufs[6] = {I.instanceVbo, I.shadowQuad, I.shadowVbo, I.textVbo, I.uiVbo, I.lineVbo};
  glDeleteBuffers(6, bufs);
  GLuint vaos[5] = {I.emptyVao, I.shadowVao, I.textVao, I.uiVao, I.lineVao};
  glDeleteVertexArrays(5, vaos);
}

// An empty size is ignored and the previous one kept, so the scene and the canvas never work with
// a zero extent from here.
void Renderer::SetTargetSize(glm::ivec2 px) {
  if (px.x <= 0 || px.y <= 0) return;
  targetSize_ = px;
  canvas_.SetTargetSize(glm::vec2(px));
}

// The target is borrowed, not owned, and must outlive its use here. Passing null goes back to
// framebuffer 0 but keeps the last size until SetTargetSize is called.
void Renderer::SetTarget(RenderTarget* target) {
  target_ = target;
  if (target) SetTargetSize(target->Size());
}

void Renderer::RegisterTexture(const std::string& name, const Image& image) {
  if (name.empty() || name[0] == '#' || image.Empty()) {
    log::Warning("Renderer: texture \"{}\" not registered (empty name or image, or a reserved name)", name);
    return;
  }
  // A new name starts at 0, which makes UploadTexture create a texture; a known name passes its
  // present one in. Either way the result is stored back under the name.
  GLuint& t = impl_->textures[name];
  t = gl::UploadTexture(t, image.width, image.height, image.rgba.data(), false, true);
  std::erase(impl_->missingTextures, name);
}

bool Renderer::HasTexture(const std::string& name) const { return impl_->textures.count(name) != 0; }

// Nothing to undo: Collect walks the scene afresh each frame and copies what it needs, and
// PurgeCustom drops custom meshes whose data has expired.
void Renderer::OnComponentRemoved(Component&) {}

void Renderer::OnRender() {
  // The canvas is emptied even when not drawing, or its vertices would pile up from frame to
  // frame.
  if (!drawing_) {
    canvas_.Clear();
    return;
  }
  Collect();
  Submit();
}

// Returns 0 for an empty or unknown name, which DrawBatch takes as colour only. An unknown name is
// remembered, so it is warned about once and not every frame.
GLuint Renderer::Impl::Texture(const std::string& name) {
  if (name.empty()) return 0;
  auto it = textures.find(name);
  if (it != textures.end()) return it->second;
  if (std::find(missingTextures.begin(), missingTextures.end(), name) == missingTextures.end()) {
    missingTextures.push_back(name);
    log::Warning("Renderer: no texture named \"{}\"; drawing its colour only", name);
  }
  return 0;
}

void Renderer::Submit() {
  Impl& I = *impl_;
  if (!ok_) {
    canvas_.Clear();  // UI code keeps drawing into it every frame
    return;
  }
  const GLuint picture = target_ ? target_->Framebuffer() : 0;
  // Asked before ClearTarget because making the target leaves framebuffer 0 bound. At a scale of
  // 0.75 a 1920 x 1080 picture gets a 1440 x 810 scene.
  const GLuint scaled = SceneFramebuffer();
  I.ClearTarget(scaled ? scaled : picture, scaled ? sceneTarget_.Size() : targetSize_);
  I.DrawSky(viewProj_);
  // OrderBatches puts opaque batches first, so one index splits the list. The shadows go between
  // the halves, letting transparent things blend over them.
  const size_t firstTransparent = I.DrawOpaque(viewProj_);
  I.DrawShadows(viewProj_, blobShadows_);
  I.DrawTransparent(firstTransparent);
  I.DrawLines();
  // Collect may have laid out new glyphs, so the font texture is brought up to date before the 3D
  // text samples it.
  I.SyncFont(font_);
  I.DrawText3D(viewProj_);
  // This also leaves the picture bound with a full-size viewport, which the canvas needs next.
  if (scaled) I.StretchScene(scaled, sceneTarget_.Size(), picture, targetSize_);

  if (uiCallback_) uiCallback_(canvas_);
  I.SyncFont(font_);  // the canvas may have laid out new glyphs
  stats_.uiVertices = static_cast<uint32_t>(canvas_.Vertices().size());
  I.DrawCanvas(canvas_);
  canvas_.Clear();
  // Depth writes must be back on before the next frame, since glClear obeys the depth mask and
  // would leave the old depth in place.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  // Kept until after the draws, because batch keys point at the GpuMesh entries that this may
  // erase.
  I.PurgeCustom();
}

}  // namespace engine

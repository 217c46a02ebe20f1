// The font atlas and the canvas, drawn over the finished scene at the picture's full size.
#include <algorithm>

#include "engine/render/gl.h"
#include "engine/render/renderer_impl.h"

namespace engine {

// Uploads the font atlas when glyphs were added (3D text, or the canvas).
void Renderer::Impl::SyncFont(const Font& font) {
  // The version changes with the atlas, so a frame without new glyphs costs one comparison.
  if (!font.Loaded() || font.Version() == fontVersion) return;
  fontTex = gl::UploadTexture(fontTex, font.AtlasWidth(), font.AtlasHeight(), font.AtlasPixels().data(), true, true);
  fontVersion = font.Version();
}

// Batches are drawn in the canvas's own order with no depth test, so later ones cover earlier
// ones. Blending must already be on, as it isn't set here.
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
    // An empty name means plain colour and "#font" the glyph atlas; other names are looked up, and
    // a failed lookup (0) falls back to white.
    const GLuint tex = b.texture.empty() ? white : b.texture == "#font" ? fontTex : Texture(b.texture);
    glBindTexture(GL_TEXTURE_2D, tex ? tex : white);
    // Rounds outwards to keep partly covered pixels: 10.4 to 20.2 becomes 10 to 21, a width of 11.
    // An inverted clip is held at size 0, since glScissor rejects negative sizes.
    const glm::vec2 lo = glm::floor(canvas.CanvasToScreen(b.clip.min));
    const glm::vec2 hi = glm::ceil(canvas.CanvasToScreen(b.clip.max));
    glScissor(static_cast<GLint>(lo.x), static_cast<GLint>(lo.y), static_cast<GLsizei>(std::max(hi.x - lo.x, 0.0f)),
              static_cast<GLsizei>(std::max(hi.y - lo.y, 0.0f)));
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
  }
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace engine

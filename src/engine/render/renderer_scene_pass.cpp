// Submit's 3D passes, in drawing order: clear, sky, opaque batches, blob shadows, transparent
// batches, lines, 3D text.
#include <cstddef>

#include "engine/render/gl.h"
#include "engine/render/renderer_impl.h"

namespace engine {

// Picks the framebuffer and viewport that the scene passes below draw into, as none of them sets
// either. The clear colour is the horizon colour of the sky.
void Renderer::Impl::ClearTarget(GLuint framebuffer, glm::ivec2 size) const {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, size.x, size.y);
  // glClear obeys the scissor box and the write masks, so these are reset first. DrawShadows
  // leaves depth writes off; without the reset the next clear would keep the old depth values.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(env.skyHorizon.r, env.skyHorizon.g, env.skyHorizon.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Alpha has its own factors so that the target's coverage adds up: alpha 0.5 over 1.0 gives 0.5
  // + 1.0 * 0.5 = 1.0, where GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Must come before the opaque batches, since it paints every pixel. With the depth test off GL
// writes no depth either, so the cleared depth stays as it was.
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
  // kSkyVs builds its three vertices from gl_VertexID, but a core profile still needs a vertex
  // array bound to draw.
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Uniforms stay with the program, so DrawTransparent can reuse these with a plain mesh.Use().
void Renderer::Impl::UseMeshProgram(const glm::mat4& viewProj) {
  // Normalizing a zero vector would give NaN, so a missing direction becomes light from straight
  // above.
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

// Draws the opaque batches and returns the index of the first transparent one.
size_t Renderer::Impl::DrawOpaque(const glm::mat4& viewProj) {
  // DrawTransparent uploads nothing itself, so it depends on this call having run in the same
  // frame.
  UploadInstances();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  UseMeshProgram(viewProj);
  glActiveTexture(GL_TEXTURE0);
  const GLint hasTex = mesh.Uniform("uHasTex");
  size_t k = 0;
  // Relies on the opaque batches standing first in `order`. With three opaque and two transparent
  // ones it returns 3; with no transparent ones it returns order.size(), and DrawTransparent has
  // nothing to do.
  for (; k < order.size() && !batches[order[k]].key.transparent; ++k) DrawBatch(k, hasTex);
  return k;
}

// Blob shadows lie on the opaque ground, under the transparent things. Leaves blending on and
// depth writes off for what follows.
void Renderer::Impl::DrawShadows(const glm::mat4& viewProj, bool on) {
  // Set ahead of the early return, so the later passes find the same state in a frame without
  // shadows.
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
  // Pulls the quads slightly towards the viewer in depth, so they don't flicker against ground at
  // the same height.
  glPolygonOffset(-1.0f, -2.0f);
  glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(shadows.size()));
  glDisable(GL_POLYGON_OFFSET_FILL);
}

// `first` is what DrawOpaque returned. Culling goes back on for the meshes and off again
// afterwards, because DrawText3D sets no cull state itself.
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

// Sets no depth, blend or cull state: it counts on the depth test from DrawOpaque and on the
// blending and read-only depth from DrawShadows.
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
  // One upload holds the vertices of all lines; each LineDraw then picks its range, counted in
  // vertices, not bytes.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lineVerts.size() * sizeof(LineVertex)), lineVerts.data(),
               GL_STREAM_DRAW);
  for (const LineDraw& d : lineDraws) {
    glBindTexture(GL_TEXTURE_2D, d.texture ? d.texture : white);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(d.first), static_cast<GLsizei>(d.count));
  }
}

}  // namespace engine

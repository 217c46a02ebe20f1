// Offscreen colour + depth targets, and the renderer's scaled scene drawn into one.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/log/log.h"
#include "engine/render/gl.h"
#include "engine/render/render.h"
#include "engine/render/renderer_impl.h"

namespace engine {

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
// The scaled scene

void Renderer::SetRenderScale(float scale) {
  renderScale_ = std::isfinite(scale) ? std::clamp(scale, kMinRenderScale, 1.0f) : 1.0f;
}

glm::ivec2 Renderer::SceneSize() const {
  if (renderScale_ >= 1.0f) return targetSize_;
  return glm::max(glm::ivec2(glm::round(glm::vec2(targetSize_) * renderScale_)), glm::ivec2(1));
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

// The scaled scene over the whole picture, filtered; the canvas then draws on top at full size.
void Renderer::Impl::StretchScene(GLuint from, glm::ivec2 fromSize, GLuint to, glm::ivec2 toSize) const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  glBlitFramebuffer(0, 0, fromSize.x, fromSize.y, 0, 0, toSize.x, toSize.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, to);
  glViewport(0, 0, toSize.x, toSize.y);
}

}  // namespace engine

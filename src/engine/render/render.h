// The renderer: a scene system that, in the render phase, walks the scene and draws every
// active MeshRenderer and TextRenderer3D (renderable.h) under the scene's RenderSettings —
// sky gradient, directional light with soft ambient, fog, blob shadows, instanced batches of
// equal mesh and texture — every drawn Line of the line service (engine/lines, widened to its
// pixel width for this frame's view), then the frame's 2D canvas (canvas.h) on top.
// May include the engine; never game/. GL through epoxy, in .cpp files and gl.h only.
// Needs a current OpenGL 3.3 core or ES 3.0 context (the platform module makes one). State: one
// renderer per scene and context, for the process; its GPU caches follow the meshes and textures
// the scene uses.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/canvas.h"
#include "engine/render/font.h"
#include "engine/render/image.h"
#include "engine/render/renderable.h"
#include "engine/scene/scene.h"

namespace engine {

// An offscreen colour + depth framebuffer (screenshots, tests, render scale).
class RenderTarget {
 public:
  RenderTarget() = default;
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;
  // (Re)creates the buffers; false when the driver refuses the size.
  bool Create(int width, int height);
  glm::ivec2 Size() const { return size_; }
  unsigned Framebuffer() const { return fbo_; }
  // Reads the colour buffer into an image (top row first).
  Image ReadPixels() const;

 private:
  void Release();
  unsigned fbo_ = 0, color_ = 0, depth_ = 0;
  glm::ivec2 size_{0};
};

struct RenderStats {
  uint32_t meshRenderers = 0;  // drawn this frame
  uint32_t batches = 0;        // instanced draw calls of meshes
  uint32_t shadows = 0;
  uint32_t textQuads = 0;
  uint32_t lines = 0;
  uint32_t uiVertices = 0;
};

// Where shadows fall: given a point, the height of the ground below it, or false for none.
using GroundProbe = std::function<bool(const glm::vec3& from, float& groundY)>;

// Where the renderer's text comes from.
struct RendererOptions {
  std::string fontFile = Font::DefaultPath();  // a .ttf/.ttc; texts are not drawn without it
  // The assets folder whose character set (GameCharset) is baked at start, so the first frame
  // showing a text does not stall; empty: ASCII only (other characters are baked when drawn).
  std::string assetsDir;
  // The folder of the build's baked files (BakedDir() for the game): the glyphs' distance fields
  // are read from there when they match the font; empty: always computed.
  std::string bakedDir;
};

class Renderer : public SceneSystem {
 public:
  // Registers with the scene. Builds shaders and meshes in the current context; Ok() tells
  // whether that worked (the reason is logged).
  explicit Renderer(Scene& scene, const RendererOptions& options = {});
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  bool Ok() const { return ok_; }
  Scene& GetScene() const { return scene_; }

  // The drawing target: the default framebuffer of `pixels` (a window's drawable size), or an
  // offscreen target (its own size). Also fits the canvas.
  void SetTargetSize(glm::ivec2 pixels);
  void SetTarget(RenderTarget* target);
  glm::ivec2 TargetSize() const { return targetSize_; }

  // The 3D scene is drawn at this fraction of the target's size into a target of its own and
  // stretched over the picture (linear filtering); the canvas is drawn after it at the full
  // size, so the UI stays sharp. 1 draws straight into the target. Clamped to
  // [kMinRenderScale, 1]; a value that is not finite counts as 1.
  static constexpr float kMinRenderScale = 0.25f;
  void SetRenderScale(float scale);
  float RenderScale() const { return renderScale_; }
  // The size the 3D scene is drawn at now.
  glm::ivec2 SceneSize() const;
  // Blob shadows drawn (the low quality level goes without).
  void SetBlobShadows(bool on) { blobShadows_ = on; }
  bool BlobShadows() const { return blobShadows_; }
  // How often the scaled scene's target was (re)made: once per new size, never per frame.
  uint32_t SceneTargetAllocations() const { return sceneTargetAllocations_; }

  // Used when the scene has no active RenderSettings.
  RenderEnvironment& DefaultEnvironment() { return defaultEnvironment_; }
  RenderCamera& DefaultCamera() { return defaultCamera_; }

  Canvas& Ui() { return canvas_; }
  Font& GetFont() { return font_; }
  // Called in every render phase right before the canvas is drawn (UI code draws here).
  void SetUiCallback(std::function<void(Canvas&)> cb) { uiCallback_ = std::move(cb); }
  void SetGroundProbe(GroundProbe probe) { groundProbe_ = std::move(probe); }

  // Named textures for materials and UI images.
  void RegisterTexture(const std::string& name, const Image& image);
  bool HasTexture(const std::string& name) const;

  // Off: the render phase does nothing (frames that only advance the scene).
  void SetDrawing(bool on) { drawing_ = on; }
  // The render phase: Collect then Submit. Split for benchmarks.
  void OnRender() override;
  // Walks the scene and builds this frame's batches (CPU only).
  void Collect();
  // Issues the GL commands of what Collect built, then the canvas.
  void Submit();
  const RenderStats& Stats() const { return stats_; }

  void OnComponentRemoved(Component& c) override;

  // The view-projection matrix of the last Collect (for picking and tests).
  const glm::mat4& ViewProjection() const { return viewProj_; }

 private:
  struct Impl;
  unsigned SceneFramebuffer();
  Scene& scene_;
  std::unique_ptr<Impl> impl_;
  bool ok_ = false;
  bool drawing_ = true;
  RenderTarget* target_ = nullptr;
  glm::ivec2 targetSize_{540, 960};
  float renderScale_ = 1.0f;
  bool blobShadows_ = true;
  RenderTarget sceneTarget_;  // the scaled scene, while the scale is below 1
  uint32_t sceneTargetAllocations_ = 0;
  glm::ivec2 refusedSceneSize_{0};  // a size the driver would not make
  RenderEnvironment defaultEnvironment_;
  RenderCamera defaultCamera_;
  Font font_;
  Canvas canvas_;
  std::function<void(Canvas&)> uiCallback_;
  GroundProbe groundProbe_;
  RenderStats stats_;
  glm::mat4 viewProj_{1.0f};
};

}  // namespace engine

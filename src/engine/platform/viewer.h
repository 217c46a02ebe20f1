// The scene viewer: builds a scene through a callback, then shows it with a camera gliding
// along a track from start to end (looping) — in a window, or offscreen for a PNG taken a
// given number of seconds along the glide. The game's level viewer builds levels through it.
// The picture replaces the file atomically: a failed write leaves the old file as it was.
// May include the engine; never game/. State: everything lives for one call.
#pragma once

#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/render.h"

namespace engine {

struct ViewerOptions {
  std::string screenshot;  // PNG path: render offscreen and write it; empty: open a window
  float seconds = 3.0f;    // screenshot: time along the glide
  glm::ivec2 size{540, 960};
  float glideSpeed = 14.0f;  // world units per second along the track
  RendererOptions renderer;  // font and character set
  float renderScale = 1.0f;  // the 3D scene's share of the picture's size (Renderer::SetRenderScale)
  // The window steps every frame by this much game time (a replay, made at a fixed step);
  // without it by the real time since the last frame.
  std::optional<float> fixedStep;
};

// What the scene builder hands back.
struct ViewerSetup {
  std::string title = "Bull Run";
  // The glide's path, start to end; empty when the scene moves its own camera.
  std::vector<glm::vec3> track;
  // Called before every frame (scripted input for a picture).
  std::function<void(Scene&)> beforeFrame;
  // What the builder made for the scene (services, the run's state); released last made
  // first, before the scene goes.
  std::vector<std::shared_ptr<void>> owned;
};

// Builds the scene; returns false with a one-line reason when it cannot.
using ViewerBuilder = std::function<bool(Scene& scene, Renderer& renderer, ViewerSetup& setup, std::string& error)>;

// Returns the process exit code (0 done, 1 failed; the reason is printed on stderr).
int RunSceneViewer(const ViewerOptions& options, const ViewerBuilder& build);

// The glide camera at `distance` along `track` (wrapping past the end): a little behind and
// above the track, looking ahead along it.
RenderCamera GlideCamera(const std::vector<glm::vec3>& track, float distance);
float TrackLength(const std::vector<glm::vec3>& track);

}  // namespace engine

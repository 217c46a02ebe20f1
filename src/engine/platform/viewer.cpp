/*
 * Runs a scene made by the caller's builder, either in a window until it closes or offscreen for
 * one PNG. Both paths first get a current GL context, then fill a session with scene, renderer
 * and, when the builder gave a track, a camera glide registered as a scene system. After that they
 * step frames through the session. The context has to outlive the session, whose teardown releases
 * GL objects.
 */
#include "engine/platform/viewer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/input/touch_input.h"
#include "engine/log/log.h"
#include "engine/platform/platform.h"
#include "engine/scene/scene.h"

namespace engine {

float TrackLength(const std::vector<glm::vec3>& track) {
  float len = 0.0f;
  for (size_t i = 1; i < track.size(); ++i) len += glm::distance(track[i - 1], track[i]);
  return len;
}

namespace {

// The point `d` units along the polyline, clamped to its ends.
glm::vec3 PointAt(const std::vector<glm::vec3>& track, float d) {
  // Walks the segments, using up d as it goes: with segments of 10 and 20, d = 15 leaves 5 for the
  // second and lands a quarter along it. The seg > 0 test keeps repeated points from dividing by
  // zero.
  if (track.empty()) return glm::vec3(0.0f);
  if (d <= 0.0f) return track.front();
  for (size_t i = 1; i < track.size(); ++i) {
    const float seg = glm::distance(track[i - 1], track[i]);
    if (d <= seg && seg > 0.0f) return glm::mix(track[i - 1], track[i], d / seg);
    d -= seg;
  }
  return track.back();
}

}  // namespace

RenderCamera GlideCamera(const std::vector<glm::vec3>& track, float distance) {
  RenderCamera cam;
  const float len = TrackLength(track);
  // An empty track, or one whose points all coincide, has no direction and would make fmod divide
  // by zero, so the camera gets a fixed pose.
  if (len <= 0.0f) {
    const glm::vec3 at = track.empty() ? glm::vec3(0.0f) : track.front();
    cam.position = at + glm::vec3(0, 7, -10);
    cam.target = at + glm::vec3(0, 1, 6);
    return cam;
  }
  // fmod keeps the sign of its input, hence the second round: on a track of 100, a distance of -5
  // becomes 95 and 205 becomes 5.
  const float d = std::fmod(std::fmod(distance, len) + len, len);
  const glm::vec3 here = PointAt(track, d);
  // Look over a stretch ahead, so bends turn the camera smoothly instead of at each corner.
  glm::vec3 ahead = PointAt(track, d + 8.0f) - PointAt(track, d - 4.0f);
  // Only the heading counts, so slopes do not change the camera's distance or height offsets. If
  // nothing horizontal is left, +z stands in, since a zero vector cannot be normalized.
  ahead.y = 0.0f;
  const glm::vec3 fwd = glm::dot(ahead, ahead) > 1e-6f ? glm::normalize(ahead) : glm::vec3(0, 0, 1);
  cam.position = here - fwd * 10.0f + glm::vec3(0, 7.0f, 0);
  cam.target = here + fwd * 7.0f + glm::vec3(0, 1.0f, 0);
  cam.fovYDegrees = 60.0f;
  cam.farPlane = 400.0f;
  return cam;
}

namespace {

// Keeps the scene's RenderSettings camera on the glide.
class Glide : public SceneSystem {
 public:
  Glide(Scene& s, RenderSettings& rs, std::vector<glm::vec3> track, float speed)
      : scene_(s), settings_(&rs), track_(std::move(track)), speed_(speed) {}
  // The place comes from the scene clock, not from a running sum: 3 seconds at speed 14 is 42
  // units along.
  void OnCameraRig() override {
    if (RenderSettings* rs = settings_.Get())
      rs->camera = GlideCamera(track_, static_cast<float>(scene_.GetClock().time) * speed_);
  }

 private:
  Scene& scene_;
  Ref<RenderSettings> settings_;
  std::vector<glm::vec3> track_;
  float speed_;
};

RenderSettings& SettingsOf(Scene& scene) {
  if (RenderSettings* rs = scene.FindFirst<RenderSettings>()) return *rs;
  return scene.CreateObject("RenderSettings").AddComponent<RenderSettings>();
}

// Teardown order matters. The scene holds only a raw pointer to the glide, so that is unregistered
// first; the builder's objects then go from the back while scene and renderer still exist.
struct Session {
  std::unique_ptr<Scene> scene;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<Glide> glide;
  ViewerSetup setup;
  ~Session() {
    if (glide) scene->RemoveSystem(glide.get());
    while (!setup.owned.empty()) setup.owned.pop_back();
    renderer.reset();  // GL objects go while the context is current
    scene.reset();
  }
  void Frame(float dt) {
    if (setup.beforeFrame) setup.beforeFrame(*scene);
    scene->Frame(dt);
  }
};

// `target`: the offscreen picture. Frames the builder steps then draw nothing; without a
// target they draw into the window.
bool Build(Session& s, const ViewerOptions& o, const ViewerBuilder& build, RenderTarget* target) {
  s.scene = std::make_unique<Scene>();
  s.renderer = std::make_unique<Renderer>(*s.scene, o.renderer);
  if (!s.renderer->Ok()) {
    std::fprintf(stderr, "bullrun: the renderer could not start (its shaders failed; see the log above)\n");
    return false;
  }
  s.renderer->SetRenderScale(o.renderScale);
  if (target) {
    s.renderer->SetTarget(target);
    s.renderer->SetDrawing(false);
  }
  std::string error;
  if (!build(*s.scene, *s.renderer, s.setup, error)) {
    std::fprintf(stderr, "bullrun: %s\n", error.empty() ? "the scene could not be built" : error.c_str());
    return false;
  }
  // Done after the builder has run, so a RenderSettings it made is reused instead of a second one
  // being added.
  if (!s.setup.track.empty()) {
    s.glide = std::make_unique<Glide>(*s.scene, SettingsOf(*s.scene), s.setup.track, o.glideSpeed);
    s.scene->AddSystem(s.glide.get());
  }
  return true;
}

int Screenshot(const ViewerOptions& o, const ViewerBuilder& build) {
  std::string error;
  auto ctx = OffscreenContext::Create(error);
  if (!ctx) {
    std::fprintf(stderr, "bullrun: cannot render offscreen: %s\n", error.c_str());
    return 1;
  }
  const glm::ivec2 size = glm::clamp(o.size, glm::ivec2(16), glm::ivec2(8192));
  int status = 1;
  {
    // Declared before the session and so destroyed after it, because the renderer is given this
    // target's address.
    RenderTarget target;
    if (!target.Create(size.x, size.y)) {
      std::fprintf(stderr, "bullrun: cannot make a %d x %d offscreen picture\n", size.x, size.y);
      return 1;
    }
    Session s;
    if (!Build(s, o, build, &target)) return 1;
    // The picture is the screen (what sizes drawn in pixels, such as lines, go by); its
    // density stays unknown, as before.
    if (TouchInput* touch = TouchInput::Find(*s.scene)) touch->SetScreen(glm::vec2(size), 0.0f);
    // Fixed 30 Hz steps up to the asked time; only the last frame is drawn.
    constexpr float kStep = 1.0f / 30.0f;
    // Rounds to whole steps, at least one: 3 seconds gives 90 frames, zero or negative time gives
    // 1.
    const int frames = std::max(1, static_cast<int>(std::lround(std::max(o.seconds, 0.0f) / kStep)));
    for (int i = 0; i < frames; ++i) {
      if (i == frames - 1) s.renderer->SetDrawing(true);
      s.Frame(kStep);
    }
    Image img = target.ReadPixels();
    if (!WritePng(o.screenshot, img, error)) {
      std::fprintf(stderr, "bullrun: %s\n", error.c_str());
    } else {
      std::printf("%s: %d x %d, %.2f s in (%s)\n", o.screenshot.c_str(), size.x, size.y, frames * kStep,
                  s.setup.title.c_str());
      status = 0;
    }
  }
  return status;
}

int Windowed(const ViewerOptions& o, const ViewerBuilder& build) {
  std::string error;
  WindowOptions wo;
  wo.width = o.size.x;
  wo.height = o.size.y;
  auto window = Window::Create(wo, error);
  if (!window) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  Session s;
  if (!Build(s, o, build, nullptr)) return 1;
  window->SetTitle(s.setup.title);
  // Read after the build, so loading time does not count towards the first frame's step.
  uint64_t last = SDL_GetPerformanceCounter();
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  while (window->PumpEvents(*s.scene)) {
    const uint64_t now = SDL_GetPerformanceCounter();
    const float dt = o.fixedStep.value_or(static_cast<float>((now - last) / freq));
    last = now;
    // Set again every frame, since the window can be resized while running.
    s.renderer->SetTargetSize(window->DrawableSize());
    s.Frame(dt);
    window->SwapBuffers();
  }
  return 0;
}

}  // namespace

int RunSceneViewer(const ViewerOptions& o, const ViewerBuilder& build) {
  // Calling an empty std::function would throw, so it is turned away here.
  if (!build) {
    std::fprintf(stderr, "bullrun: nothing to show (no scene builder)\n");
    return 1;
  }
  return o.screenshot.empty() ? Windowed(o, build) : Screenshot(o, build);
}

}  // namespace engine

// The platform backend: the desktop window (SDL2, OpenGL 3.3 core, portrait 540 x 960 by
// default, resizable, high-DPI aware) with its events fed into the scene's touch input, and an
// offscreen EGL context (surfaceless Mesa, no X server) for screenshots and tests. Desktop-only
// calls stay in this folder.
// May include the engine; never game/. SDL and EGL only in .cpp files.
// State: a window or offscreen context lives for the process (or a test); GL objects made in it
// must be deleted while it is current.
#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

namespace engine {

class Scene;
class TouchInput;

struct WindowOptions {
  std::string title = "Bull Run";
  int width = 540;
  int height = 960;
  bool resizable = true;
  bool highDpi = true;
};

class Window {
 public:
  // Opens the window with a current GL context, or returns null and a one-line reason.
  static std::unique_ptr<Window> Create(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Handles pending events: touches, mouse and keys into the scene's TouchInput (if it has
  // one), focus loss and regain as application pause, closing as application quit. Returns
  // false once the window has been closed.
  bool PumpEvents(Scene& scene);
  // Shows the frame. When vsync is not in effect, sleeps so frames come at most at the
  // display's refresh (60 when unknown).
  void SwapBuffers();
  void SetTitle(const std::string& title);
  // The refresh rate of the window's display in Hz; 0 when it does not say.
  int RefreshRate() const;
  // Frames come at most `fps` a second with vsync off (the game picks its own pace).
  void SetTargetFrameRate(int fps);

  glm::ivec2 DrawableSize() const;  // pixels
  glm::ivec2 WindowSize() const;    // window units (mouse coordinates)
  float Dpi() const;                // 0 when the display does not say
  bool Closed() const { return closed_; }

 private:
  struct Impl;
  Window();
  void UpdateMetrics(Scene& scene);
  std::unique_ptr<Impl> impl_;
  bool closed_ = false;
};

// A GL context with no window: EGL on Mesa's surfaceless platform. Draw into a RenderTarget.
class OffscreenContext {
 public:
  // Returns null and the reason when EGL or a 3.3 core (or ES 3.0) context is not available.
  // `esOnly`: skip desktop GL, as on a phone (tests keep the shaders within GLSL ES 3.00).
  static std::unique_ptr<OffscreenContext> Create(std::string& error, bool esOnly = false);
  ~OffscreenContext();
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;
  bool MakeCurrent();
  bool IsEs() const { return es_; }

 private:
  OffscreenContext() = default;
  void* display_ = nullptr;
  void* context_ = nullptr;
  bool es_ = false;
};

// The line printed when the window cannot open.
std::string NoDisplayMessage(const std::string& why);

}  // namespace engine

#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <thread>

#include "engine/input/sdl_input.h"
#include "engine/input/touch_input.h"
#include "engine/log/log.h"
#include "engine/platform/platform.h"
#include "engine/scene/scene.h"
#include "engine/time/frame_pacer.h"

namespace engine {

std::string NoDisplayMessage(const std::string& why) {
  return "bullrun: no display available (" + why +
         "); run bullrun --headless to play without a window, or --screenshot FILE.png for a picture";
}

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  SdlInputTranslator translator;
  FramePacer pacer{FramePacer::kFallbackRefreshHz};
  bool focused = true;
};

namespace {
// The refresh of the display the window is on; 0 when SDL does not know it.
double RefreshRateOf(SDL_Window* window) {
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0.0;
  return mode.refresh_rate;
}

double SecondsNow() {
  return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}
}  // namespace

Window::Window() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<Window> Window::Create(const WindowOptions& o, std::string& error) {
#if defined(__linux__) && !defined(__ANDROID__)
  // A desktop without X11 or Wayland: say so before SDL's probing prints messages of its own.
  const char* askedDriver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if ((!askedDriver || !*askedDriver) && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
    error = NoDisplayMessage("neither DISPLAY nor WAYLAND_DISPLAY is set");
    return nullptr;
  }
  // With no Wayland socket to look for, SDL's Wayland attempt only makes libwayland print its
  // complaint about XDG_RUNTIME_DIR (an X display that does not answer gets there).
  if ((!askedDriver || !*askedDriver) && !SDL_getenv("WAYLAND_DISPLAY") && !SDL_getenv("XDG_RUNTIME_DIR"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
#endif
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = NoDisplayMessage(SDL_GetError());
    return nullptr;
  }
  // Without X11 or Wayland SDL falls back to its invisible drivers; a window nobody can see is
  // no display. They stay usable when asked for by name (tests use the offscreen one).
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);  // the hint, or else the environment
  if (driver && (!asked || !*asked) &&
      (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = NoDisplayMessage("no X11 or Wayland display");
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
  if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (o.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  auto w = std::unique_ptr<Window>(new Window());
  w->impl_->window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      o.width > 0 ? o.width : 540, o.height > 0 ? o.height : 960, flags);
  if (!w->impl_->window) {
    error = NoDisplayMessage(SDL_GetError());
    return nullptr;
  }
  w->impl_->gl = SDL_GL_CreateContext(w->impl_->window);
  if (!w->impl_->gl) {
    error = NoDisplayMessage(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->impl_->window, w->impl_->gl);
  SDL_GL_SetSwapInterval(1);
  w->impl_->pacer = FramePacer(RefreshRateOf(w->impl_->window));
  return w;
}

Window::~Window() {
  if (impl_->gl) SDL_GL_DeleteContext(impl_->gl);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

glm::ivec2 Window::DrawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return {w, h};
}

glm::ivec2 Window::WindowSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(impl_->window, &w, &h);
  return {w, h};
}

float Window::Dpi() const {
  float ddpi = 0.0f;
  const int display = SDL_GetWindowDisplayIndex(impl_->window);
  if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0) return 0.0f;
  return ddpi;
}

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(impl_->window, title.c_str()); }

int Window::RefreshRate() const { return static_cast<int>(RefreshRateOf(impl_->window)); }

void Window::SetTargetFrameRate(int fps) {
  if (fps <= 0) return;
  SDL_GL_SetSwapInterval(0);
  impl_->pacer = FramePacer(static_cast<double>(fps));
}

void Window::SwapBuffers() {
  SDL_GL_SwapWindow(impl_->window);
  // The swap interval is only a request (Xvfb ignores it): frames that come back early sleep.
  const double wait = impl_->pacer.AfterSwap(SecondsNow());
  if (wait > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

void Window::UpdateMetrics(Scene& scene) {
  const glm::ivec2 win = WindowSize(), px = DrawableSize();
  const float pixelScale = win.x > 0 ? static_cast<float>(px.x) / static_cast<float>(win.x) : 1.0f;
  impl_->translator.SetWindow(glm::vec2(win), pixelScale);
  // The display's density is in window units; the game's positions are in drawable pixels.
  const float dpi = Dpi();
  if (TouchInput* input = TouchInput::Find(scene); input && !input->PlatformHeld())
    input->SetScreen(glm::vec2(px), dpi > 0.0f ? dpi * pixelScale : 0.0f);
}

bool Window::PumpEvents(Scene& scene) {
  if (closed_) return false;
  // Sizes can change between frames without an event (first frame, moves across monitors).
  UpdateMetrics(scene);
  TouchInput* input = TouchInput::Find(scene);
  if (input && input->PlatformHeld()) input = nullptr;  // a replay drives it
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
      if (!closed_) {
        closed_ = true;
        if (input) input->InjectReleaseAll();
        scene.NotifyApplicationQuit();
      }
      continue;
    }
    if (e.type == SDL_WINDOWEVENT) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: UpdateMetrics(scene); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
          if (impl_->focused) {
            impl_->focused = false;
            scene.NotifyApplicationPause(true);
          }
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
          if (!impl_->focused) {
            impl_->focused = true;
            scene.NotifyApplicationPause(false);
          }
          break;
        default: break;
      }
    }
    if (input) impl_->translator.Translate(e, *input);
  }
  return !closed_;
}

}  // namespace engine

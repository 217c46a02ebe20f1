// The window's event wiring, on SDL's offscreen video driver (no display needed).
#include <gtest/gtest.h>

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "engine/input/touch_input.h"
#include "engine/platform/platform.h"
#include "engine/scene/object.h"

namespace engine {
namespace {

struct AppEvents : Component {
  std::vector<std::string> seen;
  void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
  void OnApplicationQuit() override { seen.push_back("quit"); }
};

// SDL unloads libEGL and the Mesa driver when the window closes; what the driver still held
// then looks leaked to LeakSanitizer, with no stack it could name. Keeping those libraries
// loaded for the process leaves the check on for everything else, our code included.
void KeepGlDriversLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const char* name = info->dlpi_name;
        if (name && (std::strstr(name, "/dri/") || std::strstr(name, "libEGL") || std::strstr(name, "libgallium")))
          dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

void PushWindowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  SDL_PushEvent(&e);
}

TEST(Window, FeedsTouchesPauseAndQuitIntoTheScene) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  std::string error;
  auto window = Window::Create(WindowOptions{}, error);
  if (!window) GTEST_SKIP() << error;
  KeepGlDriversLoaded();
  EXPECT_EQ(window->WindowSize(), glm::ivec2(540, 960));

  Scene scene;
  Object& o = scene.CreateObject("app");
  auto& input = o.AddComponent<TouchInput>();
  auto& events = o.AddComponent<AppEvents>();
  std::vector<glm::vec2> downs;
  Connection down = input.OnFingerDown().Connect([&](const Finger& f) { downs.push_back(f.screenPosition); });

  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.x = 100;
  click.button.y = 60;  // from the top
  SDL_PushEvent(&click);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);  // once is enough
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_TRUE(window->PumpEvents(scene));
  scene.Frame(1.0f / 60.0f);
  ASSERT_EQ(downs.size(), 1u);
  const float scale = float(window->DrawableSize().x) / float(window->WindowSize().x);
  EXPECT_FLOAT_EQ(downs[0].x, 100 * scale);
  EXPECT_FLOAT_EQ(downs[0].y, (960 - 60) * scale) << "positions have their origin at the bottom";
  EXPECT_EQ(input.ScreenSize(), glm::vec2(window->DrawableSize()));
  EXPECT_EQ(events.seen, (std::vector<std::string>{"pause", "resume"}));

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  SDL_PushEvent(&quit);
  EXPECT_FALSE(window->PumpEvents(scene));
  EXPECT_FALSE(window->PumpEvents(scene));
  EXPECT_EQ(events.seen, (std::vector<std::string>{"pause", "resume", "quit"})) << "quit is told once";
}

// With no display the caller prints the one line Window::Create returns; nothing else may
// reach the terminal (here an X display nobody serves, and no Wayland session at all).
TEST(Window, NoDisplayLeavesTheTerminalToTheCaller) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(pipeFds[1], STDERR_FILENO);
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    setenv("DISPLAY", ":97", 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("SDL_VIDEODRIVER");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
    std::string error;
    auto window = Window::Create(WindowOptions{}, error);
    _exit(window ? 2 : error.empty() ? 3 : 0);
  }
  close(pipeFds[1]);
  std::string printed;
  char buf[256];
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) printed.append(buf, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: a window opened; 3: no reason given";
  EXPECT_EQ(printed, "");
}

}  // namespace
}  // namespace engine

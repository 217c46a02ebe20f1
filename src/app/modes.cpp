#include "app/modes.h"

#include <cstdio>

#include "engine/log/log.h"
#include "engine/scene/scene.h"

namespace app {

int RunMode(const Options& options, const char* /*argv0*/) {
  if (options.headless) {
    // Boot the runtime and run a short fixed-step session.
    engine::Scene scene;
    scene.RunFrames(60, 1.0f / 60.0f);
    std::printf("headless run: %llu frames, %.2f s of game time\n",
                static_cast<unsigned long long>(scene.GetClock().frameCount), scene.GetClock().time);
    return 0;
  }
  std::fprintf(stderr, "bullrun: the window mode is not built yet; try bullrun --headless\n");
  return 1;
}

}  // namespace app

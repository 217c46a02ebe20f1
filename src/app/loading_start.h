// The window's start: the first scene is the loading scene (VeskLoadingScene with its screen,
// assets/ui/layouts/loading_scene.json), drawn from the first frame while the main scene is
// built a step a frame beside it (MainSceneBuild). When its bar has counted to 100 it lets the
// main scene activate (Main's creation builds the level), and the loading scene goes. Headless
// runs and pictures boot the main scene at once (BootGame): nothing there waits for a bar.
// May include the engine and every game layer. State: the loading scene lives inside the call.
#pragma once

#include <filesystem>
#include <memory>

#include "app/boot.h"
#include "app/options.h"

namespace engine {
class Window;
}

namespace app {

// The window's title while the loading scene is up; the game's own ("Bull Run") comes with the
// main scene.
inline constexpr const char* kLoadingWindowTitle = "Bull Run - 加载中";

// The booted game once the loading scene let it activate; null when the window was closed
// meanwhile (`closed`) or the loading scene's renderer could not start (a line on stderr).
std::unique_ptr<Game> LoadInWindow(engine::Window& window, const Options& options, const std::filesystem::path& assetsDir,
                                   engine::AssetSet& assets, bool& closed);

}  // namespace app

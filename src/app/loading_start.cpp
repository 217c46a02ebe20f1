#include "app/loading_start.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/log/log.h"
#include "engine/platform/platform.h"
#include "engine/render/baked_file.h"
#include "engine/render/render.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/ui/elements.h"
#include "engine/ui/icons.h"
#include "engine/ui/layout_file.h"
#include "engine/ui/ui.h"
#include "game/channel/vesk_loading_scene.h"

namespace app {
namespace {

constexpr const char* kLoadingLayout = "loading_scene";
// The main scene is the second scene of the build: the one the loading scene asks for.
constexpr int32_t kMainSceneIndex = 1;
// A long stall (a dragged window) must not become one huge step.
constexpr float kMaxFrameSeconds = 0.1f;

// The main scene's build as the loading scene sees it: its progress, and a held activation.
class MainSceneLoad : public AsyncSceneLoad {
 public:
  explicit MainSceneLoad(const MainSceneBuild& build) : build_(build) {}
  float progress() const override { return build_.Progress(); }
  void AllowSceneActivation() override { allowed_ = true; }
  bool Allowed() const { return allowed_; }

 private:
  const MainSceneBuild& build_;
  bool allowed_ = false;
};

// The loading screen on its own canvas, and the loader wired to its text and bar.
bool BuildLoadingScene(engine::Scene& loading, engine::Renderer& renderer, MainSceneBuild& build,
                       MainSceneLoad*& load) {
  engine::Object& root = loading.CreateObject("Canvas");
  root.AddComponent<engine::ui::RectTransform>();
  engine::ui::UiCanvas& canvas = root.AddComponent<engine::ui::UiCanvas>();
  engine::Object* screen = loading.Instantiate(engine::ui::LayoutTemplateName(kLoadingLayout), &root);
  engine::Object* text = screen ? screen->Find("Progress") : nullptr;
  engine::Object* bar = screen ? screen->Find("Bar/Fill") : nullptr;
  if (!text || !bar) {
    engine::log::Error("The loading screen {} lacks Progress or Bar/Fill; the game starts without it", kLoadingLayout);
    return false;
  }
  engine::ui::DrawWithRenderer(renderer, canvas);
  engine::Recipe wire = [&](engine::Object& o, const nlohmann::json&) {
    VeskLoadingScene& scene = o.AddComponent<VeskLoadingScene>();
    scene.txt = text->GetComponent<engine::ui::Text>();
    scene.fillImg = bar->GetComponent<engine::ui::Image>();
    scene.loadScene = [&build, &load](int32_t index) -> std::unique_ptr<AsyncSceneLoad> {
      if (index != kMainSceneIndex) return nullptr;
      auto made = std::make_unique<MainSceneLoad>(build);
      load = made.get();
      return made;
    };
  };
  static const nlohmann::json noArgs = nlohmann::json::object();
  loading.Instantiate("VeskLoadingScene", wire, nullptr, glm::vec3(0.0f), glm::quat(1, 0, 0, 0), noArgs);
  return true;
}

}  // namespace

std::unique_ptr<Game> LoadInWindow(engine::Window& window, const Options& options, const std::filesystem::path& assetsDir,
                                   engine::AssetSet& assets, bool& closed) {
  closed = false;
  MainSceneBuild build(options, assetsDir, assets);
  engine::Scene loading;
  engine::RendererOptions ro;
  ro.assetsDir = assetsDir.string();
  ro.bakedDir = engine::BakedDir().string();
  auto renderer = std::make_unique<engine::Renderer>(loading, ro);
  if (!renderer->Ok()) {
    std::fprintf(stderr, "bullrun: the renderer could not start (its shaders failed; see the log above)\n");
    return nullptr;
  }
  engine::ui::RegisterIconTexture(*renderer);
  MainSceneLoad* load = nullptr;
  if (!BuildLoadingScene(loading, *renderer, build, load)) return build.Activate();
  window.SetTitle(kLoadingWindowTitle);
  auto last = std::chrono::steady_clock::now();
  while (!(load && load->Allowed())) {
    if (!window.PumpEvents(loading)) {
      closed = true;
      return nullptr;
    }
    const auto now = std::chrono::steady_clock::now();
    const float dt = std::min(std::chrono::duration<float>(now - last).count(), kMaxFrameSeconds);
    last = now;
    renderer->SetTargetSize(window.DrawableSize());
    loading.Frame(dt);
    window.SwapBuffers();
    // The build goes on beside the loading scene, a step a frame once the loader asked for it.
    if (load) build.Step();
  }
  // Both scenes are alive until the main one has taken over.
  std::unique_ptr<Game> game = build.Activate();
  renderer.reset();  // GL objects go while the context is current
  return game;
}

}  // namespace app

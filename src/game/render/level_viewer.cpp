#include "game/render/level_viewer.h"

#include <cstdio>
#include <memory>

#include "engine/content/content.h"
#include "engine/platform/viewer.h"
#include "engine/scene/object.h"
#include "engine/spline/spline_path.h"
#include "game/core/variables.h"
#include "game/level/level.h"

int RunLevelViewer(const LevelViewerOptions& o) {
  if (o.level < 1) {
    std::fprintf(stderr, "bullrun: --level expects a level number (1 or more)\n");
    return 1;
  }
  engine::AssetsDirResult dir = engine::FindAssetsDir(o.assetArgs);
  if (!dir.dir) {
    std::fprintf(stderr, "bullrun: %s\n", dir.error.c_str());
    return 1;
  }
  engine::ContentErrors errors;
  auto variables = std::make_unique<Variables>();
  const bool haveTuning = LoadVariables(*dir.dir, *variables, errors);
  LevelContent content;
  LoadLevelContent(*dir.dir, content, errors);
  if (!errors.Empty()) return engine::ReportContentErrors(errors);
  content.variables = haveTuning ? variables.get() : nullptr;
  if (!variables->level.connection.Empty()) content.connection = variables->level.connection;
  RegisterLevelRecipes();
  ScopedLevelContent active(content);

  engine::ViewerOptions vo;
  vo.screenshot = o.screenshot;
  vo.seconds = o.seconds;
  vo.size = {o.width, o.height};
  auto build = [&](engine::Scene& scene, engine::Renderer&, engine::ViewerSetup& setup, std::string& error) {
    const engine::TemplateRef& fab =
        content.generator.GetLevelFab(o.level, o.bonus ? LevelType::Bonus : LevelType::Normal);
    engine::Object* root = fab.Instantiate(scene);
    LevelBase* level = root ? root->GetComponent<LevelBase>() : nullptr;
    if (!level) {
      error = fmt::format("level {} could not be built", o.level);
      return false;
    }
    // The level lays out its segments in its first frame.
    scene.Frame(1.0f / 60.0f);
    for (Segment* seg : level->Segments()) {
      const engine::SplinePath* path = seg->Spline();
      if (!path || path->PointCount() < 2) continue;
      const int steps = std::max(2, static_cast<int>(path->Length() / 2.0f));
      for (int i = 0; i <= steps; ++i) setup.track.push_back(path->EvaluatePosition(static_cast<double>(i) / steps));
    }
    if (setup.track.size() < 2) {
      error = fmt::format("level {} has no track to glide along", o.level);
      return false;
    }
    const std::string world = LevelContent::WorldName(level->World());
    setup.title = fmt::format("Bull Run - {} {} - world {}", o.bonus ? "bonus level" : "level", o.level,
                                 world.empty() ? "?" : world);
    auto& settings = scene.CreateObject("RenderSettings").AddComponent<engine::RenderSettings>();
    engine::Ref<engine::RenderSettings> ref(&settings);
    setup.beforeRender = [ref](engine::Renderer&) {
      if (engine::RenderSettings* rs = ref.Get()) rs->environment = LevelLook::Current();
    };
    return true;
  };
  return engine::RunSceneViewer(vo, build);
}

#include "game/render/level_viewer.h"

#include <algorithm>
#include <cstdio>

#include "engine/platform/viewer.h"
#include "engine/scene/object.h"
#include "engine/spline/spline_path.h"
#include "game/level/level.h"

namespace {

// The glide's path: every segment's path, sampled about every 2 m.
std::vector<glm::vec3> TrackOf(const LevelBase& level) {
  std::vector<glm::vec3> track;
  for (Segment* seg : level.Segments()) {
    const engine::SplinePath* path = seg->Spline();
    if (!path || path->PointCount() < 2) continue;
    const int steps = std::max(2, static_cast<int>(path->Length() / 2.0f));
    for (int i = 0; i <= steps; ++i) track.push_back(path->EvaluatePosition(static_cast<double>(i) / steps));
  }
  return track;
}

}  // namespace

int RunLevelViewer(const LevelViewerOptions& o, LevelContent& content) {
  if (o.level < 1 || o.level > kMaxLevelNumber) {
    std::fprintf(stderr, "bullrun: --level expects a level number from 1 to %d\n", kMaxLevelNumber);
    return 1;
  }
  engine::ViewerOptions vo;
  vo.screenshot = o.screenshot;
  vo.seconds = o.seconds;
  vo.size = {o.width, o.height};
  vo.renderer = o.renderer;
  auto build = [&](engine::Scene& scene, engine::Renderer&, engine::ViewerSetup& setup, std::string& error) {
    LevelBase* level = BuildLevel(scene, content.generator, o.level, o.bonus ? LevelType::Bonus : LevelType::Normal);
    if (!level) {
      error = fmt::format("level {} could not be built", o.level);
      return false;
    }
    // The level lays out its segments, and sets its sky, in its first frame.
    scene.Frame(1.0f / 60.0f);
    setup.track = TrackOf(*level);
    if (setup.track.size() < 2) {
      error = fmt::format("level {} has no track to glide along", o.level);
      return false;
    }
    const std::string world = LevelContent::WorldName(level->World());
    setup.title = fmt::format("Bull Run - {} {} - world {}", o.bonus ? "bonus level" : "level", o.level,
                                 world.empty() ? "?" : world);
    return true;
  };
  return engine::RunSceneViewer(vo, build);
}

#include "app/modes.h"

#include <cstdio>

#include "app/boot.h"
#include "engine/content/content.h"
#include "engine/log/log.h"
#include "game/core/audio_sfx.h"
#include "game/core/camera_shake_manager.h"
#include "game/core/random.h"
#include "game/core/variables.h"
#include "game/level/describe_level.h"
#include "game/render/level_viewer.h"
#include "game/progress/save_game_manager.h"

namespace app {
namespace {

std::vector<std::string> AssetArgs(const Options& o) {
  if (o.assetsDir) return {"--assets", *o.assetsDir};
  return {};
}

int CheckContent(const Options& o) {
  // Loaders register their checks when linked; make sure the ones this program uses are in.
  RegisterTuningContentCheck();
  RegisterSfxContentCheck();
  RegisterCameraContentCheck();
  RegisterPhysicsContentCheck();
  return engine::RunCheckContent(AssetArgs(o));
}

int Headless(const Options& o) {
  // A fixed seed for the shared generator as well as a fixed frame time: headless runs repeat.
  KovraBase::Random::InitState(20261223);
  std::unique_ptr<Game> game = BootGame(o, AssetArgs(o));
  if (!game) return 1;
  // The store has said why in one line; playing on would lose the run's progress.
  if (game->save && game->save->LoadedFrom() == engine::store::StoreSource::Unavailable) return 1;
  if (o.autoplay) {
    std::fprintf(stderr, "bullrun: the autopilot needs the level mode, which this build does not have yet\n");
    return 1;
  }
  // Boot the main scene and run a second of fixed-step frames; the save is written on quit.
  game->scene->RunFrames(60, 1.0f / 60.0f);
  game->scene->NotifyApplicationQuit();
  if (game->save && game->save->LastSaveFailed()) return 1;  // the store has said why
  std::printf("headless: booted, %llu frames, %.2f s of game time, level %d, cash %d\n",
              static_cast<unsigned long long>(game->scene->GetClock().frameCount), game->scene->GetClock().time,
              game->save ? game->save->Level() : 0, game->save ? game->save->Cash() : 0);
  return 0;
}

}  // namespace

int RunMode(const Options& options, const char* /*argv0*/) {
  if (options.checkContent) return CheckContent(options);
  if (options.describeLevel) {
    std::vector<std::string> args = {"--describe-level", std::to_string(*options.describeLevel)};
    if (options.bonus) args.push_back("--bonus");
    if (options.assetsDir) {
      args.push_back("--assets");
      args.push_back(*options.assetsDir);
    }
    return RunDescribeLevel(args);
  }
  if (options.printSave) return RunPrintSave(options.saveDir.value_or(""));
  if (options.headless) return Headless(options);
  // The window (and the offscreen picture) show a level with a camera gliding along it; the
  // playable run joins here with the level mode.
  LevelViewerOptions v;
  v.level = options.level.value_or(1);
  v.bonus = options.bonus;
  v.screenshot = options.screenshot.value_or("");
  if (options.seconds) v.seconds = *options.seconds;
  if (options.size) {
    v.width = options.size->first;
    v.height = options.size->second;
  } else if (options.screenshot) {
    v.width = 1080;
    v.height = 1920;
  }
  v.assetArgs = AssetArgs(options);
  return RunLevelViewer(v);
}

}  // namespace app

#include "app/modes.h"

#include <chrono>
#include <cstdio>

#include "app/boot.h"
#include "app/channel_start.h"
#include "app/play_modes.h"
#include "engine/content/content.h"
#include "engine/log/log.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/store/atomic_file.h"
#include "engine/ui/layout_file.h"
#include "engine/ui/ui.h"
#include "game/channel/vesk_manager.h"
#include "game/core/audio_sfx.h"
#include "game/core/camera_shake_manager.h"
#include "game/core/random.h"
#include "game/core/ui_manager.h"
#include "game/core/variables.h"
#include "game/end/end_content.h"
#include "game/end/goal_climb.h"
#include "game/end/level_win.h"
#include "game/level/describe_level.h"
#include "game/level/level_content.h"
#include "game/progress/save_game_manager.h"
#include "game/render/level_viewer.h"
#include "game/run/autoplay.h"
#include "game/run/level_mode.h"
#include "game/run/player_recipe.h"
#include "game/run/run_content.h"
#include "game/run/run_session.h"
#include "game/run/stock_board.h"
#include "game/run/autopilot.h"
#include "game/run/track_kinds.h"
#include "game/ui/hub_screens.h"
#include "game/ui/hub_services.h"

namespace app {
namespace {


int CheckContent(const engine::AssetsDirResult& where) {
  // Loaders register their checks when linked; make sure the ones this program uses are in.
  RegisterTuningContentCheck();
  RegisterSfxContentCheck();
  RegisterCameraContentCheck();
  RegisterPhysicsContentCheck();
  // Every recipe the program defines, so the "templates" check sees them all (the player's
  // wiring matters only when one is built, which a check never does).
  RegisterTrackKinds();
  RegisterLevelRecipes();
  RegisterLevelWinRecipes();
  RegisterPlayerRecipe(PlayerWiring{});
  RegisterBoardRecipes(BoardWiring{});
  RegisterTemplateContentCheck();
  RegisterRunContentChecks();
  RegisterEndContentChecks();
  DeclareHubElements();
  engine::ui::RegisterUiContentChecks();
  RegisterSdkContentCheck();
  RegisterAutopilotContentCheck();
  return engine::RunCheckContent(where);
}

// One level played by a steering script; the same arguments print the same bytes.
int ScriptedRun(const Options& o, engine::AssetSet& assets) {
  std::string out, error;
  const LevelType type = o.bonus ? LevelType::Bonus : LevelType::Normal;
  RunSessionSetup setup = RunWorld::NewPlayerSetup(*assets.Get<Variables>("Variables"), *o.level, type, o.startMoney);
  WireGoalClimb(setup.goal);
  if (!PlayLevelHeadless(assets, setup, *o.run, o.steer.value_or("none"), out, error)) {
    std::fprintf(stderr, "bullrun: %s\n", error.c_str());
    return 1;
  }
  std::fputs(out.c_str(), stdout);
  return 0;
}

// Plays the levels, prints a line for each, writes the report; the save is written on quit.
int Autoplay(const Options& o, Game& game) {
  std::unique_ptr<LevelPilot> pilot = MakeAutoplayPilot(o, game.assetsDir);
  if (!pilot) return 1;
  const AutoplayResult result = ::Autoplay(*game.scene, *game.levelMode, *pilot, *o.autoplay, [](const AutoplayLevel& l) {
    std::printf("%s\n", AutoplayLine(l).c_str());
    std::fflush(stdout);
  });
  game.scene->NotifyApplicationQuit();
  int status = game.save && game.save->LastSaveFailed() ? 1 : 0;  // the store has said why
  if (o.report) {
    const engine::store::IoResult written = engine::store::WriteFileAtomic(*o.report, AutoplayReportJson(result));
    if (!written.ok) {
      std::fprintf(stderr, "bullrun: the report could not be written: %s\n", written.error.c_str());
      status = 1;
    }
  }
  return status;
}

int Headless(const Options& o, const std::filesystem::path& assetsDir, sdk::SdkConfig sdkConfig) {
  // A fixed seed for the shared generator as well as a fixed frame time: headless runs repeat.
  KovraBase::Random::InitState(o.seed.value_or(kHeadlessSeed));
  StartChannelSdk(o, std::move(sdkConfig));
  std::unique_ptr<Game> game = BootGame(o, assetsDir, engine::AssetSet::Main());
  if (!game) return 1;
  // The store has said why in one line; playing on would lose the run's progress.
  if (game->save && game->save->LoadedFrom() == engine::store::StoreSource::Unavailable) return 1;
  if (o.autoplay) return Autoplay(o, *game);
  // Boot the main scene and run a second of fixed-step frames; the save is written on quit.
  game->scene->RunFrames(60, 1.0f / 60.0f);
  game->scene->NotifyApplicationQuit();
  if (game->save && game->save->LastSaveFailed()) return 1;  // the store has said why
  std::printf("headless: booted, %llu frames, %.2f s of game time, level %d, cash %d\n",
              static_cast<unsigned long long>(game->scene->GetClock().frameCount), game->scene->GetClock().time,
              game->save ? game->save->Level() : 0, game->save ? game->save->Cash() : 0);
  return 0;
}

// The renderer of the game's scene with the screens drawn over the level; null after a line
// on stderr when its shaders fail.
std::unique_ptr<engine::Renderer> MakeGameRenderer(engine::Scene& scene, const std::filesystem::path& assetsDir) {
  engine::RendererOptions ro;
  ro.assetsDir = assetsDir.string();
  auto renderer = std::make_unique<engine::Renderer>(scene, ro);
  if (!renderer->Ok()) {
    std::fprintf(stderr, "bullrun: the renderer could not start (its shaders failed; see the log above)\n");
    return nullptr;
  }
  engine::ui::RegisterIconTexture(*renderer);
  if (const auto* vars = engine::AssetSet::Main().Get<Variables>("Variables")) RegisterBoardImages(*renderer, *vars);
  if (KovraBase::UiManager* ui = KovraBase::UiManager::Instance(); ui && ui->Canvas())
    engine::ui::DrawWithRenderer(*renderer, *ui->Canvas());
  // The outfit popups follow the runner on screen with the camera of the last frame.
  engine::Renderer* drawn = renderer.get();
  Hub::SetWorldToScreen([drawn](const glm::vec3& world, glm::vec2& ndc) {
    const glm::vec4 clip = drawn->ViewProjection() * glm::vec4(world, 1.0f);
    if (clip.w <= 0.0f) return false;
    ndc = glm::vec2(clip) / clip.w;
    return true;
  });
  return renderer;
}

// The game in a window: Main enters the level mode, which builds the saved level; the rig's
// cameras frame the run. Closing the window quits (and saves).
int PlayWindow(const Options& o, const std::filesystem::path& assetsDir, sdk::SdkConfig sdkConfig) {
  std::string error;
  engine::WindowOptions wo;
  if (o.size) {
    wo.width = o.size->first;
    wo.height = o.size->second;
  }
  std::unique_ptr<engine::Window> window = engine::Window::Create(wo, error);
  if (!window) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  StartChannelSdk(o, std::move(sdkConfig));
  std::unique_ptr<Game> game = BootGame(o, assetsDir, engine::AssetSet::Main());
  if (!game) return 1;
  if (game->save && game->save->LoadedFrom() == engine::store::StoreSource::Unavailable) return 1;
  // The quit dialog's confirm button ends the game as closing the window does.
  bool quitAsked = false;
  if (game->vesk) game->vesk->quitApplication = [&quitAsked] { quitAsked = true; };
  std::unique_ptr<engine::Renderer> renderer = MakeGameRenderer(*game->scene, assetsDir);
  if (!renderer) return 1;
  if (o.bonus) game->levelMode->StartLevel(LevelType::Bonus);
  window->SetTitle("Bull Run");
  // A long stall (a dragged window) must not become one huge step.
  constexpr float kMaxFrameSeconds = 0.1f;
  auto last = std::chrono::steady_clock::now();
  while (!quitAsked && window->PumpEvents(*game->scene)) {
    const auto now = std::chrono::steady_clock::now();
    const float dt = std::min(std::chrono::duration<float>(now - last).count(), kMaxFrameSeconds);
    last = now;
    renderer->SetTargetSize(window->DrawableSize());
    game->scene->Frame(dt);
    window->SwapBuffers();
  }
  if (quitAsked) game->scene->NotifyApplicationQuit();  // the save is written on quit
  Hub::SetWorldToScreen(nullptr);
  renderer.reset();  // GL objects go while the context is current
  return game->save && game->save->LastSaveFailed() ? 1 : 0;
}

// The offscreen picture shows a level with a camera gliding along it.
int Viewer(const Options& o, const std::filesystem::path& assetsDir, engine::AssetSet& assets) {
  LevelViewerOptions v;
  v.level = o.level.value_or(1);
  v.bonus = o.bonus;
  v.screenshot = o.screenshot;
  v.panel = o.panel.value_or("");
  if (o.seconds) v.seconds = *o.seconds;
  if (o.size) {
    v.width = o.size->first;
    v.height = o.size->second;
  } else if (o.mode == Mode::Screenshot) {
    v.width = 1080;
    v.height = 1920;
  }
  v.renderer.assetsDir = assetsDir.string();
  v.startMoney = o.startMoney;
  if (o.steer) v.steer = *o.steer;
  return RunLevelViewer(v, assets);
}

}  // namespace

int RunMode(const Options& options) {
  if (options.mode == Mode::PrintSave) return RunPrintSave(options.saveDir.value_or(""));
  int exitCode = 0;
  const engine::AssetsDirResult found = ResolveAssetsDir(options, exitCode);
  if (!found.dir) return exitCode;
  if (options.mode == Mode::CheckContent) return CheckContent(found);
  const std::filesystem::path& assetsDir = *found.dir;

  engine::AssetSet& assets = engine::AssetSet::Main();
  engine::ContentErrors errors;
  if (!LoadGameContent(assetsDir, assets, errors)) return engine::ReportContentErrors(errors);
  LevelContent& content = *assets.Get<LevelContent>("LevelContent");
  // A bad channel config stops every mode that plays, before anything runs.
  sdk::SdkConfig sdkConfig;
  if (options.mode != Mode::DescribeLevel && !LoadChannelSdkConfig(options, assetsDir, sdkConfig, exitCode))
    return exitCode;
  switch (options.mode) {
    case Mode::Headless:
      if (options.run) return ScriptedRun(options, assets);
      if (!options.autoplay && (options.record || options.autopilotSkill))
        return RunAutopilotLevel(options, assetsDir, assets);
      return Headless(options, assetsDir, std::move(sdkConfig));
    case Mode::Replay: return RunReplay(options, assetsDir, assets);
    case Mode::DescribeLevel:
      return RunDescribeLevel(content.generator, *options.level, options.bonus ? LevelType::Bonus : LevelType::Normal);
    case Mode::Window:
      if (options.record) return RecordWindow(options, assetsDir, assets);
      return options.panel ? Viewer(options, assetsDir, assets) : PlayWindow(options, assetsDir, std::move(sdkConfig));
    default: return Viewer(options, assetsDir, assets);
  }
}

int Run(const std::vector<std::string>& args) {
  std::string error;
  const std::optional<Options> options = ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "bullrun: %s\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  return RunMode(*options);
}

}  // namespace app

#include "app/modes.h"

#include <chrono>
#include <cstdio>

#include "app/boot.h"
#include "app/channel_start.h"
#include "app/loading_start.h"
#include "app/game_replay.h"
#include "app/play_modes.h"
#include "engine/content/content.h"
#include "engine/input/touch_input.h"
#include "engine/log/log.h"
#include "engine/platform/platform.h"
#include "engine/render/baked_file.h"
#include "engine/render/image.h"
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
#include "game/end/game_done_bonus_level_rv.h"
#include "game/end/game_over_panel.h"
#include "game/end/end_flow_tuning.h"
#include "game/end/game_done_panel.h"
#include "game/end/goal_climb.h"
#include "game/end/level_win.h"
#include "game/level/describe_level.h"
#include "game/level/level_content.h"
#include "game/main/input_script.h"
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
#include "game/meta/gift_screens.h"
#include "game/meta/home_screens.h"
#include "game/end/game_done_leaderboard.h"
#include "game/meta/island.h"
#include "game/meta/meta_screens.h"
#include "game/progress/album_content.h"
#include "game/render/adaptive_render_scale.h"
#include "game/ui/collectible_overlay.h"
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
  RegisterIslandRecipes();
  RegisterPlayerRecipe(PlayerWiring{});
  RegisterBoardRecipes(BoardWiring{});
  RegisterTemplateContentCheck();
  RegisterRunContentChecks();
  RegisterEndContentChecks();
  RegisterEndFlowContentCheck();
  DeclareHubElements();
  DeclareGiftElements();
  DeclareBonusLevelOfferElements();
  RegisterAlbumContentCheck();
  RegisterLeaderboardContentCheck();
  RegisterRenderScaleContentCheck();
  DeclareAlbumElements(nullptr);
  DeclareLeaderboardElements();
  DeclareGameOverElements();
  RegisterMetaContentChecks();
  GameDonePanel::DeclareElements();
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

// A level given up as stuck was rebuilt by the autoplay itself, which no input repeats: such a
// recording would not replay, so it is not written.
int WriteAutoplayRecording(const Options& o, Game& game, const AutoplayResult& result, GameRecording& recording) {
  for (const AutoplayLevel& l : result.levels) {
    if (l.outcome != "stuck") continue;
    std::fprintf(stderr, "bullrun: level %d got stuck and the autoplay rebuilt it itself, which no input can repeat; "
                 "nothing was recorded\n", l.level);
    return 1;
  }
  return recording.Write(game, *o.record);
}

// Plays the levels, prints a line for each, writes the report (and the recording of the whole
// game when `recording` is there); the save is written on quit.
int Autoplay(const Options& o, Game& game, GameRecording* recording) {
  std::unique_ptr<LevelPilot> pilot = MakeAutoplayPilot(o, game.assetsDir);
  if (!pilot) return 1;
  const AutoplayResult result = ::Autoplay(*game.scene, *game.levelMode, *pilot, *o.autoplay, [](const AutoplayLevel& l) {
    std::printf("%s\n", AutoplayLine(l).c_str());
    std::fflush(stdout);
  });
  int status = recording ? WriteAutoplayRecording(o, game, result, *recording) : 0;
  game.scene->NotifyApplicationQuit();
  if (game.save && game.save->LastSaveFailed()) status = 1;  // the store has said why
  if (o.report) {
    const engine::store::IoResult written = engine::store::WriteFileAtomic(*o.report, AutoplayReportJson(result));
    if (!written.ok) {
      std::fprintf(stderr, "bullrun: the report could not be written: %s\n", written.error.c_str());
      status = 1;
    }
  }
  return status;
}

void PrintLine(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// How a script ended: its one line, and the process exit code.
int ScriptEnd(const ScriptRunner& runner, const std::string& name, const engine::Scene& scene) {
  if (runner.GetStatus() == ScriptRunner::Status::Passed) {
    std::printf("script %s: passed at %.2f s of game time\n", name.c_str(), scene.GetClock().time);
    return 0;
  }
  const char* what = runner.GetStatus() == ScriptRunner::Status::Bad ? "bad script" : "failed";
  std::fprintf(stderr, "bullrun: %s %s\n", what, runner.Message().c_str());
  return runner.ExitCode();
}

// A script played at the fixed frame time; the save is written on quit, as the game does.
int HeadlessScript(InputScript script, Game& game, GameRecording* recording, const Options& o) {
  const float kDt = RunSession::kFrameTime;
  const std::string name = script.name;
  ScriptRunner runner(std::move(script), *game.scene, game.levelMode, {PrintLine, nullptr});
  while (runner.Advance(kDt) == ScriptRunner::Status::Running) game.scene->Frame(kDt);
  const int written = recording ? recording->Write(game, *o.record) : 0;
  game.scene->NotifyApplicationQuit();
  const int status = ScriptEnd(runner, name, *game.scene);
  return status == 0 && (written || (game.save && game.save->LastSaveFailed())) ? 1 : status;
}

// The start of a recording of the whole game when --record asks for one; false (after a line
// on stderr) when its start cannot be read.
bool BeginRecording(const Options& o, const std::filesystem::path& assetsDir, std::optional<GameRecording>& out) {
  if (!o.record) return true;
  out = GameRecording::Begin(o, assetsDir);
  return out.has_value();
}

std::optional<std::chrono::system_clock::time_point> ClockOf(const std::optional<GameRecording>& recording) {
  return recording ? std::optional(recording->Clock()) : std::nullopt;
}

// The game booted for a run at the fixed frame time (headless, or a script offscreen): the
// recording begun when --record asks for one, the shared generator seeded, the channel SDK
// started. Null when it cannot play (a line on stderr has said why), the save store unavailable
// included: playing on would lose the run's progress.
std::unique_ptr<Game> BootFixedStepGame(const Options& o, const std::filesystem::path& assetsDir, sdk::SdkConfig sdkConfig,
                                        std::optional<GameRecording>& recording) {
  if (!BeginRecording(o, assetsDir, recording)) return nullptr;
  // A fixed seed for the shared generator as well as a fixed frame time: these runs repeat.
  KovraBase::Random::InitState(o.seed.value_or(kHeadlessSeed));
  StartChannelSdk(o, std::move(sdkConfig));
  std::unique_ptr<Game> game = BootGame(o, assetsDir, engine::AssetSet::Main(), ClockOf(recording));
  if (game && game->save && game->save->LoadedFrom() == engine::store::StoreSource::Unavailable) return nullptr;
  return game;
}

int Headless(const Options& o, const std::filesystem::path& assetsDir, sdk::SdkConfig sdkConfig,
             std::optional<InputScript> script) {
  std::optional<GameRecording> recording;
  std::unique_ptr<Game> game = BootFixedStepGame(o, assetsDir, std::move(sdkConfig), recording);
  if (!game) return 1;
  std::unique_ptr<InputTrace> trace;
  if (o.trace) trace = std::make_unique<InputTrace>(*game->scene, *game->levelMode, PrintLine);
  // --bonus: the first level played is the bonus level (the saved level stays as it is).
  if (o.bonus) game->levelMode->StartLevel(LevelType::Bonus);
  if (recording) recording->Listen(*game);
  GameRecording* rec = recording ? &*recording : nullptr;
  if (o.autoplay) return Autoplay(o, *game, rec);
  if (script) return HeadlessScript(std::move(*script), *game, rec, o);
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
// The hub's world-to-screen binding points into the renderer, so it goes with it: a later run in
// the same process (the command-line tests run several) never calls into a freed renderer.
struct GameRendererDeleter {
  void operator()(engine::Renderer* renderer) const {
    Hub::SetWorldToScreen(nullptr);
    delete renderer;
  }
};
using GameRenderer = std::unique_ptr<engine::Renderer, GameRendererDeleter>;

GameRenderer MakeGameRenderer(engine::Scene& scene, const std::filesystem::path& assetsDir) {
  engine::RendererOptions ro;
  ro.assetsDir = assetsDir.string();
  ro.bakedDir = engine::BakedDir().string();
  GameRenderer renderer(new engine::Renderer(scene, ro));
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
// A script at the fixed frame time with its pictures drawn offscreen: only the frames of its
// screenshots are drawn.
int OffscreenScript(const Options& o, const std::filesystem::path& assetsDir, sdk::SdkConfig sdkConfig,
                    InputScript script) {
  std::string error;
  std::unique_ptr<engine::OffscreenContext> context = engine::OffscreenContext::Create(error);
  if (!context) {
    std::fprintf(stderr, "bullrun: cannot render offscreen: %s\n", error.c_str());
    return 1;
  }
  const glm::ivec2 size = o.size ? glm::ivec2(o.size->first, o.size->second) : glm::ivec2(1080, 1920);
  engine::RenderTarget target;
  if (!target.Create(size.x, size.y)) {
    std::fprintf(stderr, "bullrun: cannot make a %d x %d offscreen picture\n", size.x, size.y);
    return 1;
  }
  std::optional<GameRecording> recording;
  std::unique_ptr<Game> game = BootFixedStepGame(o, assetsDir, std::move(sdkConfig), recording);
  if (!game) return 1;
  GameRenderer renderer = MakeGameRenderer(*game->scene, assetsDir);
  if (!renderer) return 1;
  renderer->SetTarget(&target);
  renderer->SetDrawing(false);
  if (engine::TouchInput* touch = engine::TouchInput::Find(*game->scene)) touch->SetScreen(glm::vec2(size), 0.0f);
  if (recording) recording->Listen(*game);
  std::string pending;
  auto ask = [&pending](const std::string& file, std::string&) {
    pending = file;
    return true;
  };
  const std::string name = script.name;
  int status = 0;
  {
    ScriptRunner runner(std::move(script), *game->scene, game->levelMode, {PrintLine, ask});
    const float kDt = RunSession::kFrameTime;
    for (;;) {
      const bool finished = runner.Advance(kDt) != ScriptRunner::Status::Running;
      if (finished && pending.empty()) break;
      renderer->SetDrawing(!pending.empty());
      game->scene->Frame(kDt);
      if (!pending.empty() && !engine::WritePng(pending, target.ReadPixels(), error)) {
        std::fprintf(stderr, "bullrun: the screenshot %s could not be written: %s\n", pending.c_str(), error.c_str());
        status = 1;
        break;
      }
      pending.clear();
      if (finished) break;
    }
    if (recording && status == 0) status = recording->Write(*game, *o.record);
    game->scene->NotifyApplicationQuit();
    if (status == 0) status = ScriptEnd(runner, name, *game->scene);
  }
  renderer.reset();  // GL objects go while the context is current
  return status == 0 && game->save && game->save->LastSaveFailed() ? 1 : status;
}

// The window's renderer follows the adaptive render scale (the display's refresh sets its
// targets), or holds the scale --render-scale asks for; --show-render-scale puts it on screen.
void WireRenderScale(Game& game, RendererPipeline& pipeline, engine::Renderer& renderer, engine::Window& window,
                     const Options& o) {
  if (o.renderScale) renderer.SetRenderScale(*o.renderScale);
  if (AdaptiveRenderScale* adaptive = game.adaptiveRenderScale) {
    adaptive->refreshRate = [&window] { return window.RefreshRate(); };
    adaptive->setTargetFrameRate = [&window](int32_t fps) { window.SetTargetFrameRate(fps); };
    if (!o.renderScale) adaptive->activePipeline = [&pipeline]() -> RenderPipeline* { return &pipeline; };
  }
  KovraBase::UiManager* ui = KovraBase::UiManager::InstanceIfRegistered();
  if (o.showRenderScale && ui && ui->Canvas()) RenderScaleLabel::Create(ui->Canvas()->GetObject(), renderer);
}

// Renders the coming frame into an offscreen target of the window's size and writes it.
class WindowShot {
 public:
  bool Pending() const { return !file_.empty(); }
  void Ask(const std::string& file) { file_ = file; }
  // Around one frame: Begin before it, End after it. End is false (with why) when the
  // picture could not be written.
  void Begin(engine::Renderer& renderer, glm::ivec2 size) {
    if (target_.Size() != size) target_.Create(size.x, size.y);
    renderer.SetTarget(&target_);
  }
  bool End(engine::Renderer& renderer, std::string& why) {
    renderer.SetTarget(nullptr);
    const std::string file = std::move(file_);
    file_.clear();
    if (!engine::WritePng(file, target_.ReadPixels(), why)) {
      why = "the screenshot " + file + " could not be written: " + why;
      return false;
    }
    return true;
  }

 private:
  std::string file_;
  engine::RenderTarget target_;
};

int PlayWindow(const Options& o, const std::filesystem::path& assetsDir, sdk::SdkConfig sdkConfig,
               std::optional<InputScript> script) {
  std::string error;
  engine::WindowOptions wo;
  if (o.size) {
    wo.width = o.size->first;
    wo.height = o.size->second;
  }
  if (!script) wo.title = kLoadingWindowTitle;
  std::unique_ptr<engine::Window> window = engine::Window::Create(wo, error);
  if (!window) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // A recorded script plays at the fixed frame time from a fixed seed, so that it replays exactly.
  std::optional<GameRecording> recording;
  if (!BeginRecording(o, assetsDir, recording)) return 1;
  if (recording) KovraBase::Random::InitState(o.seed.value_or(kHeadlessSeed));
  StartChannelSdk(o, std::move(sdkConfig));
  // The loading scene comes first; a script plays the game, so it starts on the main scene.
  bool closed = false;
  std::unique_ptr<Game> game = script ? BootGame(o, assetsDir, engine::AssetSet::Main(), ClockOf(recording))
                                      : LoadInWindow(*window, o, assetsDir, engine::AssetSet::Main(), closed);
  if (closed) return 0;
  if (!game) return 1;
  if (game->save && game->save->LoadedFrom() == engine::store::StoreSource::Unavailable) return 1;
  if (recording) recording->Listen(*game);
  // The quit dialog's confirm button ends the game as closing the window does.
  bool quitAsked = false;
  if (game->vesk) game->vesk->quitApplication = [&quitAsked] { quitAsked = true; };
  GameRenderer renderer = MakeGameRenderer(*game->scene, assetsDir);
  if (!renderer) return 1;
  RendererPipeline pipeline(*renderer);
  WireRenderScale(*game, pipeline, *renderer, *window, o);
  if (o.bonus) game->levelMode->StartLevel(LevelType::Bonus);
  window->SetTitle("Bull Run");
  std::unique_ptr<InputTrace> trace;
  if (o.trace) trace = std::make_unique<InputTrace>(*game->scene, *game->levelMode, PrintLine);
  WindowShot shot;
  std::unique_ptr<ScriptRunner> runner;
  std::string scriptName;
  if (script) {
    scriptName = script->name;
    auto ask = [&shot](const std::string& file, std::string&) {
      shot.Ask(file);
      return true;
    };
    runner = std::make_unique<ScriptRunner>(std::move(*script), *game->scene, game->levelMode,
                                            ScriptRunner::Hooks{PrintLine, ask});
  }
  int status = 0;
  // A long stall (a dragged window) must not become one huge step.
  constexpr float kMaxFrameSeconds = 0.1f;
  auto last = std::chrono::steady_clock::now();
  while (!quitAsked && window->PumpEvents(*game->scene)) {
    const auto now = std::chrono::steady_clock::now();
    const float dt =
        recording ? RunSession::kFrameTime : std::min(std::chrono::duration<float>(now - last).count(), kMaxFrameSeconds);
    last = now;
    // A script's last step may be a picture: its frame is still drawn.
    const bool finished = runner && runner->Advance(dt) != ScriptRunner::Status::Running;
    if (finished && !shot.Pending()) break;
    renderer->SetTargetSize(window->DrawableSize());
    const bool capture = shot.Pending();
    if (capture) shot.Begin(*renderer, window->DrawableSize());
    game->scene->Frame(dt);
    std::string why;
    if (capture && !shot.End(*renderer, why)) {
      std::fprintf(stderr, "bullrun: %s\n", why.c_str());
      status = 1;
      break;
    }
    window->SwapBuffers();
    if (finished) break;
  }
  if (recording && status == 0) status = recording->Write(*game, *o.record);
  // A script that ends, a failed picture or the quit dialog close the game as the window's
  // close would: the save is written on quit.
  if (!window->Closed()) game->scene->NotifyApplicationQuit();
  if (runner && status == 0) status = ScriptEnd(*runner, scriptName, *game->scene);
  if (game->adaptiveRenderScale) game->adaptiveRenderScale->ReleasePipeline();
  renderer.reset();  // GL objects go while the context is current
  return status == 0 && game->save && game->save->LastSaveFailed() ? 1 : status;
}

// A screen that lives inside another screen's layout is named by its type too.
std::string PanelPicture(const std::string& asked) {
  return asked == "BuildHomeScreen" ? BuildHomeScreen::kPicture : asked;
}

// The offscreen picture shows a level with a camera gliding along it.
int Viewer(const Options& o, const std::filesystem::path& assetsDir, engine::AssetSet& assets) {
  LevelViewerOptions v;
  v.level = o.level.value_or(1);
  v.bonus = o.bonus;
  v.screenshot = o.screenshot;
  v.panel = PanelPicture(o.panel.value_or(""));
  if (o.seconds) v.seconds = *o.seconds;
  if (o.size) {
    v.width = o.size->first;
    v.height = o.size->second;
  } else if (o.mode == Mode::Screenshot) {
    v.width = 1080;
    v.height = 1920;
  }
  v.renderer.assetsDir = assetsDir.string();
  v.renderer.bakedDir = engine::BakedDir().string();
  v.renderScale = o.renderScale.value_or(1.0f);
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
  if (!LoadGameContent(assetsDir, assets, errors, engine::BakedDir())) return engine::ReportContentErrors(errors);
  LevelContent& content = *assets.Get<LevelContent>("LevelContent");
  // A bad channel config stops every mode that plays, before anything runs.
  sdk::SdkConfig sdkConfig;
  if (options.mode != Mode::DescribeLevel && !LoadChannelSdkConfig(options, assetsDir, sdkConfig, exitCode))
    return exitCode;
  std::optional<InputScript> script;
  if (options.script) {
    std::string error;
    script = LoadInputScript(*options.script, error);
    if (!script || !CheckScriptElements(*script, error)) {
      std::fprintf(stderr, "bullrun: %s\n", error.c_str());
      return 2;
    }
  }
  switch (options.mode) {
    case Mode::Headless:
      if (options.run) return ScriptedRun(options, assets);
      if (!options.autoplay && !script && (options.record || options.autopilotSkill))
        return RunAutopilotLevel(options, assetsDir, assets);
      return Headless(options, assetsDir, std::move(sdkConfig), std::move(script));
    case Mode::Replay: return RunReplay(options, assetsDir, assets);
    case Mode::DescribeLevel:
      return RunDescribeLevel(content.generator, *options.level, options.bonus ? LevelType::Bonus : LevelType::Normal);
    case Mode::Window:
      if (options.record && !script) return RecordWindow(options, assetsDir, assets);
      if (options.offscreen) return OffscreenScript(options, assetsDir, std::move(sdkConfig), std::move(*script));
      return options.panel ? Viewer(options, assetsDir, assets)
                           : PlayWindow(options, assetsDir, std::move(sdkConfig), std::move(script));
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

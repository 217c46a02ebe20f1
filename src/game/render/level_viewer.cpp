#include "game/end/level_win.h"
#include "game/level/track_objects.h"
#include "game/run/run_cameras.h"
#include "game/end/goal_climb.h"
#include "game/end/game_done_panel.h"
#include "game/render/level_viewer.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "engine/content/asset_set.h"
#include "engine/log/format.h"
#include "engine/input/touch_input.h"
#include "engine/platform/viewer.h"
#include "engine/ui/ui.h"
#include "game/core/variables.h"
#include "game/level/level.h"
#include "game/level/level_content.h"
#include "game/run/run_script.h"
#include "game/core/random.h"
#include "game/progress/save_data.h"
#include "game/run/replay.h"
#include "game/run/run_session.h"
#include "game/run/stock_board.h"

namespace {

// Ends a recorded window run: the window's close releases it while the run still exists.
struct WindowRecorder {
  RunSession* session = nullptr;
  ViewerRecording* out = nullptr;
  ReplayRecorder recorder;
  uint64_t startFrame = 0;
  double startTime = 0.0;

  ~WindowRecorder() {
    recorder.Stop();
    Player* player = session->GetPlayer();
    engine::TouchInput* touch = session->Touch();
    if (!player || !touch) return;
    const engine::Clock& clock = player->GetScene().GetClock();
    RunOutcome outcome;
    outcome.frames = clock.frameCount - startFrame;
    outcome.gameSeconds = clock.time - startTime;
    outcome.end = EndOf(*player, outcome.gameSeconds, kMaxRunSeconds);
    if (outcome.end == RunOutcome::End::Died) outcome.cause = player->LastLooseMoneyId();
    Replay& r = out->replay;
    r.inputs = recorder.Inputs();
    r.frames = outcome.frames;
    r.screenSize = touch->ScreenSize();
    r.dpi = touch->Dpi();
    r.finalState = FinalStateText(*player, outcome);
    r.hash = StateHash(r.finalState);
    out->done = true;
  }
};

// The picture plays a run without the level mode, so it puts the ride's camera on the rider itself.
void FollowTheRide(RunSession& session, bool& riding) {
  Player* p = session.GetPlayer();
  RunCameras* cams = session.Cameras();
  SegmentGoal* goal = session.GetLevel() ? session.GetLevel()->GoalSegment() : nullptr;
  if (!p || !cams || !goal || !goal->levelWin || p->GetObject().ActiveSelf()) return;
  const LevelWin* win = goal->levelWin->GetComponent<LevelWin>();
  const PlayerLevelWin* rider = win ? win->GetPlayerLevelWin() : nullptr;
  engine::Object* target = cams->PlayerWinTarget();
  if (!rider || !target) return;
  target->SetPositionAndRotation(rider->GetObject().Position(), rider->GetObject().Rotation());
  if (riding) return;
  riding = true;
  cams->DeactivateAll();
  cams->Activate("playerWinCam", true);
}

bool BuildRun(engine::Scene& scene, engine::AssetSet& assets, const LevelViewerOptions& o, engine::ViewerSetup& setup,
              std::string& error) {
  auto* vars = assets.Get<Variables>("Variables");
  if (!vars) {
    error = "the game's content is not loaded";
    return false;
  }
  auto world = std::make_shared<RunWorld>(scene, assets, true);
  setup.owned = {world};
  const LevelType type = o.bonus ? LevelType::Bonus : LevelType::Normal;
  // A replay, or a recording, starts from the file's start.
  const Replay* from = o.replay ? o.replay : (o.record ? &o.record->replay : nullptr);
  if (from) KovraBase::Random::InitState(static_cast<uint64_t>(from->seed));
  RunSessionSetup start = from ? RunWorld::SetupFromSave(*vars, from->level, from->type, StartingSave(*from))
                               : RunWorld::NewPlayerSetup(*vars, o.level, type, o.startMoney);
  WireGoalClimb(start.goal);
  if (!world->Build(start, error)) return false;
  RunSession* session = world->Session();
  if (o.replay) {
    // The recorded inputs, from the run's first frame on, in place of the mouse.
    PrepareReplayTouch(*session->Touch(), *o.replay);
    auto driver = std::make_shared<ReplayDriver>(o.replay->inputs);
    setup.owned.push_back(driver);
    setup.beforeFrame = [driver, session](engine::Scene& s) {
      if (Player* p = session->GetPlayer())
        if (engine::TouchInput* touch = session->Touch()) driver->Drive(*p, *touch, s.GetClock().time);
    };
  }
  if (o.record && session->Touch()) {
    auto rec = std::make_shared<WindowRecorder>();
    rec->session = session;
    rec->out = o.record;
    rec->startFrame = scene.GetClock().frameCount;
    rec->startTime = scene.GetClock().time;
    rec->recorder.Start(*session->Touch());
    setup.owned.push_back(rec);
  }
  if (!o.screenshot.empty()) {
    // The picture: pressed at once and steered by the pattern.
    std::optional<SteerScript> script = SteerScript::Parse(o.steer, error);
    if (!script) return false;
    auto steer = std::make_shared<SteerScript>(*script);
    setup.owned.push_back(steer);
    auto riding = std::make_shared<bool>(false);
    setup.beforeFrame = [steer, session, riding](engine::Scene& s) {
      if (Player* p = session->GetPlayer(); p && p->InputAllowed())
        if (engine::TouchInput* touch = session->Touch()) steer->Drive(*p, *touch, s.GetClock().time);
      FollowTheRide(*session, *riding);
    };
  }
  const std::string worldName = LevelContent::WorldName(session->GetLevel()->World());
  setup.title = fmt::format("Bull Run - {}{} {} - world {}", o.replay ? "replay of " : (o.record ? "recording " : ""),
                            (from ? from->type : type) == LevelType::Bonus ? "bonus level" : "level",
                            from ? from->level : o.level,
                            worldName.empty() ? "?" : worldName);
  return true;
}

// Other screens are pictured with elements switched on or off (--panel LAYOUT:PATH,!PATH): a
// sheet the file keeps hidden until its screen opens it, and what that opening hides.
bool SwitchElements(engine::Object& screen, const std::string& layout, const std::string& list, std::string& error) {
  size_t from = 0;
  while (from <= list.size()) {
    const size_t comma = std::min(list.find(',', from), list.size());
    std::string path = list.substr(from, comma - from);
    from = comma + 1;
    const bool on = path.empty() || path[0] != '!';
    if (!on) path.erase(0, 1);
    engine::Object* element = path.empty() ? nullptr : screen.Find(path);
    if (!element) {
      error = "the screen '" + layout + "' has no element '" + path + "' to switch (give PATH or !PATH, comma-separated)";
      return false;
    }
    element->SetActive(on);
  }
  return true;
}

// --panel LAYOUT:STATE: a screen with states has its component run on the built layout and put
// into the state with sample values; any other screen gets the elements named switched.
bool ShowPanelState(engine::Object& screen, const std::string& layout, const std::string& state, std::string& error) {
  if (layout == GameDonePanel::kLayout) {
    if (screen.AddComponent<GameDonePanel>().ShowPreview(state)) return true;
    error = "the screen '" + layout + "' has no state '" + state + "' (count, basic, taptime, wheel, bonus)";
    return false;
  }
  return SwitchElements(screen, layout, state, error);
}

// The screen over the level: its layout as the content has it, on a UI root of its own, or one
// state of it ("game_done_panel:wheel").
// A screen may be named by its layout ("chest_room") or by its type ("ChestRoom"), whose layout
// is the type's name in lower case with words joined by "_".
std::string ScreenLayoutName(const std::string& name) {
  if (engine::ui::FindLayout(name)) return name;
  std::string snake;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c >= 'A' && c <= 'Z') {
      if (i > 0) snake += '_';
      snake += static_cast<char>(c - 'A' + 'a');
    } else {
      snake += c;
    }
  }
  return engine::ui::FindLayout(snake) ? snake : name;
}

bool AddPanel(engine::Scene& scene, engine::Renderer& renderer, const std::string& asked, std::string& error) {
  const size_t colon = asked.find(':');
  const std::string name = ScreenLayoutName(asked.substr(0, colon));
  const std::string state = colon == std::string::npos ? "" : asked.substr(colon + 1);
  if (!engine::ui::FindLayout(name)) {
    error = "no screen layout named '" + name + "' (assets/ui/layouts/" + name + ".json)";
    return false;
  }
  engine::ui::RegisterIconTexture(renderer);
  engine::Object& root = scene.CreateObject("UiRoot");
  root.AddComponent<engine::ui::RectTransform>();
  engine::ui::UiCanvas& ui = root.AddComponent<engine::ui::UiCanvas>();
  engine::Object* screen = scene.Instantiate(engine::ui::LayoutTemplateName(name), &root);
  if (!screen) {
    error = "the screen layout '" + name + "' could not be built";
    return false;
  }
  // A screen with states holds every one of them in its layout at once: named alone it shows its
  // first state, what a player sees of it first; ":layout" shows the file as it stands.
  const bool hasStates = name == GameDonePanel::kLayout;
  const std::string shown = state.empty() && hasStates ? "basic" : state == "layout" ? "" : state;
  if (!shown.empty() && !ShowPanelState(*screen, name, shown, error)) return false;
  engine::ui::DrawWithRenderer(renderer, ui);
  return true;
}

}  // namespace

int RunLevelViewer(const LevelViewerOptions& o, engine::AssetSet& assets) {
  if (o.level < 1 || o.level > kMaxLevelNumber) {
    std::fprintf(stderr, "bullrun: --level expects a level number from 1 to %d\n", kMaxLevelNumber);
    return 1;
  }
  engine::ViewerOptions vo;
  vo.screenshot = o.screenshot;
  vo.seconds = o.seconds;
  vo.size = {o.width, o.height};
  vo.renderer = o.renderer;
  vo.renderScale = o.renderScale;
  if (o.replay) vo.fixedStep = o.replay->frameTime;
  if (o.record) vo.fixedStep = o.record->replay.frameTime;
  return engine::RunSceneViewer(vo, [&](engine::Scene& scene, engine::Renderer& renderer, engine::ViewerSetup& setup,
                                        std::string& error) {
    if (const auto* vars = assets.Get<Variables>("Variables")) RegisterBoardImages(renderer, *vars);
    return BuildRun(scene, assets, o, setup, error) && (o.panel.empty() || AddPanel(scene, renderer, o.panel, error));
  });
}

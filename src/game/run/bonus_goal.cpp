/*
 * Runs the end of a bonus level as a chain of steps in one shared progress value, and builds the
 * objects that take part. The entry trigger marks the runner as arrived, and once the run is over
 * BonusGoal moves progress to Overview, flies a camera past the piles and hands on to TapTime.
 * BonusGoalTap then sweeps a pointer until a tap or a timeout, publishes the target nearest to it
 * and sets Walk. The steps are linked only by listeners on that value, which both components take
 * from the wiring when they awake.
 */
#include "game/run/bonus_goal.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/virtual_camera.h"
#include "engine/input/touch_input.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/routine/routine.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/spline/spline.h"
#include "game/core/layers.h"
#include "game/core/variables.h"
#include "game/level/build_parts.h"
#include "game/run/player.h"

namespace {

BonusGoalWiring& GoalWiring() {
  static BonusGoalWiring wiring;
  return wiring;
}

// The pointer hovers this high over the piles.
constexpr float kPointerOverPiles = 3.2f;

}  // namespace

// Must be set before the goal's components awake, because they keep the progress pointer they find
// then. The game state, tuning and callbacks are looked up again when needed.
void SetBonusGoalWiring(BonusGoalWiring wiring) { GoalWiring() = std::move(wiring); }
const BonusGoalWiring& CurrentBonusGoalWiring() { return GoalWiring(); }

// --- Walk targets --------------------------------------------------------------------------

void BonusLevelWin::Awake() { spline_ = GetObject().GetComponentInChildren<engine::SplinePath>(true); }
engine::SplinePath* BonusLevelWin::Spline() const { return spline_.Get(); }

// --- The overview --------------------------------------------------------------------------

void BonusGoal::Awake() {
  progress_ = GoalWiring().progress;
  // A new goal starts the sequence from the top; the value carries over from the last level.
  if (progress_) {
    progress_->Set(BonusGoalProgress::Start);
    progress_->AddListener(this, &BonusGoal::BonusGoalProgressChanged);
  }
  if (engine::Object* cam = overviewCam.Get()) cam->SetActive(false);
}

void BonusGoal::OnDestroy() {
  // The listener holds a bare pointer to this goal, so it has to go before the goal does.
  if (progress_) progress_->RemoveListener(this, &BonusGoal::BonusGoalProgressChanged);
}

// The runner came in and its run is over: the goal's sequence begins.
void BonusGoal::Update() {
  const GameStateValue* state = GoalWiring().gameState;
  // The arrival stays noted until the game state reaches GameDone, so the runner may cross the
  // trigger some frames before its run ends.
  if (!playerEntered_ || !progress_ || !state || state->Value() != GameState::GameDone) return;
  if (progress_->Value() != BonusGoalProgress::Start) return;
  playerEntered_ = false;
  progress_->SetAndInvoke(BonusGoalProgress::Overview);
}

void BonusGoal::BonusGoalProgressChanged(const BonusGoalProgress& state) {
  if (state == BonusGoalProgress::Overview && !overviewRunning_) RunOverview();
}

void BonusGoal::RunOverview() {
  overviewRunning_ = true;
  // The goal is passed as a parameter, not captured: a coroutine keeps its parameters across
  // suspensions, but captures would die with the temporary lambda.
  StartRoutine([](BonusGoal* self) -> engine::Routine {
    const BonusVars* tuning = GoalWiring().tuning;
    const float flight = tuning ? tuning->overviewSeconds : 2.4f;
    const float hold = tuning ? tuning->overviewHoldSeconds : 0.6f;
    engine::Object* cam = self->overviewCam.Get();
    if (cam) {
      self->PlaceOverviewCam(0.0f);
      cam->SetActive(true);
    }
    for (float t = 0.0f; t < flight; t += self->GetScene().GetClock().deltaTime) {
      self->PlaceOverviewCam(flight > 0.0f ? t / flight : 1.0f);
      co_await engine::NextFrame{};
    }
    // Looked up afresh, since the camera object may have been destroyed while the routine was
    // suspended.
    if (engine::Object* c = self->overviewCam.Get()) c->SetActive(false);
    if (GoalWiring().goalCamera) GoalWiring().goalCamera();
    co_await engine::WaitSeconds(hold);
    // Cleared before the listeners run, so one that asks for Overview again is not turned away.
    self->overviewRunning_ = false;
    if (self->progress_) self->progress_->SetAndInvoke(BonusGoalProgress::TapTime);
  }(this));
}

// Eased from shot to shot: t 0 the first, 1 the last.
void BonusGoal::PlaceOverviewCam(float t) {
  engine::Object* cam = overviewCam.Get();
  // Positions and look-at points are paired by index, so the shorter list sets how many shots
  // count.
  const size_t n = std::min(shotPositions.size(), shotLookAts.size());
  if (!cam || n == 0) return;
  // With three shots, t = 0.625 gives span 1.25: from shot 1 towards shot 2 with k = 0.25, eased
  // to about 0.16. At t = 1 both i and j are the last shot, so nothing is read past the end.
  const float span = static_cast<float>(n - 1) * std::clamp(t, 0.0f, 1.0f);
  const size_t i = std::min(static_cast<size_t>(span), n - 1);
  const size_t j = std::min(i + 1, n - 1);
  const float k = span - static_cast<float>(i);
  // Smoothstep has no slope at 0 and 1, so the camera settles at a shot before it leaves for the
  // next.
  const float s = k * k * (3.0f - 2.0f * k);
  engine::Object& me = GetObject();
  // The shots are in the goal's own space, so they follow wherever the goal is placed.
  const glm::vec3 at = me.TransformPoint(glm::mix(shotPositions[i], shotPositions[j], s));
  const glm::vec3 look = me.TransformPoint(glm::mix(shotLookAts[i], shotLookAts[j], s));
  cam->SetPositionAndRotation(at, engine::LookRotation(look - at));
}

void BonusGoalEntry::OnTriggerEnter(engine::Collider& other) {
  BonusGoal* g = goal.Get();
  if (g && other.GetObject().GetComponent<Player>()) g->PlayerEntered();
}

// --- The tap -------------------------------------------------------------------------------

void BonusGoalTap::Awake() {
  progress_ = GoalWiring().progress;
  if (progress_) progress_->AddListener(this, &BonusGoalTap::OnProgress);
  if (engine::Object* p = pointer.Get()) p->SetActive(false);
}

void BonusGoalTap::OnDestroy() {
  if (progress_) progress_->RemoveListener(this, &BonusGoalTap::OnProgress);
  touch_.Disconnect();
}

void BonusGoalTap::OnProgress(const BonusGoalProgress& state) {
  if (state != BonusGoalProgress::TapTime) {
    // Something else moved the goal on: the pointer stops without a result of its own.
    if (waiting_) StopWaiting();
    return;
  }
  // A repeated TapTime must not restart the sweep or connect the finger a second time.
  if (waiting_) return;
  waiting_ = true;
  elapsed_ = 0.0f;
  sweep_ = 0.0f;
  if (engine::Object* p = pointer.Get()) p->SetActive(true);
  // Connected only now, so a finger put down during the overview does not pick a pile. Without a
  // touch service the timeout still ends the wait.
  if (engine::TouchInput* touch = engine::TouchInput::Find(GetScene()))
    touch_ = touch->OnFingerDown().Connect([this](const engine::Finger& f) { OnFingerDown(f); });
}

void BonusGoalTap::OnFingerDown(const engine::Finger&) {
  if (waiting_) Tap();
}

float BonusGoalTap::SweepAt(float seconds, float sweepSeconds) {
  if (!(sweepSeconds > 0.0f)) return 0.0f;
  const float phase = std::fmod(std::max(0.0f, seconds), sweepSeconds) / sweepSeconds;
  return phase < 0.5f ? phase * 2.0f : 2.0f - phase * 2.0f;
}

void BonusGoalTap::Update() {
  if (!waiting_) return;
  const BonusVars* tuning = GoalWiring().tuning;
  elapsed_ += GetScene().GetClock().deltaTime;
  sweep_ = SweepAt(elapsed_, tuning ? tuning->tapSweepSeconds : 1.2f);
  if (engine::Object* p = pointer.Get(); p && !targetX.empty())
    p->SetLocalPosition(glm::vec3(glm::mix(targetX.front(), targetX.back(), sweep_), pointerAt.y, pointerAt.z));
  // The timeout taps for the player wherever the pointer is, so the sequence cannot wait forever.
  if (elapsed_ >= (tuning ? tuning->tapTimeout : 4.0f)) Tap();
}

// Picks the target nearest to the pointer. For targets at -3, 0 and 3, a sweep of 0.7 puts the
// pointer at 1.2, so index 1 wins. A tie goes to the lower index, and an empty list gives 0.
int BonusGoalTap::PointerTarget() const {
  if (targetX.empty()) return 0;
  const float x = glm::mix(targetX.front(), targetX.back(), sweep_);
  int best = 0;
  for (size_t i = 1; i < targetX.size(); ++i)
    if (std::fabs(targetX[i] - x) < std::fabs(targetX[static_cast<size_t>(best)] - x)) best = static_cast<int>(i);
  return best;
}

void BonusGoalTap::StopWaiting() {
  waiting_ = false;
  touch_.Disconnect();
}

void BonusGoalTap::Tap() {
  if (!waiting_) return;
  // Waiting ends first, because setting Walk below calls back into OnProgress, which then finds
  // nothing left to stop.
  StopWaiting();
  const BonusGoalWiring& w = GoalWiring();
  // The result is published before Walk, so whoever reacts to Walk can already read the chosen
  // target.
  if (w.tapResult) w.tapResult->SetAndInvoke(PointerTarget());
  if (progress_) progress_->SetAndInvoke(BonusGoalProgress::Walk);
}

// --- The goal's parts ----------------------------------------------------------------------

namespace {
using namespace build_parts;

// A walk path from the gate to a pile, with the pile at its end.
BonusLevelWin& WalkTarget(engine::Object& root, const char* name, std::vector<engine::SplinePoint> points, float pileSize,
                          float pileAhead) {
  engine::Object& o = Child(root, name);
  auto& win = o.AddComponent<BonusLevelWin>();
  engine::Object& pathObject = Child(o, "Path");
  auto& path = pathObject.AddComponent<engine::SplinePath>();
  // Read before the points are moved into the path; there must be at least one point.
  const glm::vec3 end = points.back().position;
  path.SetPoints(std::move(points));
  engine::Object& pile = Child(o, "Pile", end + glm::vec3(0, 0, pileAhead));
  Part(pile, engine::Primitive::Cylinder, Hex("#F1C40F"), glm::vec3(0, pileSize * 0.25f, 0),
       glm::vec3(pileSize, pileSize * 0.5f, pileSize), 0.25f);
  Part(pile, engine::Primitive::Sphere, Hex("#F9E79F"), glm::vec3(0, pileSize * 0.5f, 0), glm::vec3(pileSize * 0.7f), 0.3f);
  return win;
}

void OverviewCamera(BonusGoal& goal, engine::Object& root, float top, float depth) {
  engine::Object& cam = Child(root, "OverviewCam");
  auto& vc = cam.AddComponent<engine::VirtualCamera>();
  vc.fovYDegrees = 55.0f;
  goal.overviewCam = engine::Ref<engine::Object>(&cam);
  // From high behind the runner, round the right side, to the far end looking back at the piles.
  goal.shotPositions = {{0, top + 6, -8}, {16, top + 9, depth * 0.4f}, {0, top + 10, depth + 14}};
  // One look-at point for each camera position above, in the same order.
  goal.shotLookAts = {{0, top * 0.6f, depth * 0.8f}, {0, top * 0.5f, depth * 0.6f}, {0, top * 0.4f, depth * 0.4f}};
}
}  // namespace

void BuildBonusGoal(engine::Object& root, float stairsFrom, float stairsHeight, float stairsDepth, float spread,
                    float triggerDepth) {
  auto& goal = root.AddComponent<BonusGoal>();
  // Three paths up the stairs onto the top step, each to its pile: the middle one the biggest.
  const float top = stairsFrom + stairsDepth;
  // With x = 3, stairsFrom 4, height 2 and depth 6, the points are (0, 0, 0), (0.9, 0, 2), (3, 1,
  // 7) and (3, 2, 8.8), ending 1.2 short of the stairs' far edge.
  auto path = [&](float x) {
    return std::vector<engine::SplinePoint>{{glm::vec3(0, 0, 0)},
                                            {glm::vec3(x * 0.3f, 0, stairsFrom * 0.5f)},
                                            {glm::vec3(x, stairsHeight * 0.5f, stairsFrom + stairsDepth * 0.5f)},
                                            {glm::vec3(x, stairsHeight, top - 1.2f)}};
  };
  // Left, middle, right: the same order as targetX below, so a tap result can serve as an index
  // into this list.
  goal.bonusLevelWins = {engine::Ref<BonusLevelWin>(&WalkTarget(root, "WinLeft", path(-spread), 1.2f, 0.8f)),
                         engine::Ref<BonusLevelWin>(&WalkTarget(root, "WinMiddle", path(0.0f), 1.8f, 0.9f)),
                         engine::Ref<BonusLevelWin>(&WalkTarget(root, "WinRight", path(spread), 1.2f, 0.8f))};
  OverviewCamera(goal, root, stairsHeight, stairsFrom + stairsDepth);

  engine::Object& entry = Child(root, "Entry");
  entry.SetLayer(Layers::GoalTrigger);
  // Centred 1 up and 2 high, the box reaches from the ground to 2 across the track width.
  TriggerBox(entry, Layers::GoalTrigger, glm::vec3(0, 1, 0), glm::vec3(kTrackWidth, 2, triggerDepth));
  entry.AddComponent<BonusGoalEntry>().goal = engine::Ref<BonusGoal>(&goal);

  auto& tap = root.AddComponent<BonusGoalTap>();
  tap.goal = engine::Ref<BonusGoal>(&goal);
  // Must run from one side to the other, since the pointer sweeps between the first and last
  // entries.
  tap.targetX = {-spread, 0.0f, spread};
  tap.bestTarget = 1;
  // Update keeps this height and depth and changes only x.
  tap.pointerAt = glm::vec3(0, stairsHeight + kPointerOverPiles, top - 0.6f);
  engine::Object& pointer = Child(root, "TapPointer", tap.pointerAt);
  Part(pointer, engine::Primitive::Cone, Hex("#FF5252"), glm::vec3(0), glm::vec3(0.8f, 1.2f, 0.8f), 0.5f);
  pointer.SetLocalRotation(glm::angleAxis(3.14159265f, glm::vec3(1, 0, 0)));  // point down
  tap.pointer = engine::Ref<engine::Object>(&pointer);
}

/*
 * Runs the win ride: a vehicle follows a spline from the goal's top to an island, the player
 * steers it sideways through two weaving lines of money, and a celebrating character is set down
 * at the end. LevelWin::Start places the island and begins laying hidden pickups;
 * PlayerLevelWin::Activate later shows them and sets the vehicle off. The vehicle decides the
 * speed, the rider's Update hands speed and steering to the spline follower, and the follower's
 * progress tells the vehicle when to slow and the rider when to land.
 */
#include "game/end/level_win.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/gtc/constants.hpp>
#include <nlohmann/json.hpp>

#include "engine/content/content_reader.h"
#include "engine/fx/effect_pool.h"
#include "engine/fx/particle_system.h"
#include "engine/input/touch_input.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/routine/routine.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/spline/spline_path.h"
#include "engine/spline/spline_tracer.h"
#include "game/core/layers.h"
#include "game/core/variables.h"
#include "game/core/vibration_manager.h"
#include "game/level/build_parts.h"
#include "game/level/track_objects.h"
#include "game/run/character.h"

namespace {
using build_parts::Child;
using build_parts::Hex;
using build_parts::Part;
using engine::Primitive;

// The ride's moves, fixed by the design.
constexpr float kSpeedUpTime = 0.5f;
// A share of the kind's top speed: the helicopter slows from 20 to 6, the rocket from 35 to 10.5.
constexpr float kLandingSpeedShare = 0.3f;
constexpr float kLandingSlowTime = 0.25f;
// The two waits in PlayerLevelWin::Activate add up, so the vehicle moves off 1.4 seconds after the
// ride is activated.
constexpr float kStartDelay = 1.0f;
constexpr float kMoveDelay = 0.4f;
constexpr float kDistributeDelay = 0.5f;
constexpr float kDistributeTime = 2.0f;
constexpr float kLandingAhead = 6.0f;
constexpr float kRotorTurnsPrSecond = 4.0f;
constexpr float kWheelRadius = 0.35f;
constexpr float kLeanPrUnit = 8.0f;  // degrees of lean per unit of sideways offset

glm::quat LookFlat(const glm::vec3& forward) {
  glm::vec3 f(forward.x, 0.0f, forward.z);
  // A heading straight up or down leaves nothing once y is dropped, and normalizing a zero vector
  // gives NaN, so +Z stands in.
  if (glm::dot(f, f) < 1e-8f) f = glm::vec3(0, 0, 1);
  return engine::LookRotation(glm::normalize(f), glm::vec3(0, 1, 0));
}

const Variables* TuningOf(const engine::Object& o) {
  const SegmentGoal* goal = o.GetComponentInParent<SegmentGoal>();
  return goal ? goal->variables : nullptr;
}
}  // namespace

// --- Vehicles ------------------------------------------------------------------------------

void WinVehicleBase::SpeedUp() {
  // The tween runs over a 0 to 1 share which the ease shapes, and the callback scales it by the
  // top speed. Killing the previous tween first keeps two of them from writing speed in the same
  // frame.
  const Motion m = KindMotion();
  speedTween_.Kill();
  speedTween_ = GetScene().Tweens().Float(*this, 0.0f, 1.0f, kSpeedUpTime, [this, m](float t) { speed = m.topSpeed * t; });
  speedTween_.SetEase(m.ease);
}

void WinVehicleBase::Update() {
  const float dt = GetScene().GetClock().deltaTime;
  // Comes before the early return so that the model keeps moving while the ride waits to start and
  // after it has landed.
  Animate(dt);
  PlayerLevelWin* p = player.Get();
  engine::SplineFollower* f = p ? p->Follower() : nullptr;
  // The landing flag makes the slow-down start once; without it the tween would restart on each
  // frame of the last stretch.
  if (landing || !f || !f->following || !f->Path()) return;
  // Path length still ahead, not the straight distance to the end. The helicopter starts landing
  // with under 5 units left, the other two kinds with under 1.
  const float remaining = f->Path()->CalculateLength(f->Percent(), 1.0);
  const Motion m = KindMotion();
  if (remaining >= m.landingBelow) return;
  landing = true;
  OnLandingStarted();
  speedTween_.Kill();
  // The speed settles at a share above zero because the follower still has to reach the end of the
  // path: PlayerLevelWin::Land waits for that, and a full stop here would leave the ride hanging
  // short of it.
  speedTween_ = GetScene().Tweens().Float(*this, 1.0f, kLandingSpeedShare, kLandingSlowTime,
                                          [this, m](float t) { speed = m.topSpeed * t; });
  speedTween_.SetEase(engine::Ease::InOutSine);
}

void WinVehicleHelicopter::Animate(float dt) {
  // The rotor stands still until StartVehicle sets the first trigger. After that it turns 1440
  // degrees a second, or 24 degrees in a frame of 1/60 second; the wrap at 360 keeps the float
  // small and precise.
  const float turning = lastTrigger_.empty() ? 0.0f : 1.0f;
  spin_ = std::fmod(spin_ + dt * kRotorTurnsPrSecond * 360.0f * turning, 360.0f);
  if (auto* r = rotor.Get()) r->SetLocalRotation(glm::angleAxis(glm::radians(spin_), glm::vec3(0, 1, 0)));
}

void WinVehicleHelicopter::LateUpdate() {
  // Sets the body's world rotation from the flattened heading, so a climbing or diving path turns
  // the body but does not pitch it.
  if (auto* hat = rotationHat.Get()) hat->SetRotation(LookFlat(GetObject().Forward()));
}

void WinVehicleRocket::Animate(float dt) {
  time_ += dt;
  engine::Object* f = flame.Get();
  if (!f) return;
  // The flame flickers, and burns longer the faster the rocket goes.
  const float flicker = 0.85f + 0.15f * std::sin(time_ * 40.0f);
  // Length is 0.2 before the start, 0.6 once started but still at rest, and 1.6 at top speed; at
  // the landing share of 0.3 it is 0.9. The flicker factor, between 0.7 and 1, is applied on top.
  const float length = lastTrigger_.empty() ? 0.2f : 0.6f + speed / KindMotion().topSpeed;
  f->SetLocalScale(glm::vec3(flicker, flicker, length * flicker));
}

void WinVehicleSuperBike::Start() {
  // Both riders stay hidden until Activate knows which character is being played.
  if (auto* o = female.Get()) o->SetActive(false);
  if (auto* o = male.Get()) o->SetActive(false);
}

void WinVehicleSuperBike::Activate() {
  // An unset characterIndex must not be called, as an empty std::function throws; the male rider
  // is shown then, as for any index but 1.
  const bool isFemale = characterIndex && characterIndex() == 1;
  if (auto* o = female.Get()) o->SetActive(isFemale);
  if (auto* o = male.Get()) o->SetActive(!isFemale);
}

void WinVehicleSuperBike::ReachedIsland() {
  // Land has already tried to put the run's character on the landing spot, so the model's own
  // rider gives way to it.
  if (auto* o = female.Get()) o->SetActive(false);
  if (auto* o = male.Get()) o->SetActive(false);
  Trigger("end");
}

void WinVehicleSuperBike::Animate(float dt) {
  // Rolling angle is distance over radius: at speed 30 a frame of 1/60 second covers 0.5 units,
  // and 0.5 / 0.35 is about 1.43 radians, or 82 degrees.
  wheelTurn_ = std::fmod(wheelTurn_ + glm::degrees(speed * dt / kWheelRadius), 360.0f);
  for (auto& w : wheels)
    if (auto* o = w.Get()) o->SetLocalRotation(glm::angleAxis(glm::radians(wheelTurn_), glm::vec3(1, 0, 0)));
  // The bike leans into the steer.
  const float lean = player ? -player->wantedX * kLeanPrUnit : 0.0f;
  if (auto* b = body.Get()) b->SetLocalRotation(glm::angleAxis(glm::radians(lean), glm::vec3(0, 0, 1)));
}

// --- The rider -----------------------------------------------------------------------------

void PlayerLevelWin::Awake() {
  // Follower and vehicle are looked up on this same object, and the vehicle gets a reference back
  // so it can read the rider's progress and steering. The follower is held still until Activate.
  follower = engine::Ref<engine::SplineFollower>(GetObject().GetComponent<engine::SplineFollower>());
  if (auto* f = follower.Get()) f->following = false;
  inputReceived = false;
  vehicle = engine::Ref<WinVehicleBase>(GetObject().GetComponent<WinVehicleBase>());
  if (auto* v = vehicle.Get()) v->player = engine::Ref<PlayerLevelWin>(this);
}

// Without tuning the factor is 0 and dragging moves nothing. LevelWin::Awake is what hands the
// tuning to the rider.
void PlayerLevelWin::Start() { inputToMove = variables ? variables->input.touchToMove : 0.0f; }

void PlayerLevelWin::Activate() {
  // The lambda captures nothing and takes self as an argument: a coroutine keeps its parameters in
  // its own frame, while captures would die with the temporary lambda at the first wait.
  StartRoutine([](PlayerLevelWin* self) -> engine::Routine {
    WinVehicleBase* v = self->vehicle.Get();
    if (v) v->Activate();
    engine::Object& o = self->GetObject();
    const Variables* vars = self->variables;
    if (vars && vars->level.fxHelicopterEnter.HasRecipe())
      vars->level.fxHelicopterEnter.Instantiate(self->GetScene(), o.Parent(), o.Position() + glm::vec3(0, 1, 0), LookFlat(o.Forward()));
    // Starts together with the first wait, so the one-second sweep that shows the money is under
    // way before the vehicle moves.
    if (LevelWin* win = o.GetComponentInParent<LevelWin>()) win->ShowCollectibles();
    self->Report(fmt::format("vehicle:{}", v ? v->KindName() : "none"));
    co_await engine::WaitSeconds(kStartDelay);
    if (v) v->StartVehicle();
    co_await engine::WaitSeconds(kMoveDelay);
    if (self->vehicleStarted) self->vehicleStarted();
    // Touch is taken up only now, so drags during the start-up do not steer. Land and OnDestroy
    // both give it back.
    self->AddTouch();
    self->inputAllowed = true;
    if (auto* f = self->follower.Get()) {
      // Speed starts from zero; from here Update copies the vehicle's speed in each frame, which
      // StartMove begins to raise.
      f->followSpeed = 0.0f;
      f->following = true;
    }
    if (v) v->StartMove();
    self->Report("flight");
  }(this));
}

void PlayerLevelWin::Update() {
  engine::SplineFollower* f = follower.Get();
  if (!f) return;
  f->SetMotionOffset(glm::vec2(wantedX, 0.0f));
  f->followSpeed = vehicle ? vehicle->Speed() : 0.0f;
  // Land clears following, so this condition fails on later frames and the landing happens once.
  if (f->following && f->Percent() >= 1.0) Land();
}

void PlayerLevelWin::Land() {
  follower->following = false;
  inputAllowed = false;
  RemoveTouch();
  landed_ = true;
  if (gameState) gameState->SetAndInvoke(GameState::GameDone);
  engine::Object& o = GetObject();
  const LevelWin* win = o.GetComponentInParent<LevelWin>();
  const engine::Object* spot = win ? win->LandingSpot() : nullptr;
  // With neither island nor pad, the character is set 6 units ahead of the rider along its level
  // heading.
  const glm::vec3 at = spot ? spot->Position() : o.Position() + LookFlat(o.Forward()) * glm::vec3(0, 0, kLandingAhead);
  const glm::quat rot = spot ? spot->Rotation() : o.Rotation();
  if (const engine::TemplateRef* t = characterTemplate ? characterTemplate() : nullptr)
    if (engine::Object* c = t->Instantiate(GetScene(), o.Parent(), at, rot))
      if (Character* ch = c->GetComponent<Character>()) {
        // Outfits are indexed from 0, so this picks the last one in the character's list.
        ch->SetOutFit(ch->OutfitCount() - 1);
        ch->CelebrateWin();
      }
  if (variables && variables->level.fxHelicopterEnter.HasRecipe())
    variables->level.fxHelicopterEnter.Instantiate(GetScene(), o.Parent(), o.Position() + glm::vec3(0, 1, 0));
  if (shake) shake("heli_land");
  VibrationManager::Haptic(HapticKind::HeavyImpact);
  // Comes after the character is made, as the superbike hides its own rider here.
  if (auto* v = vehicle.Get()) v->ReachedIsland();
  Report(fmt::format("landed:money in flight {}", static_cast<int>(moneyInFlight_)));
}

void PlayerLevelWin::OnFingerUpdate(const engine::Finger& finger) {
  if (!inputAllowed || !variables) return;
  inputReceived = true;
  engine::TouchInput* touch = Touch();
  const float dpi = touch ? touch->Dpi() : engine::TouchInput::kFallbackDpi;
  // Dividing by the dots per inch turns pixels into inches, so the same finger movement steers
  // equally far on coarse and fine screens.
  const float dx = finger.screenPosition.x / dpi - finger.lastScreenPosition.x / dpi;
  const float current = follower ? follower->MotionOffset().x : 0.0f;
  // Adds the drag to the offset the follower has now. At 320 dpi a drag of 160 pixels is 0.5 inch;
  // with an inputToMove of 4 that moves the ride 2 units. A time scale of 0 leaves it where it is.
  wantedX = current + GetScene().GetClock().timeScale * dx * inputToMove;
  const float maxX = variables->player.maxX;
  // Clamps to the track's half width on either side while keeping the sign.
  if (std::fabs(wantedX) > maxX) wantedX = (wantedX < 0.0f ? -1.0f : 1.0f) * maxX;
}

void PlayerLevelWin::OnTriggerEnter(engine::Collider& other) {
  engine::Object& o = other.GetObject();
  if (o.Layer() != Layers::MoneyTrigger) return;
  Pickup* pickup = o.GetComponent<Pickup>();
  // A pickup is switched off as it is taken, so the active check keeps a second contact from
  // paying twice.
  if (!pickup || !o.ActiveInHierarchy()) return;
  const float value = static_cast<float>(pickup->Value());
  o.SetActive(false);
  PickedUpMoney(value, UpdateMethod::Normal);
  VibrationManager::Haptic(HapticKind::LightImpact);
}

void PlayerLevelWin::PickedUpMoney(float amount, UpdateMethod) {
  // Kept apart from the run's earnings so that the landing report can tell what the flight itself
  // brought in.
  moneyInFlight_ += amount;
  if (earnings) earnings->SetAndInvoke(earnings->Value() + amount);
  Report("flight_money");
}

// --- The level-win set ---------------------------------------------------------------------

void LevelWin::Awake() {
  _collectibles.clear();
  if (auto* f = floor.Get()) f->SetActive(false);
  // The tuning is settled before the next line passes it to the rider; in the other order a set
  // without its own would hand over null.
  if (!variables) variables = TuningOf(GetObject());
  if (auto* p = playerLevelWin.Get(); p && variables) p->variables = variables;
  if (SegmentGoal* goal = GetObject().GetComponentInParent<SegmentGoal>(); goal && playerLevelWin)
    goal->playerLevelWinAnchor = engine::Ref<engine::Object>(&playerLevelWin->GetObject());
}

void LevelWin::Start() {
  engine::SplinePath* s = spline.Get();
  if (!s || s->PointCount() < 2) {
    engine::log::Error("The level-win set has no flight path of two points; no ride is laid out");
    return;
  }
  // The island and the pickups are placed from the path's end and length, so the path has to be
  // rebuilt before either step.
  s->RebuildImmediate();
  PlaceIsland();
  DistributeCollectibles();
}

void LevelWin::PlaceIsland() {
  const glm::vec3 end = spline->EvaluatePosition(1.0);
  const engine::TemplateRef* island = variables ? &variables->level.island : nullptr;
  engine::Object* o = nullptr;
  if (island && island->HasRecipe()) {
    o = island->Instantiate(GetScene(), &GetObject(), end, GetObject().Rotation());
    if (o) PutSpawnOffsetAtPathEnd(*o);
  }
  // The pad is tried when the island has no recipe or could not be made. If there is no pad
  // either, Island stays empty and Land finds its own spot.
  if (!o) o = engine::Templates::Has("WinLandingPad")
                  ? engine::TemplateRef("WinLandingPad").Instantiate(GetScene(), &GetObject(), end, GetObject().Rotation())
                  : nullptr;
  if (o) Island = engine::Ref<engine::Object>(o);
}

// The island's "SpawnOffset" point turns it (rotation = the set's x the point's local one) and
// moves it by the point's local position times the island's scale, in the set's space.
void LevelWin::PutSpawnOffsetAtPathEnd(engine::Object& island) {
  const engine::Object* offset = island.FindDeep("SpawnOffset");
  if (!offset) return;
  island.SetRotation(GetObject().Rotation() * offset->LocalRotation());
  // With the point at (0, 0, 10) and an island scale of 2 the shift is (0, 0, 20).
  const glm::vec3 shift = offset->LocalPosition() * island.LocalScale();
  island.SetPosition(island.Position() + GetObject().Rotation() * shift);
}

engine::Object* LevelWin::LandingSpot() const {
  engine::Object* island = Island.Get();
  if (!island) return nullptr;
  engine::Object* spawn = island->FindDeep("PlayerSpawn");
  return spawn ? spawn : island;
}

glm::vec3 LevelWin::GetSpawnPosition(float z, float xOffset) const {
  const engine::SplinePath* s = spline.Get();
  if (!s) return GetObject().Position();
  const engine::SplineSample at = s->Evaluate(s->PercentAtDistance(z));
  // A sine along the path: 0 at z 3, 2.5 to the right at z 13, back to 0 at z 23 and 2.5 to the
  // left at z 33, so a full swing takes twice WAVE_LENGTH.
  const float weave = MAX_X * std::sin((z - START_OFFSET) / WAVE_LENGTH * glm::pi<float>());
  // Offsets follow the path's own up and right, so the lines stay beside the flight where it
  // climbs or turns.
  return at.position + at.up * pickupY + at.right * (xOffset + weave);
}

void LevelWin::DistributeCollectibles() {
  // One step before the start, because CreateUpTo begins one step after lastCreationZ. A path of
  // 40 units gives an endZ of 35 and pairs at z 3 to 34, which is 32 pairs. Paths of 8 units or
  // less get none.
  lastCreationZ = START_OFFSET - COLLECTIBLE_DISTANCE;
  endZ = spline->Length() - END_OFFSET;
  if (endZ <= START_OFFSET) return;
  distributeTween_ = GetScene().Tweens().Float(*this, START_OFFSET, endZ, kDistributeTime, [this](float t) { CreateUpTo(t); });
  distributeTween_.SetDelay(kDistributeDelay);
}

void LevelWin::CreateUpTo(float t) {
  const engine::TemplateRef* pickup = variables ? &variables->level.positiveCollectible : nullptr;
  if (!pickup || !pickup->HasRecipe()) return;
  // Catches up on all steps passed since the last call, so a slow frame leaves no gap in the
  // lines.
  for (float z = lastCreationZ + COLLECTIBLE_DISTANCE; z < t; z += COLLECTIBLE_DISTANCE) {
    for (float side : {-LINE_DISTANCE * 0.5f, LINE_DISTANCE * 0.5f}) {
      engine::Object* o = pickup->Instantiate(GetScene(), &GetObject(), GetSpawnPosition(z, side));
      Pickup* p = o ? o->GetComponent<Pickup>() : nullptr;
      if (!p) continue;
      o->SetActive(false);
      // The list grows from the near end to the far end, two for a step; ShowUpTo depends on that
      // order.
      _collectibles.emplace_back(p);
    }
    lastCreationZ = z;
  }
}

void LevelWin::ShowCollectibles() {
  if (!spline) return;
  // A ride before the pickups were all laid (a very short climb) lays the rest at once.
  if (distributeTween_.IsActive()) {
    distributeTween_.Kill();
    CreateUpTo(spline->Length() - END_OFFSET);
  }
  // Showing reuses the laying counter, so it is reset after the remaining pickups are laid.
  // Resetting it earlier would lay the first ones again.
  lastCreationZ = START_OFFSET - COLLECTIBLE_DISTANCE;
  endZ = spline->Length() - END_OFFSET;
  // The max keeps the sweep from running backwards on a short path: a length of 6 gives an endZ of
  // 1, and the sweep then stays at 3.
  showTween_ = GetScene().Tweens().Float(*this, START_OFFSET, std::max(START_OFFSET, endZ), DISTRIBUTE_DURATION,
                                         [this](float t) { ShowUpTo(t); });
  showTween_.SetEase(engine::Ease::InSine);
}

void LevelWin::ShowUpTo(float t) {
  if (!spawnerVisual && variables && variables->level.winCollectibleSpawner.HasRecipe())
    if (engine::Object* o = variables->level.winCollectibleSpawner.Instantiate(GetScene(), &GetObject(), GetSpawnPosition(t, 0.0f)))
      spawnerVisual = engine::Ref<engine::Object>(o);
  if (auto* s = spawnerVisual.Get()) s->SetPosition(GetSpawnPosition(t, 0.0f));
  for (float z = lastCreationZ + COLLECTIBLE_DISTANCE; z < t; z += COLLECTIBLE_DISTANCE) {
    // Takes one pair from the front for each step. A pickup that no longer exists is still removed
    // from the list, so those behind it keep their turn.
    for (int i = 0; i < 2 && !_collectibles.empty(); ++i) {
      if (Pickup* p = _collectibles.front().Get()) p->GetObject().SetActive(true);
      _collectibles.erase(_collectibles.begin());
    }
    lastCreationZ = z;
  }
}

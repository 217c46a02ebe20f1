/*
 * Drives the player object through a level, from setup and the first tap to death and revive.
 * Finger events only record what is wanted, such as a sideways offset and a speed; Update turns
 * that into motion, in an order where the wall correction comes before turning and moving. Money
 * changes go through the earnings value first and the stack second, and the outfit and death rules
 * then read the stack on a later step of Update. The game state gates nearly all of it: a finger
 * down moves Start or Revived to Ingame, and OnKill moves it to Dead.
 */
#include "game/run/player.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/fx/effect_pool.h"
#include <fmt/format.h>
#include "engine/input/touch_input.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/routine/routine.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/tween/smooth_damp.h"
#include "game/core/audio_sfx.h"
#include "game/core/layers.h"
#include "game/core/misc_math.h"
#include "game/core/variables.h"
#include "game/core/vibration_manager.h"
#include "game/level/track_objects.h"
#include "game/run/character.h"
#include "game/run/pickup_feedback.h"
#include "game/run/player_behaviour.h"
#include "game/run/player_smb.h"
#include "game/run/stock_board.h"
#include "game/run/track_objects.h"

namespace {
// Steering and hand-over constants the design fixes (not tuning).
constexpr float kWallProbeRadius = 0.4f;
constexpr float kWallKeepOut = 0.4f;
constexpr float kTurnInTime = 0.06f;
constexpr float kTurnBackTime = 0.16f;
constexpr float kSpeedSmoothTime = 0.2f;
constexpr float kRedFloorProbeRadius = 0.2f;
constexpr float kStackBehindHips = 0.19f;
constexpr float kReviveStepBack = 2.0f;
constexpr float kReviveWealth = 10.0f;
constexpr float kTrustFundWealth = 100.0f;
constexpr float kCrashHopSpeedShare = 0.75f;
constexpr float kLookAhead = 0.5f;

float SignOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }  // sign of 0 counts as +1
}  // namespace

// --- Touch ---------------------------------------------------------------------------------

engine::TouchInput* PlayerBase::Touch() {
  // A search that finds nothing is repeated on the next call, so a touch service added to the
  // scene later is still picked up.
  if (!touch_) touch_ = engine::TouchInput::Find(GetScene());
  return touch_.Get();
}

void PlayerBase::AddTouch() {
  engine::TouchInput* touch = Touch();
  if (!touch || HasTouch()) return;
  // The handlers hold a Ref and look it up on each call, so an event that arrives after the player
  // is gone does nothing.
  engine::Ref<PlayerBase> self(this);
  // The virtual slots, so a subclass's overrides are called.
  touchConnections_[0] = touch->OnFingerDown().Connect([self](const engine::Finger& f) { if (auto* p = self.Get()) p->OnFingerDown(f); });
  touchConnections_[1] = touch->OnFingerUpdate().Connect([self](const engine::Finger& f) { if (auto* p = self.Get()) p->OnFingerUpdate(f); });
  touchConnections_[2] = touch->OnFingerUp().Connect([self](const engine::Finger& f) { if (auto* p = self.Get()) p->OnFingerUp(f); });
}

void PlayerBase::RemoveTouch() {
  for (engine::Connection& c : touchConnections_) c.Disconnect();
}

// --- Creation ------------------------------------------------------------------------------

void Player::Awake() {
  // State() and Earnings() read these copies, so the wiring has to be filled in before Awake;
  // changing these wiring fields afterwards does not reach them.
  variables = wiring.variables;
  gameState = wiring.gameState;
  earnings = wiring.earnings;
  // No touch reaches the player while the level is set up.
  if (engine::TouchInput* touch = Touch()) touch->SetEnabled(false);
  follower_ = GetObject().GetComponent<engine::SplineFollower>();
  // The callback captures a bare `this`, which is why OnDestroy has to clear it.
  if (auto* f = follower_.Get()) f->onNode = [this](std::span<const engine::PassedNode> passed) { OnNode(passed); };
  SetCharacter();
  body_ = GetObject().GetComponent<engine::Rigidbody>();
  if (wiring.stockCompleted) wiring.stockCompleted->AddListener(this, &Player::OnStockCompleted);
  if (wiring.genderChanged) wiring.genderChanged->AddListener(this, &Player::OnGenderChanged);
  behaviour_ = GetObject().GetComponent<PlayerBehaviour>();
  if (PlayerBehaviour* b = behaviour_.Get()) {
    if (auto* o = b->fxUpgrade.Get()) o->SetActive(false);
    if (auto* o = b->fxDowngrade.Get()) o->SetActive(false);
  }
  if (wiring.upgradeStartMoneyBought) wiring.upgradeStartMoneyBought->AddListener(this, &Player::OnStartMoneyBoughtValue);
  lastRedLossTime = 0.0f;
  // Stays off until the finger down that starts the run, and again from a death to the finger down
  // after a revive.
  if (auto* c = capsule.Get()) c->SetEnabled(false);
  willReachWinVehicle = false;
  // Invincible() asks for a time above 0, so a negative one means no revive has happened yet.
  reviveTime = -100.0f;
  instantDowngrade = false;
  inputToMove = variables ? variables->input.touchToMove : 0.0f;
}

void Player::OnDestroy() {
  RemoveTouch();
  if (wiring.stockCompleted) wiring.stockCompleted->RemoveListener(this, &Player::OnStockCompleted);
  if (wiring.upgradeStartMoneyBought) wiring.upgradeStartMoneyBought->RemoveListener(this, &Player::OnStartMoneyBoughtValue);
  if (auto* f = follower_.Get()) f->onNode = nullptr;
}

// Replaces the character. The old one is destroyed and the reference cleared first, so if the new
// one cannot be built the player goes on without a character, which the other methods check for.
void Player::SetCharacter() {
  if (Character* old = character_.Get()) GetScene().Destroy(&old->GetObject());
  character_ = nullptr;
  const engine::TemplateRef* tmpl = wiring.characterTemplate ? wiring.characterTemplate() : nullptr;
  engine::Object* hat = turnHat.Get();
  if (!tmpl || !hat) {
    engine::log::Error("The player has no character template or turn pivot; it runs unseen");
    return;
  }
  engine::Object* o = tmpl->Instantiate(GetScene(), hat, hat->Position(), hat->Rotation());
  character_ = o ? o->GetComponent<Character>() : nullptr;
  if (Character* c = character_.Get()) {
    // Dressed for the money already carried, so a swap in the middle of a level keeps the right
    // outfit.
    c->SetOutFitByWealth(moneyPile ? moneyPile->GetStackWealth() : 0.0f);
    c->GoAnimated();
  }
  // A character rebuilt after the start (the saved character changed) reports to us too.
  if (behavioursLinked_) LinkCharacterBehaviours();
}

void Player::LinkCharacterBehaviours() {
  // Set even when there is no character or animator yet, so that SetCharacter links a character it
  // builds later.
  behavioursLinked_ = true;
  if (Character* c = character_.Get())
    if (engine::Animator* a = c->GetAnimator()) SceneLinkedSMB<Player>::Initialise(*a, *this);
}

void Player::Init(engine::SplinePath& spline) {
  engine::SplineFollower* f = follower_.Get();
  if (!f) return;
  f->SetPath(&spline);
  f->followSpeed = 0.0f;
  const float offset = variables ? variables->player.startOffset : 0.0f;
  // The offset is a distance, while the follower wants a share of the path; Travel converts one to
  // the other, measured from the path's beginning.
  f->SetPercent(spline.Travel(0.0, offset).percent);
  f->RebuildImmediate();
}

void Player::Start() { RunStartRoutine(); }

void Player::RunStartRoutine() {
  // The lambda takes the player as a parameter instead of capturing it: a coroutine keeps its
  // parameters across waits, but captures live in the lambda object, which is gone after this
  // statement.
  StartRoutine([](Player* self) -> engine::Routine {
    self->LinkCharacterBehaviours();
    const bool bonus = self->wiring.currentLevelType && self->wiring.currentLevelType->Value() == LevelType::Bonus;
    // A bonus level starts with nothing, whatever start money was bought.
    self->OnStartMoneyBought(bonus ? 0 : (self->wiring.startMoney ? self->wiring.startMoney() : 0));
    // Touch, switched off in Awake, opens only after three frame ends. inputAllowed comes last;
    // without it OnFingerUpdate drops every drag.
    for (int i = 0; i < 3; ++i) co_await engine::EndOfFrame{};
    if (engine::TouchInput* touch = self->Touch()) touch->SetEnabled(true);
    self->AddTouch();
    self->inputAllowed = true;
  }(this));
}

void Player::OnStartMoneyBoughtValue(const int32_t& value) { OnStartMoneyBought(value); }

void Player::OnStartMoneyBought(int32_t startMoney) {
  // Only before the run; a purchase signalled in any other state must not overwrite the money
  // earned so far.
  if (State() != GameState::Start) return;
  // The upgrade button writes -1 after a purchase: read the new start money.
  if (startMoney < 0) startMoney = wiring.startMoney ? wiring.startMoney() : 0;
  if (earnings) earnings->Set(static_cast<float>(startMoney));
  if (MoneyPile* pile = moneyPile.Get()) pile->SetMoney(static_cast<float>(startMoney));
  if (Character* c = character_.Get()) c->SetOutFit(c->GetOutfitIndex(static_cast<float>(startMoney)));
}

// The new value is not read; SetCharacter asks the wiring for the current template.
void Player::OnGenderChanged(const bool&) { SetCharacter(); }

// --- Touch and steering ---------------------------------------------------------------------

void Player::OnFingerDown(const engine::Finger&) {
  const GameState state = State();
  // A press only starts or restarts a run. In every other state it is ignored here, so tapping
  // during play does not reset the speed.
  if (state != GameState::Start && state != GameState::Revived) return;
  if (state == GameState::Revived) {
    // The invincible time counts from this tap and not from Revive(), so a player who waits before
    // going on loses none of it.
    reviveTime = Now();
    if (Character* c = character_.Get()) c->TriggerInvincibilityBlink(variables ? variables->player.reviveInvincibleDuration : 0.0f);
  }
  if (gameState) gameState->SetAndInvoke(GameState::Ingame);
  if (auto* c = capsule.Get()) c->SetEnabled(true);
  const float speed = variables ? variables->player.speed : 0.0f;
  if (auto* f = follower_.Get()) {
    // Both the actual and the wanted speed are set, so the run begins at full speed with nothing
    // for UpdateSpeed to smooth.
    f->followSpeed = speed;
    f->following = true;
  }
  wantedSpeed = speed;
  if (Character* c = character_.Get()) c->Walk();
  Report("start");
}

void Player::OnFingerUpdate(const engine::Finger& finger) {
  if (!inputAllowed || !variables) return;
  engine::TouchInput* touch = Touch();
  const float dpi = touch ? touch->Dpi() : engine::TouchInput::kFallbackDpi;
  // Dividing pixels by the dpi gives inches, so the same finger travel steers equally far on
  // screens of different density. For example, 80 pixels at 160 dpi are 0.5 inch, which with an
  // inputToMove of 4 moves the player 2 units.
  const float dx = finger.screenPosition.x / dpi - finger.lastScreenPosition.x / dpi;
  const float current = follower_ ? follower_->MotionOffset().x : 0.0f;
  // Starts from the offset the player really has, so a drag turned around at the edge answers at
  // once. With a time scale of 0 the drag adds nothing.
  wantedPlayerX = current + GetScene().GetClock().timeScale * dx * inputToMove;
  const float maxX = variables->player.maxX;
  if (std::fabs(wantedPlayerX) > maxX) wantedPlayerX = SignOf(wantedPlayerX) * maxX;
}

// --- Per frame -----------------------------------------------------------------------------

void Player::Update() {
  engine::SplineFollower* f = follower_.Get();
  if (PlayerBehaviour* b = behaviour_.Get()) b->OnUpdate();
  // The sideways step of this frame, measured before the offset is applied. WallRule may change
  // it; SteerTurn and PlaceStack then use the result.
  float move = wantedPlayerX - (f ? f->MotionOffset().x : 0.0f);
  const GameState state = State();
  if (state == GameState::Start || state == GameState::Revived) {
    // While waiting to run, the outfit only goes up, for example after start money is bought;
    // downgrades are left to OutfitRule during the run.
    if (Character* c = character_.Get(); c && moneyPile && c->GetOutfitIndex(moneyPile->GetStackWealth()) > c->OutfitIndex())
      if (PlayerBehaviour* b = behaviour_.Get()) b->UpdateOutfit(instantDowngrade);
  }
  if (state == GameState::Ingame && f) {
    // Has to run first: it corrects both the wanted offset and `move`, which the turn and the new
    // offset below depend on. Otherwise the player would turn towards and step into the wall.
    WallRule(move);
    SteerTurn(move);
    f->SetMotionOffset(glm::vec2(wantedPlayerX, 0.0f));
    // While the behaviour drives the speed, the smoothing velocity is held at 0, so a leftover
    // from before does not kick in when UpdateSpeed takes over again.
    if (PlayerBehaviour* b = behaviour_.Get(); !b || !b->DrivesSpeed()) UpdateSpeed();
    else speedVelocity = 0.0f;
    if (!Invincible()) RedFloorRule();
    // The goal climb spends the stack, so there an emptying stack must not trigger a downgrade or
    // a death from here.
    if (!inGoal) {
      OutfitRule();
      DeathRule();
    }
  }
  // Outside the goal the stack follows the character in every state, including before the start
  // and after a death.
  if (!inGoal) PlaceStack(move);
  else if (goalClimbing_ && state == GameState::Ingame) GoalClimbStep();
}

// Keeps the player on its side of a wall along the middle of the path. The probe sits on the path
// itself, not at the player's offset. With a wall there, the wanted offset may not cross the
// middle or come closer than 0.4 to it: at offset 1.0, a wish for -0.5 becomes 0.4 and `move`
// becomes -0.6.
void Player::WallRule(float& move) {
  const engine::SplineSample& s = CurrentSplineSample();
  if (!engine::Physics::CheckSphere(GetScene(), s.position, kWallProbeRadius, 1u << Layers::WallTrigger)) return;
  const float current = follower_->MotionOffset().x;
  if (std::fabs(wantedPlayerX) < kWallKeepOut || SignOf(wantedPlayerX) != SignOf(current)) {
    wantedPlayerX = SignOf(current) * kWallKeepOut;
    move = wantedPlayerX - current;
  }
}

void Player::SteerTurn(float move) {
  engine::Object* hat = turnHat.Get();
  if (!hat || !variables) return;
  // The comparison below needs a signed yaw, so that a slight left turn reads as -10 and not as
  // 350.
  const float current = KovraBase::MiscMath::GetShortAngle(hat->LocalEulerAngles().y);
  wantedRotation = (move < 0.0f ? -1.0f : (move > 0.0f ? 1.0f : 0.0f)) * variables->player.xMoveToRotation(std::fabs(move));
  // Turning further out or to the other side uses the short time, coming back the long one. From 5
  // degrees to 20 takes 0.06, from 20 to 5 or to 0 takes 0.16.
  float smooth = kTurnBackTime;
  if (wantedRotation != 0.0f &&
      (std::fabs(wantedRotation) > std::fabs(current) || SignOf(wantedRotation) != SignOf(current)))
    smooth = kTurnInTime;
  // rotationVelocity carries the smoothing from frame to frame, so nothing else should write it
  // during a run.
  const float yaw = engine::SmoothDamp(current, wantedRotation, rotationVelocity, smooth, GetScene().GetClock().deltaTime);
  hat->SetLocalRotation(glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)));
}

void Player::UpdateSpeed() {
  // Not checked for null: Update calls this only after it has found a follower.
  engine::SplineFollower* f = follower_.Get();
  f->followSpeed = engine::SmoothDamp(f->followSpeed, wantedSpeed, speedVelocity, kSpeedSmoothTime, GetScene().GetClock().deltaTime);
}

void Player::RedFloorRule() {
  // One loss per timePrRedLoss at most, and none while a jump pad carries the player. The time is
  // only renewed by a hit, so stepping on after a long break costs at once.
  if (!variables || inJump || Now() <= lastRedLossTime + variables->player.timePrRedLoss) return;
  const glm::vec3 up = CurrentSplineSample().up;
  // Starts one unit above the player and sweeps one unit down, so the sphere ends centred on the
  // player's position and reaches 0.2 below it. Starting above keeps the floor in front of the
  // sweep.
  const auto hit = engine::Physics::SphereCast(GetScene(), GetObject().Position() + up, kRedFloorProbeRadius, -up,
                                               1.0f, 1u << Layers::RedFloor);
  if (!hit) return;
  lastRedLossTime = Now();
  // The tag is kept as the last loss, so if this empties the stack, DeathRule reports "RedFloor"
  // as the cause.
  LoseMoney(1.0f, "RedFloor", UpdateMethod::Normal, false);
  if (wiring.shake) wiring.shake("lava");
  VibrationManager::Haptic(HapticKind::LightImpact);
  Report("red_floor_loss");
}

void Player::OutfitRule() {
  Character* c = character_.Get();
  MoneyPile* pile = moneyPile.Get();
  PlayerBehaviour* b = behaviour_.Get();
  if (!c || !pile || !b) return;
  const int target = c->GetOutfitIndex(pile->GetStackWealth());
  const int current = c->OutfitIndex();
  // An upgrade shows at once. A downgrade waits until the stack has stopped moving notes, unless
  // the last loss asked for an instant one.
  if (target > current || (target < current && (!pile->IsStacking() || instantDowngrade))) b->UpdateOutfit(instantDowngrade);
}

void Player::DeathRule() {
  MoneyPile* pile = moneyPile.Get();
  // An empty stack alone is not death: notes may still be on their way, and a player who starts
  // with nothing has not earned any yet. The cause given is the tag of the last loss.
  if (pile && pile->Count() == 0 && !pile->IsStacking() && pile->HasEarnedMoney()) OnKill(lastLooseMoneyId);
}

void Player::PlaceStack(float move) {
  MoneyPile* pile = moneyPile.Get();
  Character* c = character_.Get();
  if (!pile) return;
  engine::Object* hips = c ? c->Hips() : nullptr;
  // Without a character the stack hangs on the player object instead.
  const glm::vec3 anchor = hips ? hips->Position() : GetObject().Position();
  pile->GetObject().SetPosition(anchor - GetObject().Forward() * kStackBehindHips);
  pile->LastPlayerMove = move;
}

// --- Paths ---------------------------------------------------------------------------------

void Player::OnNode(std::span<const engine::PassedNode> passed) {
  BR_ASSERT(!passed.empty(), "the follower reported a node step without nodes; report only steps that passed one");
  // Only the first node of the step is handled, even if the follower passed several.
  engine::JunctionNode* node = passed.front().node.Get();
  engine::SplineFollower* f = follower_.Get();
  if (!node || !f) return;
  const engine::JunctionConnection* from = nullptr;
  const engine::JunctionConnection* to = nullptr;
  // Sorts the junction's connections into the path being followed and the other one. If several
  // others meet here, the last one listed is taken.
  for (const engine::JunctionConnection& c : node->Connections()) {
    if (c.path.Get() == f->Path()) from = &c;
    else to = &c;
  }
  // A junction at point 0 is the beginning of the current path, where the player has just come in;
  // handing over there would send it back.
  if (from && to && from->pointIndex > 0) SwitchSpline(*from, *to);
}

void Player::SwitchSpline(const engine::JunctionConnection& from, const engine::JunctionConnection& to) {
  engine::SplineFollower* f = follower_.Get();
  engine::SplinePath* current = f ? f->Path() : nullptr;
  engine::SplinePath* next = to.path.Get();
  if (!current || !next) return;
  const double fromPercent = current->GetPointPercent(static_cast<size_t>(from.pointIndex));
  // How far the player already is past the junction, negative when short of it. Carrying it over
  // avoids a visible jerk: a junction at 40 with the player at 40.3 gives 0.3, and the player
  // lands 0.3 beyond the junction's point on the next path.
  const float d = current->CalculateLength(fromPercent, f->Percent()) * (f->Percent() >= fromPercent ? 1.0f : -1.0f);
  f->SetPath(next);
  // Done before the point's percent is read and travelled from, since both are measured on this
  // path.
  next->RebuildImmediate();
  const double start = next->GetPointPercent(static_cast<size_t>(to.pointIndex));
  f->SetPercent(d >= 0.0f ? next->Travel(start, d).percent
                          : next->Travel(start, -d, engine::TravelDirection::Backward).percent);
  Report("segment");
}

// --- Speeds, crash, hops -------------------------------------------------------------------

void Player::PauseMovement() {
  // The wanted speed must be cleared too, or UpdateSpeed would bring the player back up to it.
  wantedSpeed = 0.0f;
  if (auto* f = follower_.Get()) f->followSpeed = 0.0f;
  inputAllowed = false;
}

void Player::ResumeMovement(float speed, bool startOnFullSpeed) {
  wantedSpeed = speed;
  // Without a full-speed start the player begins at 0 and UpdateSpeed eases it up to the wanted
  // speed.
  if (auto* f = follower_.Get()) f->followSpeed = startOnFullSpeed ? speed : 0.0f;
  inputAllowed = true;
}

void Player::StartCrash() {
  engine::AudioService::Instance().Play("crash_slide");
  inCrash = true;
  // Three quarters of the normal speed, for the hop only; the landing in Jump sets the speed that
  // follows.
  ResumeMovement(variables ? variables->player.speed * kCrashHopSpeedShare : 0.0f, true);
  if (Character* c = character_.Get()) c->PlayCrashSlide();
  if (wiring.crashCamera) wiring.crashCamera(true);
  Jump();
  Report("crash");
}

void Player::EndCrash() {
  engine::AudioService::Instance().StopByName("crash_slide");
  // Cleared before the hop lands, so that Jump's landing goes back to the normal speed and not to
  // crashSpeed.
  inCrash = false;
  ResumeMovement(variables ? variables->player.speed * kCrashHopSpeedShare : 0.0f, true);
  if (Character* c = character_.Get()) c->Walk();
  Jump();
  if (wiring.crashCamera) wiring.crashCamera(false);
  Report("crash_end");
}

void Player::Jump() {
  if (!variables) return;
  // The tween runs linearly from 0 to the curve's last time in that same number of seconds, so its
  // value is the elapsed time and the curve can be read with it directly.
  const float t = variables->player.crashJump.GetMaxTime();
  crashJumpTime = 0.0f;
  // A hop still under way is ended first, or both would write the pivot's height.
  jumpTween_.Kill();
  Report("hop");
  jumpTween_ = GetScene().Tweens().Float(*this, 0.0f, t, t, [this](float v) {
    crashJumpTime = v;
    if (auto* hat = turnHat.Get()) hat->SetLocalPosition(glm::vec3(0, variables->player.crashJump(v), 0));
  });
  jumpTween_.SetEase(engine::Ease::Linear).OnComplete([this] {
    if (auto* hat = turnHat.Get()) hat->SetLocalPosition(glm::vec3(0.0f));
    // Chosen at landing and not at take-off, so a crash that began or ended during the hop is
    // respected.
    const float speed = inCrash ? variables->player.crashSpeed : variables->player.speed;
    wantedSpeed = speed;
    if (auto* f = follower_.Get()) f->followSpeed = speed;
    Report("land");
  });
}

// Lifts the player by the path distance covered, not by time, so the landing spot does not depend
// on the speed. Only the pivot rises; the player object stays on the path.
void Player::JumpPadJumpCo(float distance) {
  StartRoutine([](Player* self, float distance) -> engine::Routine {
    engine::SplineFollower* f = self->follower_.Get();
    if (!f || !f->Path() || distance <= 0.0f) co_return;
    self->inJump = true;
    self->Report("hop");
    const float jumpStart = f->DistanceFromStart();
    const float jumpEnd = f->Path()->CalculateLength(0.0, f->Path()->Travel(f->Percent(), distance).percent);
    // The follower is looked up again after every wait, as it may be gone by then.
    while (self->follower_ && self->follower_->DistanceFromStart() < jumpEnd) {
      // Runs from 0 to 1: a jump of 10 begun at 20 is at 0.5 when the player reaches 25.
      const float progress = (self->follower_->DistanceFromStart() - jumpStart) / distance;
      const glm::vec3 lift(0, 2.0f * self->variables->player.jumpPadJump(progress), 0);
      if (auto* hat = self->turnHat.Get()) hat->SetLocalPosition(lift);
      // The capsule rises with the character, so contacts happen at the height that is seen. Half
      // its height is added to keep its bottom, not its centre, at the lift.
      if (auto* c = self->capsule.Get()) c->center = lift + glm::vec3(0, c->height * 0.5f, 0);
      co_await engine::NextFrame{};
    }
    // From here on the red floor can take money again.
    self->inJump = false;
    if (auto* hat = self->turnHat.Get()) hat->SetLocalPosition(glm::vec3(0.0f));
    if (auto* c = self->capsule.Get()) c->center = glm::vec3(0, c->height * 0.5f, 0);
    self->ResumeMovement(self->variables->player.speed, true);
    self->Report("land");
  }(this, distance));
}

// --- Revive, trust fund, goal ------------------------------------------------------------------

void Player::Revive() {
  // Puts the dead player back on the path, standing, with a little money. It does not start
  // moving: the next finger down does that, turns the capsule on and starts the invincible time.
  if (gameState) gameState->SetAndInvoke(GameState::Revived);
  if (Character* c = character_.Get()) c->GoAnimated();
  engine::SplineFollower* f = follower_.Get();
  if (f && f->Path()) {
    // OnKill had switched the follower off.
    f->SetEnabled(true);
    f->SetMotionOffset(glm::vec2(0.0f));
    f->SetPercent(f->Path()->Travel(f->Percent(), kReviveStepBack, engine::TravelDirection::Backward).percent);
    f->followSpeed = 0.0f;
    // Moved by hand right away, so the effect created below appears at the new place and not where
    // the player died.
    GetObject().SetPosition(f->Sample().position);
  }
  // Matches the offset reset above; the old value would pull the player sideways on the first
  // frame of the run.
  wantedPlayerX = 0.0f;
  if (variables && !variables->player.fxRevive.Empty())
    variables->player.fxRevive.Instantiate(GetScene(), nullptr, GetObject().Position(), GetObject().Rotation());
  wantedSpeed = 0.0f;
  if (Character* c = character_.Get()) c->PlayReady();
  // Replaces the wealth instead of adding to it. Some money is needed, since DeathRule ends a run
  // whose stack is empty.
  if (earnings) earnings->SetAndInvoke(kReviveWealth);
  if (MoneyPile* pile = moneyPile.Get()) pile->UpdateOnChange(kReviveWealth, UpdateMethod::Normal);
  Report("revive");
}

void Player::RecieveTrustFund() {
  // Also replaces the wealth, and shows no floating counter because it does not go through
  // PickedUpMoney.
  if (earnings) earnings->SetAndInvoke(kTrustFundWealth);
  if (MoneyPile* pile = moneyPile.Get()) pile->UpdateOnChange(kTrustFundWealth, UpdateMethod::Normal);
  if (Character* c = character_.Get()) c->PlayReady();
  if (variables && !variables->player.fxTrustfund.Empty())
    variables->player.fxTrustfund.Instantiate(GetScene(), nullptr, GetObject().Position(), GetObject().Rotation());
}

// --- Money ---------------------------------------------------------------------------------

void Player::PickedUpMoney(float amount, UpdateMethod pileUpdate) {
  if (!earnings) return;
  earnings->SetAndInvoke(earnings->Value() + amount);
  // The stack is given the new total, not the change.
  if (MoneyPile* pile = moneyPile.Get()) pile->UpdateOnChange(earnings->Value(), pileUpdate);
  ShowAmount(amount);
}

void Player::LoseMoney(float amount, std::string_view elementId, UpdateMethod pileUpdate, bool instantDown) {
  // Stored before the value changes, so listeners called by that change already see the new cause.
  lastLooseMoneyId.assign(elementId);
  // Wealth stops at 0, while the counter shows the whole amount asked for: losing 5 out of 3
  // leaves 0 and shows -5.
  if (earnings) earnings->SetAndInvoke(std::max(0.0f, earnings->Value() - amount));
  if (MoneyPile* pile = moneyPile.Get()) pile->UpdateOnChange(Earnings(), pileUpdate);
  ShowAmount(-amount);
  // Stays in force until the next loss sets it again; OutfitRule reads it every frame.
  instantDowngrade = instantDown;
}

void Player::ShowAmount(float amount) const {
  if (MoneyPickupFeedback* f = moneyPickupFeedback.Get()) f->Play(KovraBase::MiscMath::RoundToEvenInt(amount));
}

void Player::HandlePrize(float value) { HandlePrize(value, "Unknown"); }

void Player::HandlePrize(float value, std::string_view id) { HandlePrize(value, id, UpdateMethod::Normal, false); }

void Player::HandlePrize(float value, std::string_view obstacleId, UpdateMethod pileUpdate, bool) {
  // Zero counts as a gain and leaves the last loss tag alone. LoseMoney expects a positive amount,
  // so a prize of -20 is passed on as 20.
  if (value >= 0.0f) PickedUpMoney(value, pileUpdate);
  else LoseMoney(-value, obstacleId, pileUpdate, false);
}

// Ends the run. The slide sound is stopped because the player may die in the middle of a crash.
void Player::OnKill(std::string_view killedBy) {
  engine::AudioService::Instance().StopByName("crash_slide");
  engine::AudioService::Instance().Play("player_death");
  // With the state no longer Ingame, Update skips the rules, so DeathRule does not kill again on
  // the next frame.
  if (gameState) gameState->SetAndInvoke(GameState::Dead);
  if (auto* f = follower_.Get()) f->SetEnabled(false);
  if (auto* c = capsule.Get()) c->SetEnabled(false);
  if (Character* c = character_.Get()) c->GoRagdoll(GetObject().Forward() * 4.0f);
  if (wiring.shake) wiring.shake("game_over");
  DesignEvent("PlayerDeath:" + std::string(killedBy));
  Report(std::string("death:") + std::string(killedBy));
}

void Player::DesignEvent(const std::string& name) const {
  if (wiring.designEvent) wiring.designEvent(name);
}

// --- Views ---------------------------------------------------------------------------------

const engine::SplineSample& Player::CurrentSplineSample() const {
  // The caller gets a reference, so the empty sample has to outlive the call.
  static const engine::SplineSample kNone;
  return follower_ ? follower_->Sample() : kNone;
}

glm::vec3 Player::GetPosition() const {
  const engine::SplineSample& s = CurrentSplineSample();
  const float x = follower_ ? follower_->MotionOffset().x : 0.0f;
  // Takes only a share of the sideways offset, so the camera sways less than the player when that
  // share is below 1: an offset of 2 with a share of 0.5 moves the target 1.
  return s.position + s.right * (x * (variables ? variables->camera.followTargetXmod : 0.0f));
}

glm::quat Player::GetRotation() const {
  engine::SplineFollower* f = follower_.Get();
  if (!f || !f->Path()) return GetObject().Rotation();
  // Looks half a unit ahead on the path, so the direction begins to change just before a bend.
  const double ahead = f->Path()->Travel(f->Percent(), kLookAhead).percent;
  return engine::LookRotation(f->Path()->Evaluate(ahead).forward, glm::vec3(0, 1, 0));
}

glm::vec3 Player::GetCharacterPosition() const {
  Character* c = character_.Get();
  return c ? c->GetObject().Position() : GetObject().Position();
}

float Player::GetGoalStackHeight() const {
  MoneyPile* pile = moneyPile.Get();
  if (!pile || !pile->GetObject().ActiveInHierarchy()) return 0.0f;
  const engine::CapsuleCollider* cap = capsule.Get();
  // Measured from the capsule's bottom, or from the object's position without one. A stack top
  // below that gives 0, as does a hidden stack.
  const float base = cap ? GetObject().TransformPoint(cap->center).y - cap->height * 0.5f : GetObject().Position().y;
  return std::max(0.0f, pile->GetGlobalTop().y - base);
}

int Player::GoalStepReached() const {
  engine::Object* gate = goalGate_.Get();
  const glm::vec3 at = GetCharacterPosition();
  // 0 without a gate or without a hook to ask, the same answer as before the stairs.
  return gate ? wiring.goal.stepAt ? wiring.goal.stepAt(*gate, at) : 0 : 0;
}

Character* Player::GetCharacter() const { return character_.Get(); }

// Without a character this is 0, the same as the first outfit.
int Player::Level() const { return character_ ? character_->OutfitIndex() : 0; }
int Player::StackHeight() const { return moneyPile ? moneyPile->Count() : 0; }

bool Player::Invincible() const {
  // With a revive at 12 and a duration of 2, true until the clock reaches 14.
  return reviveTime > 0.0f && variables && Now() < reviveTime + variables->player.reviveInvincibleDuration;
}

// The scene clock; the red floor's pause and the invincible time are both measured on it, so their
// stored times compare directly.
float Player::Now() const { return GetScene().GetClock().Time(); }

void Player::Report(std::string_view event) const {
  if (onEvent) onEvent(event);
}

void Player::Report(const Encounter& encounter) const {
  if (onEncounter) onEncounter(encounter);
}

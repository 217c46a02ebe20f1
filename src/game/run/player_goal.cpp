// The player on the goal: entering it, the climb up the stairs on its money, the game done.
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
// The goal climb's moves, fixed by the design.
constexpr int kLeastClimbNotes = 4;
constexpr float kStackSetDownTime = 0.25f;
constexpr float kClimbTriggerAt = 0.1f;
constexpr float kClimbOnStackAt = 0.4f;
constexpr float kClimbOnStackTime = 0.4f;
constexpr float kFloorProbeLength = 30.0f;
constexpr float kFloorSkin = 0.03f;
constexpr float kFallBackSpeed = 1.7f;
}  // namespace

// --- Goal climb ----------------------------------------------------------------------------

void Player::OnGoal() {
  // The plan call at the end of the test only decides whether a climb happens; StartGoalClimb asks
  // for the plan again and stores that one. The null checks come first because the call
  // dereferences both gate and pile. A stack needs at least five notes to climb, as the count must
  // exceed kLeastClimbNotes.
  inGoal = true;
  engine::Object* gate = goalGate_.Get();
  if (gate && wiring.goal.entered) wiring.goal.entered(*gate);
  Report("goal");
  if (wiring.goalEntered) wiring.goalEntered();
  MoneyPile* pile = moneyPile.Get();
  Character* c = character_.Get();
  GoalClimbPlan probe;
  const bool climbs = pile && c && turnHat && pile->Count() > kLeastClimbNotes && gate && wiring.goal.plan &&
                      wiring.goal.plan(*gate, OutfitNormalizedWealth(), *pile, probe);
  if (!climbs) {
    if (pile && c && c->Hips()) pile->GetObject().SetParent(c->Hips(), true);
    OnGameDone();
    return;
  }
  // Input stays off until StartGoalClimb, and OnGoalStep ignores steps while it is off, so a stair
  // touched during the set-down cannot end the run.
  inputAllowed = false;
  pile->GetObject().SetParent(turnHat.Get(), true);
  c->PlayCrouch();
  wantedSpeed = 0.0f;
  engine::TweenRunner& tw = GetScene().Tweens();
  engine::Sequence seq = tw.NewSequence(*this);
  // The stack settles from 0 to 0.25, the climb animation starts at 0.1, and the character moves
  // onto the stack from 0.4 to 0.8. The climb itself begins when the sequence completes.
  seq.Insert(0.0f, tw.MoveLocalTo(pile->GetObject(), glm::vec3(0.0f), kStackSetDownTime));
  seq.Insert(0.0f, tw.RotateLocalTo(pile->GetObject(), glm::quat(1, 0, 0, 0), kStackSetDownTime));
  seq.InsertCallback(kClimbTriggerAt, [this] { if (Character* ch = character_.Get()) ch->PlayClimb(); });
  seq.Insert(kClimbOnStackAt, tw.MoveLocalTo(c->GetObject(), GoalSlotPosition(pile->Count()), kClimbOnStackTime));
  seq.SetEase(engine::Ease::InOutSine);
  seq.OnComplete([this] { StartGoalClimb(); });
}

void Player::StartGoalClimb() {
  // The game may have been finished while the set-down sequence was playing; leaving here keeps
  // the effect and goalClimbing_ from being switched on again.
  if (gameDone_) return;
  if (auto* fx = fxMoneyLoseGoal.Get()) fx->SetActive(true);
  goalClimbing_ = true;
  wantedSpeed = variables ? variables->player.goalSlideSpeed : 0.0f;
  inputAllowed = true;
  GoalClimbPlan plan;
  engine::Object* gate = goalGate_.Get();
  MoneyPile* pile = moneyPile.Get();
  // The plan is made afresh from the current wealth and stack. If it fails, OnGameDone also undoes
  // the effect and the climbing flag set above.
  if (!gate || !pile || !wiring.goal.plan || !wiring.goal.plan(*gate, OutfitNormalizedWealth(), *pile, plan)) {
    OnGameDone();
    return;
  }
  willReachWinVehicle = plan.willReachWinVehicle;
  unitsPrGoalMoneyLost = plan.unitsPrGoalMoneyLost;
  goalNotesKept_ = plan.notesKept;
  Report("climb");
}

// One frame of the climb; stops at the first ending it finds, so the run ends once.
void Player::GoalClimbStep() {
  engine::SplineFollower* f = follower_.Get();
  MoneyPile* pile = moneyPile.Get();
  if (!f || !pile) return;
  const glm::vec3 at = GetCharacterPosition();
  const uint32_t floors = (1u << Layers::GoalFloorTrigger) | (1u << Layers::Default);
  // The ray starts one unit above the character, so a floor slightly higher than the feet is still
  // found; it reaches 29 units below them.
  if (auto hit = engine::Physics::Raycast(GetScene(), at + glm::vec3(0, 1, 0), glm::vec3(0, -1, 0), kFloorProbeLength, floors,
                                          engine::QueryTriggers::Ignore)) {
    // The capsule follows the floor while the character rides on top of the stack, so it can still
    // touch the stairs. Its centre sits half its height plus the skin above the hit: 0.93 for a
    // height of 1.8.
    if (auto* cap = capsule.Get())
      cap->center = GetObject().InverseTransformPoint(hit->point + glm::vec3(0, kFloorSkin, 0)) + glm::vec3(0, cap->height * 0.5f, 0);
    if (auto* fx = fxMoneyLoseGoal.Get()) fx->SetPosition(hit->point);
    // The stairs have risen above the character's feet, so the remaining stack no longer carries
    // the climber.
    if (hit->point.y > at.y) return OnGameDone();
  }
  // The mark advances by one unit, not to the current distance, so a long frame's excess is paid
  // in later frames. With a unit of 2, a mark of 10 and a distance of 14.5, two frames pay, moving
  // the mark to 12 and then 14.
  if (f->DistanceFromStart() > lastGoalMoneyLost + unitsPrGoalMoneyLost) {
    lastGoalMoneyLost += unitsPrGoalMoneyLost;
    pile->LoseGoalMoney();
    lastGoalMoneyLostTime = Now();
    // The character is a separate object from the stack, so it has to be lowered to the slot for
    // the new count.
    if (Character* c = character_.Get()) c->GetObject().SetLocalPosition(GoalSlotPosition(pile->Count()));
    Report("goal_note");
    if (pile->Count() == 0) return OnGameDone();
  }
  if (engine::Object* gate = goalGate_.Get(); gate && wiring.goal.pastLevelWin && wiring.goal.pastLevelWin(*gate, GetObject().Position()))
    OnGameDone();
}

// Running into a step higher than what is left of the stack: the character falls back off it.
void Player::OnGoalStep(engine::Object& step) {
  if (State() != GameState::Ingame || !inGoal || !inputAllowed || gameDone_) return;
  if (variables && variables->player.fxMoneyLoseGoalStep.HasRecipe()) engine::EffectPool::Of(GetScene()).Spawn(variables->player.fxMoneyLoseGoalStep, step.Position(), step.Rotation());
  const engine::Collider* box = step.GetComponent<engine::Collider>();
  // Without a collider, the step's own position stands in for its top edge. A character at or
  // above that height passes over it, with nothing more than the step effect spawned.
  const float top = box ? box->GetBounds().max.y : step.Position().y;
  if (GetCharacterPosition().y >= top) return;
  if (MoneyPile* pile = moneyPile.Get()) pile->GetObject().SetActive(false);
  Report("goal_fall");
  OnGameDone();
  if (auto* f = follower_.Get()) f->SetEnabled(false);
  const glm::vec3 forward = CurrentSplineSample().forward;
  // The root takes over the character's world position before the character's local offset is
  // cleared. In the reverse order the height gained on the stack would be lost before it was read.
  GetObject().SetPosition(GetCharacterPosition());
  if (Character* c = character_.Get()) c->GetObject().SetLocalPosition(glm::vec3(0.0f));
  // This undoes the floor offset GoalClimbStep gave the capsule, since the root now stands at the
  // character's feet.
  if (auto* cap = capsule.Get()) cap->center = glm::vec3(0, cap->height * 0.5f, 0);
  if (auto* b = body_.Get()) {
    // A kinematic body ignores gravity and forces, so this must be cleared before the push.
    // VelocityChange makes the push 1.7 backwards along the path whatever the mass.
    b->isKinematic = false;
    b->useGravity = true;
    b->freezeRotation = true;
    b->AddForce(-kFallBackSpeed * forward, engine::ForceMode::VelocityChange);
  }
}

void Player::OnGameDone() {
  // Several endings can be met in the same climb, from GoalClimbStep and OnGoalStep alike; the
  // first one wins and later calls do nothing.
  if (gameDone_) return;
  gameDone_ = true;
  goalClimbing_ = false;
  if (auto* f = follower_.Get()) f->following = false;
  if (auto* fx = fxMoneyLoseGoal.Get()) fx->SetActive(false);
  engine::Object* gate = goalGate_.Get();
  if (willReachWinVehicle && gate && wiring.goal.vehicleReached) {
    Report(fmt::format("vehicle_reached:step {}", GoalStepReached()));
    // When the callback accepts the player, the run is handed over: the player is deactivated and
    // the GameDone state below is not set here.
    if (wiring.goal.vehicleReached(*gate, *this)) {
      if (wiring.winVehicleReached) wiring.winVehicleReached();
      RemoveTouch();
      GetObject().SetActive(false);
      return;
    }
  }
  // Without a ride to take over, a climber who reached the top still wins on it.
  if (gameState) gameState->SetAndInvoke(GameState::GameDone);
  Character* c = character_.Get();
  const bool bonus = wiring.currentLevelType && wiring.currentLevelType->Value() == LevelType::Bonus;
  if (c && bonus && inGoal) c->BonusGoalIdle();
  else if (c) c->CelebrateWin();
  Report(fmt::format("game_done:step {}", GoalStepReached()));
}

glm::vec3 Player::GoalSlotPosition(int count) const {
  const MoneyPile* pile = moneyPile.Get();
  return pile ? pile->GetLocalPosition(count) : glm::vec3(0.0f);
}

// Gives the outfit index plus the progress within that outfit's wealth range. For index 2 and a
// range of 100 to 200, wealth 150 gives 2.5. Wealth of 500 on the same index is capped at 199 and
// gives 2.99, so the result stays below the next index. An empty range gives the bare index.
float Player::OutfitNormalizedWealth() const {
  const Character* c = character_.Get();
  if (!c || c->OutfitCount() == 0) return 0.0f;
  const float w = Earnings();
  const int k = c->GetOutfitIndex(w);
  const KovraBase::MinMax range = c->GetWealthSizeOnLevel(k);
  const float span = range.max - range.min;
  const float t = span > 0.0f ? (std::min(range.max - 1.0f, w) - range.min) / span : 0.0f;
  return static_cast<float>(k) + std::clamp(t, 0.0f, 1.0f);
}

void Player::DoneStockCelebrate() {
  if (Character* c = character_.Get()) c->FadeUpperBody(1.0f, 0.0f);
}

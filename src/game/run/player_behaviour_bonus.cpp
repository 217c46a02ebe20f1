/*
 * Moves the player through a bonus level on momentum, then along the path won at the goal. A
 * contact on the start layer sets bonusStarted; from then on OnUpdate runs Slide each frame in
 * play, which turns the slope into speed, while money contacts raise the speed through the same
 * SetSpeed. When the goal's progress turns to Walk, StartWinWalk puts the follower on the chosen
 * path, and OnUpdate waits for its end to celebrate and announce End. Start hooks up the listeners
 * and OnDestroy removes them. Without tuning, OnUpdate does nothing.
 */
#include "game/run/player_behaviour_bonus.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/anim/animator.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/spline/spline_tracer.h"
#include "game/core/layers.h"
#include "game/core/variables.h"
#include "game/level/track_objects.h"
#include "game/run/bonus_goal.h"
#include "game/run/character.h"
#include "game/run/money_pile.h"
#include "game/run/player.h"

namespace {
constexpr const char* kSlideSpeedParameter = "bonus_run_speed";
constexpr const char* kSlideBlendParameter = "bonus_run_blend";
}  // namespace

// --- The momentum rules --------------------------------------------------------------------

float PlayerBehaviourBonus::PickupSpeed(float speed, const BonusVars& t) {
  // The boost stops at the cap, but a slide already faster (from a downhill) keeps its speed.
  return std::max(speed, std::min(t.maxSpeed, speed + t.boostPrPickup));
}

// The angle comes from the ratio of rise to level distance, so `forward` need not have length 1.
// For (0, -0.6, 0.8) the level part is 0.8 and the slope about 36.9 degrees, downhill.
float PlayerBehaviourBonus::SlopeSpeed(float speed, const glm::vec3& forward, float dt, const BonusVars& t) {
  const float level = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  // A zero direction has no slope to read, so the speed stays.
  if (!(level > 0.0f) && forward.y == 0.0f) return speed;
  const float degrees = glm::degrees(std::atan2(std::fabs(forward.y), level));
  if (degrees <= t.flatSlopeDegrees) return speed;
  // Downhill gains the same per second at any frame rate (0.1 a frame at 60 frames a second).
  if (forward.y < 0.0f) return speed + t.downhillGain * dt;
  // Uphill takes a share of the speed: with upDrag 0.5 and dt 0.02, a speed of 10 becomes 9.9.
  return speed * (1.0f - t.upDrag * dt);
}

// --- Life ----------------------------------------------------------------------------------

void PlayerBehaviourBonus::Awake() {
  PlayerBehaviour::Awake();
  Player* p = player_.Get();
  // Points into the wiring's variables and is read only here, so the wiring must be in place
  // before Awake.
  tuning_ = p && p->wiring.variables ? &p->wiring.variables->bonus : nullptr;
  if (!tuning_) engine::log::Error("The bonus player has no tuning; it runs like a standard player");
}

void PlayerBehaviourBonus::Start() {
  bonusStarted = winWalking = false;
  Player* p = player_.Get();
  // The listening_ check keeps a second Start from adding the same listeners twice.
  if (!p || listening_) return;
  const BonusPlayerWiring& w = p->wiring.bonus;
  if (w.progress) w.progress->AddListener(this, &PlayerBehaviourBonus::BonusGoalProgressChanged);
  if (w.moneyPileCount) w.moneyPileCount->AddListener(this, &PlayerBehaviourBonus::BonusMoneyCountStart);
  listening_ = true;
}

void PlayerBehaviourBonus::OnDestroy() {
  Player* p = player_.Get();
  if (!p || !listening_) return;
  const BonusPlayerWiring& w = p->wiring.bonus;
  if (w.progress) w.progress->RemoveListener(this, &PlayerBehaviourBonus::BonusGoalProgressChanged);
  if (w.moneyPileCount) w.moneyPileCount->RemoveListener(this, &PlayerBehaviourBonus::BonusMoneyCountStart);
  listening_ = false;
}

// --- Every frame and every contact ---------------------------------------------------------

bool PlayerBehaviourBonus::DrivesSpeed() const {
  const Player* p = player_.Get();
  // bonusStarted stays set after the run, so the state check is what gives the speed back to the
  // player.
  return tuning_ && bonusStarted && p && p->State() == GameState::Ingame;
}

void PlayerBehaviourBonus::OnUpdate() {
  Player* p = player_.Get();
  engine::SplineFollower* f = p ? p->Follower() : nullptr;
  if (!p || !f || !tuning_) return;
  if (p->State() == GameState::Ingame && bonusStarted) {
    Slide();
    return;
  }
  if (!winWalking || f->Percent() < 1.0) return;
  // Cleared first, so the celebration runs once per walk. Announcing End also reaches this
  // object's own listener, which reacts only to Walk.
  winWalking = false;
  if (Character* c = p->GetCharacter()) c->CelebrateWin();
  if (BonusGoalProgressValue* progress = p->wiring.bonus.progress) progress->SetAndInvoke(BonusGoalProgress::End);
}

void PlayerBehaviourBonus::Slide() {
  Player* p = player_.Get();
  engine::SplineFollower* f = p->Follower();
  const float dt = GetScene().GetClock().deltaTime;
  // Starts from the follower's present speed, so boosts from pickups since the last frame are
  // carried on.
  const float speed = SlopeSpeed(f->followSpeed, f->Sample().forward, dt, *tuning_);
  SetSpeed(speed);
  if (Character* c = p->GetCharacter())
    if (engine::Animator* a = c->GetAnimator()) {
      a->SetFloat(kSlideSpeedParameter, speed / tuning_->animSpeedScale);
      // Downhill gain has no cap, so the ratio can pass 1: a speed of 12 with maxSpeed 10 is held
      // at 1.
      a->SetFloat(kSlideBlendParameter, std::clamp(speed / tuning_->maxSpeed, 0.0f, 1.0f));
    }
  // Drag takes a share each frame and need not bring the speed to zero, so a threshold ends the
  // run.
  if (speed < tuning_->endSpeed) p->OnGameDone();
}

// Sets the player's wanted speed and the follower's actual one together, so the change acts at
// once. Callers must have checked that the player exists.
void PlayerBehaviourBonus::SetSpeed(float speed) {
  Player* p = player_.Get();
  p->SetWantedSpeed(speed);
  if (engine::SplineFollower* f = p->Follower()) f->followSpeed = speed;
  topSpeed_ = std::max(topSpeed_, speed);
}

bool PlayerBehaviourBonus::TriggerEntered(engine::Collider& collider) {
  Player* p = player_.Get();
  const int layer = collider.GetObject().Layer();
  if (layer == Layers::MoneyTrigger && p && p->Follower() && tuning_)
    SetSpeed(PickupSpeed(p->Follower()->followSpeed, *tuning_));
  else if (layer == Layers::BonusStartTrigger)
    bonusStarted = true;
  // Not handled, even after a boost or the start: the player's own contact table must still pay
  // the money and play the start gate.
  return false;
}

// --- Outfits: the outfit and its sparks, no title, no hit-stop -----------------------------

void PlayerBehaviourBonus::UpgradeOutfit(int outfitIndex, bool) {
  Player* p = player_.Get();
  Character* c = p ? p->GetCharacter() : nullptr;
  if (!c) return;
  c->SetOutFit(outfitIndex);
  // An upgrade to index 0 can only come from an index below it, and it gets no sparks.
  if (outfitIndex > 0)
    if (engine::Object* fx = fxUpgrade.Get()) fx->SetActive(true);
}

void PlayerBehaviourBonus::DowngradeOutfit(int outfitIndex, bool) {
  Player* p = player_.Get();
  Character* c = p ? p->GetCharacter() : nullptr;
  if (!c) return;
  c->SetOutFit(outfitIndex);
  if (engine::Object* fx = fxDowngrade.Get()) fx->SetActive(true);
}

// --- The goal ------------------------------------------------------------------------------

void PlayerBehaviourBonus::BonusMoneyCountStart(const float& duration) {
  if (MoneyPile* pile = moneyPile_.Get()) pile->CountDown(duration);
}

void PlayerBehaviourBonus::BonusGoalProgressChanged(const BonusGoalProgress& state) {
  if (state == BonusGoalProgress::Walk) StartWinWalk();
}

// The walk target the tap chose (its result modulo the number of targets), from its start.
void PlayerBehaviourBonus::StartWinWalk() {
  if (winWalking) return;  // one walk per goal
  Player* p = player_.Get();
  // The search goes from the gate up to its segment and down to the segment's BonusGoal; a missing
  // link ends in the warning below.
  engine::Object* gate = p ? p->GoalGate() : nullptr;
  SegmentGoal* segment = gate ? gate->GetComponentInParent<SegmentGoal>() : nullptr;
  BonusGoal* goal = segment ? segment->GetObject().GetComponentInChildren<BonusGoal>() : nullptr;
  engine::SplineFollower* f = p ? p->Follower() : nullptr;
  if (!goal || !f || goal->BonusLevelWins().empty()) {
    engine::log::Warning("The bonus goal's walk was asked for without a bonus goal the runner reached; it stays where it is");
    return;
  }
  const auto& wins = goal->BonusLevelWins();
  const int n = static_cast<int>(wins.size());
  const int tap = p->wiring.bonus.tapResult ? p->wiring.bonus.tapResult->Value() : 0;
  // The double modulo keeps negative results in range: with 3 targets, tap -1 gives index 2 and
  // tap 4 gives 1. The empty list was ruled out above, so n is not zero.
  BonusLevelWin* win = wins[static_cast<size_t>(((tap % n) + n) % n)].Get();
  engine::SplinePath* path = win ? win->Spline() : nullptr;
  if (!path) return;
  if (Character* c = p->GetCharacter()) c->BonusGoalWalking();
  f->SetEnabled(true);
  f->SetPath(path);
  // Clears the sideways offset left from steering, so the walk keeps to the path itself.
  f->SetMotionOffset(glm::vec2(0.0f));
  // Must follow SetPath to count along the new path; a leftover 1.0 would make OnUpdate end the
  // walk at once.
  f->SetPercent(0.0);
  f->followSpeed = tuning_ ? tuning_->walkSpeed : 7.0f;
  f->following = true;
  winWalking = true;
  if (p->wiring.bonus.walkCamera) p->wiring.bonus.walkCamera();
}

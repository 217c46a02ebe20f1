// What the player touches on the track: the contact table by layer and component, and the encounters it starts.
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
#include "game/run/track_animator.h"
#include "game/run/track_objects.h"

namespace {
// Encounters (the design's numbers).
constexpr float kPushBack = 2.0f;
// The length of the push in seconds; OnEnemy's hold is longer, so the push is normally over before
// the character walks on.
constexpr float kPushTime = 0.2f;
constexpr float kEnemyHold = 0.8f;  // real seconds
// Game seconds, waited with WaitSeconds, unlike the real-time values on either side.
constexpr float kTaxDelay = 0.2f;
constexpr float kSecondPulse = 0.1f;  // real seconds
}  // namespace

// --- Encounters ----------------------------------------------------------------------------

void Player::StopForEncounter() {
  // The shared opening of obstacle and enemy encounters. The caller must see to it that
  // ResumeMovement follows, as OnObstacleDone and OnEnemy's routine do, or the runner stays
  // paused.
  PauseMovement();
  if (wiring.shake) wiring.shake("gold_digger");
  VibrationManager::Haptic(HapticKind::MediumImpact);
}

void Player::PushBack() {
  engine::SplineFollower* f = follower_.Get();
  if (!f || !f->Path()) return;
  const double from = f->Percent();
  // Travel turns the push distance into a path percent, fixed once at the start. The tween then
  // blends between the two: from 0.50 to 0.48, k = 0.5 sets 0.49.
  const double target = f->Path()->Travel(from, kPushBack, engine::TravelDirection::Backward).percent;
  // A push still running would write the follower's percent too, so it is ended before the new one
  // starts.
  pushTween_.Kill();
  pushTween_ = GetScene().Tweens().Float(*this, 0.0f, 1.0f, kPushTime, [this, from, target](float k) {
    if (auto* fl = follower_.Get()) fl->SetPercent(from + (target - from) * static_cast<double>(k));
  });
  pushTween_.SetEase(engine::Ease::OutQuart);
}

void Player::OnObstacle(ObstacleBase& obstacle) {
  StopForEncounter();
  // The obstacle may call back later, so both callbacks hold a reference and do nothing once the
  // player is gone.
  engine::Ref<Player> self(this);
  obstacle.OnCollision(
      [self](int32_t value, std::string_view id) { if (Player* p = self.Get()) p->HandlePrizeWithAnimation(value, id); },
      [self] { if (Player* p = self.Get()) p->OnObstacleDone(); });
  if (Character* c = character_.Get()) c->PlayStandAndLoose();
  PushBack();
}

void Player::HandlePrizeWithAnimation(int32_t value, std::string_view obstacleId) {
  // LoseMoney takes a positive amount, so -50 becomes a loss of 50, while the report below keeps
  // the sign. A value of 0 goes through PickedUpMoney.
  if (value < 0) LoseMoney(static_cast<float>(-value), obstacleId, UpdateMethod::Fast, false);
  else PickedUpMoney(static_cast<float>(value), UpdateMethod::Fast);
  if (Character* c = character_.Get()) c->PlayWalkAndReact(value > 0);
  // An id other than "Surfboard" is reported as a slot machine, and the id is passed on as the
  // cause only for a loss.
  Report(Encounter{obstacleId == "Surfboard" ? "surfboard" : "slot_machine", static_cast<float>(value),
                   value < 0 ? obstacleId : std::string_view()});
}

void Player::OnObstacleDone() {
  if (Character* c = character_.Get()) c->Walk();
  ResumeMovement(variables ? variables->player.speed : 0.0f, true);
}

void Player::OnEnemy(Enemy& enemy) {
  StopForEncounter();
  const engine::SplineSample& s = CurrentSplineSample();
  // The enemy is given the direction against the run at the player's place on the path.
  enemy.Triggered(-s.forward);
  LoseMoney(kEnemyLoss, "GoldDigger", UpdateMethod::Normal, false);
  if (Character* c = character_.Get()) c->PlayStandAndLoose();
  PushBack();
  Report(Encounter{"enemy", -kEnemyLoss, "GoldDigger"});
  // The player is passed as a parameter because a coroutine keeps its parameters across a wait,
  // while captures would die with the temporary lambda.
  StartRoutine([](Player* self) -> engine::Routine {
    // Real time matters here: the loss can bring a downgrade whose hit-stop slows the game clock,
    // which would stretch a wait in game seconds.
    co_await engine::WaitRealSeconds(kEnemyHold);
    if (Character* c = self->character_.Get()) c->Walk();
    self->ResumeMovement(self->variables ? self->variables->player.speed : 0.0f, true);
  }(this));
}

void Player::OnStockCompleted(const StockResult& stock) {
  // Puts back the normal speed after the pre-stock and gate triggers changed it.
  wantedSpeed = variables ? variables->player.speed : 0.0f;
  HandleInvestOutcome(stock.result);  // the board's own trace line tells the play
}

void Player::HandleInvestOutcome(float change) {
  // The change is a percentage: earnings of 200 with -25 become 200 * 0.75 = 150, 0 changes
  // nothing and -100 leaves nothing.
  if (earnings) earnings->SetAndInvoke(earnings->Value() * (change / 100.0f + 1.0f));
  // Comes after the new earnings are stored, so the pile is built from the changed sum.
  if (MoneyPile* pile = moneyPile.Get()) pile->UpdateOnChange(Earnings(), UpdateMethod::Normal);
  if (PlayerInvestFeedback* f = investFeedback.Get()) f->Play(change);
  if (Character* c = character_.Get()) c->PlayWalkAndReact(change > 0.0f);
  // Marks the change as one made by percentage, for which a downgrade skips the hit-stop.
  instantDowngrade = true;
  const HapticKind kind = change > 0.0f ? HapticKind::MediumImpact : HapticKind::LightImpact;
  VibrationManager::Haptic(kind);
  // Asked for again a moment later; the pulse spacing drops it, as on the device.
  GetScene().Tweens().DelayedCall(*this, kSecondPulse, [kind] { VibrationManager::Haptic(kind); }).SetRealTime();
}

// The tax is used as a signed percentage change, just like a stock result: -20 leaves 80 percent
// of the earnings. Sound, money and report all wait for the delay.
void Player::HandleTaxCo(float tax) {
  StartRoutine([](Player* self, float tax) -> engine::Routine {
    co_await engine::WaitSeconds(kTaxDelay);
    engine::AudioService::Instance().Play("tax");
    self->HandleInvestOutcome(tax);
    self->Report(Encounter{"tax", tax, {}});
  }(this, tax));
}

void Player::OnBonusStarted() {
  if (Character* c = character_.Get()) c->PlayBonusRun();
}

void Player::JumpPadJump(JumpPad& jumpPad) {
  jumpPad.Activate();
  JumpPadJumpCo(jumpPad.JumpDistance());
  Report(Encounter{"jump_pad", 0.0f, {}});
}

// --- Contacts ------------------------------------------------------------------------------

// The contact table, in its order: the first row whose layer and component match handles the
// contact. While invincible after a revive, negative pickups and enemies are passed untouched.
void Player::OnTriggerEnter(engine::Collider& other) {
  // The behaviour may take the contact for itself. The bonus one only adjusts its speed or start
  // flag and returns false, so the rows below still run.
  if (PlayerBehaviour* b = behaviour_.Get(); b && b->TriggerEntered(other)) return;
  const bool invincible = Invincible();
  if (DispatchPickups(other, invincible) || DispatchGates(other)) return;
  DispatchRunEvents(other, invincible);
  // Checked whatever DispatchRunEvents returned, as goal floor steps have no row in the tables
  // above.
  if (other.GetObject().Layer() == Layers::GoalFloorTrigger) OnGoalStep(other.GetObject());
}

void Player::OnCollisionEnter(const engine::Collision& collision) {
  engine::Object& o = collision.GetOtherObject();
  // Floor steps with solid colliders arrive as collisions instead of triggers and lead to the same
  // OnGoalStep.
  if (o.Layer() == Layers::GoalFloorTrigger) OnGoalStep(o);
}

// True means a row handled the contact and the later tables are skipped. A matching layer without
// its component falls through to the rows below.
bool Player::DispatchPickups(engine::Collider& other, bool invincible) {
  engine::Object& o = other.GetObject();
  const int layer = o.Layer();
  Pickup* pickup = o.GetComponent<Pickup>();
  if (layer == Layers::MoneyTrigger && pickup) {
    pickup->OnPickUp(GetObject());
    // Read after OnPickUp, so a pickup must still know its value once it has been taken.
    const int32_t v = pickup->Value();
    if (v >= 0) PickedUpMoney(static_cast<float>(v), UpdateMethod::Normal);
    else LoseMoney(static_cast<float>(-v), "Unknown", UpdateMethod::Normal, false);
    Report(Encounter{"money", static_cast<float>(v), v < 0 ? "Unknown" : ""});
    return true;
  }
  if (layer == Layers::PickupRvTrigger && pickup) {
    pickup->OnPickUp(GetObject());  // it pays later, after a watched video
    Report(Encounter{"pickup_rv", 0.0f, {}});
    return true;
  }
  // While invincible the row is passed over without calling OnPickUp, so the pickup is not told of
  // the contact.
  if (layer == Layers::NegativeTrigger && !invincible && pickup) {
    pickup->OnPickUp(GetObject());
    // The loss is a fixed amount; the pickup's own Value is not used on this layer.
    LoseMoney(kNegativeLoss, "Collectible", UpdateMethod::Normal, false);
    Report(Encounter{"negative", -kNegativeLoss, "Collectible"});
    return true;
  }
  // Obstacles and jump pads are searched for up the parents, so their collider may sit on a child
  // object; pickups and keys must be on the touched object.
  if (layer == Layers::ObstacleTrigger)
    if (ObstacleBase* obstacle = o.GetComponentInParent<ObstacleBase>()) {
      OnObstacle(*obstacle);
      return true;
    }
  if (layer == Layers::JumpPadTrigger)
    if (JumpPad* pad = o.GetComponentInParent<JumpPad>()) {
      JumpPadJump(*pad);
      return true;
    }
  if (layer == Layers::KeyTrigger)
    if (Key* key = o.GetComponent<Key>()) {
      key->OnPickUp(GetObject());
      Report(Encounter{"key", 0.0f, {}});
      return true;
    }
  return false;
}

bool Player::DispatchGates(engine::Collider& other) {
  engine::Object& o = other.GetObject();
  const int layer = o.Layer();
  engine::Object* parent = o.Parent();
  if (layer == Layers::PreStockTrigger) {
    // Switched off so that the same trigger cannot slow or speed the runner a second time.
    other.SetEnabled(false);
    wantedSpeed = variables ? variables->player.preStockPickSpeed : 0.0f;
    return true;
  }
  // The touched collider must be a child of the Gate, and the Gate a child of the SegmentInvest. A
  // break in that chain leaves `invest` null and skips the stock row.
  Gate* gate = parent ? parent->GetComponent<Gate>() : nullptr;
  engine::Object* gateParent = gate ? gate->GetObject().Parent() : nullptr;
  SegmentInvest* invest = gateParent ? gateParent->GetComponent<SegmentInvest>() : nullptr;
  if (layer == Layers::GateTrigger && invest) {
    // The runner's sideways offset is what the gate gets to choose a stock by; without a follower
    // it counts as 0. The result may be null, which the report turns into an empty name.
    const StockData* stock = gate->OnTriggered(follower_ ? follower_->MotionOffset().x : 0.0f);
    if (wiring.stockPicked) wiring.stockPicked->SetAndInvoke(StockPick(stock, invest->BoardLookAt()));
    // Must come before the completion below: OnStockCompleted restores the normal speed, and this
    // line would overwrite it if it ran later.
    wantedSpeed = variables ? variables->player.boardSpeed : 0.0f;
    engine::AudioService::Instance().Play("stock_invest");
    Report(Encounter{"stock_gate", 0.0f, stock ? std::string_view(stock->company) : std::string_view()});
    // Where no stock board can play yet, the pick completes at once and unchanged, so the run
    // and its cameras go on.
    if (!invest->BoardPlays() && wiring.stockCompleted) wiring.stockCompleted->SetAndInvoke(StockResult(stock, 0.0f));
    return true;
  }
  TaxGate* tax = parent ? parent->GetComponent<TaxGate>() : nullptr;
  // A tax gate has two triggers: this one only hides the gate, and the one on the TaxTrigger layer
  // charges the tax.
  if (layer == Layers::TaxGateTrigger && tax) {
    tax->Hide();
    return true;
  }
  if (layer == Layers::TaxTrigger && tax) {
    HandleTaxCo(tax->Tax());
    return true;
  }
  return false;
}

bool Player::DispatchRunEvents(engine::Collider& other, bool invincible) {
  engine::Object& o = other.GetObject();
  const int layer = o.Layer();
  engine::Object* parent = o.Parent();
  if (layer == Layers::CrashTrigger)
    if (CrashCheckpoint* crash = parent ? parent->GetComponent<CrashCheckpoint>() : nullptr) {
      crash->Triggered();
      // The track animator is optional and sits on the same parent as the checkpoint component.
      if (TrackAnimator* a = parent->GetComponent<TrackAnimator>()) a->SetTrigger("crash");
      StartCrash();
      return true;
    }
  if (layer == Layers::CheckpointTrigger)
    if (Checkpoint* check = parent ? parent->GetComponent<Checkpoint>() : nullptr) {
      check->OnTriggered();
      if (TrackAnimator* a = parent->GetComponent<TrackAnimator>()) a->SetTrigger("check");
      // A checkpoint also closes a crash that a crash trigger opened; outside a crash it is only
      // marked and reported.
      if (inCrash) EndCrash();
      Report(Encounter{"checkpoint", 0.0f, {}});
      return true;
    }
  if (layer == Layers::BonusStartTrigger)
    if (BonusStartGate* bonus = parent ? parent->GetComponent<BonusStartGate>() : nullptr) {
      // On a bonus level the behaviour has already set its start flag for this same contact,
      // before the table was asked.
      OnBonusStarted();
      bonus->Triggered();
      Report(Encounter{"bonus_start", 0.0f, {}});
      return true;
    }
  // While invincible the enemy is passed without a stop or a loss.
  if (layer == Layers::EnemyTrigger && !invincible)
    if (Enemy* enemy = o.GetComponentInParent<Enemy>()) {
      OnEnemy(*enemy);
      return true;
    }
  if (layer == Layers::GoalTrigger && parent && parent->GetComponent<Goal>()) {
    // Further contacts with the goal count as handled but neither replace the gate nor call OnGoal
    // again.
    if (!inGoal) {
      // Stored before OnGoal so the gate is known to whatever the goal starts; the bonus walk
      // later finds its targets from the player's goal gate.
      goalGate_ = engine::Ref<engine::Object>(parent);
      OnGoal();  // the goal climb calls the goal's own reaction
    }
    return true;
  }
  return false;
}

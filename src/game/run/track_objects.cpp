/*
 * Drives the moving and reacting objects of a run: pickups, obstacles, rolling bags, enemies,
 * multiplier tokens and gates. SetUpLevelTrackObjects gathers the level's values and callbacks
 * into one shared wiring, and components read it as they wake, start or are touched, so it has to
 * run before the level is built. Engine callbacks detect contact for bags and tokens, while
 * obstacles, enemies and gates wait for an outside call. Timed sequences run as routines on the
 * component, and obstacles report back through the prize and done callbacks they are handed.
 * References to other objects are handles, tested before use because the object may be gone.
 */
#include "game/run/track_objects.h"
#include "game/run/gold_digger.h"

#include <algorithm>

#include "game/level/build_parts.h"
#include "game/progress/album_content.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/fx/effect_pool.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/routine/routine.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/spline/spline_tracer.h"
#include "engine/tween/smooth_damp.h"
#include "engine/tween/tween.h"
#include "game/channel/kovra_ads.h"
#include "game/core/layers.h"
#include "game/core/random.h"
#include "game/core/variables.h"
#include "game/core/vibration_manager.h"
#include "game/progress/save_game_manager.h"
#include "game/run/bonus_goal.h"
#include "game/run/player.h"
#include "game/run/track_animator.h"

namespace {
// An empty name means the object is silent, so a kind can switch a sound off by clearing its
// string.
void PlaySfx(const std::string& name) {
  if (!name.empty()) engine::AudioService::Instance().Play(name);
}
// Sets an animator trigger on the track object's own animator, when it has one.
void Trigger(engine::Object& o, std::string_view name) {
  if (TrackAnimator* a = o.GetComponent<TrackAnimator>()) a->SetTrigger(name);
}
}  // namespace

void Spin::Update() {
  engine::Object& o = GetObject();
  // Scaled by frame time so the turn rate does not depend on frame rate: 120 degrees per second
  // over a 0.02 s frame is 2.4 degrees.
  const float step = glm::radians(degreesPerSecond * GetScene().GetClock().deltaTime);
  // The step is multiplied on the left, so the turn is about the parent's up axis and a tilted
  // object keeps its tilt while it spins.
  o.SetLocalRotation(glm::angleAxis(step, glm::vec3(0, 1, 0)) * o.LocalRotation());
}

// --- Collectible models ------------------------------------------------------------------------

namespace {
// Not owned: the album has to outlive every level built while it is set. It is copied into each
// level's wiring and also read directly when the wiring has none.
const AlbumContent* gCollectibleAlbum = nullptr;
// The bank notes of the starting pair, for pickups built without an album (pictures, tools).
const CollectibleLook& PlainLook(bool positive) {
  // Function statics, so both looks are built once and the returned reference stays valid.
  static const CollectibleLook money{CollectibleShape::Note, build_parts::Hex("#2ECC71"), build_parts::Hex("#F4F1DE")};
  static const CollectibleLook loss{CollectibleShape::Note, build_parts::Hex("#E74C3C"), build_parts::Hex("#2C2C2C")};
  return positive ? money : loss;
}
}  // namespace

void SetCollectibleAlbum(const AlbumContent* album) { gCollectibleAlbum = album; }

void CollectibleModel::Start() {
  const TrackWiring& w = CurrentTrackWiring();
  KovraBase::IntValue* chosen = positive ? w.positiveCollectible : w.negativeCollectible;
  // Each later choice rebuilds the model through this connection. The call below is still needed
  // to show the value that is current now.
  if (chosen) changed_ = chosen->Connect([this](const int32_t& i) { SetModel(i); });
  SetModel(chosen ? chosen->Value() : 0);
}

void CollectibleModel::SetModel(int32_t index) {
  const AlbumContent* album = CurrentTrackWiring().album ? CurrentTrackWiring().album : gCollectibleAlbum;
  const int32_t pairs = album ? album->PairCount() : 0;
  // With 3 pairs, an index of 5 becomes 2 and -1 becomes 0. Without pairs it is always 0, which
  // selects the plain look below.
  index = pairs > 0 ? std::clamp(index, 0, pairs - 1) : 0;
  // Both tests matter: the same index is built again if its look has since been destroyed. shown_
  // starts at -1, so the first call gets past this line.
  if (index == shown_ && look_) return;
  shown_ = index;
  if (engine::Object* old = look_.Get()) GetScene().Destroy(old);
  const CollectibleLook& look = pairs > 0 ? (positive ? album->pairs[static_cast<size_t>(index)].positive
                                                      : album->pairs[static_cast<size_t>(index)].negative)
                                          : PlainLook(positive);
  look_ = &BuildCollectibleLook(GetObject(), look, value);
  // The animator has to be given the new look, since the one it had before was destroyed above.
  if (TrackAnimator* a = GetObject().GetComponent<TrackAnimator>()) a->SetLook(*look_.Get());
}

void ResetLevelCounters(KovraBase::IntValue& multipliersCollected) { multipliersCollected.Set(0); }

// Builds both wirings from scratch and replaces the old ones whole, so a field this level leaves
// empty does not keep the last level's value. The pointers taken from the set-up are stored as
// they are, so what they point at must outlive the level.
void SetUpLevelTrackObjects(const TrackSetUp& s) {
  if (s.multipliersCollected) ResetLevelCounters(*s.multipliersCollected);
  TrackWiring t;
  t.variables = s.variables;
  t.multipliersCollected = s.multipliersCollected;
  t.gameState = s.gameState;
  t.designEvent = s.designEvent;
  t.ads = s.ads;
  // Copied out because the callbacks run after this call returns, when the set-up struct may no
  // longer exist.
  const int32_t level = s.level;
  t.levelNumber = [level] { return level; };
  if (SaveGameManager* found = SaveGameManager::InstanceIfRegistered()) {
    // The wiring outlives the game that set it (a later level built without one): a handle.
    engine::Ref<SaveGameManager> save(found);
    t.canCollectKeys = [save] { return save && save->CanCollectChestRoomKeys(); };
    t.keyCollected = [save] {
      if (save) save->ChestRoomKeyCollected();
    };
    t.positiveCollectible = &found->CurrentPositiveCollectible();
    t.negativeCollectible = &found->CurrentNegativeCollectible();
  } else if (int32_t* keys = s.keysWithoutSave) {
    // Only used when no save manager is registered; with one, keysWithoutSave is ignored. The
    // counter is held by raw pointer and must stay alive as long as these callbacks can run.
    t.canCollectKeys = [keys, level] { return SaveGameManager::CanCollectChestRoomKeys(*keys, level); };
    t.keyCollected = [keys] { ++*keys; };
  }
  t.album = gCollectibleAlbum;
  SetTrackWiring(std::move(t));
  BonusGoalWiring b;
  b.tuning = s.variables ? &s.variables->bonus : nullptr;
  b.gameState = s.gameState;
  b.progress = s.bonusGoalProgress;
  b.tapResult = s.bonusGoalTapResult;
  b.goalCamera = s.bonusGoalCamera;
  SetBonusGoalWiring(std::move(b));
}

// --- Rewarded-video pickup -----------------------------------------------------------------

void PickupRV::Start() { GetObject().SetActive(false); }

void PickupRV::OnPickUp(engine::Object& by) {
  // Hidden before anything is checked, so the pile leaves the track even when there are no ads or
  // no video is ready.
  GetObject().SetActive(false);
  const TrackWiring& w = CurrentTrackWiring();
  KovraBase::KovraAds* ads = w.ads ? w.ads() : nullptr;
  if (!ads || !ads->IsRewardedVideoReady()) return;
  // The video may end after the level is gone: the player is held by handle.
  engine::Ref<PlayerBase> player(by.GetComponent<PlayerBase>());
  // Read now and captured by value, because the pickup itself may be gone when the video ends.
  const float amount = static_cast<float>(Value());
  ads->ShowRewardVideo(
      kPlacement, [player, amount] { if (PlayerBase* p = player.Get()) p->PickedUpMoney(amount, UpdateMethod::Normal); },
      [] {});
}

// --- Slot machine, surfboard ---------------------------------------------------------------

int32_t ObstacleSlotMachine::Draw() const {
  if (possibleValues.empty()) return 0;  // content checks refuse it; a built one pays nothing
  // The size is passed as the upper bound, so this relies on Range leaving that bound out.
  return possibleValues[static_cast<size_t>(KovraBase::Random::Range(0, static_cast<int>(possibleValues.size())))];
}

// Returns at once; the routine pays after 0.75 s and calls done 0.3 s later, 1.05 s after the hit.
// The lambda captures nothing and takes its state as parameters because those are copied into the
// coroutine frame, while captures would die with the temporary lambda at the first wait.
void ObstacleSlotMachine::OnCollision(GivePrize givePrize, std::function<void()> done) {
  StartRoutine([](ObstacleSlotMachine* self, GivePrize give, std::function<void()> finish) -> engine::Routine {
    PlaySfx(self->triggerSfx);
    // Drawn before the wait, because the animation started below already has to match the outcome.
    self->value = self->Draw();
    // Switched off before the first wait, so the machine cannot be hit again while it spins.
    if (engine::Collider* c = self->collider.Get()) c->SetEnabled(false);
    Trigger(self->GetObject(), self->value < 0 ? "loose" : "win");
    co_await engine::WaitSeconds(kSpinTime);
    if (give) give(self->value, "SlotMachine");
    PlaySfx(self->value <= 0 ? self->loseSfx : self->winSfx);
    co_await engine::WaitSeconds(kAfterPrize);
    if (finish) finish();
  }(this, std::move(givePrize), std::move(done)));
}

// Unlike the slot machine, the prize is given immediately, and only the release of the player
// waits for kHoldTime. State is passed as parameters for the same coroutine lifetime reason.
void ObstacleSurfboard::OnCollision(GivePrize givePrize, std::function<void()> done) {
  StartRoutine([](ObstacleSurfboard* self, GivePrize give, std::function<void()> finish) -> engine::Routine {
    PlaySfx(self->collisionSfx);
    if (engine::Object* m = self->model.Get()) m->SetActive(false);
    if (engine::Object* fx = self->destroyParticle.Get()) fx->SetActive(true);
    if (give) give(self->value, "Surfboard");
    co_await engine::WaitSeconds(kHoldTime);
    if (finish) finish();
  }(this, std::move(givePrize), std::move(done)));
}

// --- Money bag -----------------------------------------------------------------------------

void MoneyBag::Awake() {
  body_ = GetObject().GetComponent<engine::Rigidbody>();
  // Held still until Start's routine or an earlier kick releases it.
  if (engine::Rigidbody* b = body_.Get()) b->isKinematic = true;
  spawnCount = 0;
  // Far enough in the past that a contact at time 0 still passes the kick cooldown.
  lastKickTime = -100.0f;
}

void MoneyBag::Start() {
  // Waits two frames before letting physics move the bag, then restarts the distance from where it
  // stands, so being put in place does not count as rolling and drop a note.
  StartRoutine([](MoneyBag* self) -> engine::Routine {
    co_await engine::NextFrame{};
    co_await engine::NextFrame{};
    self->initialized = true;
    if (engine::Rigidbody* b = self->body_.Get()) b->isKinematic = false;
    self->distanceMovedSinceLastSpawn = 0.0f;
    self->lastPosition = self->GetObject().Position();
  }(this));
}

void MoneyBag::OnTriggerEnter(engine::Collider& other) {
  engine::Rigidbody* rb = other.AttachedRigidbody();
  engine::Component* player = rb ? rb->GetObject().GetComponent<engine::SplineFollower>() : nullptr;
  // Needs both a spline follower and the Player layer, so other bodies rolling into the trigger do
  // not kick the bag.
  if (!player || rb->GetObject().Layer() != Layers::Player) return;
  const float now = GetScene().GetClock().Time();
  // Cooldown against one contact kicking repeatedly: after a kick at 5.0 s, the next has to come
  // later than 5.2 s.
  if (now <= lastKickTime + 0.2f) return;
  PlaySfx(kickedSfx);
  // Drops the height and normalises; a vector with almost no horizontal length gives zero instead
  // of a division by zero.
  auto flat = [](glm::vec3 v) {
    v.y = 0.0f;
    const float l = glm::length(v);
    return l > 1e-5f ? v / l : glm::vec3(0.0f);
  };
  const glm::vec3 away = flat(GetObject().Position() - rb->GetObject().Position());
  const glm::vec3 ahead = flat(static_cast<engine::SplineFollower*>(player)->Sample().forward);
  // Halfway between away from the player and along the track: (1,0,0) and (0,0,1) give about
  // (0.71,0,0.71). When the two cancel out, the track direction alone is used.
  glm::vec3 push = flat(away + ahead);
  if (push == glm::vec3(0.0f)) push = ahead;
  Kick(push);
  Trigger(GetObject(), "roll");
  lastKickTime = now;
  VibrationManager::Haptic(HapticKind::MediumImpact);
}

void MoneyBag::Kick(const glm::vec3& direction) {
  if (engine::Rigidbody* b = body_.Get()) {
    // A kinematic body does not respond to forces, so this has to come before AddForce.
    // VelocityChange ignores mass, so a unit direction adds 30 units per second to the bag's
    // present speed.
    b->isKinematic = false;
    b->AddForce(direction * FORCE, engine::ForceMode::VelocityChange);
  }
  activated = true;
}

void MoneyBag::OnCollisionEnter(const engine::Collision& collision) {
  if (!collision.collider || collision.collider->GetObject().Layer() != Layers::DefaultNotPlayer) return;
  MoneyBag* other = collision.rigidbody ? collision.rigidbody->GetObject().GetComponent<MoneyBag>() : nullptr;
  engine::Rigidbody* mine = body_.Get();
  if (!other || other == this || !mine) return;
  // A bag that was already kicked is not kicked again by this contact; this one just loses half
  // its speed.
  if (other->activated) {
    mine->velocity *= 0.5f;
    return;
  }
  const glm::vec3 v = collision.rigidbody->velocity;
  const float l = glm::length(v);
  // The push follows the struck bag's own velocity. If that is almost zero, the kick adds no speed
  // but still releases the bag and marks it activated.
  other->Kick(l > 1e-5f ? v / l : glm::vec3(0.0f));
  Trigger(other->GetObject(), "roll");
}

void MoneyBag::Update() {
  engine::Object& o = GetObject();
  const glm::vec3 here = o.Position();
  if (initialized) {
    distanceMovedSinceLastSpawn += glm::length(here - lastPosition);
    if (distanceMovedSinceLastSpawn > kSpawnDistance) DropNote();
    // The size follows the notes dropped: after 4 of 8 the target is 1 - 0.3 * 4 / 8 = 0.85.
    // SmoothDamp eases towards it, and the x scale stands for all three axes.
    const float target = 1.0f + (kEndScale - 1.0f) * static_cast<float>(spawnCount) / static_cast<float>(MAX_SPAWN);
    const float s = engine::SmoothDamp(o.LocalScale().x, target, scaleVelocity, 0.4f, GetScene().GetClock().deltaTime);
    o.SetLocalScale(glm::vec3(s));
  }
  // Updated even before initialisation, so the next frame measures a single frame's movement.
  lastPosition = here;
}

void MoneyBag::DropNote() {
  engine::Object& o = GetObject();
  const auto hit = engine::Physics::Raycast(GetScene(), o.Position(), glm::vec3(0, -1, 0), 3.0f, 1u << Layers::Default,
                                            engine::QueryTriggers::Ignore);
  if (!hit) return;  // no ground under the bag: the distance keeps adding up
  engine::Rigidbody* b = body_.Get();
  const glm::vec3 v = b ? b->velocity : glm::vec3(0, 0, 1);
  // A direction cannot be taken from a zero velocity, so a resting bag lends the note its own
  // rotation.
  const glm::quat look = glm::length(v) > 1e-4f ? engine::LookRotation(glm::normalize(v)) : o.Rotation();
  if (moneyFab && !moneyFab->Empty()) moneyFab->Instantiate(GetScene(), o.Parent(), hit->point, look);
  // Set to zero rather than reduced by kSpawnDistance, so any excess is dropped and one long step
  // leaves one note.
  distanceMovedSinceLastSpawn = 0.0f;
  // Drops are counted even when no note template is set. The eighth one plays the hide effect and
  // takes the bag off the track.
  if (++spawnCount < MAX_SPAWN) return;
  if (fxBagHide && !fxBagHide->Empty()) engine::EffectPool::Of(GetScene()).Spawn(*fxBagHide, o.Position(), o.Rotation());
  o.SetActive(false);
}

// --- Jump pad ------------------------------------------------------------------------------

void JumpPad::Awake() {
  if (engine::Object* m = jumpEndMarker.Get()) m->SetActive(false);
}

void JumpPad::Activate() {
  PlaySfx(triggerSfx);
  Trigger(GetObject(), "activate");
}

// --- Enemy ---------------------------------------------------------------------------------

void Enemy::Awake() {
  for (engine::Collider* c : GetObject().GetComponentsInChildren<engine::Collider>(true)) colliders_.emplace_back(c);
  walker_ = GetObject().GetComponent<engine::SplineFollower>();
  // Without a separate model, the enemy's own object is the one that turns and reacts.
  if (!goldDigger) goldDigger = engine::Ref<engine::Object>(&GetObject());
}

GoldDigger* Enemy::Model() const {
  engine::Object* g = goldDigger.Get();
  return g ? g->GetComponent<GoldDigger>() : nullptr;
}

void Enemy::Start() {
  StartRoutine([](Enemy* self) -> engine::Routine {
    co_await engine::NextFrame{};
    engine::SplineFollower* w = self->walker_.Get();
    // Tested after the one-frame wait: an enemy met during that frame must not start walking
    // again.
    if (!w || self->baseAnimation == BaseAnimation::Idle || self->triggered) co_return;
    // Enemies on one path start at different points of their walk.
    if (w->Path()) w->SetPercent(self->normalizedAnimatonOffset);
    w->following = true;
    if (GoldDigger* g = self->Model()) g->PlayWalk(self->speed);
  }(this));
}

void Enemy::Update() {
  if (baseAnimation != BaseAnimation::Idle || activated || triggered) return;
  // The first collider stands for the whole enemy: if it is missing or off, there is no wave.
  // These cheap tests run before the physics query, which would otherwise be made every frame.
  if (colliders_.empty() || !colliders_.front() || !colliders_.front()->Enabled()) return;
  if (!engine::Physics::CheckSphere(GetScene(), GetObject().Position(), kWaveDistance, 1u << Layers::Player)) return;
  activated = true;  // it waves once as the player comes near
  if (GoldDigger* g = Model()) g->PlayWave();
}

void Enemy::Triggered(const glm::vec3& wantedLookDir) {
  // Also blocks the wave in Update and a walk that Start has not begun yet.
  triggered = true;
  for (engine::Ref<engine::Collider>& c : colliders_)
    if (engine::Collider* col = c.Get()) col->SetEnabled(false);
  if (engine::SplineFollower* w = walker_.Get()) w->following = false;
  GoldDigger* model = Model();
  if (model) model->PlayEncounter();
  engine::Object* g = goldDigger.Get();
  // The height is dropped so the model turns upright without leaning. If nothing horizontal is
  // left, only the turn is skipped; the colliders, walk and encounter animation are already
  // handled.
  glm::vec3 flat(wantedLookDir.x, 0.0f, wantedLookDir.z);
  if (model && model->facesBack) flat = -flat;  // its face is on the object's back
  if (!g || glm::length(flat) < 1e-5f) return;
  GetScene().Tweens().RotateTo(*g, engine::LookRotation(glm::normalize(flat)), 0.5f).SetEase(engine::Ease::OutElastic);
}

// --- Multiplier ----------------------------------------------------------------------------

void Multiplier::Awake() {
  // Kept as pointers so that OnDestroy unregisters from the same values Start registered with,
  // even if a new level's wiring has replaced this one.
  const TrackWiring& w = CurrentTrackWiring();
  multipliersCollected_ = w.multipliersCollected;
  gameState_ = w.gameState;
}

void Multiplier::Start() {
  // The level set-up has reset the count already; the first token of a level says so again.
  if (multipliersCollected_) {
    // Done before this token listens, so its own reset cannot reach its listener.
    multipliersCollected_->Set(0);
    multipliersCollected_->AddListener(this, &Multiplier::MultiplierCollected);
  }
  glm::vec3 p = GetObject().LocalPosition();
  // A distance from 0 to 2.4 and an even chance of either side: 1.8 with a roll of 0.3 gives x =
  // -1.8. Height and place along the track stay as built.
  p.x = KovraBase::Random::Range(0.0f, kSideRange) * (KovraBase::Random::Value() < 0.5f ? -1.0f : 1.0f);
  GetObject().SetLocalPosition(p);
  if (gameState_) gameState_->AddListener(this, &Multiplier::OnGameStateChanged);
}

// The values hold this token by raw pointer and can outlive it, so both listeners have to be
// removed here.
void Multiplier::OnDestroy() {
  if (multipliersCollected_) multipliersCollected_->RemoveListener(this, &Multiplier::MultiplierCollected);
  if (gameState_) gameState_->RemoveListener(this, &Multiplier::OnGameStateChanged);
}

float Multiplier::PitchFor(int32_t collected) const {
  if (sfxPitches.empty()) return 1.0f;  // content checks refuse an empty ladder
  const auto n = static_cast<int32_t>(sfxPitches.size());
  // Twelve semitones double the pitch. With four steps, a count of 5 picks index 1, and a step of
  // 1 semitone gives 2^(1/12), about 1.06. The double modulo keeps a negative count in range: -1
  // picks index 3.
  return std::pow(2.0f, sfxPitches[static_cast<size_t>(((collected % n) + n) % n)] / 12.0f);
}

void Multiplier::OnTriggerEnter(engine::Collider& other) {
  // The active test keeps a second player collider from counting a token that was already taken.
  if (other.GetObject().Layer() != Layers::Player || !GetObject().ActiveInHierarchy()) return;
  const int32_t c = multipliersCollected_ ? multipliersCollected_->Value() : 0;
  if (engine::AudioHandle h = engine::AudioService::Instance().Play(pickupSfx)) h.SetPitch(PitchFor(c));
  engine::Object& o = GetObject();
  if (!fxPickup.Empty()) engine::EffectPool::Of(GetScene()).Spawn(fxPickup, o.Position(), o.Rotation());
  // Hidden before the count changes, so this token ignores the notification sent below while the
  // ones still on the track switch model.
  o.SetActive(false);
  if (multipliersCollected_) multipliersCollected_->SetAndInvoke(c + 1);
  VibrationManager::Haptic(HapticKind::MediumImpact);
}

void Multiplier::MultiplierCollected(const int32_t& amount) {
  if (GetObject().ActiveInHierarchy()) SetModel(amount);
}

void Multiplier::SetModel(int32_t index) {
  // Shows the model at the index and hides the rest; an index outside the list hides them all.
  for (size_t i = 0; i < models.size(); ++i)
    if (engine::Object* m = models[i].Get()) m->SetActive(static_cast<int32_t>(i) == index);
}

void Multiplier::OnGameStateChanged(const GameState& state) {
  // Tokens already collected are inactive and are left alone; the others shrink away over half a
  // second and then switch off.
  if (state != GameState::GameDone || !GetObject().ActiveInHierarchy()) return;
  GetScene().Tweens().ScaleTo(GetObject(), 0.0f, kShrinkTime).SetEase(engine::Ease::InSine).OnComplete([this] {
    GetObject().SetActive(false);
  });
}

// --- Gates ---------------------------------------------------------------------------------

void TaxGate::Hide() {
  // Only the visuals go; the gate object itself stays active.
  if (engine::Object* v = visuals.Get()) v->SetActive(false);
}

void BonusStartGate::Triggered() {
  if (engine::Object* b = banner.Get()) Trigger(*b, "enter");
}

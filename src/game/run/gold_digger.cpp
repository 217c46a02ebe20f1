/*
 * Builds both character variants out of primitive parts and animates the shown one by turning its
 * limb pivots. BuildGoldDiggerLook fills the component's list of rigs, SetModel shows one of them,
 * and the Play methods only record a move and restart its clock. Update then advances time and has
 * Pose write the limbs, until a standing move has run out and its rest pose is in place.
 */
#include "game/run/gold_digger.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/audio/audio.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/level/build_parts.h"
#include "game/level/level.h"

namespace {
using build_parts::Child;
using build_parts::Hex;
using build_parts::Part;
using engine::Primitive;

constexpr float kStridePrSecond = 2.5f;  // walk cycles a second at animator speed 1
constexpr float kLegSwing = 30.0f;      // degrees
constexpr float kArmSwing = 25.0f;
constexpr float kWaveLift = 160.0f;
constexpr float kGrabLift = 80.0f;
constexpr float kHop = 0.35f;

// Sets an absolute rotation, tilting about x first and then about z, so poses written frame after
// frame never add up. An empty reference is skipped.
void Turn(engine::Ref<engine::Object>& o, float degreesX, float degreesZ = 0.0f) {
  engine::Object* p = o.Get();
  if (!p) return;
  const glm::quat r = glm::angleAxis(glm::radians(degreesZ), glm::vec3(0, 0, 1)) *
                      glm::angleAxis(glm::radians(degreesX), glm::vec3(1, 0, 0));
  // A limb already there is left alone: marking it moved would redo its parts' transforms.
  if (p->LocalRotation() != glm::normalize(r)) p->SetLocalRotation(r);
}

// A limb hangs from a pivot at `at`; its parts are given relative to the pivot.
engine::Object& Limb(engine::Object& body, const char* name, const glm::vec3& at) { return Child(body, name, at); }

// The limbs hang from the body and the body from the root. A hop moves only the body and carries
// the limbs along, while the root is left for facing and for showing or hiding the whole variant.
GoldDiggerRig Skeleton(engine::Object& o, const char* name) {
  GoldDiggerRig r;
  engine::Object& root = Child(o, name);
  engine::Object& body = Child(root, "Body");
  r.root = engine::Ref<engine::Object>(&root);
  r.body = engine::Ref<engine::Object>(&body);
  r.armL = engine::Ref<engine::Object>(&Limb(body, "ArmL", glm::vec3(-0.42f, 1.45f, 0)));
  r.armR = engine::Ref<engine::Object>(&Limb(body, "ArmR", glm::vec3(0.42f, 1.45f, 0)));
  r.legL = engine::Ref<engine::Object>(&Limb(body, "LegL", glm::vec3(-0.17f, 0.75f, 0)));
  r.legR = engine::Ref<engine::Object>(&Limb(body, "LegR", glm::vec3(0.17f, 0.75f, 0)));
  return r;
}

// Sleeve and hand sit below the pivot, which acts as the shoulder: turning the pivot swings them
// as one piece.
void Arms(GoldDiggerRig& r, const glm::vec4& sleeve, const glm::vec4& skin) {
  for (engine::Object* a : {r.armL.Get(), r.armR.Get()}) {
    Part(*a, Primitive::Capsule, sleeve, glm::vec3(0, -0.3f, 0), glm::vec3(0.2f, 0.6f, 0.2f));
    Part(*a, Primitive::Sphere, skin, glm::vec3(0, -0.65f, 0), glm::vec3(0.2f));
  }
}

void Legs(GoldDiggerRig& r, const glm::vec4& trousers, const glm::vec4& shoes) {
  for (engine::Object* l : {r.legL.Get(), r.legR.Get()}) {
    Part(*l, Primitive::Capsule, trousers, glm::vec3(0, -0.35f, 0), glm::vec3(0.24f, 0.7f, 0.24f));
    // With the leg pivot at 0.75 the shoe's centre comes to 0.75 - 0.72 = 0.03 above the root, so
    // changing the pivot height lifts or sinks the feet.
    Part(*l, Primitive::Box, shoes, glm::vec3(0, -0.72f, 0.06f), glm::vec3(0.22f, 0.12f, 0.34f));
  }
}

// The socialite: pink dress, blonde hair, big sunglasses, pearls and a gold handbag.
GoldDiggerRig Socialite(engine::Object& o) {
  GoldDiggerRig r = Skeleton(o, "Socialite");
  engine::Object& b = *r.body.Get();
  const glm::vec4 skin = Hex("#F5CBA7");
  Part(b, Primitive::Cone, Hex("#FF4FA3"), glm::vec3(0, 0.95f, 0), glm::vec3(0.95f, 0.9f, 0.95f));
  Part(b, Primitive::Capsule, Hex("#FF4FA3"), glm::vec3(0, 1.25f, 0), glm::vec3(0.6f, 0.7f, 0.45f));
  Part(b, Primitive::Sphere, skin, glm::vec3(0, 1.85f, 0), glm::vec3(0.5f));
  Part(b, Primitive::Sphere, Hex("#F9E076"), glm::vec3(0, 1.95f, -0.06f), glm::vec3(0.58f, 0.5f, 0.56f));
  Part(b, Primitive::Box, Hex("#111111"), glm::vec3(-0.11f, 1.87f, 0.24f), glm::vec3(0.17f, 0.1f, 0.05f));
  Part(b, Primitive::Box, Hex("#111111"), glm::vec3(0.11f, 1.87f, 0.24f), glm::vec3(0.17f, 0.1f, 0.05f));
  Part(b, Primitive::Cylinder, Hex("#FDFEFE"), glm::vec3(0, 1.58f, 0.02f), glm::vec3(0.42f, 0.06f, 0.36f), 0.3f);
  Arms(r, Hex("#FF4FA3"), skin);
  // Hung from the right arm rather than the body, so the bag swings, waves and grabs with it.
  Part(*r.armR.Get(), Primitive::Box, Hex("#FFD700"), glm::vec3(0, -0.85f, 0.05f), glm::vec3(0.32f, 0.26f, 0.14f), 0.4f);
  Legs(r, skin, Hex("#C0392B"));
  return r;
}

// The prospector: miner's helmet with its lamp, blue overalls, beard and a pickaxe.
GoldDiggerRig Prospector(engine::Object& o) {
  GoldDiggerRig r = Skeleton(o, "Prospector");
  engine::Object& b = *r.body.Get();
  const glm::vec4 skin = Hex("#E0AC69");
  Part(b, Primitive::Capsule, Hex("#2E5EAA"), glm::vec3(0, 1.15f, 0), glm::vec3(0.7f, 0.95f, 0.5f));
  Part(b, Primitive::Box, Hex("#F4D03F"), glm::vec3(0, 1.25f, 0.24f), glm::vec3(0.3f, 0.25f, 0.05f), 0.5f);
  Part(b, Primitive::Sphere, skin, glm::vec3(0, 1.85f, 0), glm::vec3(0.5f));
  Part(b, Primitive::Sphere, Hex("#6E4B2A"), glm::vec3(0, 1.72f, 0.14f), glm::vec3(0.4f, 0.3f, 0.3f));
  Part(b, Primitive::Sphere, Hex("#F1C40F"), glm::vec3(0, 2.05f, 0), glm::vec3(0.58f, 0.36f, 0.58f));
  Part(b, Primitive::Cylinder, Hex("#F1C40F"), glm::vec3(0, 1.97f, 0), glm::vec3(0.7f, 0.05f, 0.7f));
  Part(b, Primitive::Sphere, Hex("#FFFBE0"), glm::vec3(0, 2.08f, 0.28f), glm::vec3(0.15f), 1.0f);
  Part(b, Primitive::Sphere, Hex("#8D6E63"), glm::vec3(0, 1.25f, -0.35f), glm::vec3(0.45f, 0.5f, 0.3f));
  Arms(r, Hex("#C0392B"), skin);
  // Its own object at the height of the hand (-0.65): handle and head are placed relative to the
  // grip and follow the arm.
  engine::Object& pick = Child(*r.armR.Get(), "Pickaxe", glm::vec3(0, -0.65f, 0.1f));
  Part(pick, Primitive::Cylinder, Hex("#8B5A2B"), glm::vec3(0, 0, 0.3f), glm::vec3(0.07f, 0.07f, 0.9f));
  Part(pick, Primitive::Box, Hex("#95A5A6"), glm::vec3(0, 0, 0.72f), glm::vec3(0.08f, 0.55f, 0.1f), 0.2f);
  Legs(r, Hex("#2E5EAA"), Hex("#4E342E"));
  return r;
}

}  // namespace

GoldDigger& BuildGoldDiggerLook(engine::Object& o) {
  auto& g = o.AddComponent<GoldDigger>();
  // The order is what modelIndex selects: 0 is the socialite, 1 the prospector.
  g.models = {Socialite(o), Prospector(o)};
  return g;
}

// Both variants exist by now; this hides all but one before Start has looked up the level's
// choice.
void GoldDigger::Awake() { SetModel(); }

// Turns every variant, not just the active one, so a later SetModel keeps the facing. Pose never
// touches the root, so no move undoes it.
void GoldDigger::FaceBack() {
  facesBack = true;
  for (GoldDiggerRig& r : models)
    if (engine::Object* root = r.root.Get()) root->SetLocalRotation(glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
}

void GoldDigger::Start() {
  // An index set beforehand wins over the level's. Without a level or generator it stays -1, which
  // SetModel shows as variant 0.
  if (modelIndex < 0)
    if (const LevelBase* level = GetObject().GetComponentInParent<LevelBase>(); level && level->levelGenerator)
      modelIndex = level->levelGenerator->GoldDiggerModelIndex();
  SetModel();
}

void GoldDigger::SetModel() {
  const int n = static_cast<int>(models.size());
  // Only the active variant is posed, so a newly shown one needs at least one Pose even when the
  // current move has ended.
  posedStill_ = false;
  if (n == 0) return;
  const int i = modelIndex < 0 ? 0 : modelIndex;
  // An index past the end wraps round: 5 with two variants gives 1.
  active_ = ((i % n) + n) % n;
  for (int k = 0; k < n; ++k)
    if (engine::Object* root = models[static_cast<size_t>(k)].root.Get()) root->SetActive(k == active_);
}

// Names the last move started, not one still playing: after a wave has run out this still returns
// "wave".
std::string_view GoldDigger::LastTrigger() const {
  switch (move_) {
    case Move::None: return "";
    case Move::Walk: return "walk";
    case Move::Wave: return "wave";
    case Move::Encounter: return "encounter";
  }
  return "";
}

// The walk phase is deliberately not reset here, so a walk started again goes on from the stride
// it had reached.
void GoldDigger::StartMove(Move move) {
  move_ = move;
  time_ = 0.0f;
  posedStill_ = false;
}

void GoldDigger::PlayWalk(float speed) {
  speed_ = speed;
  StartMove(Move::Walk);
}

void GoldDigger::PlayWave() { StartMove(Move::Wave); }

void GoldDigger::PlayEncounter() {
  if (!encounterSfx.empty()) engine::AudioService::Instance().Play(encounterSfx);
  // A walk may have left another speed; at 1 the grab lasts kEncounterSeconds of scene time.
  speed_ = 1.0f;
  StartMove(Move::Encounter);
}

void GoldDigger::Update() {
  const float dt = GetScene().GetClock().deltaTime * speed_;
  time_ += dt;
  // The phase is accumulated rather than computed from time_, so a change of speed does not make
  // the legs jump. At speed 1 a cycle takes 1 / 2.5 = 0.4 seconds.
  if (move_ == Move::Walk) walkPhase_ += dt * kStridePrSecond * 6.2831853f;
  // Standing still (idle, or a wave or grab played out) the pose is the same every frame.
  if (posedStill_) return;
  Pose(time_);
  // Checked after posing: the first frame past a move's end still writes the rest pose, and only
  // then do updates stop. Checked before, the limbs would freeze in their last raised position.
  posedStill_ = !Moving(time_);
}

bool GoldDigger::Moving(float t) const {
  switch (move_) {
    case Move::None: return false;
    case Move::Walk: return true;
    case Move::Wave: return t < kWaveSeconds;
    case Move::Encounter: return t < kEncounterSeconds;
  }
  return false;
}

void GoldDigger::Pose(float t) {
  if (models.empty()) return;
  GoldDiggerRig& r = models[static_cast<size_t>(active_)];
  const bool walking = move_ == Move::Walk;
  // Zero unless walking, so the four turns below also bring the limbs back to rest before a wave
  // or grab overrides the arms.
  const float swing = walking ? std::sin(walkPhase_) : 0.0f;
  Turn(r.legL, kLegSwing * swing);
  Turn(r.legR, -kLegSwing * swing);
  // Each arm swings against the leg on its own side, as in a natural walk.
  Turn(r.armL, -kArmSwing * swing);
  Turn(r.armR, kArmSwing * swing);
  // The absolute value gives two small bounces per cycle, one for each step.
  float hop = walking ? 0.05f * std::fabs(std::sin(walkPhase_)) : 0.0f;
  if (move_ == Move::Wave && t < kWaveSeconds) {
    // The right arm up, waving from side to side.
    Turn(r.armR, 0.0f, kWaveLift + 20.0f * std::sin(t * 14.0f));
  } else if (move_ == Move::Encounter && t < kEncounterSeconds) {
    // Both hands reach for the player's money, with a hop.
    const float k = std::sin(t / kEncounterSeconds * 3.14159265f);
    // k rises from 0 to 1 and falls back to 0: halfway, at 0.4 seconds, both arms are turned by
    // -80 degrees and the hop is 0.35. Ending at 0 makes the return to rest seamless.
    Turn(r.armL, -kGrabLift * k);
    Turn(r.armR, -kGrabLift * k);
    hop = kHop * k;
  }
  if (engine::Object* b = r.body.Get(); b && b->LocalPosition() != glm::vec3(0, hop, 0))
    b->SetLocalPosition(glm::vec3(0, hop, 0));
}

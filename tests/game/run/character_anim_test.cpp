// The character's animation: each Character method reaches the controller's state it asks
// for (the run of the worn outfit's walk style, the slide with its sparks, ...), triggers are
// used once, the ragdoll falls as linked limbs and gives the pose back; scene-linked state
// behaviours report the moments of a state in order; a reaction's end fades the upper body out.
#include "game/run/character.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/anim_content.h"
#include "engine/anim/animator.h"
#include "engine/anim/ragdoll.h"
#include "engine/physics/physics.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/run/scene_linked_smb.h"
#include "run_fixture.h"

namespace {

// One of the game's characters standing in a scene of its own, with physics and animation.
struct CharacterScene {
  // Registration has to come first, since Instantiate is given only the template's name. Both
  // systems are attached before the character is built. If the template yields no object or no
  // Character, the pointers stay null, so a test can assert on animator before it uses the rest.
  explicit CharacterScene(const char* templateName = "CharacterMale") {
    runfixture::GameTuning();  // registers the character templates
    physics = std::make_unique<engine::PhysicsWorld>(scene);
    animation = std::make_unique<engine::AnimationSystem>(scene);
    engine::Object* o = scene.Instantiate(templateName);
    character = o ? o->GetComponent<Character>() : nullptr;
    animator = character ? character->GetAnimator() : nullptr;
  }
  // Gives an empty string when the layer's state info carries no name, so a comparison with a
  // state name fails instead of reading through null.
  std::string State(int layer = 0) const {
    const engine::AnimatorStateInfo info = animator->GetCurrentStateInfo(layer);
    return info.name ? *info.name : std::string();
  }
  // The name must be a bone of the character's rig, because the search result is dereferenced
  // without a check.
  engine::Object& Bone(const char* name) const { return *character->GetObject().FindDeep(name); }
  // Converts at 60 frames to the second and rounds to the nearest frame: 0.2 s gives 12.5, cut to
  // 12 frames. Without the added half, a product just under a whole number would lose a frame.
  void Seconds(float s) { scene.RunFrames(static_cast<int>(s * 60.0f + 0.5f)); }

  // Declared ahead of the two systems so that it is destroyed after them; both were constructed on
  // this scene. The raw pointers below refer to parts of the instantiated character and own
  // nothing.
  engine::Scene scene;
  std::unique_ptr<engine::PhysicsWorld> physics;
  std::unique_ptr<engine::AnimationSystem> animation;
  Character* character = nullptr;
  engine::Animator* animator = nullptr;
};

// Indexed by an outfit's WalkAnimation(), which must lie in 0 to 3; there is no bounds check here.
const char* RunStateOf(int walkStyle) {
  static const char* const names[] = {"run_poor", "run_jog", "run_swagger", "run_bonus"};
  return names[walkStyle];
}

// Walk() is called once and the outfits are then changed on the move, so each SetOutFit must
// itself pass the new style to the animator and bring the legs into the matching run state.
TEST(CharacterAnimTest, WalkingRunsTheWornOutfitsWalkStyleOnBothCharacters) {
  for (const char* name : {"CharacterMale", "CharacterFemale"}) {
    CharacterScene s(name);
    ASSERT_NE(s.animator, nullptr) << name;
    EXPECT_EQ(s.animator->MissingBoneCount(), 0) << name;
    EXPECT_EQ(s.animator->GetLayerWeight(Character::UPPER_BODY_LAYER), 0.0f) << "the reactions start faded out";
    s.Seconds(0.2f);
    EXPECT_EQ(s.State(), "idle");
    s.character->Walk();
    for (int i = 0; i < s.character->OutfitCount(); ++i) {
      s.character->SetOutFit(i);
      const int style = s.character->GetOutfit(i)->WalkAnimation();
      EXPECT_EQ(s.animator->GetInteger("walk_style"), style);
      // The parameter changes at once, but the state follows only as the scene runs, so half a
      // second is left for the transition before the state is read.
      s.Seconds(0.5f);
      EXPECT_EQ(s.State(), RunStateOf(style)) << name << " outfit " << i;
    }
    // The legs swing: over half a cycle the left thigh turns well away from where it was.
    const glm::quat before = s.Bone("UpperLeg.L").LocalRotation();
    // Twelve frames are 0.2 s. The dot product of two unit quaternions is the cosine of half the
    // angle between them, so below 0.95 means a turn of more than about 36 degrees. The absolute
    // value is taken because q and -q are the same rotation.
    s.scene.RunFrames(12);
    EXPECT_LT(std::fabs(glm::dot(before, s.Bone("UpperLeg.L").LocalRotation())), 0.95f) << name;
    // The last outfit is still worn here, yet the state must be run_bonus: this call decides the
    // run, whatever the outfit's own style is.
    s.character->BonusGoalWalking();
    s.Seconds(0.5f);
    EXPECT_EQ(s.State(), "run_bonus") << name;
  }
}

// Each row holds the call to make, the state it should lead to and the trigger it should set. The
// scene is rebuilt for every row, so no trigger or state left by one case can help or spoil the
// next.
TEST(CharacterAnimTest, EachMethodReachesItsStateFromTheRunAndUsesItsTriggerOnce) {
  struct Case {
    const char* what;
    std::function<void(Character&)> act;
    const char* state;
    const char* trigger;
  } cases[] = {
      {"PlayCrashSlide", [](Character& c) { c.PlayCrashSlide(); }, "slide", "slide"},
      {"PlayReady", [](Character& c) { c.PlayReady(); }, "idle", "ready"},
      {"PlayCrouch", [](Character& c) { c.PlayCrouch(); }, "crouch", "crouch"},
      // The goal crouches, then climbs (the crouch has stopped the run).
      {"PlayClimb", [](Character& c) { c.PlayCrouch(); c.PlayClimb(); }, "climb", "climb"},
      {"PlayStandAndLoose", [](Character& c) { c.PlayStandAndLoose(); }, "stand_loose", "interaction_loose"},
      {"PlayBonusRun", [](Character& c) { c.PlayBonusRun(); }, "bonus_slide", "bonus_run"},
      {"CelebrateWin", [](Character& c) { c.CelebrateWin(); }, "celebrate", "celebrate"},
      {"BonusGoalIdle", [](Character& c) { c.BonusGoalIdle(); }, "idle", "ready"},
  };
  for (const Case& c : cases) {
    CharacterScene s;
    // Fixes the starting point: outfit 1 is expected to have walk style 1, which RunStateOf maps
    // to run_jog. The assert below stops the test if the run was not reached, as the later checks
    // would then say nothing about leaving it.
    s.character->SetOutFit(1);
    s.character->Walk();
    s.Seconds(0.5f);
    ASSERT_EQ(s.State(), "run_jog") << c.what;
    c.act(*s.character);
    // Read before any frame runs, so it shows what the method asked for, not what the controller
    // did with it. In the PlayClimb row two triggers are set in a row and the later one, climb,
    // must be the one reported.
    EXPECT_EQ(s.character->LastTrigger(), c.trigger);
    s.Seconds(0.5f);
    EXPECT_EQ(s.State(), c.state) << c.what;
    // A trigger is read back through GetBool: true would mean it is still waiting and could fire a
    // second transition later.
    EXPECT_FALSE(s.animator->GetBool(c.trigger)) << c.what << ": the transition uses its trigger";
    // Some of these methods stop the run and others may not, so the check only demands that the
    // animator's flag agrees with the character's own.
    EXPECT_EQ(s.animator->GetBool("walking"), s.character->Walking()) << c.what;
  }
}

// The bonus level drives the slide with the runner's speed: its play rate and its pose.
TEST(CharacterAnimTest, TheBonusSlideFollowsTheBonusLevelsTwoFloats) {
  CharacterScene s;
  s.character->PlayBonusRun();
  s.Seconds(0.5f);
  ASSERT_EQ(s.State(), "bonus_slide");
  s.animator->SetFloat("bonus_run_speed", 0.0f);
  // Sampled after the speed is set to zero and with no frame in between, so the 12 frames that
  // follow must leave the time exactly here.
  const float frozen = s.animator->GetCurrentStateInfo(0).normalizedTime;
  s.Seconds(0.2f);
  EXPECT_FLOAT_EQ(s.animator->GetCurrentStateInfo(0).normalizedTime, frozen) << "standing still, the slide holds";
  s.animator->SetFloat("bonus_run_speed", 1.2f);
  // The blend is taken through 0.8, 0.55 and 0.3. The fast pose is entered by 0.8, kept at 0.55
  // and left by 0.3, so the threshold for leaving lies below the one for entering, and a value
  // wavering between them does not switch poses.
  s.animator->SetFloat("bonus_run_blend", 0.8f);
  s.Seconds(0.5f);
  EXPECT_EQ(s.State(), "bonus_slide_fast");
  s.animator->SetFloat("bonus_run_blend", 0.55f);
  s.Seconds(0.5f);
  EXPECT_EQ(s.State(), "bonus_slide_fast") << "no flicker between the two thresholds";
  s.animator->SetFloat("bonus_run_blend", 0.3f);
  s.Seconds(0.5f);
  EXPECT_EQ(s.State(), "bonus_slide");
}

// Covers both ways out of the slide. No frame runs between Walk() or GoRagdoll() and the check
// after it, so each call must stop the emission itself and not leave it to a later update.
TEST(CharacterAnimTest, TheCrashSlideSparksUntilTheRunOrTheRagdollTakesOver) {
  CharacterScene s;
  engine::ParticleSystem* sparks = s.character->crashSparks.Get();
  ASSERT_NE(sparks, nullptr);
  EXPECT_FALSE(sparks->IsEmitting());
  s.character->PlayCrashSlide();
  s.Seconds(0.3f);
  EXPECT_TRUE(sparks->IsEmitting());
  EXPECT_LT(s.character->Hips()->Position().y, 0.45f) << "down on the back";
  s.character->Walk();
  EXPECT_FALSE(sparks->IsEmitting());
  s.character->PlayCrashSlide();
  // The push is zero because only the sparks matter here, not where the body goes.
  s.character->GoRagdoll(glm::vec3(0.0f));
  EXPECT_FALSE(sparks->IsEmitting());
}

TEST(CharacterAnimTest, TheRagdollFallsAsLinkedLimbsAndGivesThePoseBack) {
  CharacterScene s;
  s.character->SetOutFit(1);
  s.character->Walk();
  s.Seconds(0.5f);
  const engine::RigDef& rig = *s.animator->Controller()->rig;
  // Local poses are stored in the order of rig.bones, so index i means the same bone in the
  // comparison at the end. They are taken right before GoRagdoll with no frame between, which
  // makes them the pose the ragdoll has to give back.
  std::vector<glm::vec3> positions;
  std::vector<glm::quat> rotations;
  for (const engine::BoneDef& b : rig.bones) {
    positions.push_back(s.Bone(b.name.c_str()).LocalPosition());
    rotations.push_back(s.Bone(b.name.c_str()).LocalRotation());
  }
  ASSERT_NE(s.character->Ragdoll(), nullptr);
  EXPECT_GE(s.character->Ragdoll()->parts.size(), 10u) << "hips, chest, head, and the upper and lower arms and legs";
  s.character->GoRagdoll(glm::vec3(0.0f, 0.0f, 4.0f));
  EXPECT_TRUE(s.character->IsRagdoll());
  EXPECT_TRUE(s.character->Ragdoll()->IsRagdoll());
  // An animator left running would write its pose over the bones the physics is moving.
  EXPECT_FALSE(s.animator->Enabled());
  const glm::vec3 hipsBefore = s.character->Hips()->Position();
  // This scene has no floor under the character, so the hips should both travel along the push and
  // drop by more than half a unit in these 30 frames.
  s.Seconds(0.5f);
  const glm::vec3 hipsAfter = s.character->Hips()->Position();
  EXPECT_GT(hipsAfter.z - hipsBefore.z, 1.0f) << "pushed forward";
  EXPECT_LT(hipsAfter.y, hipsBefore.y - 0.5f) << "falling";
  // The joints hold: the forearm stays an upper arm's length from the shoulder.
  for (const char* side : {"L", "R"}) {
    const std::string upper = std::string("UpperArm.") + side, lower = std::string("LowerArm.") + side;
    // The two bones' origins are the shoulder and the elbow, so their distance is the upper arm's
    // length, 0.26. The slack of 0.05 allows for joints that give a little while the body falls.
    const float length = glm::length(s.Bone(upper.c_str()).Position() - s.Bone(lower.c_str()).Position());
    EXPECT_NEAR(length, 0.26f, 0.05f) << side;
  }
  // The comparison below follows without running a frame; otherwise the animator, enabled again,
  // would already have moved the bones on from the restored pose.
  s.character->GoAnimated();
  EXPECT_FALSE(s.character->IsRagdoll());
  EXPECT_TRUE(s.animator->Enabled());
  for (size_t i = 0; i < rig.bones.size(); ++i) {
    engine::Object& bone = s.Bone(rig.bones[i].name.c_str());
    EXPECT_LT(glm::length(bone.LocalPosition() - positions[i]), 1e-4f) << rig.bones[i].name;
    // The absolute value accepts a quaternion of opposite sign, which is the same rotation. A
    // bound of 1 - 1e-5 on the cosine of the half angle allows a difference of about half a
    // degree.
    EXPECT_GT(std::fabs(glm::dot(bone.LocalRotation(), rotations[i])), 1.0f - 1e-5f) << rig.bones[i].name;
  }
}

TEST(CharacterAnimTest, ADeadRunnerFallsForwardOntoTheTrackAndAReviveStandsItUp) {
  fixture::Assets assets;
  runfixture::PlayerRun run(assets, 1, 30);
  // The start routine needs a few frames before the player accepts input, so a press made at once
  // could be lost.
  run.Frames(5);
  run.Press();
  run.Seconds(0.5f);
  Character* c = run.player->GetCharacter();
  // Position and direction are copied before the kill, so the later checks measure against where
  // the runner was when it fell.
  const glm::vec3 feet = run.player->GetObject().Position();
  const glm::vec3 forward = run.player->GetObject().Forward();
  run.player->OnKill("RedFloor");
  EXPECT_TRUE(c->IsRagdoll());
  // Two seconds give the body time to come to rest; the height checks describe a body lying down,
  // not one still in flight.
  run.Seconds(2.0f);
  const glm::vec3 hips = c->Hips()->Position();
  EXPECT_GT(hips.y, feet.y - 0.05f) << "the limbs lie on the track, not under it";
  EXPECT_LT(hips.y, feet.y + 0.5f) << "fallen down";
  // Projecting onto the forward direction counts only the distance along the run, so a body that
  // slid sideways would not pass.
  EXPECT_GT(glm::dot(hips - feet, forward), 0.3f) << "thrown forward";
  run.player->Revive();
  // One frame lets the animator pose the bones again after the revive. The hips are then read in
  // local space, so the height does not depend on where on the track the runner stands.
  run.Frames(1);
  EXPECT_FALSE(c->IsRagdoll());
  EXPECT_NEAR(c->Hips()->LocalPosition().y, 0.8f, 0.05f) << "standing in the idle pose again";
}

// --- Scene-linked state behaviours ---------------------------------------------------------

struct SmbOwner : engine::Component {};

// One list shared by every RecordingSMB, so the moments of different states land in the order they
// happened. It outlives a test, so whoever measures must clear it first.
std::vector<std::string>& Moments() {
  static std::vector<std::string> moments;
  return moments;
}

// Notes every moment as "a PostEnter" (plain form) and "a PostEnter+c" (with the controller).
struct RecordingSMB : SceneLinkedSMB<SmbOwner> {
  // Counted per instance, which lets the test tell one OnStart for each behaviour from several on
  // the same one.
  int starts = 0;
  void Note(const Info& i, const char* what, bool controller) {
    Moments().push_back(*i.name + " " + what + (controller ? "+c" : ""));
  }
  void OnStart(engine::Animator&) override { ++starts; }
  // Every moment has two overloads, without and with the ControllerDef. Both are overridden and
  // differ only in the flag given to Note, so the log shows that both were called and in which
  // order.
  void OnSLStateEnter(engine::Animator&, const Info& i, int) override { Note(i, "Enter", false); }
  void OnSLTransitionToStateUpdate(engine::Animator&, const Info& i, int) override { Note(i, "To", false); }
  void OnSLStatePostEnter(engine::Animator&, const Info& i, int) override { Note(i, "PostEnter", false); }
  void OnSLStateNoTransitionUpdate(engine::Animator&, const Info& i, int) override { Note(i, "Steady", false); }
  void OnSLStatePreExit(engine::Animator&, const Info& i, int) override { Note(i, "PreExit", false); }
  void OnSLTransitionFromStateUpdate(engine::Animator&, const Info& i, int) override { Note(i, "From", false); }
  void OnSLStateExit(engine::Animator&, const Info& i, int) override { Note(i, "Exit", false); }
  void OnSLStateEnter(engine::Animator&, const Info& i, int, const ControllerDef&) override { Note(i, "Enter", true); }
  void OnSLTransitionToStateUpdate(engine::Animator&, const Info& i, int, const ControllerDef&) override { Note(i, "To", true); }
  void OnSLStatePostEnter(engine::Animator&, const Info& i, int, const ControllerDef&) override { Note(i, "PostEnter", true); }
  void OnSLStateNoTransitionUpdate(engine::Animator&, const Info& i, int, const ControllerDef&) override { Note(i, "Steady", true); }
  void OnSLStatePreExit(engine::Animator&, const Info& i, int, const ControllerDef&) override { Note(i, "PreExit", true); }
  void OnSLTransitionFromStateUpdate(engine::Animator&, const Info& i, int, const ControllerDef&) override { Note(i, "From", true); }
  void OnSLStateExit(engine::Animator&, const Info& i, int, const ControllerDef&) override { Note(i, "Exit", true); }
};

TEST(SceneLinkedSMBTest, ReportsTheMomentsOfAStateInOrderPlainFormFirst) {
  // Registered before the content is read, so the factory is already known by name when the
  // controller's behaviours are made.
  engine::StateBehaviours::Register("RecordingSMB", [] { return std::make_unique<RecordingSMB>(); });
  const std::string dir = std::string(BR_SOURCE_DIR) + "/tests/game/run/fixture/smb/";
  engine::ContentErrors errors;
  engine::AnimationContent content;
  ASSERT_TRUE(engine::ReadAnimationContent(dir + "rig.json", {}, dir + "controller.json", dir, errors, content)) << errors.Text();
  engine::Scene scene;
  engine::AnimationSystem system(scene);
  engine::Object& o = scene.CreateObject("animated");
  engine::BuildRigObjects(o, *content.rig);
  auto& animator = o.AddComponent<engine::Animator>();
  animator.SetController(content.controller);
  auto& owner = o.AddComponent<SmbOwner>();
  // Called once the controller is set, since the behaviours to be linked belong to it. The loop
  // below adds one for each that has this owner and exactly one OnStart, and expects two.
  SceneLinkedSMB<SmbOwner>::Initialise(animator, owner);
  int linked = 0;
  animator.ForEachBehaviour<RecordingSMB>([&](RecordingSMB& b) {
    linked += b.Owner() == &owner && b.starts == 1;
  });
  EXPECT_EQ(linked, 2) << "every behaviour gets its owner and one OnStart";

  Moments().clear();
  // Three frames bring state a through Enter, PostEnter and Steady, one each. The nine after the
  // trigger cover the whole fade to b and two steady frames of b.
  scene.RunFrames(3);
  animator.SetTrigger("go");
  scene.RunFrames(9);
  // Each moment comes twice, plain then with the controller; compare the plain ones in order.
  std::vector<std::string> plain;
  for (size_t i = 0; i < Moments().size(); ++i) {
    const std::string& m = Moments()[i];
    // Entries with the suffix are passed over here because each was compared when its plain
    // partner was read. The size test keeps m.size() - 2 from wrapping around on a short string.
    if (m.size() > 2 && m.compare(m.size() - 2, 2, "+c") == 0) continue;
    plain.push_back(m);
    ASSERT_LT(i + 1, Moments().size());
    EXPECT_EQ(Moments()[i + 1], m + "+c") << "the form with the controller follows the plain one";
  }
  // The nine frames after the trigger: one with b Enter, a PreExit and a From; five with a From
  // and b To; one with a Exit and b PostEnter; two with b Steady. While fading, the state being
  // left reports before the one being entered.
  const std::vector<std::string> expected = {
      "a Enter",  "a PostEnter", "a Steady",                                   // frames 1-3
      "b Enter",  "a PreExit",   "a From",                                     // the fade starts
      "a From",   "b To",        "a From", "b To", "a From", "b To",           // fading, six
      "a From",   "b To",        "a From", "b To",                             // frames in all
      "a Exit",   "b PostEnter", "b Steady", "b Steady",                       // b alone
  };
  EXPECT_EQ(plain, expected);
}

// The height of the right hand against the head shows whether the reaction really reaches the
// bones, beside the layer weight and state name: below while running, above during the win, below
// again afterwards.
TEST(PlayerSMBTest, AReactionFadesTheUpperBodyInAndItsEndFadesItOut) {
  fixture::Assets assets;
  runfixture::PlayerRun run(assets, 1, 30);
  run.Frames(5);
  ASSERT_TRUE(run.player->InputAllowed()) << "the start routine has linked the behaviours";
  run.Press();
  Character* c = run.player->GetCharacter();
  engine::Animator* a = c->GetAnimator();
  engine::Object& hand = *c->GetObject().FindDeep("Hand.R");
  engine::Object& head = *c->GetObject().FindDeep("Head");
  run.Seconds(0.5f);
  EXPECT_LT(hand.Position().y, head.Position().y);

  c->PlayWalkAndReact(true);
  // Checked before any frame runs, so the call must put the layer into the state directly and not
  // wait for a transition.
  EXPECT_EQ(*a->GetCurrentStateInfo(Character::UPPER_BODY_LAYER).name, "win");
  run.Seconds(0.4f);
  EXPECT_FLOAT_EQ(a->GetLayerWeight(Character::UPPER_BODY_LAYER), 1.0f);
  EXPECT_GT(hand.Position().y, head.Position().y) << "a fist up over the run";
  EXPECT_EQ(*a->GetCurrentStateInfo(0).name, RunStateOf(c->GetOutfit(c->OutfitIndex())->WalkAnimation()))
      << "the legs keep running";
  // Now 0.8 s into the reaction the weight must still be full. After the next 0.8 s it must be
  // zero with the layer back in empty, so the reaction has to end and fade out between 0.8 and 1.6
  // s.
  run.Seconds(0.4f);
  EXPECT_FLOAT_EQ(a->GetLayerWeight(Character::UPPER_BODY_LAYER), 1.0f) << "held until the reaction leaves";
  run.Seconds(0.8f);
  EXPECT_FLOAT_EQ(a->GetLayerWeight(Character::UPPER_BODY_LAYER), 0.0f);
  EXPECT_EQ(*a->GetCurrentStateInfo(Character::UPPER_BODY_LAYER).name, "empty");
  EXPECT_LT(hand.Position().y, head.Position().y);

  // A loss plays the other reaction, and it fades out the same way.
  c->PlayWalkAndReact(false);
  EXPECT_EQ(*a->GetCurrentStateInfo(Character::UPPER_BODY_LAYER).name, "loose");
  run.Seconds(0.4f);
  EXPECT_FLOAT_EQ(a->GetLayerWeight(Character::UPPER_BODY_LAYER), 1.0f);
  // Together with the 0.4 s above this makes 1.6 s, the same span the win was given to fade out.
  run.Seconds(1.2f);
  EXPECT_FLOAT_EQ(a->GetLayerWeight(Character::UPPER_BODY_LAYER), 0.0f);
}

}  // namespace

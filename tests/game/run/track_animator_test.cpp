// The track objects' animators: the game's motions load, a trigger plays its motion on the
// look and leaves it at rest, the idle bob never sinks a pickup, a trigger the content does not
// give changes nothing, and motions content missing a trigger the code sets is named by field.
#include "game/run/track_animator.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "support/temp_dir.h"

namespace {

// BR_SOURCE_DIR comes from the build, so the shipped motions are found whatever directory the
// tests are started in.
const std::filesystem::path kAssets = std::filesystem::path(BR_SOURCE_DIR) / "assets";

// Holds a one-object scene and the motions its animator plays. SetTrackMotions gets a pointer to
// the member, so the destructor withdraws it before the members go; the scene, declared after
// motions, is destroyed first.
struct Animated {
  // The idle is a pointer to member because the motions are loaded only here: it picks a field of
  // this object's own copy, and null means no idle bob.
  explicit Animated(const char* object, TrackIdle TrackMotions::*idle = nullptr) {
    engine::ContentErrors errors;
    EXPECT_TRUE(LoadTrackMotions(kAssets, motions, errors)) << errors.Text();
    SetTrackMotions(&motions);
    engine::Object& root = scene.CreateObject("Object");
    look = &scene.CreateObject("Look", &root);
    look->SetLocalPosition(glm::vec3(0, 1, 0));
    anim = TrackAnimator::Add(root, look, object, idle ? &(motions.*idle) : nullptr);
  }
  ~Animated() { SetTrackMotions(nullptr); }
  // Steps whole 60 Hz frames, so a positive time shorter than one frame still runs one, and
  // Run(1/60) runs exactly one.
  void Run(float seconds) {
    for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) scene.Frame(1.0f / 60.0f);
  }
  TrackMotions motions;
  engine::Scene scene;
  engine::Object* look = nullptr;
  TrackAnimator* anim = nullptr;
};

TEST(TrackAnimatorTest, ATriggerPlaysItsMotionAndLeavesTheLookAtRest) {
  Animated a("SlotMachine");
  ASSERT_NE(a.anim, nullptr);
  a.Run(0.1f);
  a.anim->SetTrigger("win");  // a hop
  // The top of the hop lies somewhere inside these 20 frames, so the height is read after each
  // one. Rest is y = 1, so 1.1 asks for a rise of more than a tenth.
  float highest = 0.0f;
  for (int i = 0; i < 20; ++i) {
    a.Run(1.0f / 60.0f);
    highest = std::max(highest, a.look->LocalPosition().y);
  }
  EXPECT_GT(highest, 1.1f) << "the window hops";
  a.Run(1.0f);
  EXPECT_FALSE(a.anim->Playing());
  EXPECT_NEAR(a.look->LocalPosition().y, 1.0f, 1e-4f);
  a.anim->SetTrigger("loose");  // a shake turns it and comes back to rest
  // Read early, while the shake is still turning the look; a second later it is back at zero.
  a.Run(0.05f);
  EXPECT_GT(std::fabs(glm::eulerAngles(a.look->LocalRotation()).y), 0.01f);
  a.Run(1.0f);
  EXPECT_NEAR(glm::eulerAngles(a.look->LocalRotation()).y, 0.0f, 1e-4f);
  a.anim->SetTrigger("no such trigger");
  EXPECT_FALSE(a.anim->Playing()) << "a trigger the content does not give changes nothing";
}

TEST(TrackAnimatorTest, APickupBobsAboveWhereItWasPlaced) {
  Animated a("Pickup", &TrackMotions::pickup);
  ASSERT_NE(a.anim, nullptr);
  float low = 10.0f, high = -10.0f;
  for (int i = 0; i < 120; ++i) {
    a.Run(1.0f / 60.0f);
    low = std::min(low, a.look->LocalPosition().y);
    high = std::max(high, a.look->LocalPosition().y);
  }
  EXPECT_GE(low, 1.0f - 1e-4f);
  // The height is read once a frame and can miss the exact top of the curve, hence the wide
  // margin.
  EXPECT_NEAR(high - low, a.motions.pickup.height, 0.02f);
}

TEST(TrackAnimatorTest, MotionsMissingATriggerTheCodeSetsAreNamedByField) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir.path() / "tuning");
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // loaded.
  std::ofstream(dir.path() / "tuning" / "track_motion.json") << R"({
    "idle": {"pickup": {"height": 0.1, "breathe": 0, "period": 1}, "multiplier": {"height": 0.1, "breathe": 0, "period": 1}},
    "objects": {"SlotMachine": {"win": {"kind": "hop", "amount": 0.3, "seconds": 0.5},
                                "loose": {"kind": "wobble", "amount": 1, "seconds": 0.5}}}})";
  TrackMotions m;
  engine::ContentErrors errors;
  EXPECT_FALSE(LoadTrackMotions(dir.path(), m, errors));
  const std::string text = errors.Text();
  // Both faults must come out of one load: "wobble" is not a kind, and Checkpoint is absent
  // altogether.
  EXPECT_NE(text.find("objects.SlotMachine.loose.kind"), std::string::npos) << text;
  EXPECT_NE(text.find("objects.Checkpoint"), std::string::npos) << text;
}

}  // namespace

/*
 * Steps a scene frame by frame and compares the rig's output with poses worked out by hand: which
 * camera is live, how one view blends into the next, and how a camera follows and aims. Changes to
 * cameras show up only after the next frame, so each step sets something, runs a frame and then
 * looks. Unless a test sets blends, the fixture's rig is expected to switch at once. Where a blend
 * is set to kBlend it takes four frames, which puts the frames at quarters of the way.
 */
#include <gtest/gtest.h>

#include "camera_fixture.h"
#include "engine/tween/ease.h"

using cameratest::ExpectNear;
using cameratest::kBlend;
using cameratest::kDt;
using engine::Ease;

namespace {

struct CameraRigTest : cameratest::RigFixture {};

TEST_F(CameraRigTest, HighestPriorityIsLiveAndTiesGoToTheCameraEnabledLast) {
  auto& a = Camera("a", 10, {1, 0, 0});
  auto& b = Camera("b", 20, {2, 0, 0});
  auto& c = Camera("c", 10, {3, 0, 0});
  Frame();
  EXPECT_EQ(rig.LiveCamera(), &b);
  ExpectNear(Shown(), {2, 0, 0});

  b.GetObject().SetActive(false);
  Frame();
  EXPECT_EQ(rig.LiveCamera(), &c) << "c was enabled after a";
  // There is no frame between off and on, so the order of enabling has to be noted by the switch
  // itself and not by comparing one frame with the next.
  a.GetObject().SetActive(false);
  a.GetObject().SetActive(true);
  Frame();
  EXPECT_EQ(rig.LiveCamera(), &a) << "switching a on again makes it the latest";
  ExpectNear(Shown(), {1, 0, 0});

  // Priority is a plain field, and the rig has to notice the new value by itself on the next
  // frame.
  a.priority = 5;
  Frame();
  EXPECT_EQ(rig.LiveCamera(), &c);
}

TEST_F(CameraRigTest, WithoutAnyActiveCameraTheViewKeepsItsLastPose) {
  auto& a = Camera("a", 10, {4, 5, 6});
  Frame();
  a.GetObject().SetActive(false);
  Frame();
  EXPECT_EQ(rig.LiveCamera(), nullptr);
  ExpectNear(Shown(), {4, 5, 6});
}

TEST_F(CameraRigTest, BlendsFollowTheirEaseOverTheirDuration) {
  for (Ease ease : {Ease::Linear, Ease::InOutSine, Ease::OutBack}) {
    SCOPED_TRACE(std::string(engine::EaseName(ease)));
    // Each ease gets a scene and rig of its own, so no blend or live camera is carried over from
    // the round before.
    engine::Scene s;
    engine::CameraRig r(s);
    auto& out = s.CreateObject("out").AddComponent<engine::RenderSettings>();
    r.SetOutput(&out);
    r.SetBlends({{ease, kBlend}, {}});
    engine::Object& ao = s.CreateObject("a");
    ao.AddComponent<engine::VirtualCamera>();
    // This frame makes a the live camera, which gives b something to blend from.
    s.Frame(kDt);
    engine::Object& bo = s.CreateObject("b");
    bo.SetPosition({10, 0, 0});
    // Neither camera is given a priority, so b wins the tie by being enabled later.
    auto& b = bo.AddComponent<engine::VirtualCamera>();
    b.fovYDegrees = 40.0f;
    for (int i = 1; i <= 3; ++i) {
      s.Frame(kDt);
      EXPECT_TRUE(r.IsBlending());
      // With Linear, the first frame gives x = 10 * 0.25 = 2.5 and a field of view of 60 - 20 *
      // 0.25 = 55. OutBack runs past 1 before it settles, so the blend must not clamp the eased
      // value.
      const float eased = engine::EaseValue(ease, i / 4.0f);
      EXPECT_NEAR(out.camera.position.x, 10.0f * eased, 1e-3f);
      EXPECT_NEAR(out.camera.fovYDegrees, 60.0f - 20.0f * eased, 1e-3f);
    }
    s.Frame(kDt);
    EXPECT_FALSE(r.IsBlending());
    EXPECT_NEAR(out.camera.position.x, 10.0f, 1e-5f);
  }
}

TEST_F(CameraRigTest, ABlendKeepsFollowingTheOldCameraWhileItStaysActive) {
  Blend(Ease::Linear, kBlend);
  auto& a = Camera("a", 10, {0, 0, 0});
  Frame();
  Camera("b", 20, {10, 0, 0});
  Frame();  // a quarter of the way
  a.GetObject().SetPosition({0, 4, 0});
  Frame();  // half way, from where a is now
  ExpectNear(Shown(), {5, 2, 0});
  // Now a is held at y = 4. Three quarters of the way that leaves 4 * 0.25 = 1, while following it
  // down to -100 would give -25.
  a.GetObject().SetActive(false);
  a.GetObject().SetPosition({0, -100, 0});
  Frame();  // an inactive camera is left where it was last seen
  ExpectNear(Shown(), {7.5f, 1, 0});
}

TEST_F(CameraRigTest, AnInterruptedBlendStartsTheNextFromTheViewOnScreen) {
  Blend(Ease::Linear, kBlend);
  Camera("a", 10, {0, 0, 0});
  Frame();
  Camera("b", 20, {8, 0, 0});
  Frame();
  Frame();  // half way: x = 4
  ExpectNear(Shown(), {4, 0, 0});
  // The new blend starts at the shown x = 4, which is also where c stands, so x must not move.
  // Starting from b instead would give x = 6 half way, and from a it would give 2.
  Camera("c", 30, {4, 8, 0});
  Frame();
  Frame();
  ExpectNear(Shown(), {4, 4, 0});
  EXPECT_EQ(rig.LiveCamera()->GetObject().Name(), "c");
}

TEST_F(CameraRigTest, CutsSwitchAtOnce) {
  // The default blend lasts a second, so an immediate switch proves that the entry for "cut" was
  // picked, whatever camera came before.
  engine::CameraBlendTable table{{Ease::Linear, 1.0f}, {{"*", "cut", {Ease::Linear, 0.0f}}}};
  rig.SetBlends(table);
  Camera("a", 10, {0, 0, 0});
  Frame();
  Camera("cut", 20, {9, 0, 0});
  Frame();
  EXPECT_FALSE(rig.IsBlending());
  ExpectNear(Shown(), {9, 0, 0});
}

TEST(CameraBlendTableTest, PicksTheExactPairThenWildcardsThenTheDefault) {
  const engine::CameraBlend def{Ease::Linear, 9.0f};
  // The pair a to b matches all three entries and must take the exact one. The pair c to d matches
  // none and falls to the default.
  engine::CameraBlendTable t{def,
                             {{"a", "b", {Ease::Linear, 1.0f}},
                              {"*", "b", {Ease::Linear, 2.0f}},
                              {"a", "*", {Ease::Linear, 3.0f}}}};
  struct Case {
    const char *from, *to;
    float duration;
  } cases[] = {{"a", "b", 1.0f}, {"c", "b", 2.0f}, {"a", "c", 3.0f}, {"c", "d", 9.0f}};
  for (const Case& c : cases) EXPECT_EQ(t.Find(c.from, c.to).duration, c.duration) << c.from << " -> " << c.to;
}

TEST_F(CameraRigTest, MixingCameraBlendsItsChildrenByWeight) {
  auto& mix = Camera<engine::MixingCamera>("mix", 10, {0, 0, 0});
  // The children outrank their parent, 99 to 10, and still must not be chosen by the rig.
  Camera("low", 99, {0, 0, 0}, &mix.GetObject());
  Camera("high", 99, {10, 20, 0}, &mix.GetObject());
  struct Case {
    float w0, w1, x;
  } cases[] = {{1, 0, 0}, {0, 1, 10}, {1, 3, 7.5f}, {0, 0, 0}, {-1, 1, 10}};
  for (const Case& c : cases) {
    mix.weight0 = c.w0;
    mix.weight1 = c.w1;
    Frame();
    EXPECT_EQ(rig.LiveCamera(), &mix) << "children are never live on their own";
    ExpectNear(Shown(), {c.x, 2 * c.x, 0});
  }
}

struct FollowTest : CameraRigTest {
  engine::Object& target = scene.CreateObject("target");
  engine::VirtualCamera& cam = Camera("cam", 10, {0, 0, 0});
  FollowTest() {
    cam.SetFollow(&target);
    cam.followOffset = {0, 2, -5};
    // The fixture damps x and z over one second and leaves y undamped, which lets one move show
    // both behaviours.
    cam.followDamping = {1.0f, 0.0f, 1.0f};
  }
};

TEST_F(FollowTest, TheOffsetIsInTheTargetsFrameAndTheFirstPlacementIsNotDamped) {
  target.SetPosition({3, 0, 0});
  target.SetEulerAngles({0, 90, 0});  // facing +x
  Frame();
  // A yaw of 90 degrees turns the offset's -5 along z into -5 along x. With damping applied on
  // this first frame, the camera would still be on its way there.
  ExpectNear(Shown(), {3 - 5, 2, 0});
  EXPECT_NEAR(glm::dot(glm::normalize(settings.camera.target - Shown()), glm::vec3(1, 0, 0)), 1.0f, 1e-5f)
      << "without a look-at target the camera faces the way its follow target faces";
}

TEST_F(FollowTest, DampingClosesAGapExponentiallyPerAxis) {
  Frame();
  target.SetPosition({10, 4, 0});
  Frame();
  // The part of the gap that stays after time t is 0.01^(t / damping). One frame leaves 10 *
  // 0.01^0.1, about 6.31, so x is near 3.69. Ten frames leave 10 * 0.01 = 0.1, and the same result
  // must come from many small steps.
  const float left = 10.0f * std::exp(std::log(0.01f) * kDt / 1.0f);
  ExpectNear(Shown(), {10 - left, 6, -5});  // y has no damping
  for (int i = 1; i < 10; ++i) Frame();  // one second in all
  EXPECT_NEAR(Shown().x, 10.0f - 0.1f, 1e-3f) << "the damping time closes 99 % of the gap";

  target.SetPosition({50, 4, 0});
  // Dropping the previous state makes the next frame place the camera afresh, as the first one
  // does, so a jump of the target is not smoothed.
  cam.InvalidatePreviousState();
  Frame();
  ExpectNear(Shown(), {50, 6, -5});
}

TEST_F(FollowTest, LookAtAimsAtTheTargetPlusItsOffset) {
  engine::Object& look = scene.CreateObject("look");
  look.SetPosition({0, 0, 20});
  cam.SetLookAt(&look);
  cam.lookAtOffset = {0, 2, 0};
  Frame();
  // The camera sits at height 2 and the offset raises the aim to 2 as well, so the view is level
  // along +z. Without the offset it would tilt down.
  const glm::vec3 wanted = glm::normalize(glm::vec3(0, 2, 20) - glm::vec3(0, 2, -5));
  ExpectNear(glm::normalize(settings.camera.target - Shown()), wanted);
}

TEST_F(CameraRigTest, ACameraDestroyedWhileLiveHandsOverToTheNext) {
  Camera("a", 10, {1, 0, 0});
  auto& b = Camera("b", 20, {2, 0, 0});
  Frame();
  // The rig still had b as its live camera, so it must let go of it before the next frame picks
  // one.
  scene.Destroy(&b.GetObject());
  Frame();
  EXPECT_EQ(rig.LiveCamera()->GetObject().Name(), "a");
  ExpectNear(Shown(), {1, 0, 0});
}

// Moves its object in LateUpdate, as the level mode moves the camera targets.
struct LateMover : engine::Component {
  glm::vec3 to{0.0f};
  void LateUpdate() override { GetObject().SetPosition(to); }
};

TEST_F(CameraRigTest, TheRigSeesWhatLateUpdateMovedInTheSameFrame) {
  engine::Object& target = scene.CreateObject("target");
  LateMover& mover = target.AddComponent<LateMover>();
  auto& cam = Camera("cam", 10, {0, 0, 0});
  cam.SetFollow(&target);
  cam.followOffset = {0, 1, 0};
  // The second round tells the order apart: a rig that ran before LateUpdate would still show z =
  // 3 when 7 is wanted.
  for (float z : {3.0f, 7.0f}) {
    mover.to = {0, 0, z};
    Frame();
    ExpectNear(Shown(), {0, 1, z});
  }
}

}  // namespace

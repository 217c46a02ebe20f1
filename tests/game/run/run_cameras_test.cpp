// The run's cameras: the start camera is cut to, the follow mix takes over on the first touch
// and pulls back as the stack grows, and the rig's view follows the running player.
#include "game/run/run_cameras.h"

#include <gtest/gtest.h>

#include "engine/camera/camera.h"
#include "game/core/kovra_mix_cam.h"
#include "game/run/money_pile.h"
#include "run_fixture.h"

namespace {

TEST(RunCamerasTest, StartCameraThenTheFollowMixPullingBackWithTheStack) {
  fixture::Assets assets;
  runfixture::PlayerRun run(assets, 1, 5);
  engine::CameraRig rig(run.scene);
  rig.SetBlends(runfixture::RigContent().blends);
  auto& cams = run.scene.CreateObject("Cameras").AddComponent<RunCameras>();
  cams.Build(runfixture::RigContent(), runfixture::GameTuning());
  cams.SetPlayer(run.player);
  cams.DeactivateAll();
  cams.UpdateFollowTarget();
  cams.Activate(RunCameras::kStartCam, true);
  run.Frames(5);
  ASSERT_EQ(rig.LiveCamera(), cams.Find(RunCameras::kStartCam));
  const glm::vec3 playerAt = run.player->GetObject().Position();
  EXPECT_LT(rig.View().position.z, playerAt.z) << "behind the runner";
  EXPECT_GT(rig.View().position.y, playerAt.y + 1.0f) << "above it";

  run.Press();
  cams.Deactivate(RunCameras::kStartCam);
  cams.Activate(RunCameras::kFollowMixCam);
  cams.FollowMix()->InstantMix(0.0f);
  run.Seconds(2.0f);
  EXPECT_EQ(rig.LiveCamera(), cams.Find(RunCameras::kFollowMixCam));
  EXPECT_FLOAT_EQ(cams.FollowMix()->WantedMix, 0.0f) << "five notes keep the close camera";
  const float runnerZ = run.player->GetObject().Position().z;
  EXPECT_NEAR(rig.View().position.z, runnerZ - 7.5f, 1.5f) << "the view travels with the runner";

  run.player->PickedUpMoney(5000.0f, UpdateMethod::Fast);
  run.Seconds(3.0f);
  EXPECT_FLOAT_EQ(cams.FollowMix()->WantedMix, 1.0f) << "a tall stack pulls the camera back";
  EXPECT_NEAR(cams.FollowMix()->Mixer()->weight1, 1.0f, 0.05f);
}

}  // namespace

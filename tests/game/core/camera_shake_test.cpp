/*
 * Fires named camera shakes through a CameraShakeManager and measures how far they move the view.
 * A test sets up the content, creates the manager from it, calls Shake and then runs a scene
 * frame, after which the shift shows in the render settings the rig writes to. A last test runs
 * the camera content check on the shipped files and on a rig with one shake renamed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "engine/camera/camera.h"
#include "game/core/camera_shake_manager.h"
#include "log_capture.h"
#include "support/temp_dir.h"

namespace {

// The one-second shake below lasts 20 such frames, so it is still running whenever these tests
// measure it.
constexpr float kDt = 0.05f;

// A rig with one camera at the origin and a manager with shakes "hit" (and a second "hit").
struct CameraShakeTest : ::testing::Test {
  // Declared before the rig and the components, which refer to it; members are destroyed in
  // reverse order, so the scene outlives the rig.
  engine::Scene scene;
  engine::CameraRig rig{scene};
  engine::RenderSettings& settings = scene.CreateObject("RenderSettings").AddComponent<engine::RenderSettings>();
  engine::VirtualCamera& cam = scene.CreateObject("cam").AddComponent<engine::VirtualCamera>();
  engine::CameraRigContent content;

  CameraShakeTest() {
    rig.SetOutput(&settings);
    auto signal = std::make_shared<engine::ImpulseSignal>();
    // A constant signal of 1 with amplitude 0.5 and no decay pushes by 0.5 throughout, so the
    // expected shift doesn't depend on the frame measured.
    signal->y = engine::Curve::Constant(1.0f);
    content.signals.push_back(signal);
    engine::ImpulseEmitterDef hit{"hit", "", {}};
    hit.definition.signal = signal;
    hit.definition.amplitude = 0.5f;
    hit.definition.duration = 1.0f;
    hit.definition.decay = 0.0f;
    content.shakes.push_back(hit);
  }
  // Call this after any change to content, since the manager is created from what it holds at that
  // moment.
  CameraShakeManager& Manager() { return CreateCameraShakeManager(scene, content); }
  glm::vec3 Shown() const { return settings.camera.position; }
};

TEST_F(CameraShakeTest, ANamedShakeMovesTheViewAndAnUnknownNameDoesNothingSilently) {
  CameraShakeManager& m = Manager();
  ASSERT_EQ(m.shakes.size(), 1u);
  scene.Frame(kDt);
  LogCapture log;
  m.Shake("nothing");
  scene.Frame(kDt);
  EXPECT_EQ(Shown(), glm::vec3(0.0f));
  EXPECT_TRUE(log.lines.empty());

  m.Shake("hit");
  scene.Frame(kDt);
  EXPECT_NEAR(Shown().y, -0.5f, 1e-5f) << "a unit push straight down the screen";
  // The first shake is still active, so the pushes add up: -0.5 - 0.5 = -1.
  m.Shake("hit");
  scene.Frame(kDt);
  EXPECT_NEAR(Shown().y, -1.0f, 1e-5f) << "the second shake adds to the first";
  EXPECT_EQ(rig.Impulses().ActiveCount(), 2u);
}

TEST_F(CameraShakeTest, TheShakePushesAlongTheCamerasOwnDownAxis) {
  cam.GetObject().SetEulerAngles({0, 0, 90});  // rolled a quarter turn
  CameraShakeManager& m = Manager();
  scene.Frame(kDt);
  const glm::vec3 down = -rig.View().Up();
  // Without the roll, down.y would be -1 and a push along the world's down axis would pass the
  // checks below as well.
  ASSERT_LT(std::abs(down.y), 1e-5f) << "the roll must turn the camera's down sideways";
  m.Shake("hit");
  scene.Frame(kDt);
  const glm::vec3 moved = Shown();
  EXPECT_NEAR(glm::dot(moved, down), 0.5f, 1e-5f);
  EXPECT_NEAR(moved.y, 0.0f, 1e-5f);
}

TEST_F(CameraShakeTest, TwoEmittersOfOneNameAreReportedAndTheFirstIsUsed) {
  content.shakes.push_back(content.shakes.front());
  // Ten times the first emitter's amplitude, so the shift tells which was used: -0.5 for the
  // first, -5 for the second, -5.5 for both.
  content.shakes.back().definition.amplitude = 5.0f;
  LogCapture log;
  CameraShakeManager& m = Manager();
  EXPECT_TRUE(log.Contains("two impulse emitters are named 'hit'"));
  scene.Frame(kDt);
  m.Shake("hit");
  scene.Frame(kDt);
  EXPECT_NEAR(Shown().y, -0.5f, 1e-5f);
}

TEST(CameraContentCheckTest, EveryShakeTheGameFiresNeedsAnEmitter) {
  const std::filesystem::path shipped = std::filesystem::path(BR_SOURCE_DIR) / "assets";
  engine::ContentErrors good;
  CheckCameraContent(shipped, good);
  EXPECT_TRUE(good.Empty()) << good.Text();

  std::ifstream in(shipped / engine::kCameraRigFile);
  std::stringstream text;
  text << in.rdbuf();
  std::string rig = text.str();
  const std::string lava = "{\"name\": \"lava\"";
  // The replacement works on raw text, so it depends on the exact spacing in the rig file. This
  // stops the test if the text isn't found, before replace is given an invalid position.
  ASSERT_NE(rig.find(lava), std::string::npos);
  rig.replace(rig.find(lava), lava.size(), "{\"name\": \"magma\"");
  testsupport::TempDir dir;
  dir.Write(engine::kCameraRigFile, rig);
  engine::ContentErrors bad;
  CheckCameraContent(dir.path(), bad);
  // A single error: the missing "lava" is reported, while the extra "magma" that nothing fires is
  // not.
  ASSERT_EQ(bad.Count(), 1u) << bad.Text();
  EXPECT_EQ(bad.All()[0].Line(),
            "assets/camera/rig.json: shakes: no shake named \"lava\"; the game fires it by that name");
}

}  // namespace

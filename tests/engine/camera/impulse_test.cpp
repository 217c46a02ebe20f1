/*
 * Fires impulses into a camera rig and reads back how far the view on screen is pushed, then
 * checks the envelope, the pool, the signal and the emitter on their own. The rig tests share one
 * camera at the origin, so whatever the view shows is the push itself. A frame lasts 0.1 s, and
 * the ages of the impulses are counted in frames.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camera_fixture.h"
#include "engine/log/log.h"

using cameratest::ExpectNear;

namespace {

std::shared_ptr<engine::ImpulseSignal> Bump() {
  auto s = std::make_shared<engine::ImpulseSignal>();
  s->name = "bump";
  s->y = engine::Curve::Linear(0.0f, 1.0f, 1.0f, 1.0f);  // a steady push, so the envelope shows
  return s;
}

struct ImpulseTest : cameratest::RigFixture {
  // The base fixture is built before these members, so its scene and rig are ready for them.
  engine::VirtualCamera& cam = Camera("cam", 10, {0, 0, 0});
  engine::ImpulseEmitter& emitter = scene.CreateObject("shake").AddComponent<engine::ImpulseEmitter>();
  ImpulseTest() {
    emitter.definition.signal = Bump();
    emitter.definition.amplitude = 0.5f;
    emitter.definition.duration = 0.4f;
    emitter.definition.attack = 0.0f;
    // Decay takes up the last 0.25 s of 0.4, so full strength holds until age 0.15.
    emitter.definition.decay = 0.25f;
  }
};

TEST_F(ImpulseTest, AnImpulsePushesAlongItsVelocityAndDecaysToNothing) {
  Frame();
  emitter.GenerateImpulseAt({0, 0, 0}, {0, -2, 0});
  Frame();  // age 0.1: full strength, 0.5 amplitude times speed 2
  ExpectNear(Shown(), {0, -1, 0});
  float last = 1.0f;
  for (int i = 0; i < 2; ++i) {
    Frame();  // ages 0.2 and 0.3: decaying
    EXPECT_LT(-Shown().y, last);
    EXPECT_GT(-Shown().y, 0.0f);
    last = -Shown().y;
  }
  Frame();
  Frame();  // past its duration: gone
  ExpectNear(Shown(), {0, 0, 0});
  EXPECT_EQ(rig.Impulses().ActiveCount(), 0u);
}

TEST_F(ImpulseTest, ImpulsesAddUpAndADeafCameraStaysStill) {
  Frame();
  emitter.GenerateImpulseAt({0, 0, 0}, {1, 0, 0});
  emitter.GenerateImpulseAt({0, 0, 0}, {1, 0, 0});
  Frame();
  ExpectNear(Shown(), {1, 0, 0});
  // The impulses are now 0.2 s old and still running, so the zero comes from the camera's gain and
  // not from their end.
  cam.impulseGain = 0.0f;
  Frame();
  ExpectNear(Shown(), {0, 0, 0});
}

TEST(ImpulseEnvelopeTest, RisesHoldsAndFalls) {
  engine::ImpulseDefinition d;
  // The rise gives 0.1 / 0.2 = 0.5 at age 0.1. The fall starts at 1 - 0.4 = 0.6 and gives (1 -
  // 0.8) / 0.4 = 0.5 at age 0.8.
  d.duration = 1.0f;
  d.attack = 0.2f;
  d.decay = 0.4f;
  struct Case {
    float age, lo, hi;
  } cases[] = {{-0.1f, 0, 0}, {0.0f, 0, 0}, {0.1f, 0.49f, 0.51f}, {0.2f, 1, 1},
               {0.5f, 1, 1},  {0.8f, 0.49f, 0.51f}, {1.0f, 0, 0}, {3.0f, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_GE(d.Envelope(c.age), c.lo) << c.age;
    EXPECT_LE(d.Envelope(c.age), c.hi) << c.age;
  }
}

TEST(ImpulseFieldTest, AFullPoolMakesRoomWithTheImpulseNearestItsEnd) {
  engine::ImpulseField field;
  engine::ImpulseDefinition d;
  d.signal = Bump();
  d.decay = 0.0f;
  d.duration = 1.0f;
  for (size_t i = 0; i < engine::ImpulseField::kCapacity; ++i) field.Add(d, {0, 1, 0}, 0.0);
  d.duration = 5.0f;
  // At 0.5 the short impulses have half a second left and this one has five, so one of the short
  // ones must give way.
  field.Add(d, {0, 1, 0}, 0.5);
  EXPECT_EQ(field.ActiveCount(), engine::ImpulseField::kCapacity);
  EXPECT_NEAR(field.Sample(2.0).y, 1.0f, 1e-5f) << "only the long impulse is left at t = 2";
}

TEST(ImpulseSignalTest, ALoopingSignalRepeatsOverItsLength) {
  engine::ImpulseSignal s;
  s.x = engine::Curve::Linear(0.0f, 0.0f, 2.0f, 1.0f);
  EXPECT_NEAR(s.Evaluate(3.0f).x, 1.0f, 1e-6f);
  // Without looping, time 3 is clamped to the end of the ramp. Looped over its length of 2 it
  // wraps to 1, half way up.
  s.loop = true;
  EXPECT_NEAR(s.Evaluate(3.0f).x, 0.5f, 1e-6f);
}

TEST(ImpulseEmitterTest, FiringWithoutACameraRigWarnsAndDoesNothing) {
  engine::Scene scene;
  auto& e = scene.CreateObject("e").AddComponent<engine::ImpulseEmitter>();
  std::vector<std::string> lines;
  engine::log::SetPrinting(false);
  engine::Connection id = engine::log::AddListener([&](engine::LogLevel, std::string_view m) { lines.emplace_back(m); });
  e.GenerateImpulse();
  // The listener writes to a local vector, so it is taken off before that goes. Printing is
  // switched back on before the assertion, which would leave the test early.
  id.Disconnect();
  engine::log::SetPrinting(true);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("no camera rig"), std::string::npos) << lines[0];
}

}  // namespace

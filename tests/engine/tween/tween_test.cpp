/*
 * Drives tweens and sequences by running a real scene for a counted number of fixed frames, then
 * compares what the setters and callbacks recorded. A test creates tweens through the scene's
 * runner, chains options before the first frame, and calls Frames to move the playheads. Log lines
 * above Info level are gathered by the fixture, so refused requests can be checked as well.
 * Expected numbers follow from the frame length: 0.25 s is four frames, and a linear tween of that
 * length moves a quarter per frame.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/epsilon.hpp>

#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"

using namespace engine;
using ::testing::ElementsAre;
using ::testing::FloatEq;
using ::testing::Pointwise;

namespace {

// A frame length that is exact in binary, so playheads land on exact quarter points.
constexpr float kDt = 1.0f / 16.0f;

// A component without behaviour, used as an owner that can be destroyed while its object lives on.
struct Plain : Component {};

// Starts a tween from Start, i.e. in the middle of frame 1.
struct Starter : Component {
  // The frame number at each step, which shows in which frame the tween first moved.
  std::vector<uint64_t> framesSeen;
  void Start() override {
    GetScene().Tweens().Float(*this, 0.0f, 1.0f, 0.25f, [this](float) {
      framesSeen.push_back(GetScene().GetClock().frameCount);
    });
  }
};

// Holds one scene per test, with an object to own tweens. The references are initialised from the
// scene, so it must stay declared before them.
class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetPrinting(false);
    // Keeps each line that is not Info, so a test can count the complaints its requests caused.
    listener_ = log::AddListener([this](LogLevel level, std::string_view line) {
      if (level != LogLevel::Info) warnings.emplace_back(line);
    });
  }
  // The listener captures this fixture, so it is disconnected before the fixture goes away.
  // Printing is a global switch and is turned back on for the tests that follow.
  void TearDown() override {
    listener_.Disconnect();
    log::SetPrinting(true);
  }
  // Advances by n frames of kDt real seconds; game time moves by that amount times the clock's
  // time scale.
  void Frames(int n) { scene.RunFrames(n, kDt); }
  double Now() const { return scene.GetClock().time; }

  Scene scene;
  Object& owner = scene.CreateObject("owner");
  TweenRunner& tw = scene.Tweens();
  std::vector<std::string> warnings;

 private:
  engine::Connection listener_;
};

// Allows 1e-4 per component, for values that pass through transforms and are not exact.
bool Near(const glm::vec3& a, const glm::vec3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }
// The quaternions q and -q are the same rotation, so the sign of the dot product is dropped. The
// dot is the cosine of half the angle between them, so this limit accepts about half a degree.
bool Near(const glm::quat& a, const glm::quat& b) { return std::abs(glm::dot(a, b)) > 1.0f - 1e-5f; }

}  // namespace

TEST_F(TweenTest, StepsFromTheNextFrameReportsEachStepAndCompletesOnce) {
  std::vector<float> values;
  int updates = 0, completes = 0;
  Tween t = tw.Float(owner, 2.0f, 4.0f, 0.25f, [&](float v) { values.push_back(v); })
                .SetEase(Ease::Linear)
                .OnUpdate([&] { ++updates; })
                .OnComplete([&] { ++completes; });
  EXPECT_TRUE(values.empty()) << "nothing is set before the first frame";
  // Four frames finish the tween; the two extra ones would expose a further step or a second
  // completion.
  Frames(6);
  EXPECT_THAT(values, ElementsAre(2.5f, 3.0f, 3.5f, 4.0f)) << "no step at progress 0, the end value exactly";
  EXPECT_EQ(updates, 4);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(tw.ActiveCount(), 0u);

  // Made inside frame 1, it does not jump by time that passed before it existed.
  Starter& s = owner.AddComponent<Starter>();
  Frames(6);
  // The first of the six frames just run, in which Start made the tween. Its four steps must fall
  // in the next four frames, so the first is at made + 1.
  uint64_t made = scene.GetClock().frameCount - 6 + 1;
  ASSERT_EQ(s.framesSeen.size(), 4u);
  EXPECT_EQ(s.framesSeen.front(), made + 1);
}

TEST_F(TweenTest, UsesTheDefaultEaseOrADesignerCurve) {
  float plain = 0.0f, curved = 0.0f;
  tw.Float(owner, 0.0f, 1.0f, 0.125f, [&](float v) { plain = v; });
  // One frame is half of 0.125 s, so the curve receives 0.5 and returns 0.125, which is also the
  // value between 0 and 1.
  tw.Float(owner, 0.0f, 1.0f, 0.125f, [&](float v) { curved = v; }).SetEase([](float t) { return t * t * t; });
  Frames(1);
  // Compared through kDefaultEase rather than a fixed number, so choosing another default does not
  // break the test.
  EXPECT_FLOAT_EQ(plain, EaseValue(kDefaultEase, 0.5f));
  EXPECT_FLOAT_EQ(curved, 0.125f);
}

TEST_F(TweenTest, LoopsRestartOrYoyo) {
  struct Case {
    // Zero loops plays once, like 1, and -1 never ends.
    int loops;
    LoopType type;
    std::vector<float> values;  // one per frame while it runs
    bool completes;
  };
  // The frame that lands on the seam between two loops belongs to the new loop. With Restart the
  // fourth value is therefore 0 instead of 1, while with Yoyo it is 1, where the way back begins.
  // Only the very last step shows the end of its own loop.
  const Case cases[] = {
      {1, LoopType::Restart, {0.25f, 0.5f, 0.75f, 1.0f}, true},
      {0, LoopType::Yoyo, {0.25f, 0.5f, 0.75f, 1.0f}, true},
      {2, LoopType::Restart, {0.25f, 0.5f, 0.75f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, true},
      {2, LoopType::Yoyo, {0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f}, true},
      {3, LoopType::Yoyo, {0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, true},
      {-1, LoopType::Yoyo, {0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "loops " << c.loops << (c.type == LoopType::Yoyo ? " yoyo" : " restart"));
    std::vector<float> values;
    int completes = 0;
    Tween t = tw.Float(owner, 0.0f, 1.0f, 0.25f, [&](float v) { values.push_back(v); })
                  .SetEase(Ease::Linear)
                  .SetLoops(c.loops, c.type)
                  .OnComplete([&] { ++completes; });
    // The longest finite case needs 3 loops of 4 frames, 12 in all, so 14 leaves two frames in
    // which nothing more may happen. The endless case fills all 14.
    Frames(14);
    EXPECT_THAT(values, Pointwise(FloatEq(), c.values));
    EXPECT_EQ(completes, c.completes ? 1 : 0);
    EXPECT_EQ(t.IsActive(), !c.completes);
    // The endless tween would go on calling a setter that refers to this round's vector, which is
    // about to be destroyed.
    t.Kill();
  }
}

TEST_F(TweenTest, DelaysHoldTheFirstStepAndDelayedCallsFireOnTime) {
  std::vector<float> values;
  std::vector<double> calls;
  // The delay takes frames 1 and 2, then each loop takes two frames: 0.5 and 1 on the way out, 0.5
  // and 0 on the way back.
  tw.Float(owner, 0.0f, 1.0f, 0.125f, [&](float v) { values.push_back(v); })
      .SetEase(Ease::Linear)
      .SetDelay(0.125f)
      .SetLoops(2, LoopType::Yoyo);
  tw.DelayedCall(owner, 0.25f, [&] { calls.push_back(Now()); });
  // The playhead now stands exactly at the end of the delay. That is progress 0, which sets
  // nothing.
  Frames(2);
  EXPECT_TRUE(values.empty());
  Frames(6);
  EXPECT_THAT(values, ElementsAre(0.5f, 1.0f, 0.5f, 0.0f)) << "the delay is not repeated by loops";
  EXPECT_THAT(calls, ElementsAre(0.25));
}

TEST_F(TweenTest, RealTimeTweensRunWhileTheTimeScaleIsZero) {
  // Frames still pass real time, but none of it reaches the game clock.
  scene.GetClock().timeScale = 0.0f;
  std::vector<float> game, real;
  int realCalls = 0;
  Tween g = tw.Float(owner, 0.0f, 1.0f, 0.25f, [&](float v) { game.push_back(v); });
  tw.Float(owner, 0.0f, 1.0f, 0.25f, [&](float v) { real.push_back(v); }).SetEase(Ease::Linear).SetRealTime();
  tw.DelayedCall(owner, 0.125f, [&] { ++realCalls; }).SetRealTime();
  Frames(4);
  EXPECT_TRUE(game.empty());
  EXPECT_TRUE(g.IsActive()) << "a game-time tween waits for time to run again";
  EXPECT_THAT(real, ElementsAre(0.25f, 0.5f, 0.75f, 1.0f));
  EXPECT_EQ(realCalls, 1);
  g.Kill();

  // A hit-stop: nearly frozen, then after 0.15 s of real time the scale snaps back.
  Clock& clock = scene.GetClock();
  clock.timeScale = 0.001f;
  // Has to run on real time: at a scale of 0.001 game time would need 150 real seconds to get
  // through the delay. Delay and duration add up to 0.16 s, so after two frames (0.125 s) nothing
  // has been set, and the third (0.1875 s) passes the whole tween at once.
  tw.Float(owner, clock.timeScale, 1.0f, 0.01f, [&](float v) { clock.timeScale = v; })
      .SetEase(Ease::InOutExpo)
      .SetDelay(0.15f)
      .SetRealTime();
  Frames(2);
  EXPECT_FLOAT_EQ(clock.timeScale, 0.001f);
  Frames(1);
  EXPECT_FLOAT_EQ(clock.timeScale, 1.0f);
}

TEST_F(TweenTest, SequencePlacesTweensAndCallbacksOnOneTimeline) {
  Object& stack = scene.CreateObject("stack");
  Object& body = scene.CreateObject("body");
  stack.SetLocalPosition({4, 0, 0});
  std::vector<std::pair<std::string, double>> events;
  Sequence seq = tw.NewSequence(owner);
  // Append puts the move at 0 to 0.25 s, and Join starts the turn together with it. The callback
  // sits at 0.1 s, and Insert places the body's move at 0.4 to 0.8 s, leaving a gap. The duration
  // is the latest end, 0.8 s.
  seq.Append(tw.MoveLocalTo(stack, {0, 0, 0}, 0.25f).SetEase(Ease::Linear))
      .Join(tw.RotateLocalTo(stack, EulerToQuat({0, 90, 0}), 0.25f).SetEase(Ease::Linear))
      .InsertCallback(0.1f, [&] { events.emplace_back("climb", Now()); })
      .Insert(0.4f, tw.MoveLocalTo(body, {0, 2, 0}, 0.4f).SetEase(Ease::Linear))
      .OnComplete([&] { events.emplace_back("done", Now()); });
  EXPECT_FLOAT_EQ(seq.Duration(), 0.8f);
  EXPECT_EQ(tw.ActiveCount(), 1u) << "the parts play only as the sequence";

  Frames(2);  // 0.125
  EXPECT_TRUE(Near(stack.LocalPosition(), {2, 0, 0}));
  EXPECT_TRUE(Near(stack.LocalRotation(), EulerToQuat({0, 45, 0}))) << "the joined tween starts with the first";
  // The callback's time falls between two frames, so it fires in the first frame that passes it:
  // 0.125 for 0.1.
  EXPECT_THAT(events, ElementsAre(std::make_pair(std::string("climb"), 0.125)));
  Frames(3);  // 0.3125: the body moves on its own before its tween begins
  body.SetLocalPosition({1, 0, 0});
  Frames(3);  // 0.5
  // At 0.5 s the part has played 0.1 of its 0.4 s, a quarter of the way from {1, 0, 0} to {0, 2,
  // 0}.
  EXPECT_TRUE(Near(body.LocalPosition(), {0.75f, 0.5f, 0})) << "starts from where the body was at 0.4 s";
  Frames(5);  // 0.8125
  EXPECT_TRUE(Near(body.LocalPosition(), {0, 2, 0}));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], std::make_pair(std::string("done"), 0.8125));
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, SequenceEaseAndLoopsApplyToTheWholeTimeline) {
  float v = 0.0f;
  Sequence eased = tw.NewSequence(owner);
  eased.Append(tw.Float(owner, 0.0f, 1.0f, 1.0f, [&](float x) { v = x; }).SetEase(Ease::Linear));
  eased.SetEase(Ease::InOutSine);
  Frames(4);
  // The sequence's ease bends the time its parts see. A quarter of the way in real terms, the
  // linear part stands at the eased position, about 0.146.
  EXPECT_NEAR(v, EaseValue(Ease::InOutSine, 0.25f), 1e-5f);
  eased.Kill();

  std::vector<std::pair<char, double>> calls;
  Sequence looped = tw.NewSequence(owner);
  // One pass is an interval of 0.125 s, then a, a tween of 0.125 s, then b. The second pass
  // repeats this 0.25 s later, and the completion comes after the last b although both share one
  // frame.
  looped.AppendInterval(0.125f)
      .AppendCallback([&] { calls.emplace_back('a', Now()); })
      .Append(tw.Float(owner, 0.0f, 1.0f, 0.125f, [](float) {}))
      .AppendCallback([&] { calls.emplace_back('b', Now()); })
      .SetLoops(2)
      .OnComplete([&] { calls.emplace_back('!', Now()); });
  // The eased part above has already moved the clock, so call times are compared relative to this
  // moment.
  double t0 = Now();
  Frames(10);
  std::vector<std::pair<char, double>> rel;
  for (auto& [c, t] : calls) rel.emplace_back(c, t - t0);
  EXPECT_THAT(rel, ElementsAre(std::make_pair('a', 0.125), std::make_pair('b', 0.25), std::make_pair('a', 0.375),
                               std::make_pair('b', 0.5), std::make_pair('!', 0.5)));
}

TEST_F(TweenTest, EndsSilentlyWhenItsOwnerOrTargetIsDestroyed) {
  Plain& comp = owner.AddComponent<Plain>();
  Object& target = scene.CreateObject("target");
  Object& parent = scene.CreateObject("parent");
  Object& child = scene.CreateObject("child", &parent);
  int calls = 0, completes = 0;
  // Counts steps of the two float tweens, whose owners are destroyed below; the transform tweens
  // have no setter of their own to count with.
  auto count = [&](float) { ++calls; };
  Tween byComponent = tw.Float(comp, 0, 1, 1, count).OnComplete([&] { ++completes; });
  Tween byTarget = tw.MoveTo(target, {5, 0, 0}, 1).SetOwner(comp).OnComplete([&] { ++completes; });
  Tween byTargetAlone = tw.ScaleTo(target, 3.0f, 1).OnComplete([&] { ++completes; });
  Tween byAncestor = tw.Float(child, 0, 1, 1, count).OnComplete([&] { ++completes; });
  Frames(2);
  // No frame runs between the two Destroy calls and the checks, so the handles must already report
  // the end. This count then proves that no later frame steps those tweens.
  int before = calls;
  scene.Destroy(&comp);
  scene.Destroy(&parent);
  EXPECT_FALSE(byComponent.IsActive()) << "ends at once, not at the next step";
  EXPECT_FALSE(byTarget.IsActive()) << "a component owner ends a transform tween too";
  EXPECT_FALSE(byAncestor.IsActive());
  EXPECT_TRUE(byTargetAlone.IsActive());
  Frames(1);
  scene.Destroy(&target);
  EXPECT_FALSE(byTargetAlone.IsActive());
  // An owner destroyed by the update of the last step gets no completion either.
  Object& brief = scene.CreateObject("brief");
  // The tween lasts one frame, so update and completion fall in the same step. The owner has to be
  // checked again between the two.
  tw.Float(brief, 0, 1, kDt, [](float) {}).OnUpdate([&] { scene.Destroy(&brief); }).OnComplete([&] { ++completes; });
  // At 1.25 s this outlasts the 1 s tweens, so one that had wrongly survived would have completed
  // and been counted.
  Frames(20);
  EXPECT_EQ(calls, before);
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(tw.ActiveCount(), 0u);
}

TEST_F(TweenTest, SequencePlaysOnWhenOnePartLosesItsOwner) {
  Plain& part = owner.AddComponent<Plain>();
  int partCalls = 0;
  std::vector<std::string> events;
  Sequence seq = tw.NewSequence(owner);
  // The part takes 0 to 0.25 s and its callback follows at 0.25 s. Losing the part's owner after
  // one frame drops its remaining steps and its own completion, but the timeline still reaches the
  // callback.
  seq.Append(tw.Float(part, 0, 1, 0.25f, [&](float) { ++partCalls; }).OnComplete([&] { events.push_back("part"); }))
      .AppendCallback([&] { events.push_back("after"); })
      .OnComplete([&] { events.push_back("done"); });
  Frames(1);
  scene.Destroy(&part);
  Frames(4);
  EXPECT_EQ(partCalls, 1);
  EXPECT_THAT(events, ElementsAre("after", "done"));

  // The sequence's owner going ends every part with it.
  Object& holder = scene.CreateObject("holder");
  int calls = 0;
  Sequence gone = tw.NewSequence(holder);
  // The part belongs to an object that stays alive, so only the loss of the sequence's owner can
  // stop it.
  gone.Append(tw.Float(owner, 0, 1, 1, [&](float) { ++calls; })).AppendCallback([&] { events.push_back("never"); });
  Frames(1);
  scene.Destroy(&holder);
  Frames(20);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(events.back(), "done");
  EXPECT_EQ(tw.ActiveCount(), 0u);
}

TEST_F(TweenTest, KillStopsWithOrWithoutCompleting) {
  float v = 0.0f;
  int completes = 0;
  Tween plain = tw.Float(owner, 0, 1, 1, [&](float x) { v = x; }).SetEase(Ease::Linear).OnComplete([&] { ++completes; });
  Frames(4);
  // Without an argument Kill leaves the value where the last step put it: four frames of a 1 s
  // tween, 0.25.
  plain.Kill();
  Frames(4);
  EXPECT_FLOAT_EQ(v, 0.25f);
  EXPECT_EQ(completes, 0);
  EXPECT_FALSE(plain.IsActive());

  // Completing a yoyo with an even loop count ends at the start value.
  Tween yoyo = tw.Float(owner, 0, 1, 1, [&](float x) { v = x; }).SetLoops(2, LoopType::Yoyo).OnComplete([&] {
    ++completes;
  });
  Frames(1);
  // Passing true jumps to the end of the last loop. Two yoyo loops finish on the way back, at 0.
  yoyo.Kill(true);
  EXPECT_FLOAT_EQ(v, 0.0f);
  EXPECT_EQ(completes, 1);
  yoyo.Kill(true);
  EXPECT_EQ(completes, 1) << "a dead tween completes only once";

  // Completing a sequence plays every step it had not reached, in order.
  std::vector<std::string> events;
  Sequence seq = tw.NewSequence(owner);
  seq.AppendCallback([&] { events.push_back("a"); })
      .Append(tw.Float(owner, 0, 1, 1, [&](float x) { v = x; }).OnComplete([&] { events.push_back("part"); }))
      .InsertCallback(0.8f, [&] { events.push_back("b"); })
      .OnComplete([&] { events.push_back("done"); });
  Frames(1);
  seq.Kill(true);
  // The part completes before b although b sits at 0.8 s and the part ends at 1 s: a single jump
  // takes the part from its start right to its end before it goes on to b.
  EXPECT_THAT(events, ElementsAre("a", "part", "b", "done"));
  EXPECT_FLOAT_EQ(v, 1.0f);
}

TEST_F(TweenTest, KillFromCallbacksAndStaleHandlesAreSafe) {
  // A tween that kills itself (and a neighbour) from its own update.
  int selfCalls = 0, otherCalls = 0, completes = 0;
  // Made before self, so it steps first in the frame. It gets its normal step, then the end value
  // when self kills it with completion. The other order would give one call instead of two.
  Tween other = tw.Float(owner, 0, 1, 1, [&](float) { ++otherCalls; });
  // Declared before it is assigned because the update callback refers to the variable, which must
  // hold the finished handle by the time a frame runs.
  Tween self;
  self = tw.Float(owner, 0, 1, 1, [&](float) { ++selfCalls; }).OnUpdate([&] {
    self.Kill();
    other.Kill(true);
  }).OnComplete([&] { ++completes; });
  Frames(3);
  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(otherCalls, 2) << "one step, then its end value";
  EXPECT_EQ(completes, 0);

  // A handle kept after its tween ended does not reach the tween that reuses the storage.
  Tween first = tw.DelayedCall(owner, 0.0f, [] {});
  Frames(1);
  EXPECT_FALSE(first.IsActive());
  int calls = 0;
  Tween second = tw.Float(owner, 0, 1, 1, [&](float) { ++calls; });
  first.Kill();
  // Had the delay reached the second tween, it would make no step in the next frame and the count
  // below would stay 0.
  first.SetLoops(5).SetDelay(3);
  Frames(1);
  EXPECT_TRUE(second.IsActive());
  EXPECT_EQ(calls, 1);

  // KillAll reaches only what the given owner owns or targets.
  Object& a = scene.CreateObject("a");
  Tween ta = tw.ScaleTo(a, 2.0f, 1);
  Tween tb = tw.Float(a, 0, 1, 1, [](float) {});
  // One of the two has the object as its target, the other as its owner; both count in the result.
  EXPECT_EQ(tw.KillAll(a), 2);
  EXPECT_FALSE(ta.IsActive());
  EXPECT_FALSE(tb.IsActive());
  EXPECT_TRUE(second.IsActive());
}

TEST_F(TweenTest, PartsOfASequenceAreControlledThroughTheSequence) {
  int calls = 0;
  Tween part = tw.Float(owner, 0, 1, 0.25f, [&](float) { ++calls; });
  Sequence seq = tw.NewSequence(owner);
  seq.Append(part);
  // Once appended, the part takes no orders through its own handle: the call leaves a warning and
  // the part stays active.
  part.Kill();
  EXPECT_TRUE(part.IsActive());
  EXPECT_FALSE(warnings.empty());
  // The first frame starts the sequence, and from then on its timeline is fixed.
  Frames(1);
  seq.Append(tw.Float(owner, 0, 1, 1, [](float) {}));
  EXPECT_FLOAT_EQ(seq.Duration(), 0.25f) << "a playing sequence cannot grow";
  // A tween that already plays on its own cannot join.
  Tween playing = tw.Float(owner, 0, 1, 1, [](float) {});
  Frames(1);
  Sequence late = tw.NewSequence(owner);
  late.Append(playing);
  EXPECT_FLOAT_EQ(late.Duration(), 0.0f);
  Frames(4);
  // Six frames have run by now, but the part's 0.25 s allow only four steps.
  EXPECT_EQ(calls, 4);
  EXPECT_FALSE(seq.IsActive());
  EXPECT_FALSE(part.IsActive()) << "parts end with their sequence";
}

TEST_F(TweenTest, PauseHoldsThePlayhead) {
  float v = 0.0f;
  Tween t = tw.Float(owner, 0, 1, 0.25f, [&](float x) { v = x; }).SetEase(Ease::Linear);
  Frames(1);
  t.Pause();
  EXPECT_FALSE(t.IsPlaying());
  // More frames than the three the tween still needs, so it would have finished if pausing did not
  // hold it.
  Frames(5);
  EXPECT_FLOAT_EQ(v, 0.25f);
  t.Play();
  Frames(1);
  EXPECT_FLOAT_EQ(v, 0.5f);
  // Two played frames of 0.0625 s; the paused time is not counted.
  EXPECT_FLOAT_EQ(t.Elapsed(), 0.125f);
}

TEST_F(TweenTest, TransformTweensStartFromTheValueAtTheirFirstStep) {
  Object& parent = scene.CreateObject("parent");
  parent.SetPosition({10, 0, 0});
  Object& o = scene.CreateObject("o", &parent);
  o.SetLocalScale({1, 1, 1});
  // The target is a world position, while the object hangs under a parent at x = 10. The start is
  // read when the delay runs out, so it sees the later move to {10, 4, 0}. A quarter of the way
  // from there to the origin is {7.5, 3, 0}.
  tw.MoveTo(o, {0, 0, 0}, 0.25f).SetEase(Ease::Linear).SetDelay(0.125f);
  tw.ScaleAxisTo(o, 1, 3.0f, 0.25f).SetEase(Ease::Linear);
  glm::quat goal = EulerToQuat({0, 0, 120});
  tw.RotateTo(o, goal, 0.25f).SetEase(Ease::OutBack);
  Frames(1);
  o.SetPosition({10, 4, 0});  // moved after the tween was made, before its delay ran out
  Frames(2);                  // the move has played 0.0625 of its 0.25 s
  EXPECT_TRUE(Near(o.Position(), {7.5f, 3, 0}));
  // The scale tween has no delay, so it has played three of four frames: 1 + 2 * 0.75 = 2.5.
  EXPECT_TRUE(Near(o.LocalScale(), {1, 2.5f, 1})) << "only the y axis changes";
  // Seven frames in all; the delayed move, the longest of the three, needs six.
  Frames(4);
  EXPECT_TRUE(Near(o.Position(), {0, 0, 0}));
  EXPECT_TRUE(Near(o.Rotation(), goal));
  EXPECT_TRUE(Near(o.LocalScale(), {1, 3, 1}));
}

TEST_F(TweenTest, OvershootingEasesCarryRotationsPastTheirEnd) {
  glm::quat seen(1, 0, 0, 0);
  tw.Rotation(owner, glm::quat(1, 0, 0, 0), EulerToQuat({0, 90, 0}), 0.125f, [&](const glm::quat& q) { seen = q; })
      .SetEase(Ease::OutBack);
  Frames(1);
  // OutBack gives about 1.0877 at half time, so the rotation must go on beyond the goal to 97.9
  // degrees. An interpolation clamped to its end would stop at 90, far outside what Near accepts.
  float expected = 90.0f * EaseValue(Ease::OutBack, 0.5f);
  EXPECT_TRUE(Near(seen, EulerToQuat({0, expected, 0}))) << "about 98 degrees at half time";
}

TEST_F(TweenTest, ValueKindsInterpolateEachComponent) {
  glm::vec2 v2(0);
  glm::vec3 v3(0);
  glm::vec4 colour(0);
  std::vector<int> ints;
  tw.Vector2(owner, {0, 2}, {4, 6}, 0.125f, [&](const glm::vec2& v) { v2 = v; }).SetEase(Ease::Linear);
  tw.Vector3(owner, {0, 0, 0}, {2, -2, 8}, 0.125f, [&](const glm::vec3& v) { v3 = v; }).SetEase(Ease::Linear);
  tw.Color(owner, {1, 1, 0, 1}, {1, 1, 0.5f, 0}, 0.125f, [&](const glm::vec4& c) { colour = c; }).SetEase(Ease::Linear);
  // Integers round halves to even: 2.5 -> 2, 1.5 -> 2, 3.5 -> 4, -0.5 -> 0.
  const std::pair<int, int> ranges[] = {{0, 5}, {0, 3}, {0, 7}, {0, -1}};
  for (auto [from, to] : ranges)
    tw.Int(owner, from, to, 0.125f, [&](int v) { ints.push_back(v); }).SetEase(Ease::Linear);
  // A single frame is half of 0.125 s, so each value is a midpoint. These are exact in binary,
  // which is why the checks below use plain equality.
  Frames(1);
  EXPECT_EQ(v2, glm::vec2(2, 4));
  EXPECT_EQ(v3, glm::vec3(1, -1, 4));
  EXPECT_EQ(colour, glm::vec4(1, 1, 0.25f, 0.5f));
  // The order follows the order in which the tweens were made.
  EXPECT_THAT(ints, ElementsAre(2, 2, 4, 0));
}

TEST_F(TweenTest, BadRequestsLogAndLeaveNothingRunning) {
  Object& gone = scene.CreateObject("gone");
  scene.Destroy(&gone);
  // A refused request still returns a handle, so the chained setters need no check by the caller;
  // on such a handle they do nothing.
  Tween dead = tw.Float(gone, 0, 1, 1, [](float) { ADD_FAILURE() << "a tween of a destroyed owner ran"; });
  dead.SetEase(Ease::InBack).SetLoops(-1).OnComplete([] { ADD_FAILURE(); });
  EXPECT_FALSE(dead.IsActive());
  // Axes count from 0 to 2, so 3 is out of range.
  Tween badAxis = tw.ScaleAxisTo(owner, 3, 1.0f, 1.0f);
  EXPECT_FALSE(badAxis.IsActive());
  // A negative or NaN duration counts as zero: the tween lands on its end value at once.
  float v = 0.0f;
  tw.Float(owner, 0, 7, -1.0f, [&](float x) { v = x; });
  Frames(2);
  EXPECT_FLOAT_EQ(v, 7.0f);
  // One warning each for the destroyed owner, the bad axis and the negative duration. The setters
  // chained on the dead handle add none.
  EXPECT_EQ(warnings.size(), 3u);
  EXPECT_EQ(tw.ActiveCount(), 0u);
}

// Uses no fixture because the scene has to end inside the test while the handle lives on. The
// handle must then report an ended tween with duration 0, and a completing Kill must not reach
// into the destroyed runner.
TEST(TweenHandle, OutlivesItsScene) {
  Tween t;
  {
    Scene scene;
    Object& o = scene.CreateObject("o");
    t = scene.Tweens().Float(o, 0, 1, 1, [](float) {});
    EXPECT_TRUE(t.IsActive());
  }
  EXPECT_FALSE(t.IsActive());
  t.Kill(true);
  EXPECT_FLOAT_EQ(t.Duration(), 0.0f);
}

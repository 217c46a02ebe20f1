/*
 * Checks routines, the coroutines that a component starts and a scene resumes. A routine runs at
 * once up to its first wait, and later steps happen only as the tests move the scene on with Frame
 * or RunFrames, so each step can be tied to a certain frame. The routines write to a log or a
 * counter that the test then compares. Scaled and real time, child routines, separate scenes and
 * the ways a routine is stopped are covered too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/routine/routine.h"
#include "engine/scene/scene.h"

using namespace engine;

namespace {
struct Host : Component {
  std::vector<std::string> log;
};

// The coroutine holds only a reference to the host, so the host must live as long as the routine
// can be resumed.
Routine Steps(Host& h) {
  h.log.push_back("begin");
  co_await NextFrame{};
  h.log.push_back("frame");
  co_await WaitSeconds(0.5f);
  h.log.push_back("waited");
  co_await EndOfFrame{};
  h.log.push_back("end-of-frame");
}

Routine Child(Host& h) {
  h.log.push_back("child-begin");
  co_await NextFrame{};
  h.log.push_back("child-end");
}

Routine Parent(Host& h) {
  h.log.push_back("parent-begin");
  co_await Child(h);
  h.log.push_back("parent-end");
}

// Counts once when started and once for each frame that resumes it, so n frames give n + 1.
Routine Forever(int& ticks) {
  for (;;) {
    ++ticks;
    co_await NextFrame{};
  }
}

class RoutineTest : public ::testing::Test {
 protected:
  Scene scene;
  // Members are built in the order written, so the scene must come before the object and the
  // object before its component.
  Object& obj = scene.CreateObject("host");
  Host& host = obj.AddComponent<Host>();
};
}  // namespace

TEST_F(RoutineTest, RunsAtOnceThenResumesAtEachWait) {
  host.StartRoutine(Steps(host));
  EXPECT_EQ(host.log, (std::vector<std::string>{"begin"}));
  // The half-second wait begins in this frame, so it is the five frames after it that count
  // towards the 0.5 s.
  scene.Frame(0.1f);
  EXPECT_EQ(host.log.back(), "frame");
  scene.RunFrames(4, 0.1f);  // 0.4 s: not yet
  EXPECT_EQ(host.log.back(), "frame");
  scene.Frame(0.1f);  // 0.5 s reached; end of frame is awaited in the same frame
  EXPECT_EQ(host.log, (std::vector<std::string>{"begin", "frame", "waited", "end-of-frame"}));
  EXPECT_EQ(scene.Routines().Count(), 0u);
}

TEST_F(RoutineTest, AwaitingAChildResumesTheParentWhenTheChildEnds) {
  host.StartRoutine(Parent(host));
  EXPECT_EQ(host.log, (std::vector<std::string>{"parent-begin", "child-begin"}));
  // One frame is enough for both ends: the parent goes on in the frame in which the child
  // finishes.
  scene.Frame(0.016f);
  EXPECT_EQ(host.log, (std::vector<std::string>{"parent-begin", "child-begin", "child-end", "parent-end"}));
}

TEST_F(RoutineTest, StopsWhenOwnerIsDestroyedOrItsObjectDeactivated) {
  int a = 0, b = 0;
  Object& other = scene.CreateObject("other", &obj);
  Host& second = other.AddComponent<Host>();
  host.StartRoutine(Forever(a));
  second.StartRoutine(Forever(b));
  scene.RunFrames(2);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 3);
  other.SetActive(false);
  scene.RunFrames(2);
  EXPECT_EQ(b, 3) << "deactivating the object stops its routines for good";
  other.SetActive(true);
  scene.RunFrames(1);
  EXPECT_EQ(b, 3);
  // Three so far, plus two frames with the other object inactive and one after it came back.
  EXPECT_EQ(a, 6);
  host.SetEnabled(false);
  scene.RunFrames(1);
  EXPECT_EQ(a, 7) << "disabling a component does not stop its routines";
  // Only the component is destroyed here. Its object stays, and the routine must end all the same.
  scene.Destroy(&host);
  scene.RunFrames(2);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(scene.Routines().Count(), 0u);
}

TEST_F(RoutineTest, GameWaitsFreezeAtTimeScaleZeroButRealWaitsRun) {
  std::vector<std::string> log;
  // The list is a parameter because captures live in the lambda object and not in the coroutine,
  // while parameters are kept with the coroutine across its waits.
  auto game = [](std::vector<std::string>& l) -> Routine {
    co_await WaitSeconds(0.2f);
    l.push_back("game");
  };
  auto real = [](std::vector<std::string>& l) -> Routine {
    co_await WaitRealSeconds(0.2f);
    l.push_back("real");
  };
  scene.GetClock().timeScale = 0.0f;
  host.StartRoutine(game(log));
  host.StartRoutine(real(log));
  // Twenty frames make 1 s of real time but no game time, so only the real wait of 0.2 s can end.
  scene.RunFrames(20, 0.05f);
  EXPECT_EQ(log, (std::vector<std::string>{"real"}));
  scene.GetClock().timeScale = 1.0f;
  // Game time moves again and reaches 0.25 s, past the 0.2 s wait.
  scene.RunFrames(5, 0.05f);
  EXPECT_EQ(log, (std::vector<std::string>{"real", "game"}));
}

TEST_F(RoutineTest, WaitsUseTheClockOfTheirOwnScene) {
  // A second scene made later (a loading scene and the main scene alive together) whose clock
  // is far ahead must not move the first scene's deadlines.
  Scene later;
  later.RunFrames(100, 0.1f);
  Host& other = later.CreateObject("other").AddComponent<Host>();
  std::vector<std::string> log;
  auto waits = [](std::vector<std::string>& l, const char* name) -> Routine {
    co_await WaitSeconds(1.0f);
    l.push_back(std::string(name) + " game");
    co_await WaitRealSeconds(1.0f);
    l.push_back(std::string(name) + " real");
    co_await NextFrame{};
    l.push_back(std::string(name) + " frame");
  };
  host.StartRoutine(waits(log, "first"));
  other.StartRoutine(waits(log, "later"));
  // Ten frames make the 1 s of the game wait. The real wait starts only then, so none of these
  // frames count towards it.
  scene.RunFrames(10, 0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"first game"})) << "1 s of the first scene's time";
  later.RunFrames(10, 0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"first game", "later game"}));
  // Ten frames for the real second and one more for NextFrame.
  scene.RunFrames(11, 0.1f);
  later.RunFrames(11, 0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"first game", "later game", "first real", "first frame", "later real",
                                           "later frame"}));
}

TEST_F(RoutineTest, WaitUntilAndWaitWhileAndStopByHandle) {
  bool flag = false;
  int after = 0;
  auto until = [](bool& f, int& n) -> Routine {
    co_await WaitUntil([&f] { return f; });
    ++n;
    co_await WaitWhile([&f] { return f; });
    ++n;
  };
  RoutineHandle h = host.StartRoutine(until(flag, after));
  scene.RunFrames(3);
  EXPECT_EQ(after, 0);
  flag = true;
  // The routine passes WaitUntil and stops at WaitWhile in the same frame, since the flag is still
  // true.
  scene.Frame(0.016f);
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(scene.Routines().IsRunning(h));
  host.StopRoutine(h);
  // This would let WaitWhile end and raise the count to 2 if the routine were still running.
  flag = false;
  scene.RunFrames(2);
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(scene.Routines().IsRunning(h));
}

TEST_F(RoutineTest, ResumptionOrderIsStartOrder) {
  std::vector<int> order;
  auto tagged = [](std::vector<int>& o, int id) -> Routine {
    for (int i = 0; i < 2; ++i) {
      co_await NextFrame{};
      o.push_back(id);
    }
  };
  for (int i = 0; i < 4; ++i) host.StartRoutine(tagged(order, i));
  scene.RunFrames(2);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3}));
}

namespace {
Routine HideAtOnce(Host& h) {
  h.log.push_back("child");
  h.GetObject().SetActive(false);
  co_await NextFrame{};
  h.log.push_back("child-resumed");
}

Routine AwaitHider(Host& h) {
  h.log.push_back("parent");
  co_await HideAtOnce(h);
  h.log.push_back("parent-resumed");
}

// The hider runs inside StartRoutine, which then returns here, so the line after it is still
// logged although the object is already inactive. A parent that awaits the hider is suspended and
// logs nothing more.
Routine StartHider(Host& h) {
  h.log.push_back("parent");
  h.StartRoutine(HideAtOnce(h));
  h.log.push_back("parent-goes-on");
  co_await NextFrame{};
  h.log.push_back("parent-resumed");
}
}  // namespace

// The routine that started (or awaits) the one deactivating the object is still on the stack
// when it is stopped: it must end at its next wait, not be torn down under its own feet.
TEST_F(RoutineTest, RoutinesStoppedWhileOnTheStackEndAtTheirNextWait) {
  struct Case { Routine (*start)(Host&); std::vector<std::string> expected; };
  const Case cases[] = {
      {AwaitHider, {"parent", "child"}},
      {StartHider, {"parent", "child", "parent-goes-on"}},
  };
  for (const Case& c : cases) {
    Scene s;
    Object& o = s.CreateObject("host");
    Host& h = o.AddComponent<Host>();
    h.StartRoutine(c.start(h));
    // Both routines are gone before any frame has run.
    EXPECT_EQ(s.Routines().Count(), 0u);
    // An active object and a few frames would show up a stopped routine that could still be
    // resumed.
    o.SetActive(true);
    s.RunFrames(3);
    EXPECT_EQ(h.log, c.expected);
  }
}

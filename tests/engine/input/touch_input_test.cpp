/*
 * Injects touches into a TouchInput and checks which finger events its handlers receive, in what
 * order and with which positions. Injection only queues; delivery happens in the input phase of
 * the next scene frame, before any Update. The fixture's Frame runs one such frame and returns the
 * lines recorded in it, so the tests alternate between injecting and comparing. Other tests cover
 * the screen values and the OnInjected signal, which fires at injection and not at delivery.
 */
#include "engine/input/touch_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace {

using engine::Finger;
using engine::TouchInput;

// Records every event the service hands out as one readable line.
struct Recorder {
  std::vector<std::string> lines;
  // A connection lasts only as long as its token, so the tokens are kept here beside the lines
  // they write to.
  std::vector<engine::Connection> connections;
  // The handlers capture this, so a recorder must stay at its address once attached.
  void Attach(TouchInput& in) {
    connections.push_back(in.OnFingerDown().Connect([this](const Finger& f) { Add("down", f); }));
    connections.push_back(in.OnFingerUpdate().Connect([this](const Finger& f) { Add("update", f); }));
    connections.push_back(in.OnFingerUp().Connect([this](const Finger& f) { Add("up", f); }));
    connections.push_back(in.OnBack().Connect([this] { lines.push_back("back"); }));
  }
  void Add(const char* what, const Finger& f) {
    lines.push_back(fmt::format("{} {} {},{} from {},{}", what, f.id, f.screenPosition.x, f.screenPosition.y,
                                   f.lastScreenPosition.x, f.lastScreenPosition.y));
  }
};

class TouchInputTest : public ::testing::Test {
 protected:
  // Relies on the member order: scene, then input created in it, then rec. On destruction rec goes
  // first and drops its connections while the service still exists.
  TouchInputTest() : input(scene.CreateObject("input").AddComponent<TouchInput>()) { rec.Attach(input); }

  // Clears before the frame, so the result holds only what this frame delivered; it is a copy and
  // stays valid after the next call.
  std::vector<std::string> Frame() {
    rec.lines.clear();
    scene.Frame(1.0f / 60.0f);
    return rec.lines;
  }

  engine::Scene scene;
  TouchInput& input;
  Recorder rec;
};

using Lines = std::vector<std::string>;

TEST_F(TouchInputTest, EventsArriveInInjectionOrderWithMovesOfAFrameMerged) {
  input.InjectDown(0, {10, 20});
  input.InjectMove(0, {15, 20});
  input.InjectMove(0, {30, 25});  // two moves in one frame: one update covering both
  input.InjectDown(1, {100, 100});
  // The merged update comes after the down of finger 1, though both moves were injected before it:
  // motion is held back until the queue is through or the finger lifts. It starts from 10,20,
  // where the finger went down.
  EXPECT_EQ(Frame(), (Lines{"down 0 10,20 from 10,20", "down 1 100,100 from 100,100",
                            "update 0 30,25 from 10,20"}));

  // The next update measures from where the previous one left the finger.
  input.InjectMove(0, {40, 25});
  input.InjectMove(1, {100, 100});  // no motion: no update
  EXPECT_EQ(Frame(), (Lines{"update 0 40,25 from 30,25"}));

  // An up at a new spot first delivers the motion to it, then the up; an up of a finger
  // that never went down is ignored.
  input.InjectUp(0, {50, 25});
  input.InjectUp(7, {1, 1});
  input.InjectUp(1, {100, 100});
  input.InjectBack();
  EXPECT_EQ(Frame(), (Lines{"update 0 50,25 from 40,25", "up 0 50,25 from 50,25", "up 1 100,100 from 100,100",
                            "back"}));
  EXPECT_TRUE(input.Fingers().empty());
  EXPECT_TRUE(Frame().empty());
}

TEST_F(TouchInputTest, EventsWaitForTheInputPhaseOfTheNextFrame) {
  // A component that injects from Update (as the autopilot does) sees its touch next frame,
  // before any Update of that frame.
  struct Script : engine::Component {
    TouchInput* in = nullptr;
    std::vector<std::string>* log = nullptr;
    int frame = 0;
    void Update() override {
      log->push_back(fmt::format("update-phase {}", frame));
      // Injects in the first frame only. That frame's input phase is already over, so the touch
      // has to wait for the next one.
      if (frame++ == 0) in->InjectDown(3, {1, 2});
    }
  };
  auto& s = scene.CreateObject("script").AddComponent<Script>();
  s.in = &input;
  // Script writes into the recorder's own list, which makes the order of finger events and Update
  // calls visible in one sequence.
  s.log = &rec.lines;
  scene.Frame(1.0f / 60.0f);
  EXPECT_EQ(rec.lines, (Lines{"update-phase 0"}));
  EXPECT_EQ(Frame(), (Lines{"down 3 1,2 from 1,2", "update-phase 1"}));
}

TEST_F(TouchInputTest, SwitchedOffDropsTouchesAndForgetsHeldFingers) {
  input.InjectDown(0, {10, 10});
  // Delivers the down, so finger 0 is really held when the service is switched off.
  Frame();
  input.SetEnabled(false);
  input.InjectMove(0, {20, 10});
  input.InjectDown(1, {5, 5});
  input.InjectBack();  // the back key is not a touch
  EXPECT_EQ(Frame(), (Lines{"back"}));
  EXPECT_TRUE(input.Fingers().empty());

  // Switched on again, the finger still held is unknown until it goes down anew.
  input.SetEnabled(true);
  input.InjectMove(0, {30, 10});
  input.InjectUp(0, {30, 10});
  EXPECT_TRUE(Frame().empty());
  input.InjectDown(0, {30, 10});
  EXPECT_EQ(Frame(), (Lines{"down 0 30,10 from 30,10"}));

  // An inactive object silences the service the same way.
  input.GetObject().SetActive(false);
  // Finger 0 was held until now, so this up would be heard if the service were still active.
  input.InjectUp(0, {30, 10});
  EXPECT_TRUE(Frame().empty());
}

TEST_F(TouchInputTest, HandlerSwitchingInputOffStopsTheRestOfTheFrame) {
  // Switches off from inside the delivery loop, while the move and the second down are still
  // waiting in the same queue.
  engine::Connection off = input.OnFingerDown().Connect([this](const Finger&) { input.SetEnabled(false); });
  input.InjectDown(0, {1, 1});
  input.InjectMove(0, {9, 9});
  input.InjectDown(1, {2, 2});
  EXPECT_EQ(Frame(), (Lines{"down 0 1,1 from 1,1"}));
  // The remaining events are thrown away, not kept for the time the service is switched on again.
  EXPECT_EQ(input.QueuedEventCount(), 0u);
}

TEST_F(TouchInputTest, DownTwiceEndsTheFirstTouchAndReleaseAllLiftsEveryFinger) {
  engine::log::SetPrinting(false);
  input.InjectDown(0, {1, 1});
  input.InjectDown(0, {5, 5});
  input.InjectDown(2, {8, 8});
  // The second down of finger 0 first lifts the old touch at its last place, 1,1, and then starts
  // a new one at 5,5, so handlers get a matching up for each down.
  EXPECT_EQ(Frame(), (Lines{"down 0 1,1 from 1,1", "up 0 1,1 from 1,1", "down 0 5,5 from 5,5", "down 2 8,8 from 8,8"}));
  engine::log::SetPrinting(true);

  input.InjectMove(2, {9, 9});
  input.InjectDown(4, {3, 3});
  input.InjectReleaseAll();  // covers fingers still in the queue too
  // The lifts come finger by finger, each at its last injected position. Finger 2 has an
  // unreported move, so its update to 9,9 goes out just before its up; fingers 0 and 4 did not
  // move and get the up alone.
  EXPECT_EQ(Frame(), (Lines{"down 4 3,3 from 3,3", "up 0 5,5 from 5,5", "update 2 9,9 from 8,8", "up 2 9,9 from 9,9",
                            "up 4 3,3 from 3,3"}));
  EXPECT_TRUE(input.Fingers().empty());
}

TEST_F(TouchInputTest, ReceiversHearEventsWhileActiveAndCanUnregister) {
  auto& player = scene.CreateObject("player");
  auto& downs = player.AddComponent<engine::FingerDownReceiver>();
  auto& ups = player.AddComponent<engine::FingerUpReceiver>();
  std::vector<std::string> heard;
  engine::Connection down = downs.OnFinger().Connect([&](const Finger& f) { heard.push_back(fmt::format("down {}", f.id)); });
  engine::Connection up = ups.OnFinger().Connect([&](const Finger& f) { heard.push_back(fmt::format("up {}", f.id)); });

  input.InjectDown(0, {1, 1});
  Frame();
  EXPECT_EQ(heard, (std::vector<std::string>{"down 0"}));

  // Removes only the down handler. The up receiver on the same object must keep hearing, and the
  // down of finger 1 must pass unheard.
  down.Disconnect();
  input.InjectUp(0, {1, 1});
  input.InjectDown(1, {1, 1});
  Frame();
  EXPECT_EQ(heard, (std::vector<std::string>{"down 0", "up 0"}));

  // Only the receivers' object is inactive; the service still delivers the up of finger 1, but
  // nothing may be added to heard.
  player.SetActive(false);
  input.InjectUp(1, {1, 1});
  Frame();
  EXPECT_EQ(heard.size(), 2u);
}

TEST_F(TouchInputTest, HandlerAddedOrRemovedDuringAnEventCountsFromTheNextOne) {
  int late = 0;
  int selfCalls = 0;
  // Declared outside the handler, so the connection made during the event outlives the call that
  // made it.
  engine::Connection self, added;
  self = input.OnFingerDown().Connect([&](const Finger&) {
    ++selfCalls;
    self = {};  // dropping the token removes the handler that is running now
    added = input.OnFingerDown().Connect([&](const Finger&) { ++late; });
  });
  input.InjectDown(0, {1, 1});
  Frame();
  EXPECT_EQ(selfCalls, 1);
  // The handler added during the first down must not hear that same down; it gets its first call
  // with finger 1, when the removed one stays silent.
  EXPECT_EQ(late, 0);
  input.InjectDown(1, {1, 1});
  Frame();
  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(late, 1);
}

TEST(TouchInputScreen, DpiAndSizeFallBackWhenUnknown) {
  engine::Scene scene;
  auto& in = scene.CreateObject("input").AddComponent<TouchInput>();
  struct Case {
    float dpi;
    float expected;
    bool known;
  };
  // NaN fails every ordered comparison, so a check for dpi <= 0 alone would let it through, and
  // infinity would pass as a positive value. Both must end in the fallback of 160.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const Case& c : {Case{0, 160, false}, Case{-3, 160, false}, Case{nan, 160, false}, Case{inf, 160, false},
                        Case{401.5f, 401.5f, true}}) {
    SCOPED_TRACE(c.dpi);
    in.SetScreen({720, 1280}, c.dpi);
    EXPECT_EQ(in.Dpi(), c.expected);
    EXPECT_EQ(in.DpiKnown(), c.known);
  }
  EXPECT_EQ(in.ScreenSize(), glm::vec2(720, 1280));
  // One side of zero rejects the whole size: the fallback replaces the valid 1280 as well.
  in.SetScreen({0, 1280}, 300);
  EXPECT_EQ(in.ScreenSize(), TouchInput::kFallbackScreenSize);
  EXPECT_EQ(TouchInput::Find(scene), &in);
}

TEST_F(TouchInputTest, EveryInjectedEventIsShownAtInjectionInOrderEvenWhileSwitchedOff) {
  Lines seen;
  // Records the phase as a number. From the events injected below, 0 is a down, 1 a move, 2 an up
  // and 3 the back key, which carries id 0 and position 0,0.
  engine::Connection c = input.OnInjected().Connect([&seen](const engine::InjectedTouch& e) {
    seen.push_back(fmt::format("{} {} {},{}", static_cast<int>(e.phase), e.id, e.position.x, e.position.y));
  });
  input.InjectDown(1, {10, 20});
  input.InjectMove(1, {15, 20});
  EXPECT_EQ(seen.size(), 2u) << "shown when injected, before any frame";
  input.SetEnabled(false);
  input.InjectDown(2, {5, 5});  // dropped at delivery, but it was injected
  input.InjectBack();
  input.SetEnabled(true);
  // Shown as one up per finger, not as an event of its own. Finger 2 gets one too, although its
  // down came while the service was off, and finger 1 is lifted at 15,20, its last injected
  // position, without any frame having run.
  input.InjectReleaseAll();
  EXPECT_EQ(seen, (Lines{"0 1 10,20", "1 1 15,20", "0 2 5,5", "3 0 0,0", "2 1 15,20", "2 2 5,5"}));
}

}  // namespace

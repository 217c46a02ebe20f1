// The frame's order rules where the scene keeps lists beside the tree: who starts when, who
// updates after being switched off and on within a frame, and who is never visited at all.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/scene.h"

using namespace engine;

namespace {
// Shared by all actors, so the order between them can be read from one list.
std::vector<std::string> g_log;

// Logs its Start, Update and LateUpdate; optional actions run inside Start and Update.
struct Actor : Component {
  std::string tag;
  std::function<void()> onStart, onUpdate;
  explicit Actor(std::string t) : tag(std::move(t)) {}
  void Start() override {
    g_log.push_back(tag + ":Start");
    if (onStart) onStart();
  }
  void Update() override {
    g_log.push_back(tag + ":Update");
    if (onUpdate) onUpdate();
  }
  void LateUpdate() override { g_log.push_back(tag + ":Late"); }
};

using Lines = std::vector<std::string>;

class FrameOrderTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log.clear(); }
  // The tag also names the object, which lets a test look it up. A disabled actor is switched off
  // only after it was added, so it still has its place in creation order, and no Start has run
  // because that needs a frame.
  Actor& Make(const std::string& tag, bool enabled = true) {
    Actor& a = scene.CreateObject(tag).AddComponent<Actor>(tag);
    a.SetEnabled(enabled);
    return a;
  }
  // Returns the lines of this one frame. Whatever was logged before it is dropped.
  Lines Frame() {
    g_log.clear();
    scene.Frame(1.0f / 60.0f);
    return g_log;
  }
  Scene scene;
};
}  // namespace

TEST_F(FrameOrderTest, StartsRunInCreationOrderWhateverTheOrderOfEnabling) {
  Actor& a = Make("a", false);
  Actor& b = Make("b", false);
  Make("c");
  b.SetEnabled(true);
  a.SetEnabled(true);
  // The three passes do not mix: the last Start comes before the first Update, and the last Update
  // before the first LateUpdate.
  EXPECT_EQ(Frame(), (Lines{"a:Start", "b:Start", "c:Start", "a:Update", "b:Update", "c:Update", "a:Late", "b:Late",
                            "c:Late"}));
}

TEST_F(FrameOrderTest, ComponentsThatBecomeDueDuringTheStartPass) {
  // Enabled by a Start: one made later than the starter starts in the same pass, one made
  // earlier waits for the next frame; one made by a Start starts in the same pass too.
  Actor& early = Make("early", false);
  Actor& starter = Make("starter");
  Actor& late = Make("late", false);
  // The start pass moves forward in creation order. When this runs, the place of early has been
  // passed, while late and the new component are still ahead.
  starter.onStart = [&] {
    early.SetEnabled(true);
    late.SetEnabled(true);
    scene.CreateObject("made").AddComponent<Actor>("made");
  };
  // Being enabled is not enough to be updated: early has not started, so it is missing from the
  // Update and LateUpdate passes as well.
  EXPECT_EQ(Frame(), (Lines{"starter:Start", "late:Start", "made:Start", "starter:Update", "late:Update",
                            "made:Update", "starter:Late", "late:Late", "made:Late"}));
  // Once started, early updates ahead of starter, because it keeps the place it got when it was
  // made.
  EXPECT_EQ(Frame(), (Lines{"early:Start", "early:Update", "starter:Update", "late:Update", "made:Update", "early:Late",
                            "starter:Late", "late:Late", "made:Late"}));
}

TEST_F(FrameOrderTest, ComponentMadeDuringUpdateStartsNextFrame) {
  Actor& maker = Make("maker");
  maker.onUpdate = [&] {
    maker.onUpdate = nullptr;
    scene.CreateObject("made").AddComponent<Actor>("made");
  };
  // The start pass of this frame was over when the new component was made, so it has no line here,
  // not even an Update.
  EXPECT_EQ(Frame(), (Lines{"maker:Start", "maker:Update", "maker:Late"}));
  EXPECT_EQ(Frame(), (Lines{"made:Start", "maker:Update", "made:Update", "maker:Late", "made:Late"}));
}

TEST_F(FrameOrderTest, DestroyedOrDisabledBeforeItsStartDoesNotStart) {
  Actor& killer = Make("killer");
  Actor& victim = Make("victim");
  Actor& paused = Make("paused");
  // The killer was made first, so its Start acts before the other two have had their turn.
  killer.onStart = [&] {
    scene.Destroy(&victim.GetObject());
    paused.SetEnabled(false);
  };
  EXPECT_EQ(Frame(), (Lines{"killer:Start", "killer:Update", "killer:Late"}));
  EXPECT_EQ(scene.FindObject("victim"), nullptr);
  EXPECT_FALSE(paused.Started());
  // Made and destroyed between two frames: gone before any Start.
  Actor& brief = Make("brief");
  // This destroys the component and not its object, unlike the call in the killer's Start.
  scene.Destroy(&brief);
  EXPECT_EQ(Frame(), (Lines{"killer:Update", "killer:Late"}));
  // Enabled again later, it starts once.
  paused.SetEnabled(true);
  EXPECT_EQ(Frame(), (Lines{"paused:Start", "killer:Update", "paused:Update", "killer:Late", "paused:Late"}));
  paused.SetEnabled(false);
  paused.SetEnabled(true);
  // Start belongs to the first time only; a later switch off and on does not bring it back.
  EXPECT_EQ(Frame(), (Lines{"killer:Update", "paused:Update", "killer:Late", "paused:Late"}));
}

TEST_F(FrameOrderTest, SwitchedOffAndOnWithinAFrame) {
  Actor& first = Make("first");
  Actor& comp = Make("comp");
  Actor& obj = Make("obj");
  // Gets the three Starts out of the way, so the cases below see only Update and LateUpdate lines.
  Frame();
  struct Case {
    const char* what;
    std::function<void()> act;
    Lines want;
  };
  // The action runs in the Update of first, before comp and obj have their turn. Something
  // switched off there loses both its Update and its LateUpdate in that same frame. Something
  // switched off and on again keeps its old place and is visited once, neither skipped nor listed
  // twice.
  const std::vector<Case> cases = {
      {"component off", [&] { comp.SetEnabled(false); }, {"first:Update", "obj:Update", "first:Late", "obj:Late"}},
      {"component back on", [&] { comp.SetEnabled(true); },
       {"first:Update", "comp:Update", "obj:Update", "first:Late", "comp:Late", "obj:Late"}},
      {"component off and on", [&] { comp.SetEnabled(false); comp.SetEnabled(true); },
       {"first:Update", "comp:Update", "obj:Update", "first:Late", "comp:Late", "obj:Late"}},
      {"object off", [&] { obj.GetObject().SetActive(false); }, {"first:Update", "comp:Update", "first:Late", "comp:Late"}},
      {"object back on", [&] { obj.GetObject().SetActive(true); },
       {"first:Update", "comp:Update", "obj:Update", "first:Late", "comp:Late", "obj:Late"}},
      {"object off and on", [&] { obj.GetObject().SetActive(false); obj.GetObject().SetActive(true); },
       {"first:Update", "comp:Update", "obj:Update", "first:Late", "comp:Late", "obj:Late"}},
      {"component and its object off", [&] { comp.SetEnabled(false); obj.GetObject().SetActive(false); },
       {"first:Update", "first:Late"}},
  };
  for (const Case& c : cases) {
    first.onUpdate = c.act;
    EXPECT_EQ(Frame(), c.want) << c.what;
    // The action is taken away before the state is restored, so the extra frame below cannot
    // switch anything off again and each case begins with all three running.
    first.onUpdate = nullptr;
    comp.SetEnabled(true);
    obj.GetObject().SetActive(true);
    Frame();
  }
}

TEST_F(FrameOrderTest, PhasesAreReadFromTheType) {
  struct StartOnly : Component {
    void Start() override {}
  };
  struct LateOnly : Component {
    void LateUpdate() override {}
  };
  // Overrides nothing itself, so whatever is found for it must come from Actor.
  struct Derived : Actor {
    Derived() : Actor("d") {}
  };
  class Hidden : public Component {
    void Update() override {}
  };
  // The answers are constants known to the compiler, so a wrong one stops the build. A Start
  // override alone sets neither flag.
  static_assert(!PhasesOf<StartOnly>().update && !PhasesOf<StartOnly>().lateUpdate);
  static_assert(!PhasesOf<LateOnly>().update && PhasesOf<LateOnly>().lateUpdate);
  static_assert(PhasesOf<Derived>().update && PhasesOf<Derived>().lateUpdate, "inherited hooks count");
  static_assert(PhasesOf<Hidden>().update, "a private hook cannot be told apart, so it counts");
  // A hook-less component is still a full member of the scene.
  StartOnly& s = scene.CreateObject("s").AddComponent<StartOnly>();
  Frame();
  EXPECT_TRUE(s.Started());
  EXPECT_EQ(scene.ComponentCount(), 1u);
}

/*
 * Exercises singleton lookup and the game mode controller against a real scene. The Service
 * component counts how often it awakes, and the Mode types append their transitions to a trace
 * held by the fixture, so a test can compare the order of calls as a list of strings. The modes
 * have no link to the fixture and reach the trace through a global pointer, which is set before
 * each test and cleared after it. Where a lookup or a registration is refused, the captured log
 * lines are part of the expected result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/scene.h"
#include "game/core/game_mode.h"
#include "game/core/singleton.h"
#include "log_capture.h"

using namespace KovraBase;

namespace {

std::vector<std::string>* g_trace = nullptr;
void Trace(const std::string& s) {
  if (g_trace) g_trace->push_back(s);
}

struct Service : Singleton<Service> {
  int awakes = 0;
  void OnAwake() override {
    Singleton<Service>::OnAwake();
    ++awakes;
  }
};

// The letter makes each instantiation a type of its own, which matters because the controller
// finds modes by type. It also prefixes the trace entries, so Mode<'A'> writes "A.enter".
template <char Name>
struct Mode : GameMode {
  void OnEnter() override {
    Trace(std::string(1, Name) + ".enter");
    GameMode::OnEnter();
  }
  void OnExit() override {
    Trace(std::string(1, Name) + ".exit");
    GameMode::OnExit();
  }
  void OnReset() override { Trace(std::string(1, Name) + ".reset"); }
};
using ModeA = Mode<'A'>;
using ModeB = Mode<'B'>;

struct Button : engine::Component {
  Event onClick;
};
// Receives clicks through a member function, so the same pair of target and handler can be
// registered twice and recognised as a repeat.
struct Clicks : engine::Component {
  int n = 0;
  void OnClicked() { ++n; }
};

class ModesTest : public ::testing::Test {
 protected:
  void SetUp() override { g_trace = &trace; }
  // Members are destroyed in reverse order, so the trace vector goes before the scene does.
  // Clearing the pointer here keeps a mode from writing to a dead vector while the scene is torn
  // down.
  void TearDown() override { g_trace = nullptr; }

  // A controller with modes A and B on child objects, as scene data would build it.
  GameModeController& MakeController(engine::Object& root) {
    ModeA& a = scene.CreateObject("modeA", &root).AddComponent<ModeA>();
    ModeB& b = scene.CreateObject("modeB", &root).AddComponent<ModeB>();
    // The vector's order decides the order in which the controller first exits the modes, hence
    // A.exit before B.exit in the trace.
    return root.AddComponent<GameModeController>(std::vector<engine::Ref<GameMode>>{&a, &b});
  }

  engine::Scene scene;
  std::vector<std::string> trace;
};

}  // namespace

TEST_F(ModesTest, DuplicateSingletonIsDestroyedInItsCreationStepAndNeverAwakes) {
  LogCapture log;
  engine::Object& first = scene.CreateObject("first");
  Service& s1 = first.AddComponent<Service>();
  engine::Object& second = scene.CreateObject("second");
  Service& s2 = second.AddComponent<Service>();
  EXPECT_EQ(Service::Instance(), &s1);
  EXPECT_EQ(s1.awakes, 1);
  // Reading s2 relies on the duplicate's memory outliving its destruction mark, so no flush or
  // frame may come between its creation and this line.
  EXPECT_EQ(s2.awakes, 0);
  EXPECT_TRUE(second.IsDestroyed());
  EXPECT_FALSE(first.IsDestroyed());
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(ModesTest, LookupBeforeCreationLogsEveryDuplicateAndUsesTheFirst) {
  LogCapture log;
  // Inside a template recipe, components are created (Awake) only once the tree is built,
  // so a lookup from the recipe sees both uncreated instances.
  Service* found = nullptr;
  // A Ref and not a raw pointer, because it has to read as null once the duplicate's object is
  // destroyed.
  engine::Ref<engine::Object> beta;
  engine::Recipe recipe = [&](engine::Object& root, const nlohmann::json&) {
    scene.CreateObject("Alpha", &root).AddComponent<Service>();
    beta = &scene.CreateObject("Beta", &root);
    beta->AddComponent<Service>();
    found = Service::Instance();
  };
  scene.Instantiate("services", recipe, nullptr, glm::vec3(0), glm::quat(1, 0, 0, 0), {});
  std::vector<std::string> expected{"There are more than one instances of singleton: (anonymous namespace)::Service",
                                    "1: Alpha", "2: Beta"};
  EXPECT_EQ(log.lines, expected);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetObject().Name(), "Alpha");
  // Creation then keeps the first (its OnAwake runs once) and removes the second.
  EXPECT_EQ(found->awakes, 1);
  EXPECT_FALSE(beta) << "the duplicate's object is destroyed";
  EXPECT_EQ(Service::Instance(), found);
}

TEST_F(ModesTest, LookupFindsTheInstanceInAnOlderSceneWhileANewerOneIsAlive) {
  // The channel bridge's loading scene and the main scene are alive together; a lookup from
  // the older one must not search only the newest.
  LogCapture log;
  // Created after the fixture's scene, so it is the newest one during the lookup. Its only object
  // holds no Service and cannot satisfy the search.
  engine::Scene later;
  later.CreateObject("unrelated");
  Service* found = nullptr;
  engine::Recipe recipe = [&](engine::Object& root, const nlohmann::json&) {
    scene.CreateObject("InOlderScene", &root).AddComponent<Service>();
    found = Service::Instance();
  };
  scene.Instantiate("services", recipe, nullptr, glm::vec3(0), glm::quat(1, 0, 0, 0), {});
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetObject().Name(), "InOlderScene");
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(ModesTest, MissingSingletonLogsAndGivesNull) {
  LogCapture log;
  // A miss gives null and a log line; the lookup does not create an instance on demand.
  EXPECT_EQ(Service::Instance(), nullptr);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Can't find any instance of singleton (anonymous namespace)::Service"}));
}

TEST_F(ModesTest, DestroyedSingletonIsNoLongerRegistered) {
  engine::Object& o = scene.CreateObject("svc");
  o.AddComponent<Service>();
  scene.Destroy(&o);
  // Destruction is carried out before svc2 is made. If the old instance were still registered, the
  // new one would count as a duplicate and never awake.
  scene.FlushDestroyed();
  Service& again = scene.CreateObject("svc2").AddComponent<Service>();
  EXPECT_EQ(Service::Instance(), &again);
  EXPECT_EQ(again.awakes, 1);
}

TEST_F(ModesTest, InitExitsEveryModeAndGoToEntersBeforeExiting) {
  engine::Object& root = scene.CreateObject("root");
  GameModeController& c = MakeController(root);
  EXPECT_EQ(trace, (std::vector<std::string>{"A.exit", "B.exit"}));
  EXPECT_FALSE(root.Find("modeA")->ActiveSelf());
  EXPECT_FALSE(root.Find("modeB")->ActiveSelf());
  c.Init();  // once only
  trace.clear();

  c.GoTo<ModeA>();
  c.GoTo<ModeA>();
  c.GoTo<ModeB>();
  c.GoTo<GameMode>();  // not registered: ignored
  // The first GoTo has no current mode to exit, so it leaves A.enter alone. The second targets the
  // current mode and becomes a reset, with neither exit nor enter. The third enters B while A has
  // not been exited yet, so B's OnEnter must not assume that A is finished. The fourth leaves no
  // entry.
  EXPECT_EQ(trace, (std::vector<std::string>{"A.enter", "A.reset", "B.enter", "A.exit"}));
  EXPECT_TRUE(root.Find("modeB")->ActiveSelf());
  EXPECT_FALSE(root.Find("modeA")->ActiveSelf());

  ModeB* b = nullptr;
  ModeA* a = nullptr;
  EXPECT_TRUE(c.TryGetCurrentGameMode(b));
  EXPECT_EQ(b, &c.GetGameMode<ModeB>());
  EXPECT_FALSE(c.TryGetCurrentGameMode(a));
  EXPECT_EQ(a, nullptr);
}

TEST_F(ModesTest, DuplicateModeTypeIsReportedAndSkipped) {
  LogCapture log;
  engine::Object& root = scene.CreateObject("root");
  ModeA& a1 = scene.CreateObject("a1", &root).AddComponent<ModeA>();
  ModeA& a2 = scene.CreateObject("a2", &root).AddComponent<ModeA>();
  GameModeController& c = root.AddComponent<GameModeController>(std::vector<engine::Ref<GameMode>>{&a1, &a2});
  EXPECT_TRUE(log.Contains("two game modes of type"));
  EXPECT_EQ(&c.GetGameMode<ModeA>(), &a1);
}

TEST_F(ModesTest, UniqueAutoListenerIsAddedOnceAndAllAreDroppedOnExit) {
  engine::Object& root = scene.CreateObject("root");
  GameModeController& c = MakeController(root);
  c.GoTo<ModeA>();
  ModeA& mode = c.GetGameMode<ModeA>();
  Button& next = scene.CreateObject("next").AddComponent<Button>();
  Button& retry = scene.CreateObject("retry").AddComponent<Button>();
  Clicks& clicks = scene.CreateObject("clicks").AddComponent<Clicks>();

  // Showing the panel twice: one listener.
  mode.AddUniqueAutoEventListener(next.onClick, &clicks, &Clicks::OnClicked);
  mode.AddUniqueAutoEventListener(next.onClick, &clicks, &Clicks::OnClicked);
  // The same handler on another event is another pair.
  mode.AddUniqueAutoEventListener(retry.onClick, &clicks, &Clicks::OnClicked);
  next.onClick.Invoke();
  EXPECT_EQ(clicks.n, 1);
  // Three calls leave two handlers: the second call repeated the pair of next.onClick and
  // OnClicked and added nothing.
  EXPECT_EQ(mode.AutoEventHandlers().size(), 2u);

  // Leaving A drops its listeners on both events, so the two invokes below leave the count at 1.
  c.GoTo<ModeB>();  // exits A
  next.onClick.Invoke();
  retry.onClick.Invoke();
  EXPECT_EQ(clicks.n, 1);
  EXPECT_TRUE(mode.AutoEventHandlers().empty());
}

/*
 * Checks the scene's objects and components: the order of lifecycle hooks, handles, active flags,
 * lookups, transforms and changes made while the scene is busy. Probes write each hook call to one
 * shared list, which is emptied before each test and compared with the expected order. Destroying
 * takes two steps, a mark that takes effect at once and a flush that runs the last hooks. A frame
 * flushes by itself, while tests that run no frame call FlushDestroyed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/gtc/epsilon.hpp>
#include <nlohmann/json.hpp>

#include "engine/routine/routine.h"
#include "engine/scene/scene.h"

using namespace engine;

namespace {
std::vector<std::string> g_events;

// Logs each hook under its tag. Probes on different objects share the list, so it also shows the
// order between objects.
struct Probe : Component {
  std::string tag;
  explicit Probe(std::string t) : tag(std::move(t)) {}
  void Awake() override { g_events.push_back(tag + ":Awake"); }
  void OnEnable() override { g_events.push_back(tag + ":OnEnable"); }
  void Start() override { g_events.push_back(tag + ":Start"); }
  void Update() override { g_events.push_back(tag + ":Update"); }
  void LateUpdate() override { g_events.push_back(tag + ":LateUpdate"); }
  void OnDisable() override { g_events.push_back(tag + ":OnDisable"); }
  void OnDestroy() override { g_events.push_back(tag + ":OnDestroy"); }
};

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override { g_events.clear(); }
  Scene scene;
};

// Compares each axis on its own with an absolute margin of 0.0001, which leaves room for rounding
// in rotations.
bool Near(const glm::vec3& a, const glm::vec3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }
}  // namespace

TEST_F(SceneTest, LifecycleRunsInItsWrittenOrder) {
  Object& o = scene.CreateObject("a");
  o.AddComponent<Probe>("a");
  // Both hooks run inside AddComponent, before any frame. Start has to wait for one.
  EXPECT_EQ(g_events, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
  scene.Frame(0.016f);
  EXPECT_EQ(g_events, (std::vector<std::string>{"a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:LateUpdate"}));
  g_events.clear();
  scene.Destroy(&o);
  EXPECT_TRUE(g_events.empty()) << "destroy is deferred to the end of the frame";
  scene.FlushDestroyed();
  EXPECT_EQ(g_events, (std::vector<std::string>{"a:OnDisable", "a:OnDestroy"}));
}

TEST_F(SceneTest, InstantiateAwakesParentsBeforeChildrenAndDestroysChildrenFirst) {
  // The object is named child but its probe takes the tag from the arguments, here kid, which is
  // why the events say kid and Find below asks for child.
  Recipe recipe = [](Object& root, const nlohmann::json& args) {
    root.AddComponent<Probe>("root");
    Object& child = root.GetScene().CreateObject("child", &root);
    child.AddComponent<Probe>(args.value("tag", std::string("child")));
  };
  Object& r = scene.Instantiate("thing", recipe, nullptr, glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0),
                                nlohmann::json{{"tag", "kid"}});
  EXPECT_EQ(g_events, (std::vector<std::string>{"root:Awake", "root:OnEnable", "kid:Awake", "kid:OnEnable"}));
  // The child has no offset of its own, so it sits where the root was placed.
  EXPECT_TRUE(Near(r.Find("child")->Position(), {1, 2, 3}));
  g_events.clear();
  scene.Destroy(&r);
  scene.FlushDestroyed();
  // Disabling goes from the parent down, and only then does destroying go from the child up, so a
  // parent's OnDestroy comes after its child's.
  EXPECT_EQ(g_events,
            (std::vector<std::string>{"root:OnDisable", "kid:OnDisable", "kid:OnDestroy", "root:OnDestroy"}));
}

TEST_F(SceneTest, HandlesGoNullOnDestroyAndSlotsAreNotConfused) {
  Object& a = scene.CreateObject("a");
  Probe& p = a.AddComponent<Probe>("a");
  Ref<Object> ra(&a);
  Ref<Probe> rp(&p);
  // A handle to a derived component converts to one of its base and must go null with it.
  Ref<Component> rc = rp;
  scene.Destroy(&a);
  EXPECT_FALSE(ra) << "a marked object resolves to null at once";
  EXPECT_FALSE(rc);
  scene.FlushDestroyed();
  Object& b = scene.CreateObject("b");  // likely reuses the freed slot
  // A handle that went by the slot alone would now find the new object.
  EXPECT_FALSE(ra);
  EXPECT_EQ(Ref<Object>(&b).Get(), &b);
}

TEST_F(SceneTest, DestroyDuringUpdateSkipsLaterCallbacksThatFrame) {
  struct Killer : Component {
    Ref<Object> victim;
    void Update() override { GetScene().Destroy(victim.Get()); }
  };
  // Created before the victim, so its component updates first.
  Object& k = scene.CreateObject("k");
  Object& v = scene.CreateObject("v");
  k.AddComponent<Killer>().victim = &v;
  v.AddComponent<Probe>("v");
  scene.Frame(0.016f);  // Start of both, then killer's Update destroys v before its Update
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "v:Update"), 0);
  // The frame flushes at its end, so OnDestroy has run without a call to FlushDestroyed.
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "v:OnDestroy"), 1);
  EXPECT_EQ(scene.FindObject("v"), nullptr);
}

TEST_F(SceneTest, InactiveObjectsDeferAwakeAndToggleEnable) {
  Object& parent = scene.CreateObject("p");
  Object& child = scene.CreateObject("c", &parent);
  parent.SetActive(false);
  // An object counts as active only if its parents are too. Its own flag is left alone, so it
  // comes back when the parent does.
  EXPECT_FALSE(child.ActiveInHierarchy());
  EXPECT_TRUE(child.ActiveSelf());
  child.AddComponent<Probe>("c");
  EXPECT_TRUE(g_events.empty()) << "Awake waits until the object is active";
  parent.SetActive(true);
  EXPECT_EQ(g_events, (std::vector<std::string>{"c:Awake", "c:OnEnable"}));
  g_events.clear();
  parent.SetActive(false);
  EXPECT_EQ(g_events, (std::vector<std::string>{"c:OnDisable"}));
  scene.Frame(0.016f);
  // The one event is the OnDisable from above. Start has not run either, since the component had
  // no active frame.
  EXPECT_EQ(g_events.size(), 1u) << "no Update while inactive";
}

TEST_F(SceneTest, ComponentLookupsFollowDepthFirstOrderAndActiveFlags) {
  Object& root = scene.CreateObject("root");
  Object& a = scene.CreateObject("a", &root);
  Object& a1 = scene.CreateObject("a1", &a);
  Object& b = scene.CreateObject("b", &root);
  auto& pa1 = a1.AddComponent<Probe>("a1");
  auto& pb = b.AddComponent<Probe>("b");
  // a1 lies deeper than b but is reached first, because everything under a is searched before b.
  EXPECT_EQ(root.GetComponentInChildren<Probe>(), &pa1);
  a.SetActive(false);
  EXPECT_EQ(root.GetComponentInChildren<Probe>(), &pb);
  EXPECT_EQ(root.GetComponentInChildren<Probe>(true), &pa1);
  EXPECT_EQ(root.GetComponentsInChildren<Probe>(true).size(), 2u);
  // The upward search begins with the object itself, and it finds the probe although a is still
  // inactive.
  EXPECT_EQ(a1.GetComponentInParent<Probe>(), &pa1);
  EXPECT_EQ(root.Find("a/a1"), &a1);
}

TEST_F(SceneTest, ParentingKeepsOrResetsWorldPose) {
  Object& p = scene.CreateObject("p");
  p.SetLocalPosition({10, 0, 0});
  p.SetLocalEulerAngles({0, 90, 0});
  p.SetLocalScale({2, 2, 2});
  Object& c = scene.CreateObject("c");
  c.SetLocalPosition({1, 2, 3});
  // True keeps the world pose, so the local values are worked out anew.
  c.SetParent(&p, true);
  EXPECT_TRUE(Near(c.Position(), {1, 2, 3}));
  Object& d = scene.CreateObject("d");
  d.SetLocalPosition({0, 0, 1});
  // False keeps the local values, so d moves in the world: (0, 0, 1) doubled is (0, 0, 2), turned
  // is (2, 0, 0), and with the parent's position added is (12, 0, 0).
  d.SetParent(&p, false);
  // Forward of a parent turned 90 degrees about y is +x; scale 2 doubles the offset.
  EXPECT_TRUE(Near(d.Position(), {12, 0, 0}));
  EXPECT_TRUE(Near(p.Forward(), {1, 0, 0}));
  EXPECT_TRUE(Near(p.InverseTransformPoint(d.Position()), {0, 0, 1}));
  // A direction is turned but neither moved nor scaled, or this would be (2, 0, 0).
  EXPECT_TRUE(Near(p.TransformDirection({0, 0, 1}), {1, 0, 0}));
}

TEST_F(SceneTest, EulerAnglesRoundTripAndLookAtPointsForward) {
  for (glm::vec3 e : {glm::vec3(10, 20, 30), glm::vec3(350, 90.5f, 0), glm::vec3(0, 180, 45)}) {
    glm::vec3 back = QuatToEuler(EulerToQuat(e));
    glm::quat q1 = EulerToQuat(e), q2 = EulerToQuat(back);
    // Different angles can describe the same rotation, so the rotations are compared and not the
    // angles. The sign is dropped because q and -q are the same rotation.
    EXPECT_GT(std::abs(glm::dot(q1, q2)), 0.9999f);
  }
  Object& o = scene.CreateObject("o");
  o.LookAt({0, 0, -5});
  EXPECT_TRUE(Near(o.Forward(), {0, 0, -1}));
  EXPECT_TRUE(Near(o.Up(), {0, 1, 0}));
}

TEST_F(SceneTest, ChangingTheTreeDuringAWalkIsAsserted) {
  Object& root = scene.CreateObject("root");
  scene.CreateObject("a", &root);
  // The walk runs in a child process, which the assertion ends, so the test run itself goes on.
  EXPECT_DEATH(root.WalkPreOrder(false,
                                 [&](const Object&) {
                                   scene.CreateObject("x", &root);
                                   return true;
                                 }),
               "tree changed while it was being walked");
}

TEST_F(SceneTest, FlushingDestroyedThingsInsideAFrameIsAsserted) {
  // Flushing from an update would compact the component list the frame is walking by index.
  struct Flusher : Component {
    // Destroying only marks the object and is allowed here. It is the flush on the next line that
    // must assert.
    void Update() override {
      GetScene().Destroy(&GetObject());
      GetScene().FlushDestroyed();
    }
  };
  scene.CreateObject("a").AddComponent<Flusher>();
  scene.CreateObject("b").AddComponent<Probe>("b");
  EXPECT_DEATH(scene.Frame(0.016f), "FlushDestroyed inside a frame");
}

TEST_F(SceneTest, SystemsMayAddAndRemoveSystemsWhileCalled) {
  struct Counting : SceneSystem {
    int inputs = 0;
    void OnInput() override { ++inputs; }
  };
  // Owns the systems it makes, while the scene is given plain pointers to them. It changes the
  // scene's list twice during its own call, by making it grow and by taking itself out.
  struct Spawner : SceneSystem {
    Scene* scene = nullptr;
    std::vector<std::unique_ptr<Counting>> made;
    void OnInput() override {
      // Enough additions to force the system list to grow.
      for (int i = 0; i < 16; ++i) {
        made.push_back(std::make_unique<Counting>());
        scene->AddSystem(made.back().get());
      }
      scene->RemoveSystem(this);
    }
  };
  Spawner spawner;
  spawner.scene = &scene;
  scene.AddSystem(&spawner);
  scene.Frame(0.016f);
  scene.Frame(0.016f);
  ASSERT_EQ(spawner.made.size(), 16u) << "the spawner ran once and removed itself";
  // At least one and not exactly two, so it stays open whether a system added during the input
  // pass is called in that same frame.
  for (auto& c : spawner.made) EXPECT_GE(c->inputs, 1);
  // The scene belongs to the fixture and outlives the spawner, so the systems must leave its list
  // before they are freed.
  for (auto& c : spawner.made) scene.RemoveSystem(c.get());
}

TEST_F(SceneTest, ReparentingUnderAMirroredParentKeepsTheWorldScale) {
  Object& p = scene.CreateObject("p");
  p.SetLocalScale({-2, 1, 1});
  Object& c = scene.CreateObject("c");
  c.SetLocalScale({3, 3, 3});
  c.SetParent(&p, true);
  // 3 divided by the parent's -2 is -1.5. The minus sign has to be kept, as -1.5 times -2 gives
  // the world scale of 3 again.
  EXPECT_TRUE(Near(c.LocalScale(), {-1.5f, 3, 3}));
  EXPECT_TRUE(Near(c.LossyScale(), {3, 3, 3}));
}

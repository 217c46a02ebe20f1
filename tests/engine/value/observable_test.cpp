/*
 * Pins down how listeners of an Observable or Event are added, called, skipped and removed.
 * Fixture tests build listener components that write tagged lines to one shared log, so comparing
 * a single vector checks who ran, with what value and in what order. Receivers outside a scene
 * collect plain values instead. The later tests turn to Handler equality, which removal depends
 * on, to Connection tokens, whose lifetime decides how long a handler stays, and to the refusal of
 * null receivers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/scene.h"
#include "engine/value/observable.h"

using namespace engine;

namespace {

// The log pointer starts null and each handler writes through it, so a Listener must come from
// Make before it is registered. The suffix in the tag tells which handler ran.
struct Listener : Component {
  std::vector<std::string>* log = nullptr;
  std::string tag;
  void OnValue(const int& v) { log->push_back(tag + ":" + std::to_string(v)); }
  void OnOther(const int& v) { log->push_back(tag + "/other:" + std::to_string(v)); }
  void OnByValue(int v) { log->push_back(tag + "/byvalue:" + std::to_string(v)); }
};

// A receiver that is not a scene entity.
struct Plain {
  std::vector<int> got;
  void On(const int& v) { got.push_back(v); }
  void OnByValue(int v) { got.push_back(v); }
};

class ObservableTest : public ::testing::Test {
 protected:
  // The tag names both the scene object and its lines in the log. The scene owns the listener; the
  // reference is good only until its object is deleted.
  Listener& Make(const std::string& tag) {
    Listener& l = scene.CreateObject(tag).AddComponent<Listener>();
    l.log = &log;
    l.tag = tag;
    return l;
  }
  Scene scene;
  std::vector<std::string> log;
  // Declared last, so it is destroyed first, while the log and the scene's listeners still exist.
  Observable<int> value{0};
};

}  // namespace

TEST_F(ObservableTest, SetIsSilentAndSetAndInvokeCallsEveryListenerEvenForTheSameValue) {
  Listener& a = Make("a");
  value.AddListener(&a, &Listener::OnValue);
  value.Set(3);
  EXPECT_EQ(value.Value(), 3);
  EXPECT_TRUE(log.empty());
  // The value is already 3, yet both calls reach the listener: nothing compares the new value with
  // the old one.
  value.SetAndInvoke(3);
  value.SetAndInvoke(3);
  EXPECT_EQ(log, (std::vector<std::string>{"a:3", "a:3"}));
}

TEST_F(ObservableTest, ListenersRunInOrderOfAddingAndDuplicatesRegisterTwice) {
  Listener& a = Make("a");
  Listener& b = Make("b");
  value.AddListener(&b, &Listener::OnValue);
  value.AddListener(&a, &Listener::OnValue);
  value.AddListener(&b, &Listener::OnValue);
  // A method taking int by value is accepted for a const int& observable, and is a listener of its
  // own beside OnValue on the same receiver.
  value.AddListener(&a, &Listener::OnByValue);
  value.SetAndInvoke(1);
  EXPECT_EQ(log, (std::vector<std::string>{"b:1", "a:1", "b:1", "a/byvalue:1"}));
}

TEST_F(ObservableTest, RemovalMatchesReceiverAndHandlerAndRemovesEveryRegistration) {
  Listener& a = Make("a");
  Listener& b = Make("b");
  value.AddListener(&a, &Listener::OnValue);
  value.AddListener(&a, &Listener::OnValue);
  value.AddListener(&a, &Listener::OnOther);
  value.AddListener(&b, &Listener::OnValue);
  // A freshly made handler for the same pair removes both registrations, and only those.
  value.RemoveListener(Handler<const int&>::Member(&a, &Listener::OnValue));
  // Never added: harmless.
  value.RemoveListener(&b, &Listener::OnOther);
  Plain stranger;
  value.RemoveListener(&stranger, &Plain::On);
  value.SetAndInvoke(7);
  EXPECT_EQ(log, (std::vector<std::string>{"a/other:7", "b:7"}));
}

TEST_F(ObservableTest, DestroyedReceiversAreSkippedWithoutBeingRemoved) {
  // Models a level rebuild: the old player's listener is never removed.
  Listener& oldPlayer = Make("old");
  value.AddListener(&oldPlayer, &Listener::OnValue);
  scene.Destroy(&oldPlayer.GetObject());
  value.SetAndInvoke(1);  // marked but not yet deleted: already skipped
  scene.FlushDestroyed();
  Listener& newPlayer = Make("new");  // may reuse the freed handle slot
  value.AddListener(&newPlayer, &Listener::OnValue);
  value.SetAndInvoke(2);
  EXPECT_EQ(log, (std::vector<std::string>{"new:2"}));
  // Two listeners were added and none removed, but the one whose receiver is gone does not count.
  EXPECT_EQ(value.ListenerCount(), 1u);
}

TEST_F(ObservableTest, KeyedAndFreeFunctionListenersAreRemovedByTheirKey) {
  // Static because a member function of a local struct cannot use the test's automatic variables.
  // It is cleared first since it outlives the test and would keep values if the test ran again in
  // one process.
  static std::vector<int> freeCalls;
  freeCalls.clear();
  struct Free {
    static void On(const int& v) { freeCalls.push_back(v); }
  };
  int keyA = 0, keyB = 0;
  std::vector<int> a, b;
  value.AddListener(Handler<const int&>::Keyed(&keyA, [&](const int& v) { a.push_back(v); }));
  value.AddListener(Handler<const int&>::Keyed(&keyB, [&](const int& v) { b.push_back(v); }));
  value.AddListener(Handler<const int&>::Function(&Free::On));
  value.SetAndInvoke(1);
  // The callable passed on removal does not matter, only the key.
  value.RemoveListener(Handler<const int&>::Keyed(&keyA, nullptr));
  value.RemoveListener(Handler<const int&>::Function(&Free::On));
  value.SetAndInvoke(2);
  EXPECT_EQ(a, (std::vector<int>{1}));
  EXPECT_EQ(b, (std::vector<int>{1, 2}));
  EXPECT_EQ(freeCalls, (std::vector<int>{1}));
}

TEST_F(ObservableTest, KeyedListenerOfADestroyedReceiverIsSkipped) {
  Listener& a = Make("a");
  int key = 0;
  int calls = 0;
  // This form takes a receiver besides the key. The key identifies the listener for removal, while
  // the receiver ties the lambda to a component's life, although the lambda itself never touches
  // that component.
  value.AddListener(Handler<const int&>::Keyed(&a, &key, [&](const int&) { ++calls; }));
  value.SetAndInvoke(1);
  scene.Destroy(&a);
  value.SetAndInvoke(2);
  EXPECT_EQ(calls, 1);
}

TEST_F(ObservableTest, NestedSetAndInvokeRunsAtOnceAndOuterListenersKeepTheirValue) {
  Plain later;
  int key = 0;
  std::vector<std::string> order;
  value.AddListener(Handler<const int&>::Keyed(&key, [&](const int& v) {
    order.push_back("first:" + std::to_string(v));
    // The check for 1 ends the recursion: the inner call passes 2 and sets nothing further.
    if (v == 1) value.SetAndInvoke(2);
  }));
  value.AddListener(&later, &Plain::On);
  value.SetAndInvoke(1);
  EXPECT_EQ(order, (std::vector<std::string>{"first:1", "first:2"}));
  // The inner call ran the second listener with 2 before the outer call reached it with 1.
  EXPECT_EQ(later.got, (std::vector<int>{2, 1}));
  // The inner call stored its value last, and the outer one does not put 1 back when it goes on.
  EXPECT_EQ(value.Value(), 2);
}

TEST_F(ObservableTest, ListenersChangingTheListDuringACall) {
  Plain p, q, added;
  int selfKey = 0, adderKey = 0;
  // Removes itself and q while being called; adds another that waits for the next call.
  value.AddListener(Handler<const int&>::Keyed(&selfKey, [&](const int&) {
    // The lambda removes itself and then still uses its captures on the next line, so the list
    // must keep a running callable alive until it returns.
    value.RemoveListener(Handler<const int&>::Keyed(&selfKey, nullptr));
    value.RemoveListener(&q, &Plain::On);
  }));
  value.AddListener(Handler<const int&>::Keyed(&adderKey, [&](const int& v) {
    // Adds only on the first call. Without the check the call with 2 would add 64 more while the
    // list is being walked.
    if (v == 1)
      for (int i = 0; i < 64; ++i) value.AddListener(&added, &Plain::On);  // forces the list to grow
  }));
  value.AddListener(&q, &Plain::On);
  value.AddListener(&p, &Plain::On);
  value.SetAndInvoke(1);
  EXPECT_TRUE(q.got.empty()) << "removed before its turn";
  EXPECT_EQ(p.got, (std::vector<int>{1}));
  EXPECT_TRUE(added.got.empty()) << "added during the call: waits for the next one";
  value.SetAndInvoke(2);
  EXPECT_EQ(p.got, (std::vector<int>{1, 2}));
  // One Plain registered 64 times gets 64 calls, all with 2.
  EXPECT_EQ(added.got.size(), 64u);
}

TEST_F(ObservableTest, ListenerListIsCreatedOnlyByListenerOperations) {
  // One observable for each operation, since a list once made would hide whether the next
  // operation makes one too. SetAndInvoke and RemoveListener make it even with no listener to call
  // or remove.
  Observable<int> a, b, c, d;
  a.Set(1);
  EXPECT_FALSE(a.HasListenerList());
  b.SetAndInvoke(1);
  Plain p;
  c.RemoveListener(&p, &Plain::On);
  d.AddListener(&p, &Plain::On);
  EXPECT_TRUE(b.HasListenerList() && c.HasListenerList() && d.HasListenerList());
}

TEST(HandlerTest, EqualityNeedsTheSameReceiverAndMethod) {
  struct A {
    virtual ~A() = default;
    virtual void V(const int&) {}
    virtual void W(const int&) {}
    void On(const int&) {}
  };
  A a, other;
  using H = Handler<const int&>;
  EXPECT_TRUE(H::Member(&a, &A::V) == H::Member(&a, &A::V));
  EXPECT_FALSE(H::Member(&a, &A::V) == H::Member(&a, &A::W)) << "virtual methods differ by slot";
  EXPECT_FALSE(H::Member(&a, &A::V) == H::Member(&a, &A::On));
  EXPECT_FALSE(H::Member(&a, &A::V) == H::Member(&other, &A::V));
}

TEST(ConnectionTest, DroppingOrMovingTheTokenDecidesHowLongAHandlerStays) {
  Event<int> event;
  std::vector<std::string> heard;
  Connection a = event.Listeners().Connect([&](int v) { heard.push_back("a" + std::to_string(v)); });
  {
    Connection b = event.Listeners().Connect([&](int v) { heard.push_back("b" + std::to_string(v)); });
    event.Invoke(1);
  }  // b dropped here
  event.Invoke(2);
  // The registration passes to the new token without a gap, so event 3 is still heard as "a3".
  Connection moved = std::move(a);
  EXPECT_FALSE(a) << "a moved-from token holds nothing";
  EXPECT_TRUE(moved);
  event.Invoke(3);
  moved = Connection();  // assigning over a token disconnects what it held
  event.Invoke(4);
  EXPECT_EQ(heard, (std::vector<std::string>{"a1", "b1", "a2", "a3"}));
  EXPECT_EQ(event.ListenerCount(), 0u);
}

TEST(ConnectionTest, ATokenThatOutlivesItsEventDoesNothing) {
  Connection kept;
  {
    Event<> event;
    kept = event.Listeners().Connect([] {});
    EXPECT_TRUE(kept);
  }
  // The token turns empty by itself when the event dies, though nobody disconnected it.
  EXPECT_FALSE(kept);
  kept.Disconnect();  // harmless
}

TEST(ConnectionTest, DisconnectRemovesOnlyItsOwnRegistration) {
  // The same receiver and method connected twice and added once: each token is its own.
  Observable<int> value{0};
  Plain p;
  Connection first = value.Connect([&](const int& v) { p.got.push_back(v * 10); });
  Connection second = value.Connect([&](const int& v) { p.got.push_back(v * 100); });
  value.AddListener(&p, &Plain::On);
  first.Disconnect();
  value.SetAndInvoke(1);
  // With the value 1, the dropped first handler would have given 10. The second gives 1 * 100 and
  // the plain listener 1, in order of adding.
  EXPECT_EQ(p.got, (std::vector<int>{100, 1}));
}

TEST(ObservableDeathTest, NullReceiverIsRefusedAtTheCallNamingTheValue) {
  // Overrides Name so the message can say which value was misused.
  struct Wealth : Observable<int> {
    std::string_view Name() const override { return "wealth"; }
  };
  Wealth wealth;
  Listener* nobody = nullptr;
  // EXPECT_DEATH runs the statement in a child process and matches its error output, so wealth
  // here is left unchanged and can be used for the next check.
  EXPECT_DEATH(wealth.AddListener(nobody, &Listener::OnValue), "AddListener on wealth was given a null receiver");
  // A ready-made handler with a null receiver is refused too. The value's name in the message
  // shows that AddListener stops it, as Member is not told that name.
  EXPECT_DEATH(wealth.AddListener(Handler<const int&>::Member(nobody, &Listener::OnValue)), "wealth");
  Event<int> plain;
  Plain* none = nullptr;
  EXPECT_DEATH(plain.AddListener(none, &Plain::OnByValue), "null receiver");
}

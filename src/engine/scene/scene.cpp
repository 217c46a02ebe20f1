/*
 * Runs a scene: it builds object trees, takes each frame through its phases and deletes what was
 * destroyed. The tree owns the components while the update and start lists hold raw pointers to
 * them, so destruction has two steps: Destroy marks and queues, and DeleteDestroyed purges the
 * lists before it frees anything. Awake, OnEnable and OnDisable go through small functions guarded
 * by flags on the component, which keeps enabling and disabling paired. Recipes registered by name
 * feed Instantiate, which holds back Awake until the outermost build is done.
 */
#include "engine/scene/scene.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/log/log.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"

namespace engine {
namespace {
// A function-local static is built on first use, so registration also works during static
// initialisation. std::less<> lets Find look up a string_view without building a string.
std::map<std::string, Recipe, std::less<>>& RecipeMap() {
  static std::map<std::string, Recipe, std::less<>> m;
  return m;
}
std::vector<Scene*>& SceneStack() {
  static std::vector<Scene*> s;
  return s;
}
const nlohmann::json& EmptyArgs() {
  static const nlohmann::json empty = nlohmann::json::object();
  return empty;
}
}  // namespace

// Registering a name again replaces its recipe.
void Templates::Register(std::string name, Recipe recipe) { RecipeMap()[std::move(name)] = std::move(recipe); }
const Recipe* Templates::Find(std::string_view name) {
  auto& m = RecipeMap();
  auto it = m.find(name);
  // Map nodes do not move, so the pointer stays valid when other names are registered later.
  return it == m.end() ? nullptr : &it->second;
}
std::vector<std::string> Templates::Names() {
  std::vector<std::string> out;
  for (auto& [k, v] : RecipeMap()) out.push_back(k);
  return out;
}

const std::vector<Scene*>& Scene::Live() { return SceneStack(); }

Scene::Scene()
    : routines_(std::make_unique<RoutineScheduler>(*this)), tweens_(std::make_unique<TweenRunner>(*this)) {
  SceneStack().push_back(this);
}

Scene::~Scene() {
  // Destroy marks and queues without touching roots_, so iterating it here is fine; the flush then
  // runs the callbacks and deletes.
  for (auto& r : roots_) Destroy(r.get());
  FlushDestroyed();
  // Released after the flush, which still calls routines_->StopOwnedBy for the components it
  // removes.
  tweens_.reset();
  routines_.reset();
  std::erase(SceneStack(), this);
}

Object& Scene::CreateObject(std::string name, Object* parent) {
  AssertNotWalking();
  // Object's constructor is private and Scene is its friend, so make_unique could not call it.
  auto o = std::unique_ptr<Object>(new Object(*this, std::move(name)));
  Object& ref = *o;
  if (parent) {
    BR_ASSERT(!parent->IsDestroyed(), "CreateObject under a destroyed parent; check the parent handle first");
    o->parent_ = parent;
    // A new object's own flag is on, so its effective state equals the parent's. It has no
    // components yet, hence no callbacks are due.
    o->activeInHierarchy_ = parent->activeInHierarchy_;
    parent->children_.push_back(std::move(o));
  } else {
    roots_.push_back(std::move(o));
  }
  return ref;
}

Object& Scene::Instantiate(std::string_view name, const Recipe& recipe, Object* parent, const glm::vec3& position,
                           const glm::quat& rotation, const nlohmann::json& args) {
  // A counter rather than a flag, because a recipe may instantiate further templates: an inner
  // call drops it from 2 to 1 and skips AwakeTree, and the outermost call wakes the tree below its
  // root.
  ++instantiating_;
  Object& root = CreateObject(std::string(name), parent);
  root.SetLocalPose(position, rotation);
  if (parent) {
    // position and rotation are world values, as for any spawned thing.
    root.SetPositionAndRotation(position, rotation);
  }
  recipe(root, args);
  --instantiating_;
  if (!instantiating_) AwakeTree(root);
  return root;
}

Object* Scene::Instantiate(std::string_view templateName, Object* parent, const glm::vec3& position,
                           const glm::quat& rotation) {
  return Instantiate(templateName, parent, position, rotation, EmptyArgs());
}

Object* Scene::Instantiate(std::string_view templateName, Object* parent, const glm::vec3& position,
                           const glm::quat& rotation, const nlohmann::json& args) {
  const Recipe* r = Templates::Find(templateName);
  if (!r) {
    log::Error("Unknown template '{}'", templateName);
    return nullptr;
  }
  return &Instantiate(templateName, *r, parent, position, rotation, args);
}

void Scene::AwakeTree(Object& o) {
  if (o.IsDestroyed() || !o.ActiveInHierarchy()) return;
  // Awake may add components, which wake on the spot now that instantiating_ is 0; the awoken_
  // check keeps this loop from waking them twice, and indexing survives a reallocation of the
  // vector.
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (!c.IsDestroyed() && !c.awoken_) AwakeComponent(c);
  }
  for (size_t i = 0; i < o.children_.size(); ++i) AwakeTree(*o.children_[i]);
}

void Scene::Register(Component* c, ComponentPhases phases) {
  // Serials rise with registration and give RunStarts its creation order.
  c->serial_ = nextSerial_++;
  live_.push_back(c);
  if (phases.update) updaters_.push_back(c);
  if (phases.lateUpdate) lateUpdaters_.push_back(c);
}

void Scene::AwakeComponent(Component& c) {
  // Set before the call, so an activation triggered from inside Awake does not wake the component
  // a second time.
  c.awoken_ = true;
  c.Awake();
  // Awake may have destroyed the component or switched its object off, so both are checked again.
  if (!c.IsDestroyed() && c.object_->ActiveInHierarchy()) ActivateComponent(c);
}

void Scene::ActivateComponent(Component& c) {
  if (c.awoken_ && c.enabled_ && !c.enabledCalled_ && !c.IsDestroyed() && c.object_->ActiveInHierarchy()) {
    // Set before the hook runs: a component that disables itself inside OnEnable then still gets
    // its matching OnDisable.
    c.enabledCalled_ = true;
    // Start happens once in a component's life, so enabling it again later does not queue it.
    if (!c.started_) QueueStart(c);
    c.OnEnable();
  }
}

void Scene::DeactivateComponent(Component& c) {
  if (c.enabledCalled_) {
    // Cleared first, so a nested disable from inside OnDisable does not call the hook again.
    c.enabledCalled_ = false;
    c.OnDisable();
  }
}

void Scene::Destroy(Object* o) {
  if (!o || o->IsDestroyed()) return;
  DestroyRecursive(*o);
  // The root of the destroyed subtree is queued alone. If a child was destroyed earlier in the
  // frame, both are in the queue, and DeleteDestroyed drops the child because it goes with its
  // parent.
  pendingDeleteObjects_.push_back(o);
}

void Scene::DestroyRecursive(Object& o) {
  // Marking takes effect at once: handles to the whole subtree resolve to null from here on,
  // though the memory lives until DeleteDestroyed.
  o.MarkDestroyed();
  for (auto& c : o.components_) c->MarkDestroyed();
  for (auto& ch : o.children_) DestroyRecursive(*ch);
  liveDirty_ = true;
}

void Scene::Destroy(Component* c) {
  if (!c || c->IsDestroyed()) return;
  c->MarkDestroyed();
  pendingDeleteComponents_.push_back(c);
  liveDirty_ = true;
}

void Scene::CallOnDestroyPostOrder(Object& o) {
  for (auto& ch : o.children_) CallOnDestroyPostOrder(*ch);
  // All of the object's components leave the routines and systems before the first of their
  // OnDestroy hooks runs. Components that never awoke get no OnDestroy.
  for (auto& c : o.components_) RemoveFromIndexes(*c);
  for (auto& c : o.components_)
    if (c->awoken_) c->OnDestroy();
}

void Scene::RemoveFromIndexes(Component& c) {
  routines_->StopOwnedBy(c);
  ForEachSystem([&](SceneSystem& s) { s.OnComponentRemoved(c); });
}

void Scene::DeleteObject(Object* o) {
  // OnDisable for everything that was enabled, parents first, then OnDestroy children first.
  std::vector<Object*>& order = deleteOrder_;
  // The buffer is a member, so its capacity is reused from one deletion to the next.
  order.clear();
  struct Collect {
    static void Run(Object& x, std::vector<Object*>& out) {
      out.push_back(&x);
      for (auto& ch : x.children_) Run(*ch, out);
    }
  };
  Collect::Run(*o, order);
  for (Object* x : order)
    for (auto& c : x->components_) DeactivateComponent(*c);
  CallOnDestroyPostOrder(*o);
  auto& list = o->parent_ ? o->parent_->children_ : roots_;
  auto it = std::find_if(list.begin(), list.end(), [o](auto& u) { return u.get() == o; });
  if (it != list.end()) list.erase(it);  // deletes the subtree
}

void Scene::FlushDestroyed() {
  BR_ASSERT(!inFrame_, "FlushDestroyed inside a frame; Destroy is enough, the frame deletes at its end");
  DeleteDestroyed();
}

void Scene::DeleteDestroyed() {
  BR_ASSERT(walkDepth_ == 0, "FlushDestroyed during a tree walk; destruction happens at the end of the frame");
  // Callbacks below may destroy more; loop until nothing is queued.
  while (!pendingDeleteObjects_.empty() || !pendingDeleteComponents_.empty()) {
    // Repeated each round, since callbacks in the previous round may have marked more components
    // that the raw lists still hold.
    CompactLists();
    // Swapped, not moved: both lists keep their buffers for the next frame.
    std::swap(deletingComponents_, pendingDeleteComponents_);
    // After the swap this holds the previous round's pointers, whose targets may be deleted.
    // Callbacks that call Destroy append here and not to the list being iterated, and the outer
    // loop picks them up.
    pendingDeleteComponents_.clear();
    // A component whose object is being deleted too goes with the object.
    std::erase_if(deletingComponents_, [](Component* c) { return c->object_->IsDestroyed(); });
    for (Component* c : deletingComponents_) {
      DeactivateComponent(*c);
      RemoveFromIndexes(*c);
      if (c->awoken_) c->OnDestroy();
      auto& v = c->object_->components_;
      auto it = std::find_if(v.begin(), v.end(), [c](auto& u) { return u.get() == c; });
      if (it != v.end()) v.erase(it);
    }
    std::swap(deletingObjects_, pendingDeleteObjects_);
    pendingDeleteObjects_.clear();
    // Only the topmost destroyed objects are deleted; their subtrees go with them.
    std::erase_if(deletingObjects_, [](Object* o) { return o->parent_ && o->parent_->IsDestroyed(); });
    for (Object* o : deletingObjects_) DeleteObject(o);
  }
  CompactLists();
}

// Drops the destroyed from every list that holds raw component pointers, before they are deleted.
void Scene::CompactLists() {
  if (!liveDirty_) return;
  auto gone = [](Component* c) { return c->IsDestroyed(); };
  std::erase_if(live_, gone);
  std::erase_if(updaters_, gone);
  std::erase_if(lateUpdaters_, gone);
  std::erase_if(starts_, gone);
  liveDirty_ = false;
}

// Searches each root's whole subtree before the next root, so the first match in tree order wins.
// Inactive objects are found too.
Object* Scene::FindObject(std::string_view name) const {
  for (auto& r : roots_) {
    if (r->IsDestroyed()) continue;
    if (r->Name() == name) return r.get();
    if (Object* o = r->FindDeep(name)) return o;
  }
  return nullptr;
}

void Scene::AddSystem(SceneSystem* system) {
  // Adding a system twice has no effect, so it gets each phase call once.
  if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
}
void Scene::RemoveSystem(SceneSystem* system) { std::erase(systems_, system); }

void Scene::QueueStart(Component& c) {
  if (c.startQueued_) return;
  c.startQueued_ = true;
  starts_.push_back(&c);
  startsUnsorted_ = true;
}

// Starts run in creation order, as one pass over the components would run them: one that
// becomes due during the pass starts in it when it comes later in creation order than the
// component starting now, and waits for the next frame when it comes earlier.
void Scene::RunStarts() {
  auto bySerial = [](const Component* a, const Component* b) { return a->serial_ < b->serial_; };
  uint64_t cursor = 0;
  size_t kept = 0;  // due behind the cursor: moved to the front, for the next frame
  for (size_t i = 0; i < starts_.size();) {
    // Entries from i onwards are sorted again whenever a Start queued more. With 5 and 8 queued,
    // if Start of 5 enables 4 and 9, the rest becomes 4, 8, 9: 4 lies behind the cursor and is
    // kept, while 8 and 9 start in this pass.
    if (startsUnsorted_) {
      std::sort(starts_.begin() + static_cast<ptrdiff_t>(i), starts_.end(), bySerial);
      startsUnsorted_ = false;
    }
    Component* c = starts_[i++];
    if (c->serial_ < cursor) {
      // kept stays below i, so this overwrites entries already taken. startQueued_ stays true,
      // which prevents a second entry before the next frame.
      starts_[kept++] = c;
      continue;
    }
    cursor = c->serial_;
    c->startQueued_ = false;
    // Disabled again (or destroyed) before its turn: the next OnEnable queues it again.
    if (c->started_ || !c->awoken_ || !c->IsActiveAndEnabled()) continue;
    // Set before the call, so disabling and enabling again inside Start does not queue another
    // one.
    c->started_ = true;
    c->Start();
  }
  starts_.resize(kept);
  // Kept entries can be out of order: 4 may be kept during Start of 5, and 2 later during Start of
  // 8.
  startsUnsorted_ = kept > 0;
}

void Scene::Frame(float realDelta) {
  BR_ASSERT(!inFrame_, "Scene::Frame called from inside a frame; frames never nest");
  inFrame_ = true;
  // Clocks, sampled once.
  Clock& c = clock_;
  float real = std::max(0.0f, realDelta);
  c.realDeltaTime = real;
  c.realTime += real;
  // The cap applies before the scale: with a cap of 0.1 and timeScale 0.5, a hitch of 2 seconds
  // advances time by 0.05, while realTime gets the full 2. A negative timeScale counts as 0.
  c.deltaTime = std::min(real, c.maxDeltaTime) * std::max(0.0f, c.timeScale);
  c.time += c.deltaTime;
  ++c.frameCount;

  ForEachSystem([](SceneSystem& s) { s.OnInput(); });

  fixedAccumulator_ += c.deltaTime;
  // At most a few steps per frame, so a long hitch cannot spiral.
  int steps = 0;
  // The remainder carries over: with a step of 0.02 and 0.05 accumulated, two steps run and about
  // 0.01 waits for the next frame.
  while (fixedAccumulator_ >= c.fixedDeltaTime && steps < 8) {
    ForEachSystem([&](SceneSystem& s) { s.OnFixedStep(c.fixedDeltaTime); });
    fixedAccumulator_ -= c.fixedDeltaTime;
    ++steps;
  }
  // At the limit the backlog is dropped, so fixed-step time falls behind clock time instead of
  // being caught up later.
  if (steps == 8) fixedAccumulator_ = 0.0;

  // Starts come before updates, so a component that starts here also gets its first Update in this
  // frame. One enabled during an Update waits for the next frame, since Runs needs started_.
  RunStarts();
  // By index up to the count at the start: components added meanwhile run from the next frame.
  for (size_t i = 0, n = updaters_.size(); i < n; ++i)
    if (updaters_[i]->Runs()) updaters_[i]->Update();
  routines_->Tick(false);
  tweens_->Tick();
  ForEachSystem([](SceneSystem& s) { s.OnAnimate(); });
  for (size_t i = 0, n = lateUpdaters_.size(); i < n; ++i)
    if (lateUpdaters_[i]->Runs()) lateUpdaters_[i]->LateUpdate();
  ForEachSystem([](SceneSystem& s) { s.OnCameraRig(); });
  ForEachSystem([](SceneSystem& s) { s.OnRender(); });
  routines_->Tick(true);
  // Deletion comes last, so the raw pointers in the loops above stay valid when a callback
  // destroys something. inFrame_ is still set, so a callback that calls FlushDestroyed hits its
  // assert instead of re-entering the deletion.
  DeleteDestroyed();
  inFrame_ = false;
}

void Scene::RunFrames(int n, float dt) {
  for (int i = 0; i < n; ++i) Frame(dt);
}

void Scene::NotifyApplicationPause(bool paused) {
  // The count is taken first, so components added by a callback are not notified in this round.
  size_t n = live_.size();
  for (size_t i = 0; i < n; ++i)
    if (!live_[i]->IsDestroyed() && live_[i]->awoken_) live_[i]->OnApplicationPause(paused);
}

void Scene::NotifyApplicationQuit() {
  size_t n = live_.size();
  for (size_t i = 0; i < n; ++i)
    if (!live_[i]->IsDestroyed() && live_[i]->awoken_) live_[i]->OnApplicationQuit();
}

size_t Scene::ComponentCount() const {
  size_t n = 0;
  // Leaves out components marked but not yet purged, so the count falls as soon as Destroy is
  // called.
  for (Component* c : live_) n += !c->IsDestroyed();
  return n;
}

void Scene::AssertNotWalking() const {
  BR_ASSERT(walkDepth_ == 0,
            "the object tree changed while it was being walked; collect what to change, then change it after the walk");
}

// Component members that need the scene.
Scene& Component::GetScene() const { return object_->GetScene(); }

// On an inactive object just the flag changes, and OnEnable follows when the object is activated.
// Unlike deactivating the object, disabling a component does not call StopOwnedBy on its routines.
void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (IsDestroyed()) return;
  if (on) object_->GetScene().ActivateComponent(*this);
  else object_->GetScene().DeactivateComponent(*this);
}

bool Component::IsActiveAndEnabled() const {
  // Reads the object's current state, whereas Runs relies on enabledCalled_, which follows the
  // hooks.
  return enabled_ && !IsDestroyed() && object_->ActiveInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine) { return GetScene().Routines().Start(*this, std::move(routine)); }
void Component::StopRoutine(RoutineHandle h) { GetScene().Routines().Stop(h); }
void Component::StopAllRoutines() { GetScene().Routines().StopOwnedBy(*this); }

}  // namespace engine

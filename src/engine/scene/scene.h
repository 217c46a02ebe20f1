// The scene: root objects, templates, the frame loop and deferred destruction.
// Frame order: input, fixed physics steps, Start, Update, routines, tweens, animation, LateUpdate,
// camera rig, render, end-of-frame routines, deferred destroys.
// May include the engine; never game/.
// State: one scene lives for the process in the game; tests make their own. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/time/clock.h"

namespace engine {

class RoutineScheduler;
class TweenRunner;

// A template ("prefab") recipe: builds the object tree under `root` from content parameters.
using Recipe = std::function<void(Object& root, const nlohmann::json& args)>;

// Named recipes, registered once at start-up by the modules that define them.
class Templates {
 public:
  static void Register(std::string name, Recipe recipe);
  static const Recipe* Find(std::string_view name);
  static bool Has(std::string_view name) { return Find(name) != nullptr; }
  static std::vector<std::string> Names();
};

// Hooks for services that run at fixed points of the frame (physics, camera rig, renderer...).
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  virtual void OnInput() {}
  virtual void OnFixedStep(float /*dt*/) {}
  // After Update, routines and tweens, before LateUpdate (animation poses the rigs here).
  virtual void OnAnimate() {}
  virtual void OnCameraRig() {}
  virtual void OnRender() {}
  // Called when a component is about to be deleted (for indexes that hold raw pointers).
  virtual void OnComponentRemoved(Component& /*c*/) {}
};

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Every live scene, oldest first. There is no "current" scene: with a loading scene and the
  // main scene alive at once, code asks the scene its component or routine belongs to.
  static const std::vector<Scene*>& Live();

  Object& CreateObject(std::string name, Object* parent = nullptr);
  // Runs a recipe into a new object named after the template. Awake and OnEnable of the
  // components it adds run after the whole tree is built, parents before children.
  Object& Instantiate(std::string_view name, const Recipe& recipe, Object* parent,
                      const glm::vec3& position, const glm::quat& rotation, const nlohmann::json& args);
  // By template name; logs an error and returns null for an unknown name.
  Object* Instantiate(std::string_view templateName, Object* parent = nullptr,
                      const glm::vec3& position = glm::vec3(0.0f),
                      const glm::quat& rotation = glm::quat(1, 0, 0, 0));
  Object* Instantiate(std::string_view templateName, Object* parent, const glm::vec3& position,
                      const glm::quat& rotation, const nlohmann::json& args);

  // Marks now (no further callbacks, handles resolve to null), deletes at the end of the frame.
  void Destroy(Object* object);
  void Destroy(Component* component);
  // Deletes everything queued for destruction now (the frame does this at its end). Outside a
  // frame only: the frame's update loops index the component list this compacts.
  void FlushDestroyed();

  size_t RootCount() const { return roots_.size(); }
  Object& Root(size_t i) const { return *roots_[i]; }
  Object* FindObject(std::string_view name) const;
  template <class T>
  std::vector<T*> FindAll(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto& r : roots_)
      for (T* t : r->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
  }
  template <class T>
  T* FindFirst(bool includeInactive = false) const {
    for (auto& r : roots_)
      if (T* t = r->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }

  Clock& GetClock() { return clock_; }
  const Clock& GetClock() const { return clock_; }
  RoutineScheduler& Routines() { return *routines_; }
  TweenRunner& Tweens() { return *tweens_; }

  void AddSystem(SceneSystem* system);
  void RemoveSystem(SceneSystem* system);

  // Runs one whole frame; realDelta is the real seconds since the previous frame.
  void Frame(float realDelta);
  // Runs n frames of fixed length (headless play, tests).
  void RunFrames(int n, float dt = 1.0f / 60.0f);
  bool InFrame() const { return inFrame_; }

  // Application notifications, broadcast to every live component.
  void NotifyApplicationPause(bool paused);
  void NotifyApplicationQuit();

  // Number of live components (for benchmarks and tests).
  size_t ComponentCount() const;

  // Tree-walk guard: changing the tree while it is being walked is a broken contract.
  void BeginWalk() { ++walkDepth_; }
  void EndWalk() { --walkDepth_; }
  void AssertNotWalking() const;

 private:
  friend class Object;
  friend class Component;
  void Register(Component* c, ComponentPhases phases);
  void AwakeTree(Object& o);
  void AwakeComponent(Component& c);
  void ActivateComponent(Component& c);    // OnEnable when due
  void DeactivateComponent(Component& c);  // OnDisable when due
  void QueueStart(Component& c);
  void RunStarts();
  void CompactLists();
  void DeleteObject(Object* o);
  void DestroyRecursive(Object& o);
  void CallOnDestroyPostOrder(Object& o);
  void RemoveFromIndexes(Component& c);
  void DeleteDestroyed();
  // By index: a system may add or remove systems while it is called.
  template <class Fn>
  void ForEachSystem(Fn&& fn) {
    for (size_t i = 0; i < systems_.size(); ++i) {
      SceneSystem* s = systems_[i];
      fn(*s);
      if (i < systems_.size() && systems_[i] != s) --i;  // it removed itself (or an earlier one)
    }
  }

  std::vector<std::unique_ptr<Object>> roots_;
  // All in creation order, compacted at the end of each frame in which something was destroyed.
  std::vector<Component*> live_;
  std::vector<Component*> updaters_;      // types with an Update of their own
  std::vector<Component*> lateUpdaters_;  // types with a LateUpdate of their own
  // Enabled since the last Start pass and not started yet (unordered until the pass sorts it).
  std::vector<Component*> starts_;
  bool startsUnsorted_ = false;
  uint64_t nextSerial_ = 1;
  std::vector<Ref<Object>> destroyObjects_;
  std::vector<Ref<Component>> destroyComponents_;
  std::vector<Object*> pendingDeleteObjects_;
  std::vector<Component*> pendingDeleteComponents_;
  // Scratch lists of the end-of-frame deletion, kept so deleting allocates no lists once warm.
  std::vector<Object*> deletingObjects_, deleteOrder_;
  std::vector<Component*> deletingComponents_;
  std::vector<SceneSystem*> systems_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<TweenRunner> tweens_;
  Clock clock_;
  double fixedAccumulator_ = 0.0;
  int instantiating_ = 0;
  int walkDepth_ = 0;
  bool inFrame_ = false;
  bool liveDirty_ = false;
};

}  // namespace engine

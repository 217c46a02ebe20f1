// KovraBase::Singleton<T>: a scene component of which one instance is registered per type and
// reached through T::Instance(). The first one created wins; later duplicates destroy their own
// object in their creation step. A lookup before any creation searches every live scene,
// oldest first (a loading scene and the main scene may be alive together). Registration is
// process-wide, so "surviving scene loads" needs nothing: a registered instance stays until its
// object is destroyed.
// May include the engine; never game/ above core.
// State: the registration lives for the process (by handle, so a destroyed instance reads as
// absent).
#pragma once

#include <string>
#include <typeinfo>

#include "engine/log/log.h"
#include "engine/scene/scene.h"

namespace KovraBase {

// The readable ("demangled") name of a type, e.g. "SaveGameManager" or "KovraBase::GameMode".
std::string ReadableTypeName(const std::type_info& type);

namespace detail {
// Shared bodies of the lookup logs, so each Singleton<T> stays small.
void LogDuplicateSingletons(const std::string& typeName, const std::vector<engine::Component*>& found);
void LogMissingSingleton(const std::string& typeName);
}  // namespace detail

template <class T>
class Singleton : public engine::Component {
 public:
  // The registered instance, or the first one found in the scene (logging duplicates), or null
  // after logging that none exists.
  static T* Instance() {
    if (T* t = instance_.Get()) return t;
    std::vector<T*> found;
    for (engine::Scene* scene : engine::Scene::Live())
      for (T* t : scene->FindAll<T>(true)) found.push_back(t);
    if (found.empty()) {
      detail::LogMissingSingleton(ReadableTypeName(typeid(T)));
      return nullptr;
    }
    if (found.size() > 1)
      detail::LogDuplicateSingletons(ReadableTypeName(typeid(T)),
                                     std::vector<engine::Component*>(found.begin(), found.end()));
    instance_ = engine::Ref<T>(found.front());
    return found.front();
  }
  // Without the lookup (and without its log lines).
  static T* InstanceIfRegistered() { return instance_.Get(); }

  // The creation step. Override OnAwake, not Awake.
  void Awake() final {
    T* self = static_cast<T*>(this);
    T* registered = instance_.Get();
    if (!registered) {
      instance_ = engine::Ref<T>(self);
    } else if (registered != self) {
      GetScene().Destroy(&GetObject());
      return;
    }
    // A lookup may have registered this component before it was created; it still gets its
    // creation step, once.
    if (awoken_) return;
    awoken_ = true;
    OnAwake();
  }

 protected:
  Singleton() = default;
  // Runs once, after registration. Overrides call the base first.
  virtual void OnAwake() {}

 private:
  inline static engine::Ref<T> instance_;
  bool awoken_ = false;
};

}  // namespace KovraBase

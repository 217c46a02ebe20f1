// Scene objects: name, layer, active flag, transform and components; an object owns its
// children and its components. Axes: +x right, +y up, +z forward.
// May include the engine; never game/.
// State: lives until the end of the frame in which it (or an ancestor) was destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/component.h"
#include "engine/scene/entity.h"

namespace engine {

class Scene;

class Object : public Entity {
 public:
  ~Object() override;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int Layer() const { return layer_; }
  void SetLayer(int layer);
  // Sets the layer of this object and all its descendants.
  void SetLayerRecursive(int layer);
  Scene& GetScene() const { return *scene_; }

  // Active flags.
  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_ && !IsDestroyed(); }
  void SetActive(bool on);

  // Hierarchy.
  Object* Parent() const { return parent_; }
  size_t ChildCount() const { return children_.size(); }
  Object& Child(size_t i) const { return *children_[i]; }
  // Moves this object under `parent` (null: scene root). With worldPositionStays the world pose
  // is kept, otherwise the local pose is.
  void SetParent(Object* parent, bool worldPositionStays = true);
  size_t SiblingIndex() const;
  void SetSiblingIndex(size_t index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  // Finds a direct child by name, or a path of names separated by '/'.
  Object* Find(std::string_view path) const;
  // Depth-first search of all descendants by name.
  Object* FindDeep(std::string_view name) const;
  bool IsChildOf(const Object& ancestor) const;

  // Local pose.
  const glm::vec3& LocalPosition() const { return localPosition_; }
  const glm::quat& LocalRotation() const { return localRotation_; }
  const glm::vec3& LocalScale() const { return localScale_; }
  void SetLocalPosition(const glm::vec3& p);
  void SetLocalRotation(const glm::quat& r);
  void SetLocalScale(const glm::vec3& s);
  void SetLocalPose(const glm::vec3& p, const glm::quat& r);
  // Euler angles in degrees, applied z, then x, then y (the usual game-engine order).
  glm::vec3 LocalEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);

  // World pose.
  glm::vec3 Position() const;
  glm::quat Rotation() const;
  glm::vec3 LossyScale() const;
  void SetPosition(const glm::vec3& p);
  void SetRotation(const glm::quat& r);
  void SetPositionAndRotation(const glm::vec3& p, const glm::quat& r);
  glm::vec3 EulerAngles() const;
  void SetEulerAngles(const glm::vec3& degrees);
  const glm::mat4& LocalToWorld() const;
  // Kept with the world matrix it inverts: children placed in world space under a parent that
  // stands still reuse one inverse.
  const glm::mat4& WorldToLocal() const;

  glm::vec3 Forward() const;
  glm::vec3 Up() const;
  glm::vec3 Right() const;
  void Translate(const glm::vec3& worldDelta) { SetPosition(Position() + worldDelta); }
  void Rotate(const glm::vec3& eulerDegrees);  // about local axes
  void LookAt(const glm::vec3& worldTarget, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

  glm::vec3 TransformPoint(const glm::vec3& local) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
  glm::vec3 TransformDirection(const glm::vec3& local) const;  // rotation only
  glm::vec3 InverseTransformDirection(const glm::vec3& world) const;
  glm::vec3 TransformVector(const glm::vec3& local) const;  // rotation and scale

  // Components.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    AttachComponent(std::move(c), typeid(T).name(), PhasesOf<T>());
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->IsDestroyed())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  bool TryGetComponent(T*& out) const { out = GetComponent<T>(); return out != nullptr; }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->IsDestroyed())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Depth first, this object first. Inactive objects are skipped unless includeInactive.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    WalkPreOrder(includeInactive, [&](const Object& o) {
      if (!found) found = o.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    WalkPreOrder(includeInactive, [&](const Object& o) {
      for (T* t : o.GetComponents<T>()) out.push_back(t);
      return true;
    });
    return out;
  }
  // This object first, then each ancestor.
  template <class T>
  T* GetComponentInParent() const {
    for (const Object* o = this; o; o = o->parent_)
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  size_t ComponentCount() const { return components_.size(); }
  Component& ComponentAt(size_t i) const { return *components_[i]; }

  // Visits this object and its descendants depth first (pre-order). `fn` returns false to stop.
  // Descending into inactive objects only when includeInactive. The tree must not change meanwhile.
  template <class Fn>
  bool WalkPreOrder(bool includeInactive, Fn&& fn) const;

 private:
  friend class Scene;
  Object(Scene& scene, std::string name);
  void AttachComponent(std::unique_ptr<Component> c, const char* typeName, ComponentPhases phases);
  void MarkWorldDirty();
  void UpdateActiveInHierarchy(bool parentActive);
  void BeginWalk() const;
  void EndWalk() const;

  Scene* scene_;
  std::string name_;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  Object* parent_ = nullptr;
  std::vector<std::unique_ptr<Object>> children_;
  std::vector<std::unique_ptr<Component>> components_;

  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  mutable glm::mat4 world_{1.0f};
  // Kept while the world matrix is current: none of the locals they are made of changed since,
  // as every such change marks the world matrix of this object dirty.
  mutable glm::mat4 worldInverse_{1.0f};
  mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable glm::vec3 lossyScale_{1.0f};
  mutable bool worldDirty_ = true;
  mutable bool inverseValid_ = false;
  mutable bool rotationValid_ = false;
  mutable bool scaleValid_ = false;
};

template <class Fn>
bool Object::WalkPreOrder(bool includeInactive, Fn&& fn) const {
  if (!includeInactive && !ActiveInHierarchy()) return true;
  if (IsDestroyed()) return true;
  BeginWalk();
  bool go = fn(*this);
  for (size_t i = 0; go && i < children_.size(); ++i) go = children_[i]->WalkPreOrder(includeInactive, fn);
  EndWalk();
  return go;
}

// Quaternion helpers with the engine's axis conventions.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0));
glm::quat EulerToQuat(const glm::vec3& degrees);  // z, then x, then y
glm::vec3 QuatToEuler(const glm::quat& q);         // degrees, each in [0, 360)

}  // namespace engine

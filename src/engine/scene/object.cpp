/*
 * Implements the object tree: who owns whom, what is active, and where things are in world space.
 * Pose setters change local values and mark the object and its descendants dirty; the world matrix
 * is rebuilt on the next read, recursing into the parent first, and the inverse, world rotation
 * and scale are cached on top of it until that rebuild. Activity is pushed down the tree at once
 * instead, and each flip has the scene awake, enable or disable the components it affects.
 * Re-parenting and reordering assert that no tree walk is running.
 */
#include "engine/scene/object.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/log/log.h"
#include "engine/routine/routine.h"
#include "engine/scene/scene.h"

namespace engine {

Object::Object(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

// The explicit clears matter: member destruction alone would take components_ before children_,
// because components_ is declared later.
Object::~Object() {
  // Children first, then own components: the reverse of construction.
  children_.clear();
  components_.clear();
}

void Object::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    log::Error("Object '{}': layer {} is outside 0..31, kept {}", name_, layer, layer_);
    return;
  }
  layer_ = layer;
}

void Object::SetLayerRecursive(int layer) {
  SetLayer(layer);
  for (auto& c : children_) c->SetLayerRecursive(layer);
}

void Object::BeginWalk() const { scene_->BeginWalk(); }
void Object::EndWalk() const { scene_->EndWalk(); }

void Object::SetActive(bool on) {
  if (activeSelf_ == on || IsDestroyed()) return;
  activeSelf_ = on;
  bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
  UpdateActiveInHierarchy(parentActive);
}

// Stops at an object whose effective state does not change: a child with its own flag off stays
// inactive when the parent is switched on, and its subtree is not visited.
void Object::UpdateActiveInHierarchy(bool parentActive) {
  bool now = parentActive && activeSelf_;
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  // Index loops: callbacks may add components or children.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (c.IsDestroyed()) continue;
    if (now) {
      // A component added while the object was inactive has not been awoken, so its first
      // activation goes through Awake. During Instantiate that is left to AwakeTree, and
      // ActivateComponent does nothing for a component not yet awoken.
      if (!c.awoken_ && !scene_->instantiating_) scene_->AwakeComponent(c);
      else scene_->ActivateComponent(c);
    } else {
      scene_->DeactivateComponent(c);
      // Comes after OnDisable, so a routine started inside that hook is stopped as well.
      scene_->Routines().StopOwnedBy(c);
    }
  }
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateActiveInHierarchy(now);
}

void Object::SetParent(Object* parent, bool worldPositionStays) {
  scene_->AssertNotWalking();
  if (parent == parent_) return;
  for (Object* p = parent; p; p = p->parent_)
    BR_ASSERT(p != this, "SetParent would make an object its own ancestor; pick a parent outside its subtree");
  // The world pose is read before the links change, since these getters walk up parent_.
  glm::vec3 wp = Position();
  glm::quat wr = Rotation();
  glm::vec3 ws = LossyScale();

  auto& from = parent_ ? parent_->children_ : scene_->roots_;
  auto it = std::find_if(from.begin(), from.end(), [this](auto& u) { return u.get() == this; });
  BR_ASSERT(it != from.end(), "object missing from its parent's child list");
  // Ownership is taken out before the erase; erasing a slot that still held the pointer would
  // delete this object.
  std::unique_ptr<Object> self = std::move(*it);
  from.erase(it);
  parent_ = parent;
  (parent ? parent->children_ : scene_->roots_).push_back(std::move(self));

  if (worldPositionStays) {
    if (parent) {
      glm::quat pr = parent->Rotation();
      glm::vec3 ps = parent->LossyScale();
      localPosition_ = parent->InverseTransformPoint(wp);
      // From world = parent * local it follows that local = inverse(parent) * world.
      localRotation_ = glm::normalize(glm::inverse(pr) * wr);
      // Keep the sign of a mirrored parent's scale; only a zero scale needs guarding.
      glm::vec3 safe = ps;
      for (int i = 0; i < 3; ++i)
        if (std::abs(safe[i]) < 1e-6f) safe[i] = safe[i] < 0.0f ? -1e-6f : 1e-6f;
      // Per axis, matching how LossyScale multiplies: a world scale of 6 under a parent scale of 2
      // gives a local scale of 3.
      localScale_ = ws / safe;
    } else {
      localPosition_ = wp;
      localRotation_ = wr;
      localScale_ = ws;
    }
  }
  // Needed even when the local pose is kept, because the world pose now derives from another
  // parent.
  MarkWorldDirty();
  UpdateActiveInHierarchy(parent ? parent->activeInHierarchy_ : true);
}

size_t Object::SiblingIndex() const {
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return i;
  return 0;
}

void Object::SetSiblingIndex(size_t index) {
  scene_->AssertNotWalking();
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  size_t cur = SiblingIndex();
  // The index is the final position, clamped to the last one. With A, B, C, moving A to 2 first
  // leaves B, C and then inserts at 2, giving B, C, A.
  index = std::min(index, list.size() - 1);
  auto self = std::move(list[cur]);
  list.erase(list.begin() + static_cast<ptrdiff_t>(cur));
  list.insert(list.begin() + static_cast<ptrdiff_t>(index), std::move(self));
}

void Object::SetAsLastSibling() {
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  SetSiblingIndex(list.size() - 1);
}

// Takes one name off the path per turn: "a/b" looks for child a, then for b below it. An empty
// path returns this object, a trailing slash is ignored, and a name without a live match ends the
// loop with null.
Object* Object::Find(std::string_view path) const {
  const Object* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Object* next = nullptr;
    for (auto& c : cur->children_)
      if (!c->IsDestroyed() && c->name_ == part) { next = c.get(); break; }
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Object*>(cur);
}

// Each child's whole subtree is searched before its next sibling, so a deep match under the first
// child wins over a second child of that name.
Object* Object::FindDeep(std::string_view name) const {
  for (auto& c : children_) {
    if (c->IsDestroyed()) continue;
    if (c->name_ == name) return c.get();
    if (Object* o = c->FindDeep(name)) return o;
  }
  return nullptr;
}

// The walk starts at this object, so an object counts as a child of itself.
bool Object::IsChildOf(const Object& ancestor) const {
  for (const Object* p = this; p; p = p->parent_)
    if (p == &ancestor) return true;
  return false;
}

// LocalToWorld cleans a parent before its child, so dirt reaches downwards. Moving an object twice
// without a read in between therefore costs the second time no more than a look at its direct
// children.
void Object::MarkWorldDirty() {
  if (worldDirty_) {
    // Children of a dirty object are dirty already, unless they were re-parented since.
    for (auto& c : children_)
      if (!c->worldDirty_) c->MarkWorldDirty();
    return;
  }
  worldDirty_ = true;
  for (auto& c : children_) c->MarkWorldDirty();
}

void Object::SetLocalPosition(const glm::vec3& p) { localPosition_ = p; MarkWorldDirty(); }
void Object::SetLocalRotation(const glm::quat& r) { localRotation_ = glm::normalize(r); MarkWorldDirty(); }
void Object::SetLocalScale(const glm::vec3& s) { localScale_ = s; MarkWorldDirty(); }
void Object::SetLocalPose(const glm::vec3& p, const glm::quat& r) {
  localPosition_ = p;
  localRotation_ = glm::normalize(r);
  MarkWorldDirty();
}
glm::vec3 Object::LocalEulerAngles() const { return QuatToEuler(localRotation_); }
void Object::SetLocalEulerAngles(const glm::vec3& d) { SetLocalRotation(EulerToQuat(d)); }

namespace {
// translate * rotate * scale, written out: the same numbers without three 4x4 products.
glm::mat4 LocalMatrix(const glm::vec3& p, const glm::quat& r, const glm::vec3& s) {
  // Scaling the rotation's columns applies scale first and rotation second; the fourth column
  // carries the translation.
  const glm::mat3 m = glm::mat3_cast(r);
  return glm::mat4(glm::vec4(m[0] * s.x, 0.0f), glm::vec4(m[1] * s.y, 0.0f), glm::vec4(m[2] * s.z, 0.0f),
                   glm::vec4(p, 1.0f));
}
// parent * local for affine matrices: the local's last row is (0, 0, 0, 1), so its products
// with the parent's translation column are zeros and are left out.
glm::mat4 AffineProduct(const glm::mat4& a, const glm::mat4& b) {
  glm::mat4 out;
  for (int j = 0; j < 3; ++j) out[j] = a[0] * b[j][0] + a[1] * b[j][1] + a[2] * b[j][2];
  out[3] = a[0] * b[3][0] + a[1] * b[3][1] + a[2] * b[3][2] + a[3];
  return out;
}
}  // namespace

const glm::mat4& Object::LocalToWorld() const {
  if (worldDirty_) {
    const glm::mat4 local = LocalMatrix(localPosition_, localRotation_, localScale_);
    world_ = parent_ ? AffineProduct(parent_->LocalToWorld(), local) : local;
    worldDirty_ = false;
    // The derived values are dropped together but recomputed one by one on demand, so an object
    // whose inverse is not asked for does not pay for it.
    inverseValid_ = rotationValid_ = scaleValid_ = false;
  }
  return world_;
}
const glm::mat4& Object::WorldToLocal() const {
  const glm::mat4& world = LocalToWorld();
  if (!inverseValid_) {
    worldInverse_ = glm::inverse(world);
    inverseValid_ = true;
  }
  return worldInverse_;
}

glm::vec3 Object::Position() const { return glm::vec3(LocalToWorld()[3]); }
// Multiplies the local rotations up the chain instead of extracting a rotation from the matrix,
// which non-uniform or mirrored scale would distort.
glm::quat Object::Rotation() const {
  LocalToWorld();  // current, so the kept value is too
  if (!rotationValid_) {
    glm::quat r = localRotation_;
    for (const Object* p = parent_; p; p = p->parent_) r = p->localRotation_ * r;
    worldRotation_ = r;
    rotationValid_ = true;
  }
  return worldRotation_;
}
// The per-axis product of local scales along the chain. It is an approximation when a rotated
// object sits under a non-uniformly scaled one, since three numbers cannot express skew.
glm::vec3 Object::LossyScale() const {
  // Called for its side effect: a stale matrix is rebuilt, which also clears scaleValid_.
  LocalToWorld();
  if (!scaleValid_) {
    glm::vec3 s = localScale_;
    for (const Object* p = parent_; p; p = p->parent_) s *= p->localScale_;
    lossyScale_ = s;
    scaleValid_ = true;
  }
  return lossyScale_;
}

void Object::SetPosition(const glm::vec3& p) {
  // The parent's scale counts too: under an unrotated parent at x = 10 with scale 2, world x = 14
  // becomes local x = 2.
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}
void Object::SetRotation(const glm::quat& r) {
  SetLocalRotation(parent_ ? glm::inverse(parent_->Rotation()) * r : r);
}
void Object::SetPositionAndRotation(const glm::vec3& p, const glm::quat& r) {
  SetPosition(p);
  SetRotation(r);
}
glm::vec3 Object::EulerAngles() const { return QuatToEuler(Rotation()); }
void Object::SetEulerAngles(const glm::vec3& d) { SetRotation(EulerToQuat(d)); }

glm::vec3 Object::Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Object::Up() const { return Rotation() * glm::vec3(0, 1, 0); }
glm::vec3 Object::Right() const { return Rotation() * glm::vec3(1, 0, 0); }

// Multiplying on the right turns about the object's own axes; on the left it would turn about the
// parent's.
void Object::Rotate(const glm::vec3& eulerDegrees) { SetLocalRotation(localRotation_ * EulerToQuat(eulerDegrees)); }

void Object::LookAt(const glm::vec3& target, const glm::vec3& up) {
  glm::vec3 d = target - Position();
  // Within about 1e-6 units of the target there is no usable direction, so the rotation is kept.
  if (glm::dot(d, d) < 1e-12f) return;
  SetRotation(LookRotation(d, up));
}

glm::vec3 Object::TransformPoint(const glm::vec3& l) const { return glm::vec3(LocalToWorld() * glm::vec4(l, 1.0f)); }
glm::vec3 Object::InverseTransformPoint(const glm::vec3& w) const {
  return glm::vec3(WorldToLocal() * glm::vec4(w, 1.0f));
}
glm::vec3 Object::TransformDirection(const glm::vec3& l) const { return Rotation() * l; }
glm::vec3 Object::InverseTransformDirection(const glm::vec3& w) const { return glm::inverse(Rotation()) * w; }
// With w = 0 the translation column drops out.
glm::vec3 Object::TransformVector(const glm::vec3& l) const { return glm::vec3(LocalToWorld() * glm::vec4(l, 0.0f)); }

void Object::AttachComponent(std::unique_ptr<Component> c, const char* typeName, ComponentPhases phases) {
  BR_ASSERT(!IsDestroyed(), "AddComponent on a destroyed object; check the handle before adding");
  Component* raw = c.get();
  // Set after the component's constructor has run, so constructors must not use GetObject or
  // GetScene; Awake is the first hook that can.
  raw->object_ = this;
  raw->typeName_ = typeName;
  components_.push_back(std::move(c));
  scene_->Register(raw, phases);
  // Inside Instantiate, Awake waits for AwakeTree, when the recipe has finished; on an inactive
  // object it waits for the first activation.
  if (!scene_->instantiating_ && ActiveInHierarchy()) scene_->AwakeComponent(*raw);
}

// forward must not have zero length, since it is normalized at once. up sets the roll and need not
// be perpendicular or of unit length: it is rebuilt from the other two axes. With forward +z and
// up +y, cross(u, f) gives +x as right.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  glm::vec3 f = glm::normalize(forward);
  glm::vec3 u = up;
  glm::vec3 r = glm::cross(u, f);
  if (glm::dot(r, r) < 1e-10f) {
    // Forward parallel to up: any perpendicular up will do.
    u = std::abs(f.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, -1);
    r = glm::cross(u, f);
  }
  r = glm::normalize(r);
  u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

glm::quat EulerToQuat(const glm::vec3& d) {
  glm::vec3 r = glm::radians(d);
  glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  return qy * qx * qz;
}

glm::vec3 QuatToEuler(const glm::quat& q) {
  // Inverse of y * x * z.
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  float sx = -m[2][1];
  // Rounding can push the value slightly past 1, for which asin would return NaN.
  sx = glm::clamp(sx, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::abs(sx) < 0.99999f) {
    // In the matrix of y * x * z both arguments of each atan2 carry the factor cos x, which
    // cancels while it is clearly above zero.
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Near x = ±90 degrees, y and z turn about the same axis and cannot be told apart, so z is set
    // to 0 and y takes the whole turn: (90, 30, 10) comes back as about (90, 20, 0).
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  // fmod keeps the sign, so -90 becomes 270 by the first correction. A tiny negative value rounds
  // to exactly 360 when 360 is added, and the second correction turns that into 0.
  auto wrap = [](float deg) {
    float w = std::fmod(deg, 360.0f);
    if (w < 0) w += 360.0f;
    if (w >= 360.0f) w -= 360.0f;
    return w;
  };
  return {wrap(glm::degrees(x)), wrap(glm::degrees(y)), wrap(glm::degrees(z))};
}

}  // namespace engine

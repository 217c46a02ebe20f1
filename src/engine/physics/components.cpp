/*
 * Implements the physics components: world bounds, the search for a collider's body, mesh checks,
 * forces and the layer matrix. Enabling a collider or rigid body registers it with the scene's
 * PhysicsWorld, if there is one, and disabling or destroying it takes it out again. Continuous
 * forces and torques add up in pending fields, while impulses change the velocities at once.
 * SetMesh and FromJson check their whole input before replacing anything, so refused data leaves
 * the earlier mesh or matrix as it was.
 */
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/scene/object.h"

namespace engine {
namespace {

Bounds BoundsOfPoints(const glm::vec3* pts, size_t n) {
  Bounds b;
  if (n == 0) return b;
  // Starting from the first point rather than the origin keeps a distant shape's box from
  // stretching to (0, 0, 0).
  b.min = b.max = pts[0];
  for (size_t i = 1; i < n; ++i) {
    b.min = glm::min(b.min, pts[i]);
    b.max = glm::max(b.max, pts[i]);
  }
  return b;
}

float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

}  // namespace

// ---- Collider ----

Rigidbody* Collider::AttachedRigidbody() const {
  // Starts at the collider's own object and climbs to the root, so the nearest active body wins. A
  // disabled body is passed over and the search goes on upwards.
  for (const Object* o = &GetObject(); o; o = o->Parent()) {
    for (size_t i = 0; i < o->ComponentCount(); ++i) {
      auto* rb = dynamic_cast<Rigidbody*>(&o->ComponentAt(i));
      if (rb && rb->IsActiveAndEnabled()) return rb;
    }
  }
  return nullptr;
}

void Collider::OnEnable() {
  if (PhysicsWorld* w = PhysicsWorld::Of(GetScene())) w->Register(*this);
}
void Collider::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Of(GetScene())) w->Unregister(*this);
}
void Collider::OnDestroy() { OnDisable(); }

glm::vec3 Collider::WorldCenter(const glm::vec3& center) const { return GetObject().TransformPoint(center); }

Bounds BoxCollider::GetBounds() const {
  const Object& o = GetObject();
  glm::vec3 h = size * 0.5f;
  glm::vec3 pts[8];
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i choose the signs of x, y and z: i = 5 gives (+h.x, -h.y, +h.z). All
    // eight corners are needed because any of them can be outermost once the box is rotated.
    glm::vec3 corner(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
    pts[i] = o.TransformPoint(center + corner);
  }
  return BoundsOfPoints(pts, 8);
}

Bounds SphereCollider::GetBounds() const {
  glm::vec3 s = GetObject().LossyScale();
  // Follows the same largest-scale rule as SphereShape; change both together, or the bounds will
  // no longer match the simulated shape.
  float r = std::fabs(radius) * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
  glm::vec3 c = WorldCenter(center);
  return {c - glm::vec3(r), c + glm::vec3(r)};
}

Bounds CapsuleCollider::GetBounds() const {
  const Object& o = GetObject();
  glm::vec3 s = o.LossyScale();
  int axis = std::clamp(direction, 0, 2);
  float across = axis == 0 ? MaxAbs(s.y, s.z) : axis == 1 ? MaxAbs(s.x, s.z) : MaxAbs(s.x, s.y);
  float r = std::fabs(radius) * across;
  // Half the distance between the cap centres: radius 0.5 and height 2 at scale 1 give 0.5, half
  // of the line of 1 that CapsuleShape builds.
  float halfLine = std::max(0.0f, std::fabs(height) * std::fabs(s[axis]) * 0.5f - r);
  glm::vec3 localAxis(0.0f);
  localAxis[axis] = 1.0f;
  // Only the rotation is applied, since halfLine already includes the scale.
  glm::vec3 a = o.Rotation() * localAxis * halfLine;
  glm::vec3 c = WorldCenter(center);
  glm::vec3 pts[2] = {c - a, c + a};
  Bounds b = BoundsOfPoints(pts, 2);
  b.min -= glm::vec3(r);
  b.max += glm::vec3(r);
  return b;
}

// ---- MeshCollider ----

bool MeshCollider::SetMesh(std::vector<glm::vec3> positions, std::vector<uint32_t> indices) {
  if (indices.size() % 3 != 0) {
    log::Error("MeshCollider '{}': {} indices is not a whole number of triangles; mesh unchanged",
               GetObject().Name(), indices.size());
    return false;
  }
  for (size_t i = 0; i < indices.size(); ++i) {
    // An index past the end would make Bullet read outside the vertex array.
    if (indices[i] >= positions.size()) {
      log::Error("MeshCollider '{}': index {} at {} is past the {} positions; mesh unchanged", GetObject().Name(),
                 indices[i], i, positions.size());
      return false;
    }
  }
  for (const glm::vec3& p : positions) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      log::Error("MeshCollider '{}': a position is not a finite number; mesh unchanged", GetObject().Name());
      return false;
    }
  }
  positions_ = std::move(positions);
  indices_ = std::move(indices);
  // SignatureOf copies this number, so a new mesh gives a new signature even when every other
  // field is the same.
  ++version_;
  return true;
}

Bounds MeshCollider::GetBounds() const {
  const Object& o = GetObject();
  Bounds b;
  bool first = true;
  for (const glm::vec3& p : positions_) {
    glm::vec3 w = o.TransformPoint(p);
    if (first) { b.min = b.max = w; first = false; }
    else { b.min = glm::min(b.min, w); b.max = glm::max(b.max, w); }
  }
  // Without vertices the box shrinks to a point at the object's position.
  if (first) b.min = b.max = o.Position();
  return b;
}

// ---- Rigidbody ----

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
  // The floor avoids a division by zero when the mass is 0.
  float m = std::max(mass, 1e-6f);
  switch (mode) {
    case ForceMode::Force: pendingForce_ += force; break;
    // Pending values are kept as forces, so an acceleration is multiplied by the mass: 10 at mass
    // 2 adds 20. An impulse is divided by it instead: 10 at mass 2 adds 5 to the velocity.
    case ForceMode::Acceleration: pendingForce_ += force * m; break;
    case ForceMode::Impulse: velocity += force / m; break;
    case ForceMode::VelocityChange: velocity += force; break;
  }
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
  // Torques act as on a unit-inertia body scaled by mass; enough for tumbling props.
  float m = std::max(mass, 1e-6f);
  switch (mode) {
    case ForceMode::Force: pendingTorque_ += torque; break;
    case ForceMode::Acceleration: pendingTorque_ += torque * m; break;
    case ForceMode::Impulse: angularVelocity += torque / m; break;
    case ForceMode::VelocityChange: angularVelocity += torque; break;
  }
}

void Rigidbody::OnEnable() {
  if (PhysicsWorld* w = PhysicsWorld::Of(GetScene())) w->Register(*this);
}
void Rigidbody::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Of(GetScene())) w->Unregister(*this);
}
void Rigidbody::OnDestroy() { OnDisable(); }

// ---- Layer matrix ----

void LayerCollisionMatrix::Set(int a, int b, bool collide) {
  // Layers outside 0..31 wrap round, so 33 means layer 1.
  a &= 31;
  b &= 31;
  if (collide) {
    // Both rows are written so that the matrix stays symmetric: the pair 2, 5 sets bit 5 of row 2
    // and bit 2 of row 5.
    rows[a] |= 1u << b;
    rows[b] |= 1u << a;
  } else {
    rows[a] &= ~(1u << b);
    rows[b] &= ~(1u << a);
  }
}

bool LayerCollisionMatrix::FromJson(const nlohmann::json& data, LayerCollisionMatrix& out, std::string& error) {
  if (!data.is_object()) {
    error = "layer collision matrix: expected an object with an \"ignore\" list of layer pairs";
    return false;
  }
  // Pairs are collected in a default matrix, which is also the result when there is no "ignore"
  // list. Nothing from the earlier out is carried over.
  LayerCollisionMatrix m;
  auto it = data.find("ignore");
  if (it == data.end()) {
    out = m;
    return true;
  }
  if (!it->is_array()) {
    error = "layer collision matrix: \"ignore\" must be a list of [layer, layer] pairs";
    return false;
  }
  for (size_t i = 0; i < it->size(); ++i) {
    const nlohmann::json& pair = (*it)[i];
    bool ok = pair.is_array() && pair.size() == 2 && pair[0].is_number_integer() && pair[1].is_number_integer();
    if (ok) {
      long long a = pair[0].get<long long>(), b = pair[1].get<long long>();
      // The range is checked before the cast to int, where a large number such as 4294967296 could
      // turn into a valid layer.
      ok = a >= 0 && a < 32 && b >= 0 && b < 32;
      if (ok) m.Set(static_cast<int>(a), static_cast<int>(b), false);
    }
    if (!ok) {
      error = fmt::format("layer collision matrix: \"ignore\"[{}] must be a pair of layer numbers 0..31, got {}", i,
                     pair.dump());
      return false;
    }
  }
  out = m;
  return true;
}

}  // namespace engine

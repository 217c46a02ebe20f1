/*
 * Builds the looks and trigger volumes of track objects by adding engine components to an object
 * the caller already owns. The helpers hold no state and return references to what they added, so
 * callers can adjust it further.
 */
#include "game/level/build_parts.h"

#include "engine/content/content_types.h"
#include "engine/render/primitives.h"
#include "engine/scene/scene.h"

namespace build_parts {

glm::vec4 Hex(const char* s) { return engine::ParseHexColour(s).value_or(glm::vec4(1, 0, 1, 1)); }

engine::MeshRenderer& Part(engine::Object& o, engine::Primitive p, const glm::vec4& color, const glm::vec3& offset,
                           const glm::vec3& size, float emission) {
  auto& r = o.AddComponent<engine::MeshRenderer>(p, color);
  // The offset is in world-size units and is not scaled by the division below.
  r.offset = offset;
  // Sizes here are the part's full extents; the capsule's unit mesh is twice as tall as wide.
  const glm::vec3 unit = engine::PrimitiveHalfExtents(p) * 2.0f;
  // Turns full extents into a scale of the unit mesh: a height of 3 on a mesh 2 units tall gives
  // 1.5. A flat primitive has no height to divide by, so its y is passed through.
  r.size = glm::vec3(size.x / unit.x, unit.y > 0.0f ? size.y / unit.y : size.y, size.z / unit.z);
  r.material.emission = emission;
  r.castShadow = true;
  return r;
}

engine::Object& Child(engine::Object& parent, const char* name, const glm::vec3& local) {
  engine::Object& c = parent.GetScene().CreateObject(name, &parent);
  c.SetLocalPosition(local);
  return c;
}

engine::BoxCollider& TriggerBox(engine::Object& o, int layer, const glm::vec3& center, const glm::vec3& size) {
  o.SetLayer(layer);
  auto& c = o.AddComponent<engine::BoxCollider>();
  c.isTrigger = true;
  c.center = center;
  c.size = size;
  return c;
}

engine::SphereCollider& TriggerSphere(engine::Object& o, int layer, const glm::vec3& center, float radius) {
  o.SetLayer(layer);
  auto& c = o.AddComponent<engine::SphereCollider>();
  c.isTrigger = true;
  c.center = center;
  c.radius = radius;
  return c;
}

// For w = 4 the posts stand at x = -2 and 2 and reach from 0 to 3, while the banner is 4.3 wide
// and spans 2.85 to 3.35, overlapping the post tops.
void ArchLook(engine::Object& o, float w, const glm::vec4& posts, const glm::vec4& banner) {
  Part(o, engine::Primitive::Cylinder, posts, glm::vec3(-w * 0.5f, 1.5f, 0), glm::vec3(0.25f, 3.0f, 0.25f));
  Part(o, engine::Primitive::Cylinder, posts, glm::vec3(w * 0.5f, 1.5f, 0), glm::vec3(0.25f, 3.0f, 0.25f));
  Part(o, engine::Primitive::Box, banner, glm::vec3(0, 3.1f, 0), glm::vec3(w + 0.3f, 0.5f, 0.2f), 0.3f);
}

}  // namespace build_parts

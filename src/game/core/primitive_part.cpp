/*
 * Reads one primitive shape of a model from content and turns it into a mesh renderer on a scene
 * object. ReadPrimitivePart validates the fields and reports problems to the reader, yet still
 * returns a part; AddPrimitivePart does no checks of its own and converts full sizes into mesh
 * scales.
 */
#include "game/core/primitive_part.h"

#include <string>
#include <utility>

#include "engine/content/content_reader.h"
#include "engine/render/primitives.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace {

constexpr std::pair<const char*, engine::Primitive> kShapes[] = {
    {"box", engine::Primitive::Box},          {"sphere", engine::Primitive::Sphere},
    {"cylinder", engine::Primitive::Cylinder}, {"capsule", engine::Primitive::Capsule},
    {"cone", engine::Primitive::Cone},        {"plane", engine::Primitive::Plane}};

// Parts larger than this are content typos (a missing decimal point), not models.
constexpr double kMaxPartSize = 100.0;

}  // namespace

PrimitivePart ReadPrimitivePart(engine::ContentReader& r, bool withColor) {
  PrimitivePart p;
  const std::string s = r.String("shape");
  bool known = false;
  for (const auto& [name, shape] : kShapes)
    if (s == name) {
      p.shape = shape;
      known = true;
    }
  // An empty name adds no message here. In both cases the part keeps its default shape.
  if (!s.empty() && !known) r.Error("shape", "expected one of box, sphere, cylinder, capsule, cone, plane; got \"" + s + "\"");
  if (withColor) p.color = r.Colour("color");
  p.size = r.Vec3("size");
  // The negated test also catches NaN, which fails every comparison. The break limits this to one
  // message per part, however many axes are out of range.
  for (int i = 0; i < 3; ++i)
    if (!(p.size[i] >= 0.0f && p.size[i] <= kMaxPartSize)) {
      r.Error("size", "expected sizes from 0 to 100 units");
      break;
    }
  // Optional fields: when a key is absent, the part keeps its default value.
  if (r.Has("at")) p.at = r.Vec3("at");
  if (r.Has("rot")) p.rot = r.Vec3("rot");
  if (r.Has("glow")) p.glow = r.Float("glow", engine::Between(0.0, 1.0));
  return p;
}

// The returned renderer sits on a new child object when the part is rotated, and on o itself
// otherwise.
engine::MeshRenderer& AddPrimitivePart(engine::Object& o, const PrimitivePart& part, bool castShadow) {
  engine::Object* holder = &o;
  glm::vec3 offset = part.at;
  if (part.rot != glm::vec3(0.0f)) {
    holder = &o.GetScene().CreateObject("Part", &o);
    holder->SetLocalPosition(part.at);
    holder->SetLocalEulerAngles(part.rot);
    // The child already stands at part.at, so keeping the offset would apply the position twice.
    offset = glm::vec3(0.0f);
  }
  auto& r = holder->AddComponent<engine::MeshRenderer>(part.shape, part.color);
  r.offset = offset;
  // Sizes are full extents; the unit meshes differ (the capsule is twice as tall as wide).
  const glm::vec3 unit = engine::PrimitiveHalfExtents(part.shape) * 2.0f;
  // Dividing by the unit mesh's extent turns a size into a scale: a height of 3 on a mesh 2 high
  // gives 1.5. A mesh with no height would divide by zero, so its y size is passed through
  // unchanged.
  r.size = glm::vec3(part.size.x / unit.x, unit.y > 0.0f ? part.size.y / unit.y : part.size.y, part.size.z / unit.z);
  r.material.emission = part.glow;
  r.castShadow = castShadow;
  return r;
}

// A look made of primitives: the content form shared by props, characters and other models
// built from flat-coloured boxes, spheres, cylinders, capsules and cones.
// Part format: {"shape": "box"|"sphere"|"cylinder"|"capsule"|"cone"|"plane", "color": "#RRGGBB",
// "size": [x, y, z] (full extents), "at": [x, y, z] (optional), "rot": [x, y, z] degrees
// (optional), "glow": 0..1 (optional self-lighting)}.
// May include the engine; never game/ above core. Stateless values.
#pragma once

#include <glm/glm.hpp>

#include "engine/render/renderable.h"

namespace engine {
class ContentReader;
class Object;
}  // namespace engine

struct PrimitivePart {
  engine::Primitive shape = engine::Primitive::Box;
  glm::vec4 color{1.0f};
  glm::vec3 at{0.0f};
  glm::vec3 size{1.0f};
  glm::vec3 rot{0.0f};
  float glow = 0.0f;
};

// Reads one part; errors name the field. Unknown fields are left for the caller's Finish().
// Without `withColor` the part has no "color" field (someone else colours it).
PrimitivePart ReadPrimitivePart(engine::ContentReader& r, bool withColor = true);

// Puts the part on `o` (a rotated part gets a child object of its own, so the part turns about
// its own centre). Returns the renderer.
engine::MeshRenderer& AddPrimitivePart(engine::Object& o, const PrimitivePart& part, bool castShadow = false);

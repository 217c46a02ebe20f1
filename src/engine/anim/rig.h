// Rigs: the named bones (transforms) a clip animates, with their rest pose and the optional
// ragdoll body of each bone. Content, read once and shared by every animator that uses it.
// May include the engine; never game/. State: immutable after reading.
//
// Format: {"bones": [{"name": "hips", "parent": "", "position": [x, y, z],
//   "rotation": [x, y, z] (degrees, optional), "body": {...} (optional)}, ...]}
// A parent is named before its children; the first bone is the root and has parent "".
// "body" (for the ragdoll): {"shape": "box"|"sphere"|"capsule", "center": [..], "size": [..]
//   (box), "radius", "height" (capsule, along y), "mass", "swing", "twist" (joint half-angles
//   in degrees, towards the nearest ancestor that has a body)}.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/content/content_reader.h"

namespace engine {

enum class RagdollShape : uint8_t { Box, Sphere, Capsule };

struct RagdollBodyDef {
  RagdollShape shape = RagdollShape::Capsule;
  glm::vec3 center{0.0f};
  glm::vec3 size{0.2f};  // box
  float radius = 0.1f;   // sphere, capsule
  float height = 0.4f;   // capsule, caps included
  float mass = 1.0f;
  float swing = 45.0f;
  float twist = 20.0f;
};

struct BoneDef {
  std::string name;
  int parent = -1;  // an earlier bone, or -1 for the root
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  std::optional<RagdollBodyDef> body;
};

struct RigDef {
  std::vector<BoneDef> bones;

  // Index of the bone of that name, or -1.
  int Find(std::string_view name) const;
  // True when `bone` is `ancestor` or lies below it.
  bool IsUnder(int bone, int ancestor) const;
};

// Reads a rig from the object `r` is on; errors go to r's error list.
RigDef ReadRig(ContentReader& r);
// Reads one bone's "body" object (the format above), for content that builds its rig itself.
RagdollBodyDef ReadRagdollBody(ContentReader& r);

class Object;
// Builds the rig's bones as objects under `root` in their rest pose (the root bone becomes a
// child of `root`). For character templates and tests.
void BuildRigObjects(Object& root, const RigDef& rig);

}  // namespace engine

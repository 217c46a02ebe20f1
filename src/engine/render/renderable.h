// What the renderer draws: components that put a mesh with a material on an object, and the
// scene-wide look (sky, fog, light). The renderer walks the scene and draws every active one;
// equal meshes and materials are drawn instanced.
// May include the engine; never game/.
// State: components live with their objects; the environment lives with the scene's render service.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/scene/component.h"

namespace engine {

struct MeshData;

enum class Primitive : uint8_t { Box, Sphere, Cylinder, Capsule, Plane, Cone, Custom };

struct Material {
  glm::vec4 color{1.0f};
  std::string texture;      // named image; empty for none
  float emission = 0.0f;    // 0 lit, 1 fully self-lit (signs, glowing pickups)
  bool transparent = false; // alpha-blended, drawn after opaque things
};

// A mesh drawn at its object's world transform (times a local offset of its own).
class MeshRenderer : public Component {
 public:
  MeshRenderer() = default;
  MeshRenderer(Primitive p, const glm::vec4& color) : primitive(p) { material.color = color; }

  Primitive primitive = Primitive::Box;
  // For Primitive::Custom: shared mesh data (an extruded floor, a generated model).
  std::shared_ptr<const MeshData> mesh;
  Material material;
  // Extra local transform of the mesh relative to the object (size and offset of a part).
  glm::vec3 offset{0.0f};
  glm::vec3 size{1.0f};
  bool castShadow = false;  // a soft blob shadow on the ground below
  // Bumped whenever `mesh` changes contents, so the renderer re-uploads it.
  uint32_t meshVersion = 0;
};

// 3D text in the world (company names on boards, floating "+3k" counters).
class TextRenderer3D : public Component {
 public:
  std::string text;
  glm::vec4 color{1.0f};
  float height = 1.0f;      // world units per line
  bool billboard = false;   // faces the camera
};

// The look of the whole scene; one per scene, set by the level from its world.
struct RenderEnvironment {
  glm::vec4 skyTop{0.45f, 0.70f, 0.98f, 1.0f};
  glm::vec4 skyHorizon{0.85f, 0.93f, 1.0f, 1.0f};
  glm::vec4 fogColor{0.85f, 0.93f, 1.0f, 1.0f};
  float fogStart = 60.0f;
  float fogEnd = 220.0f;
  glm::vec3 lightDirection{-0.35f, -0.85f, 0.4f};
  glm::vec4 lightColor{1.0f, 0.97f, 0.9f, 1.0f};
  glm::vec4 ambient{0.45f, 0.48f, 0.55f, 1.0f};
};

// The scene's camera as the renderer sees it (the camera rig writes it each frame).
struct RenderCamera {
  glm::vec3 position{0.0f, 5.0f, -10.0f};
  glm::vec3 target{0.0f};
  glm::vec3 up{0.0f, 1.0f, 0.0f};
  float fovYDegrees = 60.0f;
  float nearPlane = 0.3f;
  float farPlane = 400.0f;
};

// The scene's look and camera as a component, so that game code (the level setting its
// world's sky, the camera rig) can reach them without knowing the renderer. The renderer uses
// the first active one it finds; with none it uses its own defaults.
class RenderSettings : public Component {
 public:
  RenderEnvironment environment;
  RenderCamera camera;
};

}  // namespace engine

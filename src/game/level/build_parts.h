// Small helpers the level's recipes and the track-object kinds share to build their bright
// low-poly looks and trigger volumes.
// May include the engine, level/ and the game layers below it (docs/layers.md). State: none.
#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/physics/physics.h"
#include "engine/render/renderable.h"
#include "engine/scene/object.h"

namespace build_parts {

// "#RRGGBB" as a colour; a bad literal shows magenta.
glm::vec4 Hex(const char* s);
// A coloured primitive of full extents `size` at `offset`.
engine::MeshRenderer& Part(engine::Object& o, engine::Primitive p, const glm::vec4& color, const glm::vec3& offset,
                           const glm::vec3& size, float emission = 0.0f);
engine::Object& Child(engine::Object& parent, const char* name, const glm::vec3& local = glm::vec3(0.0f));
engine::BoxCollider& TriggerBox(engine::Object& o, int layer, const glm::vec3& center, const glm::vec3& size);
engine::SphereCollider& TriggerSphere(engine::Object& o, int layer, const glm::vec3& center, float radius);
// Two posts and a banner across a track `w` wide.
void ArchLook(engine::Object& o, float w, const glm::vec4& posts, const glm::vec4& banner);

}  // namespace build_parts

// Low-poly meshes of the primitive shapes, built once on the CPU.
// Unit sizes (scaled by MeshRenderer::size): box, sphere, cylinder and cone fill the cube
// [-0.5, 0.5]^3; the plane is 1 x 1 in x/z facing +y; the capsule is 1 wide and 2 tall, like
// the usual game engine's. Faces are flat-shaded except around round sides.
// May include the engine; never game/. State: plain values.
#pragma once

#include "engine/render/renderable.h"
#include "engine/spline/mesh_data.h"

namespace engine {

MeshData BuildPrimitiveMesh(Primitive p);
// Half extents of the primitive's unit mesh (for shadows and culling).
glm::vec3 PrimitiveHalfExtents(Primitive p);

}  // namespace engine

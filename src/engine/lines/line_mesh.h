// The geometry of a drawn line: its points projected to the screen and widened there, so the
// width is the same number of pixels near and far. Triangles come out in clip space (each vertex
// keeps the depth of the point it belongs to), ready to draw with no further transform.
// May include glm and the lines header; never game/. State: none; the caller owns the buffers
// (cleared by nothing here: each call appends).
//
// Joins are welded: where a turn is gentle both edges meet at the mitre point (the segments
// share their corner vertices); where it is sharp (the mitre would reach past kMitreLimit
// half-widths) each segment keeps its square end and a bevel triangle fills the outer wedge, so
// there is no crack and nothing sticks out more than a half-width past a point. Points behind
// the eye split the line where they are.
#pragma once

#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/lines/line.h"

namespace engine {

struct LineVertex {
  glm::vec4 clip;
  glm::vec2 uv;
  glm::vec4 color;
};

// What one line looks like this frame.
struct LineStroke {
  std::span<const glm::vec3> world;
  float widthPixels = 1.0f;
  glm::vec4 color{1.0f};
  const EndCap* cap = nullptr;
  glm::vec4 capColor{1.0f};
};

// The triangles of one line, three vertices each, by texture: the line, its front cap, its back cap.
struct LineTriangles {
  std::vector<LineVertex> body, front, back;
  void Clear() {
    body.clear();
    front.clear();
    back.clear();
  }
};

// Mitre length beyond which a join is bevelled, in half-widths.
inline constexpr float kMitreLimit = 2.0f;

// Appends the stroke's triangles for a view of `viewportPixels`.
void BuildLineTriangles(const LineStroke& stroke, const glm::mat4& viewProj, glm::vec2 viewportPixels,
                        LineTriangles& out);

// Where a clip-space vertex lands on the screen, in pixels (tests and tools).
glm::vec2 ClipToPixels(const glm::vec4& clip, glm::vec2 viewportPixels);

}  // namespace engine

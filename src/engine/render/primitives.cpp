/*
 * Builds the vertex and index lists of the basic shapes from a few generators. Flat faces go
 * through quads, while round shapes sweep a profile of (radius, height) points around the y axis;
 * both end in one triangle routine that appends to the mesh and settles the winding from the
 * normals. Correct normals are therefore what makes a face point outwards.
 */
#include "engine/render/primitives.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

namespace engine {
namespace {

// Appends a triangle whose front (cross(b - a, c - a)) faces along its normal.
void Tri(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 na, glm::vec3 nb, glm::vec3 nc,
         glm::vec2 ua = {0, 0}, glm::vec2 ub = {1, 0}, glm::vec2 uc = {0, 1}) {
  // Keep the winding rule whatever order the caller listed the corners in.
  if (glm::dot(glm::cross(b - a, c - a), na + nb + nc) < 0.0f) {
    // A corner's normal and texture coordinate move with it, or shading and mapping would belong
    // to the wrong corner.
    std::swap(b, c);
    std::swap(nb, nc);
    std::swap(ub, uc);
  }
  // Triangles share no vertices: three new ones are added each time, so neighbouring faces can
  // keep different normals at a common corner.
  const uint32_t base = static_cast<uint32_t>(m.positions.size());
  m.positions.insert(m.positions.end(), {a, b, c});
  m.normals.insert(m.normals.end(), {na, nb, nc});
  m.uvs.insert(m.uvs.end(), {ua, ub, uc});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

// Corners go around the edge in either direction; the split runs along the diagonal from a to c.
void Quad(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n) {
  Tri(m, a, b, c, n, n, n, {0, 0}, {1, 0}, {1, 1});
  Tri(m, a, c, d, n, n, n, {0, 0}, {1, 1}, {0, 1});
}

void Box(MeshData& m) {
  const float h = 0.5f;
  for (int axis = 0; axis < 3; ++axis) {
    for (float s : {-1.0f, 1.0f}) {
      glm::vec3 n(0.0f);
      n[axis] = s;
      glm::vec3 u(0.0f), v(0.0f);
      u[(axis + 1) % 3] = h;
      v[(axis + 2) % 3] = h;
      glm::vec3 c = n * h;
      // For axis 0 and s = 1, c is (0.5, 0, 0) and the corners are (0.5, ±0.5, ±0.5). For s = -1
      // the same order winds against n, and Tri turns it round.
      Quad(m, c - u - v, c + u - v, c + u + v, c - u + v, n);
    }
  }
}

// Angle 0 lies on +z and a quarter turn on +x.
glm::vec3 Ring(float angle, float radius, float y) { return {std::sin(angle) * radius, y, std::cos(angle) * radius}; }

// A surface of revolution from a profile of (radius, y) points, bottom to top. Side normals are
// smooth around the axis, flat along it; caps where the radius is positive at the ends.
void Lathe(MeshData& m, const std::vector<glm::vec2>& profile, int segments) {
  // The profile needs at least one point for the caps, and neighbouring points must differ or the
  // slope has no direction to normalize.
  const float step = glm::two_pi<float>() / segments;
  for (size_t i = 0; i + 1 < profile.size(); ++i) {
    glm::vec2 p0 = profile[i], p1 = profile[i + 1];
    for (int s = 0; s < segments; ++s) {
      float a0 = s * step, a1 = (s + 1) * step;
      glm::vec3 v00 = Ring(a0, p0.x, p0.y), v01 = Ring(a1, p0.x, p0.y);
      glm::vec3 v10 = Ring(a0, p1.x, p1.y), v11 = Ring(a1, p1.x, p1.y);
      auto normalAt = [&](float a, glm::vec2 slopeDir) {
        // Profile normal: perpendicular to the profile's slope, pointing outwards.
        glm::vec2 pn = glm::normalize(glm::vec2(slopeDir.y, -slopeDir.x));
        // The cone's slope (-0.5, 1) gives the profile normal (0.89, 0.45), out and slightly up. A
        // profile listed from top to bottom would turn the normals inwards.
        return glm::normalize(glm::vec3(std::sin(a) * pn.x, pn.y, std::cos(a) * pn.x));
      };
      glm::vec2 slope = p1 - p0;
      glm::vec3 n00 = normalAt(a0, slope), n01 = normalAt(a1, slope);
      glm::vec3 n10 = n00, n11 = n01;
      // At a radius of zero two corners of one triangle coincide, so it is skipped; the cone's
      // side keeps one triangle per segment.
      if (p0.x > 1e-6f) Tri(m, v00, v01, v11, n00, n01, n11);
      if (p1.x > 1e-6f) Tri(m, v00, v11, v10, n00, n11, n10);
    }
  }
  auto cap = [&](glm::vec2 p, float ny) {
    if (p.x <= 1e-6f) return;
    glm::vec3 n(0, ny, 0), c(0, p.y, 0);
    for (int s = 0; s < segments; ++s) Tri(m, c, Ring(s * step, p.x, p.y), Ring((s + 1) * step, p.x, p.y), n, n, n);
  };
  cap(profile.front(), -1.0f);
  cap(profile.back(), 1.0f);
}

void Sphere(MeshData& m, float radius, float centreLow, float centreHigh, int rings, int segments) {
  // Two hemispheres around their own centres, joined by a straight side when they differ.
  std::vector<glm::vec2> profile;
  for (int i = 0; i <= rings / 2; ++i) {
    float t = glm::half_pi<float>() * (1.0f - static_cast<float>(i) / (rings / 2));
    profile.push_back({std::cos(t) * radius, centreLow - std::sin(t) * radius});
  }
  // With equal centres the equator is already in the profile, so this half starts one step later.
  // A capsule repeats it at the upper centre, and the band between the two is its straight side.
  for (int i = (centreHigh > centreLow ? 0 : 1); i <= rings / 2; ++i) {
    float t = glm::half_pi<float>() * static_cast<float>(i) / (rings / 2);
    profile.push_back({std::cos(t) * radius, centreHigh + std::sin(t) * radius});
  }
  // The cosine of a rounded half pi is not exactly zero; this puts the poles on the axis.
  profile.front().x = 0.0f;
  profile.back().x = 0.0f;
  // Normals of a sphere point away from the nearer centre.
  const float step = glm::two_pi<float>() / segments;
  for (size_t i = 0; i + 1 < profile.size(); ++i) {
    glm::vec2 p0 = profile[i], p1 = profile[i + 1];
    // Between the centres a point takes its own height as centre, which makes its normal
    // horizontal.
    auto centre = [&](glm::vec2 p) { return p.y <= centreLow ? centreLow : (p.y >= centreHigh ? centreHigh : p.y); };
    for (int s = 0; s < segments; ++s) {
      float a0 = s * step, a1 = (s + 1) * step;
      auto vert = [&](float a, glm::vec2 p) { return Ring(a, p.x, p.y); };
      auto norm = [&](float a, glm::vec2 p) { return glm::normalize(Ring(a, p.x, p.y) - glm::vec3(0, centre(p), 0)); };
      glm::vec3 v00 = vert(a0, p0), v01 = vert(a1, p0), v10 = vert(a0, p1), v11 = vert(a1, p1);
      if (p0.x > 1e-6f) Tri(m, v00, v01, v11, norm(a0, p0), norm(a1, p0), norm(a1, p1));
      if (p1.x > 1e-6f) Tri(m, v00, v11, v10, norm(a0, p0), norm(a1, p1), norm(a0, p1));
    }
  }
}

}  // namespace

MeshData BuildPrimitiveMesh(Primitive p) {
  MeshData m;
  switch (p) {
    case Primitive::Box: Box(m); break;
    case Primitive::Sphere: Sphere(m, 0.5f, 0.0f, 0.0f, 12, 20); break;
    // Centres at ±0.5 plus the radius 0.5 reach from -1 to 1, the half height PrimitiveHalfExtents
    // gives.
    case Primitive::Capsule: Sphere(m, 0.5f, -0.5f, 0.5f, 8, 16); break;
    case Primitive::Cylinder: Lathe(m, {{0.5f, -0.5f}, {0.5f, 0.5f}}, 20); break;
    case Primitive::Cone: Lathe(m, {{0.5f, -0.5f}, {0.0f, 0.5f}}, 20); break;
    case Primitive::Plane: Quad(m, {-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, {0, 1, 0}); break;
    // Leaves the mesh empty.
    case Primitive::Custom: break;
  }
  return m;
}

glm::vec3 PrimitiveHalfExtents(Primitive p) {
  switch (p) {
    case Primitive::Capsule: return {0.5f, 1.0f, 0.5f};
    case Primitive::Plane: return {0.5f, 0.0f, 0.5f};
    default: return glm::vec3(0.5f);
  }
}

}  // namespace engine

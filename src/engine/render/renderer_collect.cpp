// Collect: this frame's batches, shadows, 3D text and lines, CPU only.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/lines/line_mesh.h"
#include "engine/log/log.h"
#include "engine/render/render.h"
#include "engine/render/renderer_impl.h"
#include "engine/scene/object.h"

namespace engine {

namespace {

// The first active RenderSettings of the scene, or null.
const RenderSettings* ActiveSettings(Scene& scene) {
  // The usual case ends here: either there are no settings at all, or the first ones found are
  // active.
  RenderSettings* settings = scene.FindFirst<RenderSettings>();
  if (!settings || settings->IsActiveAndEnabled()) return settings;
  // Rare (a look switched off): look further rather than fall back to the defaults.
  for (RenderSettings* rs : scene.FindAll<RenderSettings>())
    if (rs->IsActiveAndEnabled()) return rs;
  return nullptr;
}

// A blob under the mesh box of `model`, fading as it lifts off the ground; none when the
// probe finds no ground or the mesh is too high.
std::optional<ShadowInstance> ShadowUnder(const glm::mat4& model, const GpuMesh& gm, const GroundProbe& probe) {
  // World bounds of the mesh box: centre and half extents along the world axes.
  const glm::vec3 c = glm::vec3(model * glm::vec4(gm.centre, 1.0f));
  const glm::mat3 m3(model);
  // Adding the absolute axis contributions gives the box's extents along the world axes under any
  // rotation. A box with half extents of 0.5 turned 45 degrees about y gets 0.707 in x and z.
  const glm::vec3 e =
      glm::abs(m3[0]) * gm.halfExtents.x + glm::abs(m3[1]) * gm.halfExtents.y + glm::abs(m3[2]) * gm.halfExtents.z;
  const float bottom = c.y - e.y;
  // Without a probe the ground is taken to be at the mesh's bottom, so lift is 0 and the shadow
  // has its full strength.
  float ground = bottom;
  // The probe point is 0.05 above the bottom, so a mesh resting exactly on the ground does not ask
  // from the surface itself.
  if (probe && !probe(glm::vec3(c.x, bottom + 0.05f, c.z), ground)) return std::nullopt;
  const float lift = std::max(bottom - ground, 0.0f);
  // Fades linearly to nothing at 6 units: a lift of 3 gives 0.42 * 0.5 = 0.21.
  const float alpha = 0.42f * std::clamp(1.0f - lift / 6.0f, 0.0f, 1.0f);
  if (alpha <= 0.0f) return std::nullopt;
  // The blob widens as it fades: a half extent of 0.5 gives 0.575 on the ground and 0.65 at a lift
  // of 3.
  const float radius = std::max(e.x, e.z) * (1.15f + lift * 0.05f);
  // Raised 0.03 above the ground so the disc does not fight with it for depth.
  return ShadowInstance{glm::vec4(c.x, ground + 0.03f, c.z, radius), alpha};
}

}  // namespace

// The batches are not emptied here; the new stamp makes BatchFor clear each one when it is first
// used this frame.
void Renderer::Impl::BeginFrame() {
  ++frameStamp;
  active.clear();
  shadows.clear();
  textVerts.clear();
  lineVerts.clear();
  lineDraws.clear();
}

// Besides returning projection times view, this sets camForward, camRight and camUp, which
// billboards and the sorting of transparent batches read later.
glm::mat4 Renderer::Impl::PlaceCamera(float aspect) {
  glm::vec3 fwd = cam.target - cam.position;
  // A target on top of the camera gives no direction, and normalizing it would divide by zero.
  if (glm::dot(fwd, fwd) < 1e-10f) fwd = glm::vec3(0, 0, 1);
  fwd = glm::normalize(fwd);
  // Looking straight along cam.up makes the cross product vanish and leaves no right axis. Looking
  // straight down with +y as up, +z takes its place.
  glm::vec3 up = glm::length(glm::cross(cam.up, fwd)) < 1e-5f ? glm::vec3(0, 0, 1) : cam.up;
  // Left-handed like the scene (+x right, +y up, +z forward).
  const glm::mat4 view = glm::lookAtLH(cam.position, cam.position + fwd, up);
  // The near plane stays positive and the far plane at least twice as far, so the depth range
  // cannot be empty: near 0.3 with far 0.1 becomes 0.3 to 0.6.
  const float nearP = std::max(cam.nearPlane, 0.001f);
  const float farP = std::max(cam.farPlane, nearP * 2.0f);
  const float fov = glm::radians(std::clamp(cam.fovYDegrees, 1.0f, 170.0f));
  camForward = fwd;
  camRight = glm::normalize(glm::cross(up, fwd));
  camUp = glm::cross(fwd, camRight);
  return glm::perspectiveLH_NO(fov, aspect, nearP, farP) * view;
}

void Renderer::Impl::CollectMesh(const Object& o, const MeshRenderer& mr, const GroundProbe& probe,
                                 RenderStats& stats) {
  const GpuMesh* gm = MeshFor(mr);
  // No mesh for an empty custom one, and no indices when every triangle was dropped on upload;
  // neither is counted in the stats.
  if (!gm || !gm->indexCount) return;
  // Scaled first and moved second, so the offset is not multiplied by the size: with size 2 and
  // offset 1, a point at 0.5 lands at 2.
  glm::mat4 local = glm::translate(glm::mat4(1.0f), mr.offset) * glm::scale(glm::mat4(1.0f), mr.size);
  const glm::mat4 model = o.LocalToWorld() * local;
  // A negative determinant means the transform flips the triangles' winding. It is part of the
  // batch key because DrawBatch sets the front face per batch.
  const bool mirrored = glm::determinant(glm::mat3(model)) < 0.0f;
  const GLuint tex = Texture(mr.material.texture);
  // An alpha below 0.999 makes the mesh transparent even without the flag, so a faded colour is
  // blended and sorted.
  const bool transparent = mr.material.transparent || mr.material.color.a < 0.999f;
  MeshBatch& b = BatchFor({gm, tex, transparent, mirrored});
  b.instances.push_back({model, mr.material.color, glm::vec4(mr.material.emission, 0, 0, 0)});
  ++stats.meshRenderers;
  if (!mr.castShadow) return;
  if (std::optional<ShadowInstance> blob = ShadowUnder(model, *gm, probe)) shadows.push_back(*blob);
}

void Renderer::Impl::CollectText(const Object& o, const TextRenderer3D& tr, Font& font, RenderStats& stats) {
  if (tr.text.empty() || !font.Loaded() || tr.height <= 0.0f) return;
  glyphs.clear();
  const glm::vec2 block = font.Layout(tr.text, tr.height, TextAlign::Center, glyphs);
  const glm::vec3 origin = o.Position();
  glm::vec3 right, upv;
  // A billboard takes the camera's axes and keeps only the object's x and y scale, so PlaceCamera
  // must have run this frame.
  if (tr.billboard) {
    right = camRight * o.LossyScale().x;
    upv = camUp * o.LossyScale().y;
  } else {
    right = o.TransformVector({1, 0, 0});
    upv = o.TransformVector({0, 1, 0});
  }
  const float lift = block.y * 0.5f;  // centre the block on the object
  for (const GlyphQuad& q : glyphs) {
    auto at = [&](float x, float y) { return origin + right * x + upv * (y + lift); };
    const TextVertex v[4] = {{at(q.min.x, q.min.y), q.uvMin, tr.color},
                             {at(q.max.x, q.min.y), {q.uvMax.x, q.uvMin.y}, tr.color},
                             {at(q.max.x, q.max.y), q.uvMax, tr.color},
                             {at(q.min.x, q.max.y), {q.uvMin.x, q.uvMax.y}, tr.color}};
    // Each glyph becomes two triangles sharing the 0-2 diagonal, six vertices without an index
    // buffer.
    for (int k : {0, 1, 2, 0, 2, 3}) textVerts.push_back(v[k]);
    ++stats.textQuads;
  }
}

const EndCap* Renderer::Impl::CapOf(const Line& line) {
  if (line.endCap.empty()) return nullptr;
  if (const EndCap* cap = EndCaps::Find(line.endCap)) return cap;
  // Warned once per cap name, whichever line asks for it, as lines are collected every frame.
  if (std::find(missingCaps.begin(), missingCaps.end(), line.endCap) == missingCaps.end()) {
    missingCaps.push_back(line.endCap);
    log::Warning("Renderer: line \"{}\" asks for the end cap \"{}\", which is not defined; drawn without it",
                 line.Name(), line.endCap);
  }
  return nullptr;
}

void Renderer::Impl::AddLineDraw(const std::vector<LineVertex>& verts, const std::string& texture) {
  if (verts.empty()) return;
  // The range is recorded before the vertices are appended, so the current size is its start. A
  // body of 12 vertices followed by a front of 6 gives ranges starting at 0 and 12.
  lineDraws.push_back({lineVerts.size(), verts.size(), Texture(texture)});
  lineVerts.insert(lineVerts.end(), verts.begin(), verts.end());
}

void Renderer::Impl::CollectLine(const Line& line, const glm::mat4& viewProj, glm::vec2 viewport, RenderStats& stats) {
  if (!line.Drawn()) return;
  const EndCap* cap = CapOf(line);
  lineTris.Clear();
  // The viewport Collect passes is the full picture, not the scaled scene, so widthPixels counts
  // picture pixels at any render scale.
  BuildLineTriangles({line.DrawnPoints(), line.widthPixels, line.color, cap, line.endCapColor}, viewProj, viewport,
                     lineTris);
  static const std::string kNone;
  AddLineDraw(lineTris.body, cap ? cap->lineTexture : kNone);
  if (cap) {
    AddLineDraw(lineTris.front, cap->frontTexture);
    AddLineDraw(lineTris.back, cap->backTexture);
  }
  ++stats.lines;
}

void Renderer::Collect() {
  Impl& I = *impl_;
  I.BeginFrame();
  stats_ = {};
  // The scene's settings first, so billboards know the camera.
  const RenderSettings* settings = ActiveSettings(scene_);
  I.env = settings ? settings->environment : defaultEnvironment_;
  I.cam = settings ? settings->camera : defaultCamera_;
  // Taken from the full picture, since a scaled scene is stretched back over it.
  const float aspect = static_cast<float>(targetSize_.x) / static_cast<float>(std::max(targetSize_.y, 1));
  viewProj_ = I.PlaceCamera(aspect);

  for (size_t r = 0; r < scene_.RootCount(); ++r) {
    scene_.Root(r).WalkPreOrder(false, [&](const Object& o) {
      for (size_t c = 0; c < o.ComponentCount(); ++c) {
        Component& comp = o.ComponentAt(c);
        if (!comp.Enabled() || comp.IsDestroyed()) continue;
        if (auto* mr = dynamic_cast<MeshRenderer*>(&comp)) I.CollectMesh(o, *mr, groundProbe_, stats_);
        else if (auto* tr = dynamic_cast<TextRenderer3D*>(&comp)) I.CollectText(o, *tr, font_, stats_);
        else if (auto* ln = dynamic_cast<Line*>(&comp)) I.CollectLine(*ln, viewProj_, glm::vec2(targetSize_), stats_);
      }
      return true;
    });
  }
  // Sorting waits until the walk is done, because a batch gathers instances from objects anywhere
  // in the scene.
  I.OrderBatches();
  // Counts the batches used this frame; the batches list also keeps slots from earlier frames.
  stats_.batches = static_cast<uint32_t>(I.active.size());
  stats_.shadows = static_cast<uint32_t>(I.shadows.size());
}

}  // namespace engine

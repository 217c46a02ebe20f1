/*
 * Adapts authored segments to a level and joins their paths. Mirror flips the control points and
 * child positions and sets isMirrored, which Init reads to turn the collectibles, so Mirror has to
 * come before Init. Neither touches the floor mesh: RebuildImmediate makes it from the current
 * path and floorMesh, and belongs after any change to the points. SegmentConnection then links the
 * last point of one path to the first of the next.
 */
#include "game/level/segment.h"

#include <cmath>

#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/render/renderable.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/level/track_objects.h"
#include "game/level/world.h"

namespace {
// The yaw (degrees) of a rotation's forward direction.
float YawOf(const glm::quat& q) {
  // Gives 0 for a rotation facing +z, 90 for +x and -90 for -x.
  const glm::vec3 f = q * glm::vec3(0, 0, 1);
  return glm::degrees(std::atan2(f.x, f.z));
}
}  // namespace

void Segment::Init(const WorldData* world, KovraBase::SeededRandom* random) {
  engine::Object& root = GetObject();
  if (world) {
    if (engine::PathExtruder* f = floor.Get())
      if (auto* r = f->GetObject().GetComponent<engine::MeshRenderer>()) r->material = world->pathMaterial;
  }
  // Collectibles stand upright and keep their authored heading, turned to the mirror image on
  // a mirrored segment.
  for (size_t i = 0; i < root.ChildCount(); ++i) {
    engine::Object& c = root.Child(i);
    if (!c.GetComponent<Collectible>()) continue;
    // Only direct children are handled. A yaw of 30 becomes -30 on a mirrored segment, and tilt is
    // dropped. A second Init would turn a mirrored collectible back, so call it once.
    const float yaw = YawOf(c.LocalRotation());
    c.SetLocalRotation(engine::EulerToQuat(glm::vec3(0.0f, isMirrored ? -yaw : yaw, 0.0f)));
  }
  for (RandomElements* g : root.GetComponentsInChildren<RandomElements>()) {
    if (random)
      g->Init(*random, isMirrored);
    else
      g->Init(isMirrored);
  }
  // Writes the flag both ways, so an object that was inactive is switched on when its world
  // matches.
  for (OnlyInWorlds* o : root.GetComponentsInChildren<OnlyInWorlds>(true))
    o->GetObject().SetActive(o->ExistsInWorld(world));
}

// Not repeatable: a second call flips the geometry back while isMirrored stays true.
void Segment::Mirror() {
  isMirrored = true;
  engine::Object& root = GetObject();
  if (engine::SplinePath* path = spline.Get()) {
    std::vector<engine::SplinePoint> pts(path->Points().begin(), path->Points().end());
    for (engine::SplinePoint& p : pts) p.position.x = -p.position.x;
    path->SetPoints(std::move(pts));
  }
  const engine::Object* floorObject = floor.Get() ? &floor.Get()->GetObject() : nullptr;
  const engine::Object* pathObject = spline.Get() ? &spline.Get()->GetObject() : nullptr;
  for (size_t i = 0; i < root.ChildCount(); ++i) {
    engine::Object& c = root.Child(i);
    // The path's points are flipped already and the floor is extruded from them, so moving these
    // two objects as well would mirror them twice.
    if (&c == floorObject || &c == pathObject) continue;
    glm::vec3 p = c.LocalPosition();
    p.x = -p.x;
    c.SetLocalPosition(p);
  }
  for (engine::SplineTracer* t : root.GetComponentsInChildren<engine::SplineTracer>(true)) {
    glm::vec2 o = t->MotionOffset();
    o.x = -o.x;
    t->SetMotionOffset(o);
  }
  for (engine::PathExtruder* e : root.GetComponentsInChildren<engine::PathExtruder>(true)) {
    if (e == floor.Get()) continue;
    glm::vec3 o = e->Offset();
    o.x = -o.x;
    e->SetOffset(o);
  }
}

void Segment::MirrorVariations() {
  for (RandomElements* g : GetObject().GetComponentsInChildren<RandomElements>()) g->Mirror();
}

void Segment::HideCheckpoint() {
  engine::Object& root = GetObject();
  if (root.GetComponentInChildren<CrashCheckpoint>(true)) return;
  if (Checkpoint* c = root.GetComponentInChildren<Checkpoint>(true)) c->GetObject().SetActive(false);
}

void Segment::RebuildImmediate() {
  engine::SplinePath* path = spline.Get();
  if (!path) {
    engine::log::Error("Segment '{}' has no path to rebuild", GetObject().Name());
    return;
  }
  // The path comes first because the floor is extruded along it.
  path->RebuildImmediate();
  engine::PathExtruder* f = floor.Get();
  if (!f) return;
  if (f->ChannelCount() == 0) f->AddChannel();
  engine::ExtruderChannel& ch = f->Channel(0);
  // Removing the previous section keeps one mesh in the channel however often the segment is
  // rebuilt.
  if (ch.MeshCount() > 0) ch.RemoveMesh(0);
  ch.AddMesh(floorMesh);
  f->RebuildImmediate();
  const engine::MeshData& mesh = f->Mesh();
  engine::Object& fo = f->GetObject();
  if (auto* r = fo.GetComponent<engine::MeshRenderer>()) {
    r->mesh = std::make_shared<engine::MeshData>(mesh);
    ++r->meshVersion;
  }
  // The collider takes the same mesh as the renderer, so the floor that is hit matches the floor
  // that is seen.
  if (auto* c = fo.GetComponent<engine::MeshCollider>()) c->SetMesh(mesh.positions, mesh.indices);
}

bool Segment::HasDownWardSlope() const {
  const engine::SplinePath* path = spline.Get();
  if (!path || path->PointCount() == 0) return false;
  const engine::Object& po = path->GetObject();
  const float first = po.TransformPoint(path->Points().front().position).y;
  const float last = po.TransformPoint(path->Points().back().position).y;
  // Only the two ends count, not dips between them: a drop from 5 to 2.5 is a slope, one from 5 to
  // 3 is not.
  return first - last > 2.0f;
}

void SegmentConnection::Connect(engine::SplinePath& from, engine::SplinePath& to) {
  const engine::SplineSample a = from.EvaluatePoint(from.PointCount() - 1);
  const engine::SplineSample b = to.EvaluatePoint(0);
  // Halfway between the two rotations, taking the shorter way round.
  glm::quat ra = a.Rotation(), rb = b.Rotation();
  // A quaternion and its negative are the same rotation, but blending two of opposite sign goes
  // the long way round. The blend also shortens the result, hence the normalize.
  if (glm::dot(ra, rb) < 0.0f) rb = -rb;
  GetObject().SetPositionAndRotation((a.position + b.position) * 0.5f, glm::normalize(glm::lerp(ra, rb, 0.5f)));
  engine::JunctionNode* n = node.Get();
  if (!n) {
    engine::log::Error("Segment connection '{}' has no junction node", GetObject().Name());
    return;
  }
  n->AddConnection(from, static_cast<int>(from.PointCount()) - 1);
  n->AddConnection(to, 0);
}

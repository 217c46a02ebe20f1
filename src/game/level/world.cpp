/*
 * Turns a level number into its world and fits a level's props to the track and the theme.
 * PositionElements walks the spline from piece to piece and hands back the path and percent it
 * reached, so strips chain: the next call starts from what this one returned. The RandomElements
 * methods change activity and local poses in place.
 */
#include "game/level/world.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/object.h"
#include "engine/spline/junction_node.h"

// With 3 worlds, levels 1 to 5 give index 0 and levels 6 to 10 index 1; level 16 wraps round: 15 /
// 5 = 3, 3 % 3 = 0.
const WorldData* WorldCollection::GetWorld(int32_t levelNr) const {
  if (worlds.empty()) return nullptr;
  const int64_t n = static_cast<int64_t>(worlds.size());
  // C++ division truncates towards zero, so levels 0 and 1 both give block 0; a negative
  // block (levels far below 0) still maps into the list. 64 bits: level - 1 of the lowest
  // number must not overflow.
  int64_t index = ((static_cast<int64_t>(levelNr) - 1) / 5) % n;
  // Level -4 with 3 worlds: -5 / 5 = -1, the remainder stays -1, and adding 3 gives index 2.
  if (index < 0) index += n;
  return worlds[static_cast<size_t>(index)];
}

glm::quat MirrorRotation(const glm::quat& q) { return glm::quat(q.w, q.x, -q.y, -q.z); }

engine::SplinePath* WorldEnvironment::PositionElements(engine::SplinePath* path, double& percent,
                                                      const engine::SplinePath* endSpline) {
  engine::Object& root = GetObject();
  placedCount = 0;
  hiddenCount = 0;
  std::vector<engine::Object*> pieces;
  pieces.reserve(root.ChildCount());
  for (size_t i = 0; i < root.ChildCount(); ++i) pieces.push_back(&root.Child(i));
  // The walk below goes forward only, so the pieces must come in order of z; pieces with equal z
  // keep their child order.
  std::stable_sort(pieces.begin(), pieces.end(), [](const engine::Object* a, const engine::Object* b) {
    return a->LocalPosition().z < b->LocalPosition().z;
  });

  engine::SplinePath* current = path;
  float a = 0.0f;
  engine::SplineSample s;
  for (engine::Object* piece : pieces) {
    const glm::vec3 local = piece->LocalPosition();
    const glm::quat authored = piece->LocalRotation();
    const float b = local.z;
    // The gap from the last placed piece: pieces at z 4 and 10 travel 4, then 6. If the path ends
    // after 2 of those 6, the other 4 are travelled on the next path.
    const float d = b - a;
    if (d > 0.0f) {
      float moved = 0.0f;
      while (current) {
        engine::TravelResult t = current->Travel(percent, d - moved);
        percent = t.percent;
        moved += t.moved;
        if (moved >= d) break;
        // At the end of this path: continue on the next one through its junction node.
        engine::JunctionNode* node = current->NodeAt(static_cast<int>(current->PointCount()) - 1);
        engine::SplinePath* next = nullptr;
        if (node) next = node->FirstOtherThan(current).path.Get();
        if (!next || next == endSpline) {
          current = nullptr;
          break;
        }
        current = next;
        percent = 0.0;
      }
    }
    if (current) {
      current->Evaluate(percent, s);
      // Height is dropped so that the heading stays level on slopes; a vertical track leaves no
      // heading and falls back to +z.
      glm::vec3 flat(s.forward.x, 0.0f, s.forward.z);
      const float len = glm::length(flat);
      flat = len > 1e-6f ? flat / len : glm::vec3(0, 0, 1);
      piece->SetPositionAndRotation(s.position + s.right * local.x + s.up * local.y,
                                    authored * engine::LookRotation(flat, glm::vec3(0, 1, 0)));
      a = b;
      // The end piece moves `percent` on like any other but is left out of both counts.
      if (!end.Get() || piece != end.Get()) ++placedCount;
    } else {
      piece->SetActive(false);
      if (!end.Get() || piece != end.Get()) ++hiddenCount;
    }
  }
  if (engine::Object* e = end.Get()) e->SetActive(false);
  return current;
}

void RandomElements::Init(KovraBase::SeededRandom& random, bool mirror) {
  engine::Object& group = GetObject();
  const int count = static_cast<int>(group.ChildCount());
  const int k = random.Next(0, count);
  for (int i = 0; i < count; ++i) {
    engine::Object& v = group.Child(static_cast<size_t>(i));
    v.SetActive(i == k);
    if (i == k && mirror) Mirror();
  }
}

void RandomElements::Init(bool mirror) {
  engine::Object& group = GetObject();
  for (size_t i = 0; i < group.ChildCount(); ++i)
    if (group.Child(i).ActiveSelf() && mirror) Mirror();
}

void RandomElements::Mirror() {
  engine::Object& group = GetObject();
  if (!group.ActiveInHierarchy()) return;
  for (size_t i = 0; i < group.ChildCount(); ++i) {
    engine::Object& v = group.Child(i);
    if (!v.ActiveSelf()) continue;
    for (size_t j = 0; j < v.ChildCount(); ++j) {
      engine::Object& piece = v.Child(j);
      glm::vec3 p = piece.LocalPosition();
      p.x = -p.x;
      piece.SetLocalPose(p, MirrorRotation(piece.LocalRotation()));
    }
  }
}

int RandomElements::ActiveVariation() const {
  const engine::Object& group = GetObject();
  // Reads each variation's own flag, so an inactive group still reports its variation.
  for (size_t i = 0; i < group.ChildCount(); ++i)
    if (group.Child(i).ActiveSelf()) return static_cast<int>(i);
  return -1;
}

bool OnlyInWorlds::ExistsInWorld(const WorldData* world) const {
  // Compares addresses, not names; an empty list means the prop exists in no world.
  return std::find(worlds.begin(), worlds.end(), world) != worlds.end();
}

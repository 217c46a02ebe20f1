/*
 * Turns a line's points into the world-space copy in drawn_, and keeps a process-wide table of end
 * caps by name. Changes to the points or the frame reach drawn_ only when Draw runs, called
 * directly or by LateUpdate while auto_ is set.
 */
#include "engine/lines/line.h"

#include <algorithm>
#include <map>

#include "engine/log/log.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {

namespace {

// Built on first use, so it exists even for a caller running during static initialisation.
std::map<std::string, EndCap, std::less<>>& CapTable() {
  static std::map<std::string, EndCap, std::less<>> table;
  return table;
}

}  // namespace

void EndCaps::Define(std::string name, EndCap cap) { CapTable()[std::move(name)] = std::move(cap); }

bool EndCaps::Has(std::string_view name) { return Find(name) != nullptr; }

// The pointer leads into the table: defining other names leaves it valid, redefining this one
// changes the cap behind it, and Remove leaves it dangling.
const EndCap* EndCaps::Find(std::string_view name) {
  auto& table = CapTable();
  auto it = table.find(name);
  return it == table.end() ? nullptr : &it->second;
}

void EndCaps::Remove(std::string_view name) {
  auto& table = CapTable();
  if (auto it = table.find(name); it != table.end()) table.erase(it);
}

Line& Line::Create(Scene& scene, std::string name, std::span<const glm::vec3> points, float widthPixels,
                   Object* parent) {
  Object& o = scene.CreateObject(std::move(name), parent);
  Line& line = o.AddComponent<Line>();
  line.SetPoints(points);
  line.widthPixels = widthPixels;
  return line;
}

const std::string& Line::Name() const { return GetObject().Name(); }

void Line::SetPoints(std::span<const glm::vec3> newPoints) { points.assign(newPoints.begin(), newPoints.end()); }

void Line::SetDrawTransform(Object* frame) {
  frame_ = Ref<Object>(frame);
  // Lets Draw tell "no frame given" (world space) from "frame gone" (nothing drawn), since
  // frame_.Get() is null in both cases.
  hasFrame_ = frame != nullptr;
}

void Line::Draw() {
  drawn_.clear();
  if (!hasFrame_) {
    drawn_.assign(points.begin(), points.end());
    return;
  }
  // Its frame is gone: nothing is left to draw the line in.
  const Object* frame = frame_.Get();
  if (!frame) return;
  const glm::mat4& m = frame->LocalToWorld();
  // With w = 1 the translation applies: a frame only shifted by (5, 0, 0) takes (1, 2, 0) to (6,
  // 2, 0).
  for (const glm::vec3& p : points) drawn_.push_back(glm::vec3(m * glm::vec4(p, 1.0f)));
}

void Line::Destroy() { GetScene().Destroy(&GetObject()); }

void Line::LateUpdate() {
  if (auto_) Draw();
}

}  // namespace engine

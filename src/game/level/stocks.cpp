#include "game/level/stocks.h"

#include <algorithm>

#include "engine/scene/object.h"
#include "engine/scene/scene.h"

const char* ToString(StockGroup g) {
  switch (g) {
    case StockGroup::Base: return "Base";
    case StockGroup::Batch_01: return "Batch_01";
  }
  return "?";
}

std::vector<const StockPair*> StockPairs::GetPairsByGroups(std::initializer_list<StockGroup> groups) const {
  std::vector<const StockPair*> out;
  for (const StockPair& p : pairs)
    if (std::find(groups.begin(), groups.end(), p.group) != groups.end()) out.push_back(&p);
  return out;
}

std::vector<const StockPair*> StockPairs::GetAllPairs() const {
  std::vector<const StockPair*> out;
  out.reserve(pairs.size());
  for (const StockPair& p : pairs) out.push_back(&p);
  return out;
}

namespace {
// Logo parts live on a child of their own so a new logo replaces the old one wholesale.
constexpr const char* kLogoChild = "LogoShapes";
}  // namespace

void BuildLogo(engine::Object& target, const LogoSpec& logo, float scale) {
  engine::Scene& scene = target.GetScene();
  if (engine::Object* old = target.Find(kLogoChild)) {
    old->SetName("LogoShapesOld");  // destruction waits for the frame end
    scene.Destroy(old);
  }
  engine::Object& holder = scene.CreateObject(kLogoChild, &target);
  for (size_t i = 0; i < logo.shapes.size(); ++i) {
    const LogoShape& s = logo.shapes[i];
    // Each shape on its own object: the angle turns it about the logo's normal.
    engine::Object& part = scene.CreateObject("Shape", &holder);
    // The logo faces -z: its x runs to the viewer's right, so mirror x into the object's frame.
    part.SetLocalPosition(glm::vec3(-s.offset.x * scale, s.offset.y * scale, -(0.02f + s.offset.z + 0.01f * i)));
    part.SetLocalEulerAngles(glm::vec3(0.0f, 0.0f, -s.angle));
    auto& r = part.AddComponent<engine::MeshRenderer>(s.shape, s.color);
    r.size = glm::vec3(s.size.x * scale, s.size.y * scale, std::max(0.01f, s.size.z * 0.05f));
    r.material.emission = 0.3f;
  }
}

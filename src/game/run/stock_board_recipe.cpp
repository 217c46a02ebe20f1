// The board templates, the player's floating percentage, the graph's end cap and its images.
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/lines/line.h"
#include "engine/render/image.h"
#include "engine/render/render.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "game/core/variables.h"
#include "game/level/build_parts.h"
#include "game/run/stock_board.h"

namespace {

using build_parts::Child;
using build_parts::Hex;
using build_parts::Part;

// The panel stands high over the track, so a runner and a tall stack pass under it; the graph
// (-95 % to +125 % at the tuning's 40 % a unit) fits between the name and the change.
constexpr glm::vec3 kPanelCentre{0.0f, 8.0f, 0.0f};
constexpr glm::vec3 kPanelSize{8.6f, 8.0f, 0.3f};
constexpr float kFront = -0.2f;  // texts and graph, just in front of the panel's face (runner side)
constexpr glm::vec3 kGraphOrigin{-3.0f, -0.3f, kFront};

engine::TextRenderer3D& Text(engine::Object& parent, const char* name, glm::vec3 at, float height, glm::vec4 color) {
  engine::Object& o = Child(parent, name, at);
  auto& t = o.AddComponent<engine::TextRenderer3D>();
  t.height = height;
  t.color = color;
  return t;
}

void BuildBoard(engine::Object& root, const BoardWiring& wiring, const char* panelColour) {
  auto& positioner = root.AddComponent<engine::SplinePositioner>();
  positioner.SetMotionOffset(glm::vec2(0.0f));
  engine::Object& panel = Child(root, "Panel", kPanelCentre);
  Part(panel, engine::Primitive::Box, Hex("#F4D03F"), glm::vec3(0, 0, 0.08f), kPanelSize + glm::vec3(0.3f, 0.3f, -0.1f), 0.4f);
  Part(panel, engine::Primitive::Box, Hex(panelColour), glm::vec3(0), kPanelSize, 0.7f);
  // The zero line the graph starts on.
  Part(panel, engine::Primitive::Box, Hex("#5D6D7E"), kGraphOrigin + glm::vec3(3.0f, 0, 0.01f), glm::vec3(6.4f, 0.05f, 0.01f), 1.0f);

  auto& board = root.AddComponent<Board>();
  board.wiring = wiring;
  board.positioner = &positioner;
  board.companyName = &Text(panel, "CompanyName", glm::vec3(0, 3.25f, kFront), 0.8f, glm::vec4(1.0f));
  board.changeText = &Text(panel, "ChangeText", glm::vec3(-0.5f, -3.3f, kFront), 0.9f, glm::vec4(1.0f));
  engine::Object& arrow = Child(panel, "Arrow", glm::vec3(2.2f, -3.3f, kFront));
  board.arrow = &Part(arrow, engine::Primitive::Cone, glm::vec4(1.0f), glm::vec3(0), glm::vec3(0.7f, 0.7f, 0.1f), 1.0f);
  board.graphHat = &Child(panel, "GraphHat", kGraphOrigin);
  engine::Object& marker = Child(panel, "Result");
  board.result = &marker.AddComponent<BoardResult>();
  Part(marker, engine::Primitive::Sphere, glm::vec4(1.0f), glm::vec3(0), glm::vec3(0.3f), 1.0f);
  marker.SetActive(false);
  board.lookAt = &Child(root, "LookAt", kPanelCentre);
  // A board hanging in the air casts no blob: without ground under a part it would fall on the
  // panel itself.
  for (engine::MeshRenderer* r : root.GetComponentsInChildren<engine::MeshRenderer>(true)) r->castShadow = false;
}

}  // namespace

void RegisterBoardRecipes(BoardWiring wiring) {
  engine::Templates::Register("BoardBright", [wiring](engine::Object& root, const nlohmann::json&) {
    BuildBoard(root, wiring, "#1B2631");
  });
  engine::Templates::Register("BoardDefault", [wiring](engine::Object& root, const nlohmann::json&) {
    BuildBoard(root, wiring, "#2C3E50");
  });
}

// --- The player's floating percentage ------------------------------------------------------------

namespace {
constexpr float kFeedbackHeight = 3.4f;
constexpr float kFeedbackRise = 1.2f;
constexpr float kFeedbackSeconds = 1.2f;
}  // namespace

PlayerInvestFeedback& AddPlayerInvestFeedback(engine::Object& playerRoot) {
  engine::Object& o = Child(playerRoot, "InvestFeedback", glm::vec3(0, kFeedbackHeight, 0));
  auto& feedback = o.AddComponent<PlayerInvestFeedback>();
  for (bool won : {true, false}) {
    engine::TextRenderer3D& t = Text(o, won ? "Win" : "Loose", glm::vec3(0), 0.9f, won ? Hex("#2ECC71") : Hex("#E74C3C"));
    t.billboard = true;
    t.GetObject().SetActive(false);
    (won ? feedback.win : feedback.loose) = &t;
  }
  return feedback;
}

void PlayerInvestFeedback::Play(float result) {
  const std::string text = InvestFeedbackText(result);
  engine::TextRenderer3D* shown = result > 0.0f ? win.Get() : loose.Get();
  for (engine::TextRenderer3D* t : {win.Get(), loose.Get()}) {
    if (!t) continue;
    t->text = text;
    t->GetObject().SetActive(t == shown);
  }
  if (!shown) return;
  rise_.Kill();
  engine::Object& o = shown->GetObject();
  rise_ = GetScene()
              .Tweens()
              .Float(*this, 0.0f, kFeedbackRise, kFeedbackSeconds, [&o](float y) { o.SetLocalPosition(glm::vec3(0, y, 0)); })
              .SetEase(engine::Ease::OutCubic)
              .OnComplete([&o] { o.SetActive(false); });
}

// --- The graph's end cap and its images ----------------------------------------------------------

void DefineGraphArrowCap(const Variables& variables) {
  if (engine::EndCaps::Has("arrow")) return;
  engine::EndCap cap;
  cap.type = engine::EndCapType::Back;
  cap.scaleFront = 1.0f;
  cap.scaleBack = 3.0f;
  cap.lineTexture = variables.board.graphLine.name;
  cap.backTexture = variables.board.graphArrow.name;
  engine::EndCaps::Define("arrow", cap);
}

namespace {

// White with the given coverage; the line's and the cap's colours tint it.
glm::u8vec4 White(float coverage) {
  return glm::u8vec4(255, 255, 255, static_cast<uint8_t>(std::clamp(coverage, 0.0f, 1.0f) * 255.0f + 0.5f));
}

// Images repeat, so their outer rows and columns stay clear: a sample on the edge of a line or
// cap then never picks up the opposite side.

// Across the line (rows): solid in the middle, soft towards both edges.
engine::Image BandImage() {
  constexpr int kW = 4, kH = 32;
  engine::Image img;
  img.Resize(kW, kH);
  for (int y = 1; y + 1 < kH; ++y) {
    const float fromEdge = std::min(y - 0.5f, kH - y - 1.5f) / (kH * 0.5f - 1.0f);  // 0 at the edges, 1 in the middle
    for (int x = 0; x < kW; ++x) img.SetPixel(x, y, White(fromEdge * 4.0f));
  }
  return img;
}

// An arrow head pointing along +x (from the cap's base to its tip), full height at its base.
engine::Image ArrowImage() {
  constexpr int kS = 64;
  constexpr float kHalf = kS * 0.5f - 1.0f, kCentre = kS * 0.5f;
  engine::Image img;
  img.Resize(kS, kS);
  for (int y = 1; y + 1 < kS; ++y)
    for (int x = 1; x + 1 < kS; ++x) {
      const float along = (x - 0.5f) / (kS - 2.0f);  // 0 at the base, 1 at the tip
      const float reach = kHalf * (1.0f - along);    // the head's half height at this column
      img.SetPixel(x, y, White((reach - std::abs(y + 0.5f - kCentre)) * 0.7f));
    }
  return img;
}

}  // namespace

void RegisterBoardImages(engine::Renderer& renderer, const Variables& variables) {
  if (!variables.board.graphLine.Empty()) renderer.RegisterTexture(variables.board.graphLine.name, BandImage());
  if (!variables.board.graphArrow.Empty()) renderer.RegisterTexture(variables.board.graphArrow.name, ArrowImage());
}

/*
 * Implements a recipe reference that stores a name with optional parameters and looks the recipe
 * up only when asked or instantiated, and a parser that turns hex colour text into channels from 0
 * to 1.
 */
#include "engine/content/content_types.h"

#include <nlohmann/json.hpp>

#include "engine/scene/scene.h"

namespace engine {

TemplateRef::TemplateRef(std::string recipe) : recipe_(std::move(recipe)) {}

// Copies the parameters, so the reference stays valid after the JSON tree they came from is gone.
TemplateRef::TemplateRef(std::string recipe, const nlohmann::json& params)
    : recipe_(std::move(recipe)), params_(std::make_shared<const nlohmann::json>(params)) {}

const nlohmann::json& TemplateRef::Params() const {
  static const nlohmann::json kEmpty = nlohmann::json::object();
  return params_ ? *params_ : kEmpty;
}

bool TemplateRef::HasRecipe() const { return !recipe_.empty() && Templates::Has(recipe_); }

Object* TemplateRef::Instantiate(Scene& scene, Object* parent, const glm::vec3& position,
                                 const glm::quat& rotation) const {
  return scene.Instantiate(recipe_, parent, position, rotation, Params());
}

std::optional<glm::vec4> ParseHexColour(std::string_view text) {
  if (text.size() != 7 && text.size() != 9) return std::nullopt;
  if (text[0] != '#') return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // Seven characters give three rounds and nine give four, so alpha stays 1 unless given:
  // "#FF8000" becomes 1, 128/255, 0 and 1.
  for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
    const int hi = digit(text[1 + i * 2]), lo = digit(text[2 + i * 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  return glm::vec4(channels[0], channels[1], channels[2], channels[3]);
}

}  // namespace engine

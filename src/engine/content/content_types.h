// Small value types that content files refer to: template references (a recipe name with
// parameters), named images and materials, and colour parsing.
// May include the engine; never game/. Stateless values.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json_fwd.hpp>

namespace engine {

class Object;
class Scene;

// A template to instantiate later: the name of a recipe registered with engine::Templates and
// the parameters handed to it. Recipes are registered by the modules that own them, so a
// reference is only checked against the registry when asked (HasRecipe).
class TemplateRef {
 public:
  TemplateRef() = default;
  explicit TemplateRef(std::string recipe);
  TemplateRef(std::string recipe, const nlohmann::json& params);

  const std::string& Recipe() const { return recipe_; }
  // The parameter object; an empty object when none was given.
  const nlohmann::json& Params() const;
  bool Empty() const { return recipe_.empty(); }
  bool HasRecipe() const;

  // Runs the recipe with the parameters; null (and an error in the log) for an unknown recipe.
  Object* Instantiate(Scene& scene, Object* parent = nullptr, const glm::vec3& position = glm::vec3(0.0f),
                      const glm::quat& rotation = glm::quat(1, 0, 0, 0)) const;

 private:
  std::string recipe_;
  std::shared_ptr<const nlohmann::json> params_;
};

// An image by name (sprites, textures); the renderer resolves the name when it draws.
struct SpriteRef {
  std::string name;
  bool Empty() const { return name.empty(); }
};

// A material by name; the renderer resolves it.
struct MaterialRef {
  std::string name;
  bool Empty() const { return name.empty(); }
};

// "#RRGGBB" or "#RRGGBBAA" (hex digits of either case) as r, g, b, a in 0..1; nullopt for
// anything else.
std::optional<glm::vec4> ParseHexColour(std::string_view text);

}  // namespace engine

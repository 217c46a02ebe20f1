// Stock records shared by the level assembly and the stock board: a company (StockData), a
// good company with its losing counterparts (StockPair), the catalogue of pairs (StockPairs),
// and the generated logos the gates and boards show.
// May include the engine, level/ and the game layers below it (docs/layers.md).
// State: loaded once into the level content and kept for the process; scene components hold
// non-owning pointers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/content/content_types.h"
#include "engine/render/renderable.h"
#include "game/core/min_max.h"

namespace engine {
class Object;
}

// One shape of a generated logo, on a square of 1 x 1 centred at the origin (x right, y up).
struct LogoShape {
  engine::Primitive shape = engine::Primitive::Box;
  glm::vec4 color{1.0f};
  glm::vec3 offset{0.0f};  // x, y on the square; z towards the viewer
  glm::vec3 size{1.0f};
  float angle = 0.0f;      // degrees about the square's normal
};

struct LogoSpec {
  std::vector<LogoShape> shapes;
};

struct StockData {
  std::string company;
  engine::SpriteRef logo;  // "logo:<id>"; the shapes below are how it is drawn
  LogoSpec logoSpec;
  glm::vec4 backColor{1.0f};
  KovraBase::MinMax percentChange;
};

struct StockPair {
  enum class StockGroup : int32_t { Base = 0, Batch_01 = 1 };

  StockGroup group = StockGroup::Base;
  const StockData* good = nullptr;
  std::vector<const StockData*> bads;
};
using StockGroup = StockPair::StockGroup;
const char* ToString(StockGroup g);

struct StockPairs {
  std::vector<StockPair> pairs;

  // Pairs whose group is one of `groups`, in list order.
  std::vector<const StockPair*> GetPairsByGroups(std::initializer_list<StockGroup> groups) const;
  std::vector<const StockPair*> GetAllPairs() const;
};

// Builds the logo as mesh renderers on `target` (replacing any logo renderers it had), drawn on
// its local x/y plane facing -z (towards a runner coming along +z), `scale` units across.
void BuildLogo(engine::Object& target, const LogoSpec& logo, float scale);

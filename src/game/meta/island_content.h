// The home island as content (assets/island/island.json): its scenery, the models of the
// catalogue's items, and the place of every item, read and checked at start. The "Island" and
// "IslandItemIcon" recipes (island.h) build from it.
// May include the engine, meta/ and the game layers below it (docs/layers.md).
// State: loaded once; the recipes read the process's copy (SetIslandContent).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/core/primitive_part.h"

namespace engine {
class ContentErrors;
}
struct MetaData;

inline constexpr const char* kIslandFile = "island/island.json";

struct IslandContent {
  struct Placement {
    std::string what;  // an item id (places) or a model name (decor)
    glm::vec3 at{0.0f};
    float yaw = 0.0f;  // degrees about up
    float scale = 1.0f;
  };
  glm::vec3 spawnOffset{0.0f};
  Placement playerSpawn;
  glm::vec3 cameraPivot{0.0f};
  glm::vec3 cameraOffset{0.0f, 30.0f, -40.0f};
  glm::vec3 cameraLookOffset{0.0f};
  float cameraFov = 48.0f;
  glm::vec4 seaColour{0.18f, 0.53f, 0.76f, 1.0f};
  float seaDiameter = 600.0f;
  float seaY = -1.4f;       // island space: where the beach meets the water
  float seaWorldY = -1.5f;  // the world's sea level, under the whole track
  glm::vec4 rockColour{0.55f, 0.5f, 0.45f, 1.0f};
  float rockDiameter = 50.0f;
  std::vector<PrimitivePart> scenery;
  std::vector<Placement> decor;
  std::vector<Placement> places;
  std::map<std::string, std::vector<PrimitivePart>, std::less<>> models;
  // The home-building screens' numbers (docs/island.md gives their intent).
  struct HomeScreens {
    int32_t getMoneyAmount = 1000;
    float noThanksDelay = 2.0f;
    float continueDelay = 0.8f;
    float buildButtonDelay = 1.0f;
    int32_t secondAmongDearest = 5;
  } homeScreens;

  const std::vector<PrimitivePart>* Model(std::string_view name) const;
};

// Reads <assetsDir>/island/island.json into `out`; errors name the file and the field.
bool LoadIslandContent(const std::filesystem::path& assetsDir, IslandContent& out, engine::ContentErrors& errors);
// The island against the catalogue: every item has exactly one place, every place names a
// catalogue item, every icon (and the money gift's) names a model the island has.
void CheckIslandAgainstCatalogue(const IslandContent& island, const MetaData& catalogue, engine::ContentErrors& errors);
// Registers the check "island" for --check-content.
void RegisterIslandContentCheck();

// The content the recipes build from (held by the caller, which must outlive the builds).
void SetIslandContent(const IslandContent* content);
const IslandContent* CurrentIslandContent();

// Vector icons and the sprite table. Icons are data (assets/ui/icons.json: shapes on a 100 x 100
// box) drawn into one atlas texture the renderer knows as kIconTexture; each becomes the sprite
// "icon/<name>". Screens therefore need no image files. The atlas is made when a renderer first
// takes it, from the build's baked file when that matches the icons, else rasterized.
// State: the sprite table lives for the process; an icon set lives as long as its owner.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/content/content_reader.h"
#include "engine/render/image.h"
#include "engine/ui/elements.h"

namespace engine {
class Renderer;
}

namespace engine::ui {

inline constexpr const char* kIconTexture = "ui/icons";
inline constexpr const char* kIconPrefix = "icon/";
// Limits that keep a broken file from building a monster.
inline constexpr size_t kMaxIcons = 64;
inline constexpr size_t kMaxShapesPerIcon = 32;
inline constexpr size_t kMaxPointsPerShape = 256;

struct IconShape {
  std::vector<glm::vec2> polygon;  // empty for a circle
  glm::vec3 circle{0.0f};          // centre and radius
  bool cut = false;
};
struct IconDef {
  std::string name;
  std::vector<IconShape> shapes;
};

// Reads an icon file; errors name the file and the field. False when anything is wrong.
bool LoadIcons(const std::filesystem::path& path, const std::string& displayName, std::vector<IconDef>& out,
               ContentErrors& errors);

// A square atlas of cells `cell` pixels wide, white with the icons' coverage as alpha (4 x 4
// samples a pixel). `sprites` gets each icon's region, in the order of `icons`.
engine::Image RasterizeIcons(const std::vector<IconDef>& icons, int cell, std::vector<Sprite>& sprites);
// The regions alone: where RasterizeIcons puts each of `iconCount` icons.
std::vector<Sprite> IconSprites(size_t iconCount, int cell);

// Process-wide named sprites ("icon/coin", ...).
class SpriteTable {
 public:
  static void Add(std::string name, Sprite sprite);
  static const Sprite* Find(std::string_view name);
  static void Clear();
};

// Baked icon atlases (engine/render/baked_file.h): the build rasterizes the icons once into
// kBakedIconsFile, keyed by the icons' shapes, the cell size and the way they are drawn. The
// file holds the coverage alone (a byte a pixel).
inline constexpr const char* kBakedIconsFile = "icons.bin";
inline constexpr int kIconCell = 128;  // pixels; sharp up to icons of about 200 canvas units on a 1080-wide screen
bool WriteBakedIconAtlas(const std::vector<IconDef>& icons, const std::filesystem::path& file, std::string& error);

// Loads <assetsDir>/ui/icons.json, rasterizes it into the renderer's kIconTexture and fills the
// sprite table. The atlas comes from <bakedDir>/kBakedIconsFile when that was made for these
// icons (empty `bakedDir`: always rasterized); a missing, stale or damaged file is rasterized
// again after one line. False (the reasons in `errors`) when the icon file is bad; nothing is
// registered then.
bool LoadIconSprites(const std::filesystem::path& assetsDir, Renderer* renderer, ContentErrors& errors,
                     const std::filesystem::path& bakedDir = {});
// The atlas of the icons LoadIconSprites loaded last, made on the first call (empty before any
// icons are loaded).
const engine::Image& IconAtlasImage();
// Gives a renderer made after LoadIconSprites the atlas; false when no icons are loaded.
bool RegisterIconTexture(Renderer& renderer);

}  // namespace engine::ui

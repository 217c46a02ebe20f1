/*
 * Reads icons drawn as polygons and circles from JSON, rasterizes them into one square atlas and
 * publishes each cell as a named sprite. LoadIconSprites checks the file, fills the sprite table
 * and stores the shapes; the pixels wait until IconAtlasImage is called. They then come from a
 * baked file whose key matches the shapes, or from RasterizeIcons on several threads. Texture
 * coordinates, drawing and baked data agree because they share the same grid functions. The table
 * and the loaded icons are static state of the process, and RegisterIconTexture needs a successful
 * load first.
 */
#include "engine/ui/icons.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/content/content.h"
#include "engine/log/log.h"
#include "engine/render/baked_file.h"
#include "engine/render/render.h"

namespace engine::ui {

namespace {

bool ReadPoint(const nlohmann::json& j, glm::vec2& out) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
  out = {j[0].get<float>(), j[1].get<float>()};
  // A JSON number too large for a float turns into infinity and is refused here. out has been
  // written by then, so callers must go by the result.
  return std::isfinite(out.x) && std::isfinite(out.y);
}

// Reports problems through the reader and returns early, leaving the shape incomplete. LoadIcons
// sees the raised error count and discards the whole set.
void ReadShape(ContentReader& r, IconShape& shape) {
  if (r.Has("cut")) shape.cut = r.Bool("cut");
  const bool poly = r.Has("polygon"), circ = r.Has("circle");
  // Equal flags mean either both keys or neither, and both cases are errors.
  if (poly == circ) {
    r.ErrorHere("expected exactly one of \"polygon\" and \"circle\"");
    return;
  }
  const nlohmann::json& node = r.Node();
  if (circ) {
    r.Accept("circle");
    const auto& c = node["circle"];
    if (!c.is_array() || c.size() != 3 || !c[0].is_number() || !c[1].is_number() || !c[2].is_number() ||
        !(c[2].get<float>() > 0.0f)) {
      r.Error("circle", "expected [x, y, radius] with a radius above 0, found " + DescribeJson(c));
      return;
    }
    // The polygon stays empty, which is how Inside and BoundsOf recognise a circle.
    shape.circle = {c[0].get<float>(), c[1].get<float>(), c[2].get<float>()};
    return;
  }
  r.Accept("polygon");
  const auto& p = node["polygon"];
  if (!p.is_array() || p.size() < 3 || p.size() > kMaxPointsPerShape) {
    r.Error("polygon", "expected 3 to " + std::to_string(kMaxPointsPerShape) + " points, found " + DescribeJson(p));
    return;
  }
  for (size_t i = 0; i < p.size(); ++i) {
    glm::vec2 pt;
    if (!ReadPoint(p[i], pt)) {
      r.Error("polygon", "point " + std::to_string(i) + " is not [x, y]: " + DescribeJson(p[i]));
      return;
    }
    shape.polygon.push_back(pt);
  }
}

bool Inside(const IconShape& s, glm::vec2 p) {
  if (s.polygon.empty()) {
    const glm::vec2 d = p - glm::vec2(s.circle);
    return glm::dot(d, d) <= s.circle.z * s.circle.z;
  }
  bool in = false;  // even-odd crossings
  const auto& v = s.polygon;
  // Counts the edges crossed by a ray going right from p; an odd count is inside. In a square from
  // 0 to 10, the point (5, 5) crosses only the right edge. Comparing with > on both ends counts a
  // shared vertex consistently, and edges that pass have different y values, so the division is
  // never by zero.
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++)
    if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
      in = !in;
  return in;
}

// A box in icon units that lets RasterizeOne reject most far samples without walking a polygon.
struct Bounds {
  glm::vec2 min, max;
};
Bounds BoundsOf(const IconShape& s) {
  if (s.polygon.empty()) return {glm::vec2(s.circle) - s.circle.z, glm::vec2(s.circle) + s.circle.z};
  Bounds b{s.polygon[0], s.polygon[0]};
  for (glm::vec2 p : s.polygon) b = {glm::min(b.min, p), glm::max(b.max, p)};
  return b;
}

// Samples a pixel along each side. kIconDrawing names the way RasterizeOne draws, for the baked
// atlas's key: change it whenever the drawing changes.
constexpr int kSamples = 4;
constexpr const char* kIconDrawing = "even-odd, 4 x 4 samples, a pixel of margin";

// Coverage of one icon into its cell; the 100-unit box fills the cell less a pixel of margin.
void RasterizeOne(const IconDef& icon, engine::Image& atlas, glm::ivec2 origin, int cell) {
  // Worked out once per shape, because every pixel tests 16 samples against the shapes.
  std::vector<Bounds> bounds;
  for (const IconShape& s : icon.shapes) bounds.push_back(BoundsOf(s));
  // The cell must be larger than 2. With a cell of 102, one pixel covers exactly one unit.
  const float unitsPerPixel = 100.0f / static_cast<float>(cell - 2);
  for (int y = 0; y < cell - 2; ++y)
    for (int x = 0; x < cell - 2; ++x) {
      int covered = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          // Rows run down the image; icon units run up.
          const glm::vec2 p{(x + (sx + 0.5f) / kSamples) * unitsPerPixel,
                            100.0f - (y + (sy + 0.5f) / kSamples) * unitsPerPixel};
          // Shapes apply in order and the last one containing the sample decides: a disc, then a
          // cut, then a dot inside the cut leaves the dot visible. A shape that misses the sample
          // changes nothing, so reordering shapes changes the icon.
          bool on = false;
          for (size_t k = 0; k < icon.shapes.size(); ++k) {
            const Bounds& b = bounds[k];
            if (p.x < b.min.x || p.x > b.max.x || p.y < b.min.y || p.y > b.max.y) continue;
            if (Inside(icon.shapes[k], p)) on = !icon.shapes[k].cut;
          }
          covered += on;
        }
      // Integer division rounds down: 8 of 16 samples give 127, and all 16 give 255.
      const auto a = static_cast<uint8_t>(covered * 255 / (kSamples * kSamples));
      // Colour is white even where alpha is 0, so a tint works directly and filtered edges do not
      // darken. The added 1 skips the margin.
      atlas.SetPixel(origin.x + 1 + x, origin.y + 1 + y, {255, 255, 255, a});
    }
}

// The icons last loaded and their atlas, made when a renderer first asks for it: a headless
// run never draws, so it never rasterizes.
struct LoadedIcons {
  std::vector<IconDef> icons;
  // Empty means no baked file is tried.
  std::filesystem::path bakedDir;
  engine::Image atlas;
  // Set once the atlas exists for these icons; a new load clears it.
  bool made = false;
};
LoadedIcons& Loaded() {
  static LoadedIcons loaded;
  return loaded;
}

// std::less<> lets Find look up a string_view without building a string. Map nodes do not move, so
// a pointer from Find stays valid while other names are added, until Clear.
std::map<std::string, Sprite, std::less<>>& Table() {
  static std::map<std::string, Sprite, std::less<>> table;
  return table;
}

}  // namespace

bool LoadIcons(const std::filesystem::path& path, const std::string& file, std::vector<IconDef>& out,
               ContentErrors& errors) {
  // The list may already hold errors from other files, so only new ones count as a failure here.
  const size_t before = errors.Count();
  std::vector<IconDef> icons;
  ReadContentFile(path, file, errors, [&](ContentReader& r) {
    r.Accept("icons");
    // A missing key becomes a null value, which the object test below reports like a wrong type.
    const auto& node = r.Node().contains("icons") ? r.Node()["icons"] : nlohmann::json();
    if (!node.is_object() || node.empty() || node.size() > kMaxIcons) {
      r.Error("icons", "expected an object of 1 to " + std::to_string(kMaxIcons) + " icons by name");
      return;
    }
    // nlohmann::json keeps object keys sorted, so icons are numbered by name and not by their
    // place in the file. A new name can therefore shift the cells of those after it.
    for (const auto& [name, shapes] : node.items()) {
      const std::string at = "icons." + name;
      if (!shapes.is_array() || shapes.empty() || shapes.size() > kMaxShapesPerIcon) {
        errors.Add(file, at, "expected 1 to " + std::to_string(kMaxShapesPerIcon) + " shapes, found " + DescribeJson(shapes));
        // Goes on with the next icon, so one load reports the problems of them all.
        continue;
      }
      IconDef def{name, {}};
      for (size_t i = 0; i < shapes.size(); ++i) {
        const std::string sp = at + "[" + std::to_string(i) + "]";
        if (!shapes[i].is_object()) {
          errors.Add(file, sp, "expected a shape object, found " + DescribeJson(shapes[i]));
          continue;
        }
        ContentReader sr(shapes[i], file, errors, sp);
        IconShape shape;
        ReadShape(sr, shape);
        sr.Finish();
        def.shapes.push_back(std::move(shape));
      }
      icons.push_back(std::move(def));
    }
  });
  // All or nothing: after an error, out keeps what it had.
  if (errors.Count() != before) return false;
  out = std::move(icons);
  return true;
}

namespace {

int IconsPerRow(size_t iconCount) {
  // The smallest square grid that holds them: 10 icons give 4 per row and leave 6 cells blank. No
  // icons still give 1, so the atlas size and the modulo below never work with 0.
  return std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(iconCount)))));
}

glm::ivec2 IconOrigin(size_t i, int perRow, int cell) {
  // Column times cell, then row times cell: icon 5 with 4 per row and a cell of 64 starts at (64,
  // 64).
  return glm::ivec2{static_cast<int>(i) % perRow * cell, static_cast<int>(i) / perRow * cell};
}

}  // namespace

// Needs only the count and the cell size, so sprites can be published before any pixel exists.
std::vector<Sprite> IconSprites(size_t iconCount, int cell) {
  const int perRow = IconsPerRow(iconCount);
  const float size = static_cast<float>(perRow * cell);
  std::vector<Sprite> sprites;
  for (size_t i = 0; i < iconCount; ++i) {
    const glm::ivec2 origin = IconOrigin(i, perRow, cell);
    Sprite s;
    s.texture = kIconTexture;
    // Half a pixel inside the cell, so filtering never reads the neighbour.
    s.uvMin = {(origin.x + 0.5f) / size, (origin.y + cell - 0.5f) / size};
    s.uvMax = {(origin.x + cell - 0.5f) / size, (origin.y + 0.5f) / size};
    sprites.push_back(s);
  }
  return sprites;
}

engine::Image RasterizeIcons(const std::vector<IconDef>& icons, int cell, std::vector<Sprite>& sprites) {
  const int perRow = IconsPerRow(icons.size());
  engine::Image atlas;
  // Sized before the threads start, since resizing would move the pixels they write to.
  atlas.Resize(perRow * cell, perRow * cell, {255, 255, 255, 0});
  auto originOf = [perRow, cell](size_t i) { return IconOrigin(i, perRow, cell); };
  // Rasterizing is a good part of a cold start: each icon owns its cell of the atlas, so a few
  // threads share the icons and are joined before the atlas is used.
  auto rasterize = [&](size_t first, size_t step) {
    // Threads take every step-th icon: with 10 icons and 4 threads, the first draws 0, 4 and 8. No
    // two threads share an index.
    for (size_t i = first; i < icons.size(); i += step) RasterizeOne(icons[i], atlas, originOf(i), cell);
  };
  constexpr size_t kMaxIconThreads = 8;
  // hardware_concurrency may return 0 when the number is unknown, hence the 1. With no icons the
  // result is 0 and no helper starts.
  const size_t threads = std::min({kMaxIconThreads, std::max<size_t>(1, std::thread::hardware_concurrency()), icons.size()});
  std::vector<std::thread> helpers;
  for (size_t k = 1; k < threads; ++k) helpers.emplace_back(rasterize, k, threads);
  // The calling thread takes the first share itself, so the helpers begin at 1.
  rasterize(0, std::max<size_t>(threads, 1));
  // The helpers refer to local variables of this function, so they must end before it returns.
  for (std::thread& h : helpers) h.join();
  sprites = IconSprites(icons.size(), cell);
  return atlas;
}

namespace {

constexpr uint32_t kIconAtlasKind = BakedKind("ICON");

// Hashes what decides the pixels: drawing method, cell size and shapes, in order. Counts go in
// before their lists, so moving a point from one shape to the next changes the sequence. Names
// count too, so renaming an icon makes a baked file stop matching.
uint64_t IconAtlasKey(const std::vector<IconDef>& icons, int cell) {
  KeyHasher key;
  key.Text("icon atlas").Text(kIconDrawing).Int(cell).Int(static_cast<int64_t>(icons.size()));
  for (const IconDef& icon : icons) {
    key.Text(icon.name).Int(static_cast<int64_t>(icon.shapes.size()));
    for (const IconShape& s : icon.shapes) {
      key.Int(s.cut).Float(s.circle.x).Float(s.circle.y).Float(s.circle.z).Int(static_cast<int64_t>(s.polygon.size()));
      for (glm::vec2 p : s.polygon) key.Float(p.x).Float(p.y);
    }
  }
  return key.Key();
}

// Colour is white throughout the atlas, so alpha alone restores it at a quarter of the size.
std::vector<uint8_t> IconAtlasPayload(const engine::Image& atlas) {
  std::vector<uint8_t> alpha(atlas.rgba.size() / 4);
  for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = atlas.rgba[i * 4 + 3];
  return alpha;
}

bool IconAtlasFromPayload(const std::vector<uint8_t>& payload, size_t iconCount, int cell, engine::Image& atlas) {
  const int side = IconsPerRow(iconCount) * cell;
  // One byte per pixel of the square: 10 icons with cells of 64 need 256 x 256 = 65536 bytes. The
  // atlas is not touched when the size differs.
  if (payload.size() != static_cast<size_t>(side) * side) return false;
  atlas.Resize(side, side, {255, 255, 255, 0});
  for (size_t i = 0; i < payload.size(); ++i) atlas.rgba[i * 4 + 3] = payload[i];
  return true;
}

}  // namespace

bool WriteBakedIconAtlas(const std::vector<IconDef>& icons, const std::filesystem::path& file, std::string& error) {
  std::vector<Sprite> sprites;
  // Rasterizes directly instead of asking IconAtlas, so a new baked file is never made from an old
  // one. Cell size and key must stay the same as those IconAtlas reads with.
  const engine::Image atlas = RasterizeIcons(icons, kIconCell, sprites);
  return WriteBakedFile(file, kIconAtlasKind, IconAtlasKey(icons, kIconCell), IconAtlasPayload(atlas), error);
}

// A name already in the table gets the new sprite.
void SpriteTable::Add(std::string name, Sprite sprite) { Table()[std::move(name)] = std::move(sprite); }
const Sprite* SpriteTable::Find(std::string_view name) {
  auto it = Table().find(name);
  return it == Table().end() ? nullptr : &it->second;
}
void SpriteTable::Clear() { Table().clear(); }

namespace {

// The atlas from the baked file when it was made for these icons, else rasterized after a line
// that says why (each reason once a process).
engine::Image IconAtlas(const std::vector<IconDef>& icons, const std::filesystem::path& bakedDir) {
  std::vector<Sprite> sprites;  // the same as IconSprites: the table has them already
  if (bakedDir.empty()) return RasterizeIcons(icons, kIconCell, sprites);
  const std::filesystem::path file = bakedDir / kBakedIconsFile;
  BakedRead read = ReadBakedFile(file, kIconAtlasKind, IconAtlasKey(icons, kIconCell));
  engine::Image atlas;
  if (read.status == BakedStatus::Loaded) {
    if (IconAtlasFromPayload(read.payload, icons.size(), kIconCell, atlas)) return atlas;
    // Turned into a damaged read, so it takes the same warning and fallback as damage found by the
    // reader.
    read.status = BakedStatus::Damaged;
    read.why = "the baked file " + file.string() + " is damaged (its atlas has the wrong size)";
  }
  if (read.status == BakedStatus::Damaged)
    LogBakedFallback(LogLevel::Warning, "Icons: " + read.why + "; it is ignored and the icons were rasterized");
  else
    LogBakedFallback(LogLevel::Info, "Icons: " + read.why + "; the icons were rasterized");
  return RasterizeIcons(icons, kIconCell, sprites);
}

}  // namespace

// Makes the atlas at most once per load. Before a load there are no icons, and the image returned
// is the empty one.
const engine::Image& IconAtlasImage() {
  LoadedIcons& loaded = Loaded();
  if (!loaded.made && !loaded.icons.empty()) {
    loaded.atlas = IconAtlas(loaded.icons, loaded.bakedDir);
    loaded.made = true;
  }
  return loaded.atlas;
}

bool LoadIconSprites(const std::filesystem::path& assetsDir, Renderer* renderer, ContentErrors& errors,
                     const std::filesystem::path& bakedDir) {
  const auto path = assetsDir / "ui" / "icons.json";
  std::vector<IconDef> icons;
  // On failure the table and the icons loaded earlier stay in use.
  if (!LoadIcons(path, ContentDisplayName(assetsDir, path), icons, errors)) return false;
  const std::vector<Sprite> sprites = IconSprites(icons.size(), kIconCell);
  // Must come before the move below, which empties icons and takes the names with it.
  for (size_t i = 0; i < icons.size(); ++i) SpriteTable::Add(kIconPrefix + icons[i].name, sprites[i]);
  // The empty image and the false flag drop the previous atlas, so the next request draws the new
  // icons.
  Loaded() = LoadedIcons{std::move(icons), bakedDir, {}, false};
  // Without a renderer nothing is drawn yet; RegisterIconTexture can hand the atlas over later.
  if (renderer) renderer->RegisterTexture(kIconTexture, IconAtlasImage());
  return true;
}


}  // namespace engine::ui

namespace engine::ui {

bool RegisterIconTexture(Renderer& renderer) {
  // False until a load has succeeded. After that it can be called for another renderer, and an
  // atlas already made is used again.
  if (Loaded().icons.empty()) return false;
  renderer.RegisterTexture(kIconTexture, IconAtlasImage());
  return true;
}

}  // namespace engine::ui

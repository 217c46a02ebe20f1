// bake_atlas: computes at build time what a start of the game would otherwise compute every
// time, into the folder the game reads its baked files from (engine/render/baked_file.h):
//   glyphs.bin  the distance fields of the game's character set in its font
//   icons.bin   the icon atlas's coverage
// Usage: bake_atlas --assets DIR --out DIR. The font is the game's (Font::DefaultPath(): $BR_FONT
// or the system's CJK font). Exit 0 when both files are written, 1 (after a line on stderr)
// when either cannot be made: a build without them would start slowly, so it stops instead.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/render/baked_file.h"
#include "engine/render/font.h"
#include "engine/ui/icons.h"

namespace {

struct Args {
  std::filesystem::path assets, out;
};

bool ParseArgs(int argc, char** argv, Args& args) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--assets") args.assets = argv[i + 1];
    else if (name == "--out") args.out = argv[i + 1];
    else return false;
  }
  return argc == 5 && !args.assets.empty() && !args.out.empty();
}

bool BakeGlyphs(const Args& args) {
  engine::Font font;
  std::string error;
  if (!font.Load(engine::Font::DefaultPath(), error)) {
    std::fprintf(stderr, "bake_atlas: %s\n", error.c_str());
    return false;
  }
  font.Bake(engine::GameCharset(args.assets.string()));
  if (!engine::WriteBakedGlyphFields(font, args.out / engine::kBakedGlyphsFile, error)) {
    std::fprintf(stderr, "bake_atlas: the glyphs cannot be written: %s\n", error.c_str());
    return false;
  }
  return true;
}

bool BakeIcons(const Args& args) {
  const std::filesystem::path file = args.assets / "ui" / "icons.json";
  engine::ContentErrors errors;
  std::vector<engine::ui::IconDef> icons;
  if (!engine::ui::LoadIcons(file, engine::ContentDisplayName(args.assets, file), icons, errors)) {
    std::fprintf(stderr, "bake_atlas: the icons do not load:\n%s\n", errors.Text().c_str());
    return false;
  }
  std::string error;
  if (!engine::ui::WriteBakedIconAtlas(icons, args.out / engine::ui::kBakedIconsFile, error)) {
    std::fprintf(stderr, "bake_atlas: the icon atlas cannot be written: %s\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!ParseArgs(argc, argv, args)) {
    std::fprintf(stderr, "usage: bake_atlas --assets DIR --out DIR\n");
    return 2;
  }
  const bool glyphs = BakeGlyphs(args);
  const bool icons = BakeIcons(args);
  return glyphs && icons ? 0 : 1;
}

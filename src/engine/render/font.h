// Fonts: a TrueType font (the CJK font by default) baked with stb_truetype into a one-channel
// atlas of signed-distance glyphs (the outline at 0.5; drawn with a smooth step a pixel wide,
// so text stays crisp at every scale), UTF-8 decoding, text layout and measuring. CPU only; the renderer uploads the
// atlas whenever its version changes. The distance fields are the costly part: the build bakes
// them into a file a start reads back (BakeWithBakedFields, engine/render/baked_file.h).
// May include the engine; never game/. State: one font per renderer, for the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

// Decodes UTF-8; a malformed sequence becomes U+FFFD and decoding carries on after it.
std::vector<uint32_t> DecodeUtf8(std::string_view text);
// The same into `out` (cleared first), so a caller that keeps the vector allocates only to grow it.
void DecodeUtf8(std::string_view text, std::vector<uint32_t>& out);

enum class TextAlign : uint8_t { Left, Center, Right };

struct GlyphQuad {
  glm::vec2 min, max;      // in text units, y up, from the pen origin of the first line
  glm::vec2 uvMin, uvMax;  // atlas coordinates (v down the atlas)
};

class Font {
 public:
  // The font file: $BR_FONT when set, else the system's WenQuanYi Micro Hei.
  static std::string DefaultPath();

  Font();
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Reads a .ttf/.ttc (the first face). On failure returns false with the reason in `error`.
  bool Load(const std::string& path, std::string& error);
  bool Loaded() const;
  // True when the font itself has a glyph for the code point (spaces and controls count).
  bool HasGlyph(uint32_t codepoint) const;

  static constexpr float kBakeSize = 48.0f;  // pixels of a line at which glyphs are baked

  // Bakes every code point of `codepoints` (ASCII is always included) at `pixelHeight`,
  // growing the atlas until they fit. Distance fields already known (an earlier bake, or taken
  // from a baked file) are not computed again.
  void Bake(const std::vector<uint32_t>& codepoints, float pixelHeight = kBakeSize);
  // How many distance fields the last Bake had to compute.
  size_t FieldsComputed() const { return fieldsComputed_; }

  // The distance fields as a baked file's payload (every glyph known, in code point order), and
  // the key they hold for: the font file's bytes, the bake size and the field's settings. A
  // glyph's field depends on nothing else, so a file of this key is right for any character set.
  uint64_t GlyphFieldsKey(float pixelHeight = kBakeSize) const;
  std::vector<uint8_t> GlyphFieldsPayload() const;
  // Takes the fields of a payload made (with the key above) at `pixelHeight`; false, taking
  // nothing, when the payload is malformed (`why` says how).
  bool TakeGlyphFields(const std::vector<uint8_t>& payload, float pixelHeight, std::string& why);
  // Adds missing code points of `text` that the font has and bakes again. Code points the font
  // lacks are reported once and drawn as a box. Returns true when the atlas changed.
  bool Ensure(std::string_view text);
  bool InAtlas(uint32_t codepoint) const { return glyphs_.count(codepoint) != 0; }
  const std::vector<uint32_t>& BakedCodepoints() const { return baked_; }

  int AtlasWidth() const { return atlasW_; }
  int AtlasHeight() const { return atlasH_; }
  const std::vector<uint8_t>& AtlasPixels() const { return atlas_; }
  uint32_t Version() const { return version_; }

  // Lays `text` out in lines ('\n') with the line height `size`; appends quads.
  // Returns the size of the laid-out block (widest line, number of lines times size).
  glm::vec2 Layout(std::string_view text, float size, TextAlign align, std::vector<GlyphQuad>& out);
  glm::vec2 Measure(std::string_view text, float size);

 private:
  struct Glyph {
    glm::vec2 offMin, offMax;  // pixels at bake size, y down from the baseline
    glm::vec2 uvMin, uvMax;
    float advance;
  };
  struct Impl;
  const Glyph* Find(uint32_t cp) const;
  size_t ComputeMissingSdfs(const std::vector<int>& codepoints);

  std::unique_ptr<Impl> impl_;
  std::unordered_map<uint32_t, Glyph> glyphs_;
  std::vector<uint32_t> baked_;
  std::vector<uint32_t> missingReported_;
  std::vector<uint8_t> atlas_;
  int atlasW_ = 0, atlasH_ = 0;
  float bakeSize_ = kBakeSize;
  float ascent_ = 0.0f, lineGap_ = 0.0f;  // pixels at bake size
  uint32_t version_ = 0;
  size_t fieldsComputed_ = 0;
  std::vector<uint32_t> decoded_;  // scratch of Ensure and Layout: text drawn every frame allocates nothing
};

// The baked file of the glyphs' distance fields, in BakedDir().
inline constexpr const char* kBakedGlyphsFile = "glyphs.bin";
// Bakes `codepoints` (Font::Bake at the bake size), taking the distance fields from the baked
// file `file` when it was made for this font and these settings (the build writes it). A
// missing, stale or damaged file, or one that lacks some of the characters, costs only the
// time to compute what it lacks, and the first time in the process one line says why.
void BakeWithBakedFields(Font& font, const std::vector<uint32_t>& codepoints, const std::filesystem::path& file);
// Writes the distance fields of every glyph `font` knows (bake it first) as that baked file.
bool WriteBakedGlyphFields(const Font& font, const std::filesystem::path& file, std::string& error);

// The game's text character set: ASCII plus every character of the UTF-8 file (one text a line;
// assets/text/strings.txt). A missing file gives ASCII only and a warning.
std::vector<uint32_t> LoadCharset(const std::string& stringsFile);
// LoadCharset of <assetsDir>/text/strings.txt plus every non-ASCII character in the content
// files (*.json) under assetsDir, so names in the content need no list of their own.
std::vector<uint32_t> GameCharset(const std::string& assetsDir);

}  // namespace engine

/*
 * Loads a TrueType face, turns its glyphs into signed distance fields, packs them into one atlas
 * and lays text out as textured quads. Load must come first, then Bake, which computes the fields
 * still lacking and rebuilds atlas and glyph table; Layout calls Ensure, which bakes again when a
 * text brings new characters. The fields are kept in Impl by code point, so a new bake at the same
 * size computes only the additions. They can also be written to a baked file and taken back before
 * the first Bake. LoadCharset and GameCharset collect the characters worth baking at the start.
 */
#include "engine/render/font.h"

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>
#include <utility>

#include "engine/log/log.h"
#include "engine/render/baked_file.h"
#include "engine/store/atomic_file.h"

namespace engine {

std::vector<uint32_t> DecodeUtf8(std::string_view s) {
  std::vector<uint32_t> out;
  DecodeUtf8(s, out);
  return out;
}

// Replaces the content of `out` with the code points of `s`. A malformed byte gives one U+FFFD and
// the scan moves on by a single byte, so a valid character right after it is still found. A
// three-byte character cut after its second byte therefore gives two U+FFFD.
void DecodeUtf8(std::string_view s, std::vector<uint32_t>& out) {
  out.clear();
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<uint8_t>(s[i]);
    // The leading bits give the length; 0 marks a byte that cannot start a character, such as a
    // continuation byte.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask drops the length bits, then each further byte adds six: E4 B8 AD goes from 0x4 to
    // 0x138 to 0x4E2D.
    uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      const auto b = static_cast<uint8_t>(s[i + k]);
      if ((b >> 6) != 2) { ok = false; break; }
      cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms and surrogates are malformed too.
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
}

// `info` points into `file`, so the buffer must not be changed or replaced without initialising
// `info` again.
struct Font::Impl {
  std::vector<unsigned char> file;
  int offset = 0;  // of the face in the file
  stbtt_fontinfo info{};
  float scale = 1.0f;  // font units -> pixels at bake size
  // Signed-distance bitmaps by code point at the bake size, so growing the atlas re-packs
  // glyphs without computing their distances again.
  struct Sdf {
    // The bitmap includes the padding on each side, and its offsets run from the pen position on
    // the baseline to its top-left corner, y down. A blank glyph has no pixels but usually an
    // advance, which tells it from an entry not computed yet.
    int w = 0, h = 0, xoff = 0, yoff = 0;
    float advance = 0.0f;
    std::vector<uint8_t> pixels;
  };
  std::unordered_map<uint32_t, Sdf> sdf;
  // The pixel height that the fields in `sdf` belong to; they are cleared when another height is
  // asked for.
  float sdfSize = 0.0f;
};

namespace {

// Distances: the outline at 128, one pixel of the bake size 128 / kSdfPadding levels apart, so
// the field reaches kSdfPadding pixels outside the outline (room for outlines and soft edges).
constexpr int kSdfPadding = 6;
constexpr unsigned char kSdfOnEdge = 128;
// With a padding of 6 this is about 21.3 levels per pixel, so the level falls from 128 at the
// outline to 0 six pixels outside.
constexpr float kSdfPerPixel = 128.0f / kSdfPadding;

}  // namespace

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

// An empty BR_FONT counts as not set.
std::string Font::DefaultPath() {
  if (const char* env = std::getenv("BR_FONT"); env && *env) return env;
  return "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
}

// The new file is examined in local variables and moved into impl_ only after it parses, so a
// refused file leaves the current font in use. After a successful load the glyph table is empty,
// and Layout returns a zero size until Bake has run.
bool Font::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open font " + path + " (install fonts-wqy-microhei or set BR_FONT to a .ttf/.ttc file)";
    return false;
  }
  // One read of the whole file (a CJK font is about 5 MB; a character at a time took 15 ms).
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0);
  std::vector<unsigned char> bytes(size > 0 ? static_cast<size_t>(size) : 0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) bytes.clear();
  const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
  stbtt_fontinfo info{};
  if (bytes.empty() || offset < 0 || !stbtt_InitFont(&info, bytes.data(), offset)) {
    error = "font " + path + " is not a TrueType font stb_truetype can read";
    return false;
  }
  impl_->file = std::move(bytes);
  impl_->offset = offset;
  // fontinfo points into the file buffer; initialise it again on the moved buffer.
  stbtt_InitFont(&impl_->info, impl_->file.data(), offset);
  glyphs_.clear();
  baked_.clear();
  impl_->sdf.clear();  // fields of another font are wrong for this one
  return true;
}

bool Font::Loaded() const { return !impl_->file.empty(); }

bool Font::HasGlyph(uint32_t cp) const {
  if (!Loaded()) return false;
  // Control characters and the space count as present, so they are never reported as missing. For
  // the rest, glyph index 0 is the font's own "no such glyph".
  if (cp < 0x20 || cp == 0x20) return true;
  return stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp)) != 0;
}

// The distance fields of the code points that have none yet. A start without the build's baked
// fields computes the whole character set, so a long list is shared among a few threads; each
// glyph is a pure function of the font (stb_truetype only reads it), and all are joined here.
size_t Font::ComputeMissingSdfs(const std::vector<int>& cps) {
  // The pointers stay valid while later code points are inserted, because an unordered_map does
  // not move its elements when it grows. The list must not name a code point twice, or two threads
  // could fill the same entry; Bake passes one made from a set.
  std::vector<std::pair<int, Impl::Sdf*>> todo;
  for (int cp : cps) {
    Impl::Sdf& g = impl_->sdf[static_cast<uint32_t>(cp)];
    if (g.pixels.empty() && g.advance == 0.0f) todo.emplace_back(cp, &g);
  }
  const stbtt_fontinfo& info = impl_->info;
  const float scale = impl_->scale;
  auto compute = [&todo, &info, scale](size_t first, size_t step) {
    // Worker `first` takes every `step`-th entry: with 3 threads, worker 1 computes entries 1, 4,
    // 7 and so on. No two workers share an entry, so no lock is needed, and the map itself is not
    // changed while they run.
    for (size_t i = first; i < todo.size(); i += step) {
      const int cp = todo[i].first;
      Impl::Sdf& g = *todo[i].second;
      int adv = 0, lsb = 0;
      stbtt_GetCodepointHMetrics(&info, cp, &adv, &lsb);
      g.advance = adv * scale;
      if (unsigned char* bits =
              stbtt_GetCodepointSDF(&info, scale, cp, kSdfPadding, kSdfOnEdge, kSdfPerPixel, &g.w, &g.h, &g.xoff, &g.yoff)) {
        g.pixels.assign(bits, bits + static_cast<size_t>(g.w) * g.h);
        stbtt_FreeSDF(bits, nullptr);
      } else {
        g.w = g.h = 0;  // blank glyphs (space) have no bitmap
      }
    }
  };
  constexpr size_t kGlyphsPerThread = 64;
  constexpr size_t kMaxThreads = 8;
  // hardware_concurrency may report 0 when it does not know.
  const size_t hardware = std::max<size_t>(1, std::thread::hardware_concurrency());
  // The calling thread is one of these: 200 missing glyphs give 200 / 64 + 1 = 4, so up to three
  // helpers start, and fewer than 64 start none.
  const size_t threads = std::min({kMaxThreads, hardware, todo.size() / kGlyphsPerThread + 1});
  std::vector<std::thread> helpers;
  for (size_t k = 1; k < threads; ++k) helpers.emplace_back(compute, k, threads);
  compute(0, threads);
  for (std::thread& h : helpers) h.join();
  return todo.size();
}

// Rebuilds the atlas from the given characters alone, plus printable ASCII and U+FFFD; characters
// of an earlier bake that are not in the list drop out, which is why Ensure passes the old ones
// along. The set removes duplicates and fixes the order.
void Font::Bake(const std::vector<uint32_t>& codepoints, float pixelHeight) {
  if (!Loaded()) return;
  std::set<uint32_t> set(codepoints.begin(), codepoints.end());
  for (uint32_t c = 0x20; c < 0x7F; ++c) set.insert(c);
  set.insert(0xFFFD);
  std::vector<int> cps;
  for (uint32_t c : set)
    if (c >= 0x20 && (c == 0xFFFD || HasGlyph(c))) cps.push_back(static_cast<int>(c));

  bakeSize_ = pixelHeight;
  // The scale has to be set before ComputeMissingSdfs, which reads it from impl_.
  impl_->scale = stbtt_ScaleForPixelHeight(&impl_->info, pixelHeight);
  int asc = 0, desc = 0, gap = 0;
  stbtt_GetFontVMetrics(&impl_->info, &asc, &desc, &gap);
  ascent_ = asc * impl_->scale;
  lineGap_ = gap * impl_->scale;

  if (impl_->sdfSize != pixelHeight) impl_->sdf.clear();
  impl_->sdfSize = pixelHeight;
  // Fields already there, from an earlier bake or a baked file, are reused; the count covers just
  // the ones computed now.
  fieldsComputed_ = ComputeMissingSdfs(cps);
  std::vector<stbrp_rect> rects(cps.size());
  for (size_t i = 0; i < cps.size(); ++i) {
    const Impl::Sdf& g = impl_->sdf[static_cast<uint32_t>(cps[i])];
    rects[i].id = static_cast<int>(i);
    rects[i].w = g.w + 1;  // a texel of gap so filtering never reads the neighbour
    rects[i].h = g.h + 1;
  }
  // The sides double in turn: 512 x 512, 1024 x 512, 1024 x 1024, up to 8192 x 8192. The old atlas
  // and glyph table are replaced only after a size has held all the rectangles.
  for (int w = 512, h = 512; w <= 8192; (w == h ? w *= 2 : h *= 2)) {
    // One node per column lets the packer place widths exactly, without rounding them up.
    std::vector<stbrp_node> nodes(static_cast<size_t>(w));
    stbrp_context pc;
    stbrp_init_target(&pc, w, h, nodes.data(), static_cast<int>(nodes.size()));
    for (auto& r : rects) r.was_packed = 0;
    if (!stbrp_pack_rects(&pc, rects.data(), static_cast<int>(rects.size()))) continue;
    atlas_.assign(static_cast<size_t>(w) * h, 0);
    atlasW_ = w;
    atlasH_ = h;
    glyphs_.clear();
    baked_.clear();
    for (size_t i = 0; i < cps.size(); ++i) {
      const Impl::Sdf& g = impl_->sdf[static_cast<uint32_t>(cps[i])];
      // The packer gives the rectangles back in their original order, so rects[i] still belongs to
      // cps[i].
      const stbrp_rect& r = rects[i];
      for (int y = 0; y < g.h; ++y)
        std::copy_n(g.pixels.data() + static_cast<size_t>(y) * g.w, g.w,
                    atlas_.data() + static_cast<size_t>(r.y + y) * w + r.x);
      // Quads keep a pixel of the field beyond the outline (enough for the smooth edge), so
      // they hug the ink like plain bitmaps did.
      const float in = g.w > 0 ? float(kSdfPadding - 1) : 0.0f;
      Glyph glyph;
      // A field 30 pixels wide gives a quad 20 wide, with 5 trimmed on each side. For a blank
      // glyph both corners share the same x, and Layout makes no quad of it.
      glyph.offMin = {g.xoff + in, g.yoff + in};
      glyph.offMax = {g.xoff + g.w - in, g.yoff + g.h - in};
      glyph.uvMin = {(r.x + in) / float(w), (r.y + in) / float(h)};
      glyph.uvMax = {(r.x + g.w - in) / float(w), (r.y + g.h - in) / float(h)};
      glyph.advance = g.advance;
      glyphs_[static_cast<uint32_t>(cps[i])] = glyph;
      baked_.push_back(static_cast<uint32_t>(cps[i]));
    }
    // Texture coordinates handed out before this point no longer fit the atlas; the new version
    // tells their holders to lay the text out again.
    ++version_;
    return;
  }
  log::Error("Font atlas: {} glyphs at {} px do not fit an 8192 x 8192 atlas", cps.size(), pixelHeight);
}

// ---- baked distance fields --------------------------------------------------------------

namespace {

constexpr uint32_t kGlyphFieldsKind = BakedKind("GLYF");
// A field larger than this is no glyph of a 48-pixel line: the payload is not ours.
constexpr int32_t kMaxFieldSide = 1024;
constexpr uint32_t kMaxBakedGlyphs = 1u << 20;
constexpr size_t kGlyphRecordBytes = 24;  // code point, w, h, xoff, yoff, advance

}  // namespace

// Covers what a distance field is computed from: font bytes, face offset, pixel height and the
// three field constants. A new setting that alters the fields must be added here, or files baked
// before it would still be accepted. The character list is left out on purpose of the format: a
// file may lack characters, and Bake computes those.
uint64_t Font::GlyphFieldsKey(float pixelHeight) const {
  return KeyHasher()
      .Text("glyph distance fields")
      .Bytes(impl_->file.data(), impl_->file.size())
      .Int(impl_->offset)
      .Float(pixelHeight)
      .Int(kSdfPadding)
      .Int(kSdfOnEdge)
      .Float(kSdfPerPixel)
      .Key();
}

std::vector<uint8_t> Font::GlyphFieldsPayload() const {
  std::vector<uint32_t> cps;
  for (const auto& [cp, g] : impl_->sdf) cps.push_back(cp);
  // The map's order is not fixed, so sorting makes the same set of fields give the same bytes.
  std::sort(cps.begin(), cps.end());
  PayloadWriter out;
  out.U32(static_cast<uint32_t>(cps.size()));
  for (uint32_t cp : cps) {
    const Impl::Sdf& g = impl_->sdf.at(cp);
    out.U32(cp);
    out.I32(g.w);
    out.I32(g.h);
    out.I32(g.xoff);
    out.I32(g.yoff);
    out.F32(g.advance);
  }
  // The pixels follow after all the records, in the same order and without lengths: the reader
  // takes width times height from each record.
  for (uint32_t cp : cps) out.Bytes(impl_->sdf.at(cp).pixels.data(), impl_->sdf.at(cp).pixels.size());
  // Out() returns a reference to the writer's own buffer, so without the move the whole payload
  // would be copied.
  return std::move(out.Out());
}

// Checks the whole payload before touching the stored fields, so a refusal leaves them as they
// were. The payload does not name its font or size; the caller must have matched the key for
// `pixelHeight` first.
bool Font::TakeGlyphFields(const std::vector<uint8_t>& payload, float pixelHeight, std::string& why) {
  PayloadReader in(payload);
  uint32_t count = 0;
  // The count is held against the bytes left before it sizes a vector: 100 glyphs need at least
  // 2400 bytes of records.
  if (!in.U32(count) || count > kMaxBakedGlyphs || count > in.Left() / kGlyphRecordBytes) {
    why = "its glyph count does not fit the file";
    return false;
  }
  std::vector<std::pair<uint32_t, Impl::Sdf>> taken(count);
  size_t pixels = 0;
  for (auto& [cp, g] : taken) {
    if (!in.U32(cp) || !in.I32(g.w) || !in.I32(g.h) || !in.I32(g.xoff) || !in.I32(g.yoff) || !in.F32(g.advance)) {
      why = "a glyph's record is cut off";
      return false;
    }
    // An advance that is not finite would spread through the pen position to the rest of a line.
    if (g.w < 0 || g.h < 0 || g.w > kMaxFieldSide || g.h > kMaxFieldSide || !std::isfinite(g.advance)) {
      why = "a glyph's field has an impossible size";
      return false;
    }
    pixels += static_cast<size_t>(g.w) * g.h;
  }
  // Exactly these bytes must remain. That is why the reads in the last loop cannot run out and
  // their result is not tested.
  if (pixels != in.Left()) {
    why = "the glyphs' pixels do not add up to the fields' sizes";
    return false;
  }
  if (impl_->sdfSize != pixelHeight) impl_->sdf.clear();
  impl_->sdfSize = pixelHeight;
  for (auto& [cp, g] : taken) {
    const uint8_t* at = nullptr;
    in.Bytes(static_cast<size_t>(g.w) * g.h, at);
    g.pixels.assign(at, at + static_cast<size_t>(g.w) * g.h);
    impl_->sdf[cp] = std::move(g);
  }
  return true;
}

void BakeWithBakedFields(Font& font, const std::vector<uint32_t>& codepoints, const std::filesystem::path& file) {
  if (!font.Loaded()) return;
  BakedRead read = ReadBakedFile(file, kGlyphFieldsKind, font.GlyphFieldsKey());
  std::string malformed;
  // The fields must be in place before Bake below, which computes whatever is still missing. A
  // file whose hash matches but whose content does not parse is treated as damaged.
  if (read.status == BakedStatus::Loaded && !font.TakeGlyphFields(read.payload, Font::kBakeSize, malformed)) {
    read.status = BakedStatus::Damaged;
    read.why = "the baked file " + file.string() + " is damaged (" + malformed + ")";
  }
  font.Bake(codepoints);
  // Zero after a successful read means the file covered all the characters, and nothing is logged.
  const size_t computed = font.FieldsComputed();
  if (read.status == BakedStatus::Damaged)
    LogBakedFallback(LogLevel::Warning,
                     fmt::format("Glyphs: {}; it is ignored and {} distance fields were computed", read.why, computed));
  else if (read.status != BakedStatus::Loaded)
    LogBakedFallback(LogLevel::Info, fmt::format("Glyphs: {}; {} distance fields were computed", read.why, computed));
  else if (computed > 0)
    LogBakedFallback(LogLevel::Info, fmt::format("Glyphs: the baked file {} lacks {} of the characters (the content "
                                                 "changed after the build); they were computed",
                                                 file.string(), computed));
}

// Writes the fields the font holds at this moment, so the font has to be baked first.
bool WriteBakedGlyphFields(const Font& font, const std::filesystem::path& file, std::string& error) {
  return WriteBakedFile(file, kGlyphFieldsKind, font.GlyphFieldsKey(), font.GlyphFieldsPayload(), error);
}

// Returns true when Bake was run again, after which quads laid out earlier are out of date. A
// character the font lacks is logged once and not baked; Find answers it with U+FFFD.
bool Font::Ensure(std::string_view text) {
  if (!Loaded()) return false;
  std::vector<uint32_t> add;
  DecodeUtf8(text, decoded_);
  for (uint32_t cp : decoded_) {
    if (cp < 0x20 || InAtlas(cp)) continue;
    if (HasGlyph(cp)) {
      add.push_back(cp);
    } else if (std::find(missingReported_.begin(), missingReported_.end(), cp) == missingReported_.end()) {
      missingReported_.push_back(cp);
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
      log::Warning("Font has no glyph for {} (in \"{}\"); it is drawn as a box", hex, std::string(text));
    }
  }
  if (add.empty()) return false;
  // Bake drops what it is not given, so the old characters go in with the new. At the same size
  // their stored fields are reused and only the packing is repeated.
  std::vector<uint32_t> all = baked_;
  all.insert(all.end(), add.begin(), add.end());
  Bake(all, bakeSize_);
  return true;
}

const Font::Glyph* Font::Find(uint32_t cp) const {
  auto it = glyphs_.find(cp);
  if (it != glyphs_.end()) return &it->second;
  it = glyphs_.find(0xFFFD);
  return it != glyphs_.end() ? &it->second : nullptr;
}

// Appends quads to `out` without clearing it. The origin is the top of the first line with y up,
// so lines go down into negative y; `align` places each line's start, middle or end at x = 0. The
// result is the widest line and the number of lines times `size`.
glm::vec2 Font::Layout(std::string_view text, float size, TextAlign align, std::vector<GlyphQuad>& out) {
  if (!Loaded() || glyphs_.empty() || size <= 0.0f) return glm::vec2(0.0f);
  // This has to come before the first Find: it may replace the glyph table and the texture
  // coordinates.
  Ensure(text);
  // `size` is the full line height including the font's gap: a bake size of 48 with no gap, drawn
  // at 24, gives 0.5.
  const float k = size / (bakeSize_ + lineGap_);
  DecodeUtf8(text, decoded_);
  const std::vector<uint32_t>& cps = decoded_;
  float widest = 0.0f;
  int lines = 0;
  size_t i = 0;
  // The `<=` gives an empty last line its height: "a\n" counts as two lines and an empty text as
  // one.
  while (i <= cps.size()) {
    // One line: [i, end).
    size_t end = i;
    while (end < cps.size() && cps[end] != '\n') ++end;
    const size_t firstQuad = out.size();
    float pen = 0.0f;
    const float baseline = -(lines * size) - ascent_ * k;
    for (size_t j = i; j < end; ++j) {
      if (cps[j] < 0x20) continue;
      const Glyph* g = Find(cps[j]);
      if (!g) continue;
      if (j > i)
        pen += stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(cps[j - 1]), static_cast<int>(cps[j])) *
               impl_->scale * k;
      if (g->offMax.x > g->offMin.x) {
        GlyphQuad q;
        // Glyph offsets run y down and the quad y up, so the corners swap: with the baseline at
        // -10, k = 0.5 and offsets -20 to 2, the quad spans -11 to 0. The v coordinates below are
        // swapped to match.
        q.min = {pen + g->offMin.x * k, baseline - g->offMax.y * k};
        q.max = {pen + g->offMax.x * k, baseline - g->offMin.y * k};
        q.uvMin = {g->uvMin.x, g->uvMax.y};
        q.uvMax = {g->uvMax.x, g->uvMin.y};
        out.push_back(q);
      }
      pen += g->advance * k;
    }
    // The line's width is known only now, so its quads are placed from x = 0 first and shifted
    // afterwards.
    const float shift = align == TextAlign::Left ? 0.0f : align == TextAlign::Center ? -pen * 0.5f : -pen;
    for (size_t q = firstQuad; q < out.size(); ++q) {
      out[q].min.x += shift;
      out[q].max.x += shift;
    }
    widest = std::max(widest, pen);
    ++lines;
    i = end + 1;
  }
  return {widest, lines * size};
}

// Runs a full Layout and drops the quads, so measuring a text with new characters can also rebuild
// the atlas.
glm::vec2 Font::Measure(std::string_view text, float size) {
  std::vector<GlyphQuad> scratch;
  return Layout(text, size, TextAlign::Left, scratch);
}

std::vector<uint32_t> LoadCharset(const std::string& stringsFile) {
  std::vector<uint32_t> out;
  for (uint32_t c = 0x20; c < 0x7F; ++c) out.push_back(c);
  std::ifstream in(stringsFile, std::ios::binary);
  if (!in) {
    log::Warning("Text list {} not found; the font atlas starts with ASCII only", stringsFile);
    return out;
  }
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<uint32_t> set(out.begin(), out.end());
  // Characters are added in the order they first appear; line breaks and other control characters
  // are left out.
  for (uint32_t cp : DecodeUtf8(all))
    if (cp >= 0x20 && set.insert(cp).second) out.push_back(cp);
  return out;
}

}  // namespace engine

namespace engine {

// Gathers the characters of the text list and of the .json files below the assets folder. A file
// that cannot be read is skipped, and an error in the walk ends it with what was found so far. A
// character not collected here is not lost: Ensure adds it when a text first uses it.
std::vector<uint32_t> GameCharset(const std::string& assetsDir) {
  namespace fs = std::filesystem;
  std::vector<uint32_t> out = LoadCharset((fs::path(assetsDir) / "text" / "strings.txt").string());
  std::set<uint32_t> have(out.begin(), out.end());
  std::error_code ec;
  std::string text, error;
  std::vector<uint32_t> run;
  for (fs::recursive_directory_iterator it(assetsDir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".json" || store::ReadWholeFile(it->path().string(), text, error) != store::ReadStatus::Ok)
      continue;
    // Content is mostly ASCII: only the runs of other bytes are decoded (a run never splits a
    // character, whose every byte is 0x80 or above).
    auto ascii = [](char c) { return static_cast<uint8_t>(c) < 0x80; };
    for (auto at = std::find_if_not(text.begin(), text.end(), ascii); at != text.end();) {
      const auto runEnd = std::find_if(at, text.end(), ascii);
      DecodeUtf8(std::string_view(&*at, static_cast<size_t>(runEnd - at)), run);
      for (uint32_t cp : run)
        if (cp != 0xFFFD && have.insert(cp).second) out.push_back(cp);
      at = std::find_if_not(runEnd, text.end(), ascii);
    }
  }
  return out;
}

}  // namespace engine

/*
 * Turns drawing calls into one list of vertices and a list of batches, runs of vertices that share
 * a texture and a clip rectangle. Rectangles, images and glyphs go through Quad, triangles add
 * their vertices directly, and both ask BatchFor where to count them. The clip stack decides what
 * is dropped early and which clip a batch carries. Vertices stay in canvas units; Clear empties
 * the lists and the clip stack for the next frame.
 */
#include "engine/render/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/log/log.h"

namespace engine {

CanvasFit FitCanvas(glm::vec2 px) {
  CanvasFit f;
  if (!(px.x > 0.0f) || !(px.y > 0.0f)) return f;
  // For a 720 x 1600 target the ratios are 0.667 and 0.833; the smaller one gives a canvas of 1080
  // x 2400 units.
  f.scale = std::min(px.x / Canvas::kReferenceSize.x, px.y / Canvas::kReferenceSize.y);
  f.size = px / f.scale;
  return f;
}

void Canvas::SetTargetSize(glm::vec2 px) {
  if (!(px.x > 0.0f) || !(px.y > 0.0f)) return;  // minimised windows report 0 x 0
  target_ = px;
  fit_ = FitCanvas(px);
}

void Canvas::Clear() {
  vertices_.clear();
  batches_.clear();
  if (!clips_.empty()) {
    log::Warning("Canvas: {} clip rectangle(s) were pushed and never popped this frame", clips_.size());
    clips_.clear();
  }
}

UiRect Canvas::CurrentClip() const {
  if (clips_.empty()) return {glm::vec2(0.0f), fit_.size};
  return clips_.back();
}

void Canvas::PushClip(const UiRect& r) {
  // Each entry is already cut by the one below it, so the top of the stack is the whole clip and
  // PopClip restores the previous one.
  UiRect c = CurrentClip();
  UiRect n{glm::max(c.min, r.min), glm::min(c.max, r.max)};
  n.max = glm::max(n.max, n.min);  // an empty intersection clips everything
  clips_.push_back(n);
}

void Canvas::PopClip() {
  if (clips_.empty()) {
    log::Warning("Canvas: PopClip without a matching PushClip");
    return;
  }
  clips_.pop_back();
}

// Only the last batch can be extended, which keeps the drawing order: textures A, B, A make three
// batches. A new batch starts at the current end of vertices_, so the caller must append its
// vertices right away and raise `count` by the same number.
Canvas::Batch& Canvas::BatchFor(const std::string& texture) {
  const UiRect clip = CurrentClip();
  if (!batches_.empty()) {
    Batch& b = batches_.back();
    if (b.texture == texture && b.clip.min == clip.min && b.clip.max == clip.max) return b;
  }
  Batch b;
  b.texture = texture;
  b.clip = clip;
  b.first = static_cast<uint32_t>(vertices_.size());
  batches_.push_back(b);
  return batches_.back();
}

void Canvas::Quad(const UiRect& r, glm::vec2 uv0, glm::vec2 uv1, const glm::vec4& color, const glm::vec4& shape,
                  glm::vec2 centre, float kind, const std::string& texture) {
  if (r.Empty() || color.a <= 0.0f) return;
  const UiRect clip = CurrentClip();
  if (r.max.x <= clip.min.x || r.min.x >= clip.max.x || r.max.y <= clip.min.y || r.min.y >= clip.max.y) return;
  Batch& b = BatchFor(texture);
  const glm::vec2 p[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
  const glm::vec2 t[4] = {uv0, {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y}};
  // Corners run bottom-left, bottom-right, top-right, top-left and form two triangles. The local
  // position is taken from `centre`, not from the middle of `r`, so a partly filled image keeps
  // the coordinates of its full shape.
  for (int i : {0, 1, 2, 0, 2, 3}) vertices_.push_back({p[i], t[i], color, p[i] - centre, shape, kind});
  b.count += 6;
}

void Canvas::FillRect(const UiRect& r, const glm::vec4& color) {
  Quad(r, {0, 0}, {1, 1}, color, glm::vec4(r.Size() * 0.5f, 0.0f, 1.0f), r.Center(), 0.0f, "");
}

void Canvas::FillRoundedRect(const UiRect& r, float radius, const glm::vec4& color) {
  const glm::vec2 half = r.Size() * 0.5f;
  // The radius is limited to half the shorter side: 30 on a 100 x 40 rectangle becomes 20.
  radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
  Quad(r, {0, 0}, {1, 1}, color, glm::vec4(half, radius, 1.0f), r.Center(), 0.0f, "");
}

void Canvas::FillTriangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, const glm::vec4& color) {
  if (color.a <= 0.0f) return;
  const UiRect clip = CurrentClip();
  // The test uses the bounding box, so a triangle whose box overlaps the clip is kept even if its
  // own area lies outside.
  const glm::vec2 lo = glm::min(a, glm::min(b, c)), hi = glm::max(a, glm::max(b, c));
  if (hi.x <= clip.min.x || lo.x >= clip.max.x || hi.y <= clip.min.y || lo.y >= clip.max.y) return;
  Batch& batch = BatchFor("");
  // No corner radius and no radial fill: the shader keeps every covered pixel.
  const glm::vec4 shape(0.0f, 0.0f, 0.0f, 1.0f);
  for (glm::vec2 p : {a, b, c}) vertices_.push_back({p, glm::vec2(0.0f), color, glm::vec2(0.0f), shape, 0.0f});
  batch.count += 3;
}

void Canvas::DrawImage(const UiRect& r, const std::string& texture, const glm::vec4& tint, FillMethod fill,
                       float amount, float radius) {
  // Image rows are stored top first, so the bottom edge samples v = 1.
  DrawSprite(r, texture, {0, 1}, {1, 0}, tint, fill, amount, radius);
}

void Canvas::DrawSprite(const UiRect& r, const std::string& texture, glm::vec2 uv0, glm::vec2 uv1,
                        const glm::vec4& tint, FillMethod fill, float amount, float radius) {
  if (!(amount > 0.0f)) return;  // also NaN
  amount = std::min(amount, 1.0f);
  const glm::vec2 half = r.Size() * 0.5f;
  radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
  const float kind = texture.empty() ? 0.0f : 1.0f;
  UiRect part = r;
  glm::vec2 uvEnd = uv1;
  float radial = 1.0f;
  // Straight fills cut the quad and its texture range by the same share, so the image is not
  // squeezed: x from 100 to 300 at 0.25 ends at 150, a quarter of the way through u. A radial fill
  // keeps the full quad and passes the amount on in the shape.
  switch (fill) {
    case FillMethod::Horizontal:
      part.max.x = r.min.x + r.Size().x * amount;
      uvEnd.x = uv0.x + (uv1.x - uv0.x) * amount;
      break;
    case FillMethod::Vertical:
      part.max.y = r.min.y + r.Size().y * amount;
      uvEnd.y = uv0.y + (uv1.y - uv0.y) * amount;
      break;
    case FillMethod::Radial360: radial = amount; break;
  }
  // The shape (corners, radial fill) stays that of the whole image; only the covered part is drawn.
  Quad(part, uv0, uvEnd, tint, glm::vec4(half, radius, radial), r.Center(), kind, texture);
}

glm::vec2 Canvas::DrawText(std::string_view text, glm::vec2 anchor, float size, const glm::vec4& color,
                           TextAlign align) {
  if (!font_ || !font_->Loaded() || text.empty()) return glm::vec2(0.0f);
  // Layout appends to its output, so the last text's quads must go first.
  glyphScratch_.clear();
  const glm::vec2 block = font_->Layout(text, size, align, glyphScratch_);
  DrawGlyphs(glyphScratch_, anchor, color);
  return block;
}

void Canvas::DrawGlyphs(const std::vector<GlyphQuad>& quads, glm::vec2 anchor, const glm::vec4& color) {
  for (const GlyphQuad& q : quads) {
    UiRect r{anchor + q.min, anchor + q.max};
    Quad(r, q.uvMin, q.uvMax, color, glm::vec4(r.Size() * 0.5f, 0.0f, 1.0f), r.Center(), 2.0f, "#font");
  }
}

}  // namespace engine

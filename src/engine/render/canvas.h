// 2D drawing for the UI on the portrait reference canvas (1080 x 1920 units) scaled to the
// target: rectangles, rounded rectangles, images with fill amounts, text, colours with alpha
// and nested clipping. Canvas units have their origin at the bottom-left corner, y up, like the
// touch positions. Commands are collected on the CPU during a frame and drawn by the renderer
// after the 3D scene, in the order given.
// May include the engine; never game/. State: commands live one frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/font.h"

namespace engine {

struct UiRect {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  static UiRect FromCenter(glm::vec2 c, glm::vec2 size) { return {c - size * 0.5f, c + size * 0.5f}; }
  glm::vec2 Size() const { return max - min; }
  glm::vec2 Center() const { return (min + max) * 0.5f; }
  bool Empty() const { return max.x <= min.x || max.y <= min.y; }
};

// How the canvas fits a target: the whole reference canvas stays visible (scale by the tighter
// side); the other side gets more canvas units.
struct CanvasFit {
  float scale = 1.0f;          // pixels per canvas unit
  glm::vec2 size{1080, 1920};  // canvas units across the target
};
CanvasFit FitCanvas(glm::vec2 targetPixels);

// Image fills: horizontal from the left, vertical from the bottom, radial clockwise from the top.
enum class FillMethod : uint8_t { Horizontal, Vertical, Radial360 };

class Canvas {
 public:
  static constexpr glm::vec2 kReferenceSize{1080.0f, 1920.0f};

  explicit Canvas(Font* font = nullptr) : font_(font) {}
  void SetFont(Font* font) { font_ = font; }
  Font* GetFont() const { return font_; }

  // Target size in pixels. A side that is not positive keeps the previous fit.
  void SetTargetSize(glm::vec2 pixels);
  float Scale() const { return fit_.scale; }
  glm::vec2 Size() const { return fit_.size; }
  glm::vec2 TargetSize() const { return target_; }
  glm::vec2 ScreenToCanvas(glm::vec2 pixels) const { return pixels / fit_.scale; }
  glm::vec2 CanvasToScreen(glm::vec2 units) const { return units * fit_.scale; }

  void FillRect(const UiRect& r, const glm::vec4& color);
  void FillRoundedRect(const UiRect& r, float radius, const glm::vec4& color);
  // A flat triangle (any winding): the pieces of shapes that turn, such as a wheel's sectors.
  void FillTriangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, const glm::vec4& color);
  // `texture` names an image known to the renderer; an empty name draws the tint only.
  void DrawImage(const UiRect& r, const std::string& texture, const glm::vec4& tint = glm::vec4(1.0f),
                 FillMethod fill = FillMethod::Horizontal, float amount = 1.0f, float radius = 0.0f);
  // The same for a region of the texture (an atlas sprite): `uvMin` is the region's bottom-left
  // corner, `uvMax` its top-right, in texture coordinates (v down the image, as stored).
  void DrawSprite(const UiRect& r, const std::string& texture, glm::vec2 uvMin, glm::vec2 uvMax,
                  const glm::vec4& tint = glm::vec4(1.0f), FillMethod fill = FillMethod::Horizontal,
                  float amount = 1.0f, float radius = 0.0f);
  // `anchor` is the top of the first line: its left end, middle or right end by `align`.
  // Returns the size of the text block.
  glm::vec2 DrawText(std::string_view text, glm::vec2 anchor, float size, const glm::vec4& color,
                     TextAlign align = TextAlign::Left);

  // Glyph quads laid out earlier by the font (font.h), drawn with their origin at `anchor`.
  // Quads stay valid while the font's Version() is unchanged.
  void DrawGlyphs(const std::vector<GlyphQuad>& quads, glm::vec2 anchor, const glm::vec4& color);

  // Clipping: later drawing stays inside the intersection of every pushed rectangle.
  void PushClip(const UiRect& r);
  void PopClip();
  UiRect CurrentClip() const;

  // Collected geometry for the renderer.
  struct Vertex {
    glm::vec2 position;  // canvas units
    glm::vec2 uv;
    glm::vec4 color;
    glm::vec2 local;     // from the shape's centre, canvas units
    glm::vec4 shape;     // half width, half height, corner radius, radial fill amount (>= 1: none)
    float kind;          // 0 flat colour, 1 colour image, 2 glyph (alpha in red)
  };
  struct Batch {
    std::string texture;  // "" flat, "#font" the glyph atlas
    UiRect clip;          // canvas units
    uint32_t first = 0, count = 0;  // vertices
  };
  const std::vector<Vertex>& Vertices() const { return vertices_; }
  const std::vector<Batch>& Batches() const { return batches_; }
  void Clear();

 private:
  void Quad(const UiRect& r, glm::vec2 uv0, glm::vec2 uv1, const glm::vec4& color, const glm::vec4& shape,
            glm::vec2 centre, float kind, const std::string& texture);
  Batch& BatchFor(const std::string& texture);

  Font* font_;
  CanvasFit fit_;
  glm::vec2 target_{1080.0f, 1920.0f};
  std::vector<Vertex> vertices_;
  std::vector<Batch> batches_;
  std::vector<UiRect> clips_;
  std::vector<GlyphQuad> glyphScratch_;
};

}  // namespace engine

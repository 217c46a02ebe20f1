// UI elements, each a component next to a RectTransform on its object:
//   Image        colour or sprite, rounded corners, nine-slice, fill amount, soft shadow
//   Text         size, alignment, colour, outline or shadow, wrapping, auto-shrink
//   CanvasGroup  alpha, interactable and touch blocking for a whole subtree
//   LayoutGroup  stacks its active children in a row or a column
//   Button       pressed look (squash and spring back), interactable, click sound, onClick
//   Toggle       on / off with a child shown when on, onValueChanged
// The UiCanvas lays them out, draws them in tree order (a parent before its children; an
// object's components in their order) and routes claimed touches to the selectables.
// State: owned by their objects; caches (wrapped text) follow the element's own fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/canvas.h"
#include "engine/scene/component.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"
#include "engine/value/event.h"

namespace engine::ui {

// A region of a texture. `border` is the nine-slice border as fractions of the region (left,
// bottom, right, top); zero draws the sprite stretched.
struct Sprite {
  std::string texture;         // "" draws the colour only
  glm::vec2 uvMin{0.0f, 1.0f};  // bottom-left (v runs down the stored image)
  glm::vec2 uvMax{1.0f, 0.0f};  // top-right
  glm::vec4 border{0.0f};
  bool Sliced() const { return border != glm::vec4(0.0f); }
};

// What every drawn element shares. `alpha` is the product of the CanvasGroups above it.
class Graphic : public Component {
 public:
  glm::vec4 colour{1.0f};
  // A graphic that blocks touches takes a finger that lands on it even though nothing reacts
  // (a modal's dimmed backdrop), so the player never steers through it.
  bool blocksTouches = false;

  virtual void Draw(Canvas& canvas, const RectTransform& rect, float alpha) = 0;
};

enum class ImageType : uint8_t { Simple, Sliced, Filled };

class Image : public Graphic {
 public:
  Sprite sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  float fillAmount = 1.0f;
  float cornerRadius = 0.0f;   // canvas units (rounded rectangles without a texture)
  float sliceBorder = 0.0f;    // canvas units the nine-slice border takes on screen
  float shadowSize = 0.0f;     // soft shadow under the image, canvas units; 0: none
  glm::vec4 shadowColour{0.0f, 0.0f, 0.0f, 0.25f};
  glm::vec2 shadowOffset{0.0f, -12.0f};

  void Draw(Canvas& canvas, const RectTransform& rect, float alpha) override;

 private:
  void DrawShadow(Canvas& canvas, const UiRect& r, float alpha) const;
  void DrawSliced(Canvas& canvas, const UiRect& r, const glm::vec4& tint) const;
};

enum class VerticalAlign : uint8_t { Top, Middle, Bottom };

class Text : public Graphic {
 public:
  std::string text;
  float fontSize = 48.0f;  // canvas units per line
  TextAlign align = TextAlign::Center;
  VerticalAlign verticalAlign = VerticalAlign::Middle;
  float outlineWidth = 0.0f;  // canvas units; 0: no outline
  glm::vec4 outlineColour{0.0f, 0.0f, 0.0f, 1.0f};
  glm::vec2 shadowOffset{0.0f};  // (0, 0): no shadow
  glm::vec4 shadowColour{0.0f, 0.0f, 0.0f, 0.5f};
  bool wrap = false;         // break lines to the element's width
  bool autoShrink = false;   // shrink down to minFontSize until the text fits the rectangle
  float minFontSize = 24.0f;

  void SetText(std::string_view t);
  void Draw(Canvas& canvas, const RectTransform& rect, float alpha) override;
  // The lines and the size the last draw used (for tests and layout groups).
  const std::string& LaidOutText() const { return laidOut_; }
  float LaidOutSize() const { return laidOutSize_; }

 private:
  // Lays the text out again only when what it is made from changed, so a steady frame costs
  // a few copies of cached quads and allocates nothing.
  void Fit(Font& font, glm::vec2 box, float scale);
  std::string Wrapped(Font& font, float size, float width);
  struct FitKey {
    std::string text;
    glm::vec2 box{-1.0f};
    float size = -1.0f;
    uint32_t fontVersion = 0;
    TextAlign align = TextAlign::Left;
    bool wrap = false, shrink = false;
    bool operator==(const FitKey&) const = default;
  };
  FitKey fit_;
  std::string laidOut_;
  float laidOutSize_ = 0.0f;
  glm::vec2 laidOutBlock_{0.0f};
  std::vector<GlyphQuad> quads_;    // laid out with `align`, origin at the anchor
  std::vector<GlyphQuad> scratch_;  // measuring
};

class CanvasGroup : public Component {
 public:
  float alpha = 1.0f;
  bool interactable = true;   // false: the selectables below ignore touches and look disabled
  bool blocksTouches = true;  // false: touches pass through the whole subtree
};

class LayoutGroup : public Component {
 public:
  enum class Direction : uint8_t { Horizontal, Vertical };
  Direction direction = Direction::Vertical;
  float spacing = 0.0f;
  glm::vec4 padding{0.0f};  // left, bottom, right, top
  // Where the row or column sits across its free space: 0 start (left / top), 0.5 centre, 1 end.
  float childAlignment = 0.5f;
  // Places the active children inside `rect` (the group's own laid-out rectangle), each keeping
  // its own size; a column runs from the top down, a row from the left.
  void Arrange(Object& self, const UiRect& rect, glm::vec2 worldScale) const;
};

// Something that reacts to touches. The UiCanvas calls these for the finger it claimed.
class Selectable : public Component {
 public:
  bool interactable = true;
  float greyWhenDisabled = 0.85f;  // how far its colours fade to grey when it cannot be used

  // Interactable here and in every CanvasGroup above.
  bool IsInteractable() const;
  virtual void OnPress() {}
  virtual void OnDrag(bool /*inside*/) {}
  virtual void OnRelease(bool /*inside*/) {}
};

class Button : public Selectable {
 public:
  float pressedScale = 0.92f;
  float pressSeconds = 0.06f;
  float releaseSeconds = 0.28f;
  std::string clickSound = "ui_click";  // a named sound; "" for none
  Event<> onClick;

  bool Pressed() const { return pressed_; }
  // Clicks as if tapped (scripts, tests); false when the button is not interactable.
  bool Click();
  void OnPress() override;
  void OnDrag(bool inside) override;
  void OnRelease(bool inside) override;
  void OnDisable() override;

 private:
  void TweenScale(float to, float seconds, Ease ease);
  bool pressed_ = false;
  Tween tween_;
};

class Toggle : public Selectable {
 public:
  std::string clickSound = "ui_click";
  Ref<Object> onGraphic;   // shown while on
  Ref<Object> offGraphic;  // shown while off (optional)
  Event<bool> onValueChanged;

  bool IsOn() const { return on_; }
  // Sets the state; with notify, onValueChanged hears it when it changed.
  void SetIsOn(bool on, bool notify = true);
  void OnRelease(bool inside) override;
  void Start() override;

 private:
  void ShowState() const;
  bool on_ = false;
};

// Plays a click sound by name; set by the game (its sound-effect service), none by default.
using ClickSoundPlayer = void (*)(const std::string& sound);
void SetClickSoundPlayer(ClickSoundPlayer player);
void PlayClickSound(const std::string& sound);

}  // namespace engine::ui

/*
 * Draws UI elements onto a canvas, places the children of layout groups and turns touches into
 * clicks and toggles. The draw methods get a laid-out rectangle and the alpha inherited from
 * above, and issue canvas calls from back to front. Text keeps its glyph quads between frames and
 * rebuilds them through Fit when its key no longer matches. Buttons and toggles ask IsInteractable
 * at the moment of each touch, and the same answer greys the graphics on their object. Both play
 * sounds through one function pointer shared by the whole process.
 */
#include "engine/ui/elements.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine::ui {

namespace {

// Multiplies instead of replacing, so a colour's own transparency survives: 0.5 under a group
// alpha of 0.5 gives 0.25.
glm::vec4 WithAlpha(glm::vec4 c, float alpha) {
  c.a *= alpha;
  return c;
}

// Greyed when a selectable on the same object cannot be used.
glm::vec4 Tint(const Component& c, glm::vec4 colour) {
  const auto* s = c.GetObject().GetComponent<Selectable>();
  if (!s || s->IsInteractable()) return colour;
  const float luma = glm::dot(glm::vec3(colour), glm::vec3(0.299f, 0.587f, 0.114f));
  // Towards a light grey, so a greyed button reads as "not now" rather than as a dark colour.
  const glm::vec3 grey(0.55f + 0.3f * luma);
  // Pure red has luma 0.299, so its grey is about 0.64; at a strength of 0.85 it ends near (0.69,
  // 0.54, 0.54). Alpha is left alone, so greying never makes an element more transparent.
  return glm::vec4(glm::mix(glm::vec3(colour), grey, s->greyWhenDisabled), colour.a);
}

// Null until a player is set; PlayClickSound is then silent.
ClickSoundPlayer g_clickSound = nullptr;

}  // namespace

void SetClickSoundPlayer(ClickSoundPlayer player) { g_clickSound = player; }
void PlayClickSound(const std::string& sound) {
  if (g_clickSound && !sound.empty()) g_clickSound(sound);
}

// ---- Image ----

void Image::Draw(Canvas& canvas, const RectTransform& rt, float alpha) {
  const UiRect& r = rt.Rect();
  if (r.Empty()) return;
  // Only the image itself is greyed; the shadow below takes the group alpha but keeps its colour.
  const glm::vec4 tint = WithAlpha(Tint(*this, colour), alpha);
  if (shadowSize > 0.0f) DrawShadow(canvas, r, alpha);
  const float radius = cornerRadius * rt.WorldScale().y;
  // Sliced needs both a border and a texture. Without a texture it ends as a plain rounded
  // rectangle, without a border as the whole sprite stretched.
  if (type == ImageType::Sliced && sprite.Sliced() && !sprite.texture.empty()) {
    DrawSliced(canvas, r, tint);
  } else if (type == ImageType::Filled) {
    canvas.DrawSprite(r, sprite.texture, sprite.uvMin, sprite.uvMax, tint, fillMethod, fillAmount, radius);
  } else if (sprite.texture.empty()) {
    canvas.FillRoundedRect(r, radius, tint);
  } else {
    canvas.DrawSprite(r, sprite.texture, sprite.uvMin, sprite.uvMax, tint, FillMethod::Horizontal, 1.0f, radius);
  }
}

// A soft shadow from a few widening, fading rounded rectangles: no blur pass needed.
void Image::DrawShadow(Canvas& canvas, const UiRect& r, float alpha) const {
  constexpr int kLayers = 4;
  // With a shadowSize of 8 the layers reach out 8, 6, 4 and 2 units. Each has a quarter of the
  // alpha, so the rim is covered once and the middle four times, which makes the fade.
  for (int i = kLayers; i >= 1; --i) {
    const float grow = shadowSize * static_cast<float>(i) / kLayers;
    const UiRect s{r.min + shadowOffset - glm::vec2(grow), r.max + shadowOffset + glm::vec2(grow)};
    glm::vec4 c = shadowColour;
    c.a *= alpha / kLayers;
    // The radius grows with the rectangle, so the rounded corners of the layers stay concentric.
    canvas.FillRoundedRect(s, cornerRadius + grow, c);
  }
}

// Nine quads: corners keep their size, edges stretch one way, the middle both. The sprite's
// border is a fraction of its region on each side.
void Image::DrawSliced(Canvas& canvas, const UiRect& r, const glm::vec4& tint) const {
  // Limited to half of the shorter side: a border of 40 on a 60 by 200 rectangle becomes 30, so
  // opposite corners meet instead of crossing.
  const float b = std::min({sliceBorder, r.Size().x * 0.5f, r.Size().y * 0.5f});
  const float xs[4] = {r.min.x, r.min.x + b, r.max.x - b, r.max.x};
  const float ys[4] = {r.min.y, r.min.y + b, r.max.y - b, r.max.y};
  // d.y is negative for the default region, where v runs from 1 at the bottom to 0 at the top.
  // With borders of 0.25 the v stops are 1, 0.75, 0.25 and 0, matching ys from the bottom up.
  const glm::vec2 lo = sprite.uvMin, d = sprite.uvMax - sprite.uvMin;
  const float us[4] = {lo.x, lo.x + d.x * sprite.border.x, lo.x + d.x * (1.0f - sprite.border.z), lo.x + d.x};
  const float vs[4] = {lo.y, lo.y + d.y * sprite.border.y, lo.y + d.y * (1.0f - sprite.border.w), lo.y + d.y};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      canvas.DrawSprite({{xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}}, sprite.texture, {us[i], vs[j]}, {us[i + 1], vs[j + 1]},
                        tint);
}

// ---- Text ----

void Text::SetText(std::string_view t) {
  if (t != text) text.assign(t.data(), t.size());
}

// Breaks at spaces where there are any and anywhere in runs without them (Chinese has none).
std::string Text::Wrapped(Font& font, float size, float width) {
  // Builds the result one character at a time and measures the whole current line after each, so
  // the cost grows with the line length. Fit calls this again for each size it tries.
  std::string out;
  std::string line;
  size_t lastBreak = std::string::npos;  // in `line`: a space we may break at
  auto widthOf = [&](const std::string& s) {
    scratch_.clear();
    return font.Layout(s, size, TextAlign::Left, scratch_).x;
  };
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<uint8_t>(text[i]);
    // Length of a UTF-8 character from its first byte: 0xE4 shifted right by 4 is 14, so 3 bytes.
    // A byte that starts no character counts as 1, so the loop still moves forward.
    const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    const std::string ch = text.substr(i, len);
    i += len;
    if (ch == "\n") {
      out += line + "\n";
      line.clear();
      lastBreak = std::string::npos;
      continue;
    }
    line += ch;
    if (ch == " ") lastBreak = line.size() - 1;
    // A single character wider than the box stays on its line; breaking before it would only add
    // an empty line.
    if (widthOf(line) <= width || line.size() == ch.size()) continue;
    if (lastBreak != std::string::npos) {
      // The space at the break is dropped: "ab cd" overflowing at the d gives "ab" and carries
      // "cd" on.
      out += line.substr(0, lastBreak) + "\n";
      line = line.substr(lastBreak + 1);
    } else {
      out += line.substr(0, line.size() - ch.size()) + "\n";
      line = ch;
    }
    // lastBreak was the last space in the line, so the carried part has none and this comes back
    // as npos.
    lastBreak = line.find_last_of(' ');
  }
  return out + line;
}

void Text::Fit(Font& font, glm::vec2 box, float scale) {
  const float wanted = fontSize * scale;
  // Compared field by field, so an unchanged text needs no copy to build a key. Colours, shadow
  // and outline are applied while drawing and need no new layout.
  if (fit_.text == text && fit_.box == box && fit_.size == wanted && fit_.fontVersion == font.Version() &&
      fit_.align == align && fit_.wrap == wrap && fit_.shrink == autoShrink)
    return;
  // Never above the wanted size: with a minimum of 24 and a wanted size of 20 this is 20, and the
  // text does not shrink.
  const float smallest = std::min(wanted, std::max(1.0f, minFontSize * scale));
  float size = wanted;
  // Each pass wraps afresh, since a smaller size fits more on a line. From 48 the sizes go 44.16,
  // 40.63 and so on to 24.64, then exactly 24, where the loop ends even if the text still
  // overflows.
  for (;;) {
    laidOut_ = wrap ? Wrapped(font, size, box.x) : text;
    scratch_.clear();
    laidOutBlock_ = font.Layout(laidOut_, size, TextAlign::Left, scratch_);
    const bool fits = laidOutBlock_.x <= box.x + 0.5f && laidOutBlock_.y <= box.y + 0.5f;
    if (!autoShrink || fits || size <= smallest) break;
    size = std::max(smallest, size * 0.92f);
  }
  laidOutSize_ = size;
  quads_.clear();
  font.Layout(laidOut_, size, align, quads_);
  // Read the version after laying out: new glyphs re-bake the atlas and move every quad.
  fit_ = {text, box, wanted, font.Version(), align, wrap, autoShrink};
}

void Text::Draw(Canvas& canvas, const RectTransform& rt, float alpha) {
  Font* font = canvas.GetFont();
  const UiRect& r = rt.Rect();
  if (!font || !font->Loaded() || text.empty() || r.Empty()) return;
  const float scale = rt.WorldScale().y;
  Fit(*font, r.Size(), scale);
  // The quads were laid out around an anchor that depends on align, so x must be the matching edge
  // or centre.
  const float x = align == TextAlign::Left ? r.min.x : align == TextAlign::Center ? r.Center().x : r.max.x;
  const float free = r.Size().y - laidOutBlock_.y;
  // y runs up, so top is the upper edge of the block. A block of 40 in a box of 100 leaves 60
  // free, and Middle starts 30 below the top; a block too tall sticks out equally at both ends.
  const float top = verticalAlign == VerticalAlign::Top      ? r.max.y
                    : verticalAlign == VerticalAlign::Middle ? r.max.y - free * 0.5f
                                                             : r.min.y + laidOutBlock_.y;
  const glm::vec2 at{x, top};
  if (shadowOffset != glm::vec2(0.0f)) canvas.DrawGlyphs(quads_, at + shadowOffset * scale, WithAlpha(shadowColour, alpha));
  if (outlineWidth > 0.0f) {
    // Eight offset copies under the fill read as an outline at the sizes the game uses.
    const float w = outlineWidth * scale;
    const glm::vec4 oc = WithAlpha(outlineColour, alpha);
    // 0.7 is close to 1 / sqrt(2), so the diagonal copies lie about as far out as the straight
    // ones.
    static const glm::vec2 kDirs[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0.7f, 0.7f}, {-0.7f, 0.7f}, {0.7f, -0.7f},
                                       {-0.7f, -0.7f}};
    for (const glm::vec2& d : kDirs) canvas.DrawGlyphs(quads_, at + d * w, oc);
  }
  canvas.DrawGlyphs(quads_, at, WithAlpha(Tint(*this, colour), alpha));
}

// ---- LayoutGroup ----

void LayoutGroup::Arrange(Object& self, const UiRect& rect, glm::vec2 ws) const {
  const bool column = direction == Direction::Vertical;
  const int axis = column ? 1 : 0;
  const glm::vec2 padMin = glm::vec2(padding.x, padding.y) * ws;
  const glm::vec2 padMax = glm::vec2(padding.z, padding.w) * ws;
  const UiRect inner{rect.min + padMin, rect.max - padMax};
  // Total length along the axis, so the run can be aligned within the free space.
  float total = 0.0f;
  int count = 0;
  for (size_t i = 0; i < self.ChildCount(); ++i) {
    Object& c = self.Child(i);
    auto* rt = c.GetComponent<RectTransform>();
    // The placing loop below must skip the same children, or the total would not match what is
    // placed.
    if (!c.ActiveSelf() || !rt) continue;
    total += rt->size[axis] * rt->scale[axis] * ws[axis];
    ++count;
  }
  total += spacing * ws[axis] * static_cast<float>(std::max(0, count - 1));
  // Negative when the children overflow. In a column with 100 free and an alignment of 0.5, the
  // pen starts 50 below the inner top.
  const float free = inner.Size()[axis] - total;
  // Columns start at the top.
  float pen = column ? inner.max.y - free * childAlignment : inner.min.x + free * childAlignment;
  for (size_t i = 0; i < self.ChildCount(); ++i) {
    Object& c = self.Child(i);
    auto* rt = c.GetComponent<RectTransform>();
    if (!c.ActiveSelf() || !rt) continue;
    const glm::vec2 cs = ws * rt->scale;
    const glm::vec2 size = rt->size * cs;
    UiRect placed;
    if (column) {
      // Across the axis the pivot also picks the side: a child 50 wide in 200 sits at 0 for pivot
      // 0, 75 for 0.5 and 150 for 1. The offset counts only in this direction; along the axis the
      // pen decides.
      const float x = inner.min.x + (inner.Size().x - size.x) * rt->pivot.x + rt->offset.x * ws.x;
      placed = {{x, pen - size.y}, {x + size.x, pen}};
      pen -= size.y + spacing * ws.y;
    } else {
      const float y = inner.min.y + (inner.Size().y - size.y) * rt->pivot.y + rt->offset.y * ws.y;
      placed = {{pen, y}, {pen + size.x, y + size.y}};
      pen += size.x + spacing * ws.x;
    }
    rt->SetLaidOut(placed, cs);
  }
}

// ---- Selectables ----

bool Selectable::IsInteractable() const {
  if (!interactable) return false;
  // The walk starts at the object itself, so a CanvasGroup beside the selectable counts too.
  for (const Object* o = &GetObject(); o; o = o->Parent())
    if (const auto* g = o->GetComponent<CanvasGroup>(); g && !g->interactable) return false;
  return true;
}

void Button::TweenScale(float to, float seconds, Ease ease) {
  auto* rt = GetObject().GetComponent<RectTransform>();
  if (!rt) return;
  // Stops the previous tween first, so two never write the same scale. The new one starts from the
  // current scale, so a press cut short springs back from where it got to.
  tween_.Kill();
  const float from = rt->scale.x;
  Ref<RectTransform> target(rt);
  tween_ = GetScene()
               .Tweens()
               .Float(*this, from, to, seconds,
                      [target](float s) {
                        if (RectTransform* t = target.Get()) t->scale = glm::vec2(s);
                      })
               .SetEase(ease)
               .SetRealTime();
}

void Button::OnPress() {
  if (!IsInteractable()) return;
  pressed_ = true;
  TweenScale(pressedScale, pressSeconds, Ease::OutQuad);
}

void Button::OnDrag(bool inside) {
  // Acts only when the finger crosses the edge; otherwise each move would restart the tween.
  if (!IsInteractable() || inside == pressed_) return;
  // Sliding off lets the button spring back; sliding on again presses it again.
  if (inside) OnPress();
  else {
    pressed_ = false;
    TweenScale(1.0f, releaseSeconds, Ease::OutBack);
  }
}

void Button::OnRelease(bool inside) {
  const bool wasPressed = pressed_;
  if (pressed_) TweenScale(1.0f, releaseSeconds, Ease::OutBack);
  pressed_ = false;
  // The button's own state is settled before the click, because a handler may hide or disable it.
  // A button that became unusable during the press still springs back but does not click.
  if (inside && wasPressed && IsInteractable()) Click();
}

bool Button::Click() {
  if (!IsInteractable() || !IsActiveAndEnabled()) return false;
  PlayClickSound(clickSound);
  onClick.Invoke();
  return true;
}

void Button::OnDisable() {
  // A panel hidden mid-press comes back at rest.
  tween_.Kill();
  pressed_ = false;
  // The killed tween no longer writes the scale, so rest is set here directly; rest is a scale of
  // 1.
  if (auto* rt = GetObject().GetComponent<RectTransform>()) rt->scale = glm::vec2(1.0f);
}

// Makes the two graphics agree with the state before anything has toggled it.
void Toggle::Start() { ShowState(); }

void Toggle::SetIsOn(bool on, bool notify) {
  const bool changed = on != on_;
  on_ = on;
  // Runs even without a change, and before the event, so listeners find the graphics up to date.
  ShowState();
  if (changed && notify) onValueChanged.Invoke(on_);
}

void Toggle::OnRelease(bool inside) {
  if (!inside || !IsInteractable()) return;
  PlayClickSound(clickSound);
  SetIsOn(!on_);
}

void Toggle::ShowState() const {
  if (Object* o = onGraphic.Get()) o->SetActive(on_);
  if (Object* o = offGraphic.Get()) o->SetActive(!on_);
}

}  // namespace engine::ui

// Rect transforms: where a UI element sits inside its parent's rectangle. Anchors pick a point
// (or, when min and max differ, a stretch) of the parent's rectangle; the size adds to the
// anchored span; the pivot is the element's own point placed at the anchored position plus the
// offset; the scale shrinks or grows the element (and its children) about its pivot.
// State: owned by its object; the laid-out rectangle is written by the UiCanvas each frame and
// is the one the last layout computed (empty until the first one).
#pragma once

#include <glm/glm.hpp>

#include "engine/render/canvas.h"
#include "engine/scene/component.h"

namespace engine::ui {

class RectTransform : public Component {
 public:
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 size{100.0f};    // canvas units added to the anchored span (the size when anchors meet)
  glm::vec2 offset{0.0f};    // from the anchored position to the pivot, canvas units
  glm::vec2 scale{1.0f};     // about the pivot; children follow

  void SetAnchors(glm::vec2 min, glm::vec2 max) { anchorMin = min; anchorMax = max; }
  // The rectangle of the last layout, in canvas units, every scale applied.
  const UiRect& Rect() const { return rect_; }
  // The product of this element's scale and its ancestors' (texts scale their size by it).
  glm::vec2 WorldScale() const { return worldScale_; }
  bool Contains(glm::vec2 canvasPoint) const;

  // Places the element inside the laid-out rectangle of its parent, whose world scale is
  // `parentScale` (sizes and offsets shrink with it), and stores the result.
  void Place(const UiRect& parent, glm::vec2 parentScale);
  // Sets the laid-out rectangle directly (layout groups place their children themselves).
  void SetLaidOut(const UiRect& rect, glm::vec2 worldScale);

 private:
  UiRect rect_;
  glm::vec2 worldScale_{1.0f};
};

}  // namespace engine::ui

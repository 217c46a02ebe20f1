#include "engine/ui/rect_transform.h"

namespace engine::ui {

bool RectTransform::Contains(glm::vec2 p) const {
  return !rect_.Empty() && p.x >= rect_.min.x && p.x <= rect_.max.x && p.y >= rect_.min.y && p.y <= rect_.max.y;
}

void RectTransform::Place(const UiRect& parent, glm::vec2 parentScale) {
  const glm::vec2 span = parent.Size();
  const glm::vec2 lo = parent.min + span * anchorMin;
  const glm::vec2 hi = parent.min + span * anchorMax;
  worldScale_ = parentScale * scale;
  // The anchored span already carries the parent's scale; the own size and offset take it here.
  const glm::vec2 unscaled = (hi - lo) + size * parentScale;
  const glm::vec2 at = lo + (hi - lo) * pivot + offset * parentScale;
  const glm::vec2 sized = unscaled * scale;
  rect_ = {at - sized * pivot, at + sized * (1.0f - pivot)};
}

void RectTransform::SetLaidOut(const UiRect& rect, glm::vec2 worldScale) {
  rect_ = rect;
  worldScale_ = worldScale;
}

}  // namespace engine::ui

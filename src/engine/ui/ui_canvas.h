// The UI canvas: the root component of a UI tree. Each frame it lays the tree out on the
// reference canvas (1080 x 1920 units, widened to the screen's shape as the renderer's canvas
// is) and draws it through the renderer's canvas; it is the touch service's claimer, so a
// finger that lands on a selectable (or on a graphic that blocks touches) belongs to the UI
// from down to up and gameplay never hears of it.
// State: one per UI tree, for the process in the game. Claimed fingers live until lifted.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/input/touch_input.h"
#include "engine/render/canvas.h"
#include "engine/scene/component.h"
#include "engine/ui/elements.h"

namespace engine {
class Renderer;
}

namespace engine::ui {

class UiCanvas : public Component, public TouchClaimer {
 public:
  // Lays the tree out inside a canvas of `size` units (Canvas::Size() of the target).
  void Layout(glm::vec2 size);
  // Lays out for the canvas's size and draws every active element into it.
  void Render(Canvas& canvas);
  // The size of the last layout; before the first, the touch service's screen fitted.
  glm::vec2 Size() const;

  // The topmost element at a canvas point that takes touches: its selectable (null for a
  // blocking graphic or a selectable that cannot be used now) and whether anything took it.
  struct Hit {
    bool taken = false;
    Selectable* selectable = nullptr;
  };
  Hit HitTest(glm::vec2 canvasPoint) const;
  // Screen pixels (the touch service's coordinates) to canvas units.
  glm::vec2 ScreenToCanvas(glm::vec2 pixels) const;

  // TouchClaimer.
  bool ClaimFinger(const Finger& finger) override;
  void ClaimedFingerMoved(const Finger& finger) override;
  void ClaimedFingerUp(const Finger& finger) override;

  // Takes the touch service's claim when enabled (or on the first frame the scene has one).
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

 private:
  struct Claim {
    int finger;
    Ref<Selectable> selectable;
  };
  void LayoutChildren(Object& o, const UiRect& rect, glm::vec2 worldScale);
  void DrawTree(Object& o, Canvas& canvas, float alpha);
  bool HitTree(Object& o, glm::vec2 p, bool interactable, Hit& hit) const;
  Claim* FindClaim(int finger);
  void Release(int finger);
  void AttachToInput();

  glm::vec2 size_{0.0f};  // zero until the first layout
  Ref<TouchInput> input_;
  std::vector<Claim> claims_;
};

// Draws `ui` in every render phase of `renderer` (its canvas callback); nothing once `ui` is gone.
void DrawWithRenderer(Renderer& renderer, UiCanvas& ui);

}  // namespace engine::ui

/*
 * Lays out a tree of scene objects, draws it and decides which touches it takes. Layout walks from
 * the root down, since an element's rectangle is computed from its parent's, and drawing and hit
 * testing then read the stored rectangles, so both need a layout first. Render and ClaimFinger
 * each run one themselves. A claimed finger is kept in a list by its id, which ties its later move
 * and up calls to the selectable it landed on.
 */
#include "engine/ui/ui_canvas.h"

#include "engine/log/log.h"
#include "engine/render/render.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine::ui {

// The root always fills the canvas, whatever its own anchors, size or scale say.
void UiCanvas::Layout(glm::vec2 size) {
  size_ = size;
  const UiRect full{glm::vec2(0.0f), size};
  Object& root = GetObject();
  if (auto* rt = root.GetComponent<RectTransform>()) rt->SetLaidOut(full, glm::vec2(1.0f));
  LayoutChildren(root, full, glm::vec2(1.0f));
}

void UiCanvas::LayoutChildren(Object& o, const UiRect& rect, glm::vec2 ws) {
  // Runs before the loop because the recursion below reads the children's rectangles; calling
  // Place on them afterwards would overwrite the group's arrangement.
  if (const auto* group = o.GetComponent<LayoutGroup>()) group->Arrange(o, rect, ws);
  const bool arranged = o.GetComponent<LayoutGroup>() != nullptr;
  for (size_t i = 0; i < o.ChildCount(); ++i) {
    Object& c = o.Child(i);
    if (!c.ActiveSelf()) continue;
    auto* rt = c.GetComponent<RectTransform>();
    if (!rt) {
      LayoutChildren(c, rect, ws);  // a plain object passes its parent's rectangle on
      continue;
    }
    if (!arranged) rt->Place(rect, ws);
    LayoutChildren(c, rt->Rect(), rt->WorldScale());
  }
}

void UiCanvas::Render(Canvas& canvas) {
  if (!IsActiveAndEnabled()) return;
  Layout(canvas.Size());
  DrawTree(GetObject(), canvas, 1.0f);
}

void UiCanvas::DrawTree(Object& o, Canvas& canvas, float alpha) {
  if (!o.ActiveInHierarchy()) return;
  if (const auto* g = o.GetComponent<CanvasGroup>()) alpha *= g->alpha;
  // Skips the whole subtree, and also stops on NaN. Alpha is passed by value, so nested groups
  // multiply (0.5 inside 0.5 draws at 0.25) while siblings are unaffected.
  if (!(alpha > 0.0f)) return;
  if (const auto* rt = o.GetComponent<RectTransform>()) {
    for (size_t i = 0; i < o.ComponentCount(); ++i) {
      auto* graphic = dynamic_cast<Graphic*>(&o.ComponentAt(i));
      if (graphic && graphic->IsActiveAndEnabled()) graphic->Draw(canvas, *rt, alpha);
    }
  }
  for (size_t i = 0; i < o.ChildCount(); ++i) DrawTree(o.Child(i), canvas, alpha);
}

// Children before their parent and later siblings first: the order opposite to drawing.
bool UiCanvas::HitTree(Object& o, glm::vec2 p, bool interactable, Hit& hit) const {
  if (!o.ActiveInHierarchy()) return false;
  if (const auto* g = o.GetComponent<CanvasGroup>()) {
    if (!g->blocksTouches) return false;
    interactable = interactable && g->interactable;
  }
  // Children are tried before this element's own rectangle is tested, so a child that sticks out
  // of its parent can still be hit.
  for (size_t i = o.ChildCount(); i-- > 0;)
    if (HitTree(o.Child(i), p, interactable, hit)) return true;
  const auto* rt = o.GetComponent<RectTransform>();
  if (!rt || !rt->Contains(p)) return false;
  if (auto* s = o.GetComponent<Selectable>(); s && s->IsActiveAndEnabled()) {
    // A selectable that can't be used now still takes the touch, with a null pointer, so nothing
    // beneath it receives the press.
    hit = {true, interactable && s->IsInteractable() ? s : nullptr};
    return true;
  }
  for (size_t i = 0; i < o.ComponentCount(); ++i) {
    const auto* g = dynamic_cast<const Graphic*>(&o.ComponentAt(i));
    if (g && g->blocksTouches && g->IsActiveAndEnabled()) {
      hit = {true, nullptr};
      return true;
    }
  }
  return false;
}

UiCanvas::Hit UiCanvas::HitTest(glm::vec2 p) const {
  Hit hit;
  if (IsActiveAndEnabled()) HitTree(GetObject(), p, true, hit);
  return hit;
}

glm::vec2 UiCanvas::Size() const {
  if (size_.x > 0.0f) return size_;
  const TouchInput* in = input_.Get();
  return FitCanvas(in ? in->ScreenSize() : TouchInput::kFallbackScreenSize).size;
}

// Divides by the fitted scale: at a scale of 0.5, pixel 270 is canvas unit 540.
glm::vec2 UiCanvas::ScreenToCanvas(glm::vec2 pixels) const {
  const TouchInput* in = input_.Get();
  const glm::vec2 screen = in ? in->ScreenSize() : TouchInput::kFallbackScreenSize;
  return pixels / FitCanvas(screen).scale;
}

UiCanvas::Claim* UiCanvas::FindClaim(int finger) {
  for (Claim& c : claims_)
    if (c.finger == finger) return &c;
  return nullptr;
}

void UiCanvas::Release(int finger) {
  std::erase_if(claims_, [finger](const Claim& c) { return c.finger == finger; });
}

bool UiCanvas::ClaimFinger(const Finger& f) {
  // Lay out first: the tree may have changed since it was drawn, or never be drawn (headless).
  Layout(Size());
  const Hit hit = HitTest(ScreenToCanvas(f.screenPosition));
  if (!hit.taken) return false;
  // Drops any earlier claim with this id, so FindClaim has at most one entry per finger.
  Release(f.id);
  claims_.push_back({f.id, Ref<Selectable>(hit.selectable)});
  if (hit.selectable) hit.selectable->OnPress();
  return true;
}

void UiCanvas::ClaimedFingerMoved(const Finger& f) {
  Claim* c = FindClaim(f.id);
  Selectable* s = c ? c->selectable.Get() : nullptr;
  if (!s) return;
  const auto* rt = s->GetObject().GetComponent<RectTransform>();
  s->OnDrag(rt && s->IsActiveAndEnabled() && rt->Contains(ScreenToCanvas(f.screenPosition)));
}

void UiCanvas::ClaimedFingerUp(const Finger& f) {
  Claim* c = FindClaim(f.id);
  Selectable* s = c ? c->selectable.Get() : nullptr;
  // Erasing invalidates `c`, so the selectable is fetched first. The claim is gone before
  // OnRelease runs, whatever that call does to the UI.
  Release(f.id);
  if (!s) return;
  const auto* rt = s->GetObject().GetComponent<RectTransform>();
  // The press counts only if the finger is lifted over the element it went down on.
  s->OnRelease(rt && s->IsActiveAndEnabled() && rt->Contains(ScreenToCanvas(f.screenPosition)));
}

void UiCanvas::AttachToInput() {
  TouchInput* in = TouchInput::Find(GetScene());
  if (!in) return;
  input_ = Ref<TouchInput>(in);
  if (in->Claimer() && in->Claimer() != this)
    log::Warning("UiCanvas on '{}' replaces another touch claimer; only one UI canvas takes touches",
                 GetObject().Name());
  in->SetClaimer(this);
}

void UiCanvas::OnEnable() { AttachToInput(); }

// Retries each frame until the scene has a touch service.
void UiCanvas::Update() {
  if (!input_) AttachToInput();
}

void UiCanvas::OnDisable() {
  // Clears the claimer only if it is still this canvas, since another may have replaced it.
  if (TouchInput* in = input_.Get(); in && in->Claimer() == this) in->SetClaimer(nullptr);
  input_ = nullptr;
  claims_.clear();
}

void DrawWithRenderer(Renderer& renderer, UiCanvas& ui) {
  // Captures a Ref, not the pointer, because the callback can outlive the canvas.
  renderer.SetUiCallback([ref = Ref<UiCanvas>(&ui)](Canvas& canvas) {
    if (UiCanvas* u = ref.Get()) u->Render(canvas);
  });
}

}  // namespace engine::ui

/*
 * Shows short notices that pop up, rise and vanish, reusing their objects. A request comes in
 * through the hub's handler or the FloatTextDisplay interface; Take finds or makes an item,
 * activating it starts its animation, and a timer hands it to Return. An item is held in curShow
 * while visible and in itemPool while idle. Both lists hold Refs, so an item destroyed elsewhere
 * is noticed.
 */
#include "game/ui/float_text.h"

#include <algorithm>

#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/ui/hub_services.h"

namespace {
// Longer than the longest entry tween (0.8 s), so a notice rests for 0.4 s before it goes.
constexpr float kShowSeconds = 1.2f;
constexpr float kRise = 300.0f;
constexpr float kPlateMargin = 100.0f;
constexpr float kPlateHeight = 65.0f;

size_t CharacterCount(std::string_view s) {
  // Skips UTF-8 continuation bytes: "a您" is four bytes but counts as 2.
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}
}  // namespace

void FloatTextItem::SetText(std::string_view text) {
  engine::Object* first = GetObject().ChildCount() > 0 ? &GetObject().Child(0) : nullptr;
  engine::ui::Text* t = first ? first->GetComponent<engine::ui::Text>() : nullptr;
  auto* rect = GetObject().GetComponent<engine::ui::RectTransform>();
  if (!t || !rect) return;
  t->SetText(text);
  // The text's own width: its glyph count at the size (a line of CJK glyphs is about square).
  const float width = t->fontSize * 0.6f * static_cast<float>(CharacterCount(text));
  // At font size 40, seven characters give 40 * 0.6 * 7 = 168, so the plate is 268 wide.
  rect->size = {width + kPlateMargin, kPlateHeight};
}

// Runs at each activation, so a pooled notice starts over. The values set here equal the tweens'
// starting values, and KillAll removes leftovers from its last showing.
void FloatTextItem::OnEnable() {
  auto* rect = GetObject().GetComponent<engine::ui::RectTransform>();
  auto* group = GetObject().GetComponent<engine::ui::CanvasGroup>();
  if (!rect || !group) return;
  rect->scale = glm::vec2(0.5f);
  rect->offset = glm::vec2(0.0f);
  group->alpha = 0.75f;
  engine::TweenRunner& tw = GetScene().Tweens();
  tw.KillAll(*this);
  engine::Ref<engine::ui::RectTransform> r(rect);
  engine::Ref<engine::ui::CanvasGroup> g(group);
  tw.Float(*this, 0.5f, 1.0f, 0.75f, [r](float v) { if (auto* x = r.Get()) x->scale = glm::vec2(v); }).SetRealTime();
  tw.Float(*this, 0.75f, 1.0f, 0.5f, [g](float v) { if (auto* x = g.Get()) x->alpha = v; }).SetRealTime();
  tw.Float(*this, 0.0f, kRise, 0.8f, [r](float v) { if (auto* x = r.Get()) x->offset.y = v; })
      .SetEase(engine::Ease::OutBack)
      .SetRealTime();
}

void UIFloatText::Awake() {
  // The handler holds a plain `this`, which is why OnDestroy has to clear it.
  Hub::SetFloatText([this](const std::string& t) { ShowFloatTxt(std::string_view(t)); });
  if (VeskManager* vesk = VeskManager::Instance(); vesk && !vesk->floatText.Get()) vesk->floatText = this;
}

void UIFloatText::OnDestroy() { Hub::SetFloatText(nullptr); }

// The icon is accepted and not shown.
void UIFloatText::ShowFloatTxt(const std::string& text, const std::string&) { ShowFloatTxt(std::string_view(text)); }

FloatTextItem* UIFloatText::Take() {
  while (!itemPool.empty()) {
    engine::Ref<FloatTextItem> it = itemPool.back();
    itemPool.pop_back();
    if (it.Get()) return it.Get();
  }
  engine::Object* o = GetScene().Instantiate(item, &GetObject());
  if (!o) {
    engine::log::Error("UIFloatText: the notice template {} could not be made", item);
    return nullptr;
  }
  // Made inactive so that SetActive in ShowFloatTxt is a real change and triggers OnEnable, for
  // new items as for pooled ones.
  o->SetActive(false);
  FloatTextItem* fti = o->GetComponent<FloatTextItem>();
  return fti ? fti : &o->AddComponent<FloatTextItem>();
}

void UIFloatText::ShowFloatTxt(std::string_view txt) {
  FloatTextItem* it = Take();
  if (!it) return;
  engine::Ref<FloatTextItem> ref(it);
  curShow.push_back(ref);
  it->GetObject().SetAsFirstSibling();
  it->GetObject().SetActive(true);
  it->SetText(txt);
  GetScene().Tweens().DelayedCall(*this, kShowSeconds, [this, ref] { Return(ref); }).SetRealTime();
}

void UIFloatText::Return(engine::Ref<FloatTextItem> it) {
  // If the item has been destroyed, both sides are null and one dead entry is removed, which keeps
  // ShowingCount right; the item is then not pooled.
  auto at = std::find_if(curShow.begin(), curShow.end(), [&](const auto& r) { return r.Get() == it.Get(); });
  if (at != curShow.end()) curShow.erase(at);
  if (FloatTextItem* f = it.Get()) {
    f->GetObject().SetActive(false);
    itemPool.push_back(it);
  }
}

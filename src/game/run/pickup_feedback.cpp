/*
 * Shows a floating label that sums pickups arriving close together, rises, fades and hides itself.
 * MoneyPickupFeedback picks the animator by sign; each animator keeps its own running count, rest
 * position and base colour.
 */
#include "game/run/pickup_feedback.h"

#include <cstdlib>

#include <fmt/format.h>

#include "engine/render/renderable.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

void PickupFeedbackAnimator::Awake() {
  if (!text) text = engine::Ref<engine::TextRenderer3D>(GetObject().GetComponentInChildren<engine::TextRenderer3D>(true));
  restPosition_ = GetObject().LocalPosition();
  if (engine::TextRenderer3D* t = text.Get()) baseColor_ = t->color;
  GetObject().SetActive(false);
}

void PickupFeedbackAnimator::Format(int32_t count, char (&out)[16]) {
  // Widened first, since the smallest int32_t has no positive counterpart in 32 bits.
  const long long magnitude = std::llabs(static_cast<long long>(count));
  const auto r = fmt::format_to_n(out, sizeof out - 1, "{}{}k", count > 0 ? '+' : '-', magnitude);
  *r.out = '\0';
}

void PickupFeedbackAnimator::Play(int32_t value) {
  engine::Scene& scene = GetScene();
  const float now = scene.GetClock().Time();
  // Every pickup renews the window: +2 and then +3 within it show +5k.
  if (now > lastPickupTime + kJoinTime) count = 0;
  count += value;
  char shown[16];
  Format(count, shown);
  engine::TextRenderer3D* t = text.Get();
  if (t) t->text.assign(shown);  // short texts stay in the string's own buffer
  lastPickupTime = now;
  engine::Object& o = GetObject();
  o.SetActive(true);
  o.SetLocalPosition(restPosition_);
  // A rise still running would keep moving the label and hide it too early.
  rise_.Kill();
  rise_ = scene.Tweens().Float(*this, 0.0f, 1.0f, kShowTime, [this](float k) {
    GetObject().SetLocalPosition(restPosition_ + glm::vec3(0.0f, kRise * k, 0.0f));
    // Opaque up to k = 0.6, then linear to zero: k = 0.8 gives half the base alpha.
    if (engine::TextRenderer3D* tx = text.Get()) tx->color.a = baseColor_.a * (k < 0.6f ? 1.0f : (1.0f - k) / 0.4f);
  });
  rise_.SetEase(engine::Ease::OutCubic).OnComplete([this] { GetObject().SetActive(false); });
}

void MoneyPickupFeedback::Play(int32_t value) {
  PickupFeedbackAnimator* a = value <= 0 ? subtractAnimator.Get() : addAnimator.Get();
  if (a) a->Play(value);
}

/*
 * Drives the money numbers as tweens that write rounded text at each step, with a routine around
 * each tween that ends when it does. Income and cash both go through Count, which replaces the
 * display's previous tween. They differ in cachedValue: the income lets it follow the tween, while
 * the cash sets it to the target before the count starts. The piggy bank's two endless tweens
 * start and stop in SetFill, which AnimateValue calls on either side of its count.
 * AddNetWorthDisplay binds the bank's parts, and SetFill needs them to show anything.
 */
#include "game/end/game_done_money.h"

#include <fmt/format.h>

#include "engine/audio/audio.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/core/misc_math.h"
#include "game/core/vibration_manager.h"
#include "game/end/end_flow_tuning.h"

namespace {
// The punch of a multiplied number: up at once, springing back.
constexpr float kPunchScale = 1.35f;
constexpr float kPunchSeconds = 0.45f;
// A coin's fall into the bank's slot, and the bank's bob while it fills.
constexpr float kCoinDropSeconds = 0.32f;
// The coin falls from this share of the body's height above its rest, so a small bank drops
// a short way.
constexpr float kCoinDropShare = 0.42f;
constexpr float kBobScale = 1.06f;
constexpr float kBobSeconds = 0.16f;
}  // namespace

// --- The number --------------------------------------------------------------------------------

int32_t GameDoneMoneyDisplay::Shown() const { return KovraBase::MiscMath::RoundToEvenInt(cachedValue); }

void GameDoneMoneyDisplay::SetText(float val) {
  if (!text) return;
  // The longest value, -2147483648, takes 11 characters. Because end.size is the untruncated
  // length, the buffer must stay at least that large.
  char buffer[16];
  const auto end = fmt::format_to_n(buffer, sizeof buffer, "{}", KovraBase::MiscMath::RoundToEvenInt(val));
  text->SetText(std::string_view(buffer, end.size));
}

void GameDoneMoneyDisplay::SetValue(float value) {
  cachedValue = value;
  SetText(value);
}

void GameDoneMoneyDisplay::SetValueAfterMultiply(float value) {
  SetValue(value);
  Punch();
}

// The reaction is counted, heard and felt even without a text to scale; only the tween needs the
// rect.
void GameDoneMoneyDisplay::Punch() {
  ++multiplied_;
  engine::AudioService::Instance().Play(EndTuning().multiplySound);
  VibrationManager::Haptic(HapticKind::MediumImpact);
  auto* rect = text ? text->GetObject().GetComponent<engine::ui::RectTransform>() : nullptr;
  if (!rect) return;
  // The old punch has to stop first, or its next step would write over the new scale.
  punch_.Kill();
  rect->scale = glm::vec2(kPunchScale);
  punch_ = GetScene().Tweens().Float(*this, kPunchScale, 1.0f, kPunchSeconds, [rect](float s) { rect->scale = glm::vec2(s); });
  // OutBack overshoots its end, so the number dips a little below 1 before it settles.
  punch_.SetEase(engine::Ease::OutBack);
}

engine::Routine GameDoneMoneyDisplay::Count(float from, float to, float seconds, bool trackValue,
                                            std::function<void(float)> onStep) {
  count_.Kill();
  // The step reaches the display through a Ref and does nothing once it is gone.
  engine::Ref<GameDoneMoneyDisplay> self(this);
  count_ = GetScene().Tweens().Float(*this, from, to, seconds, [self, trackValue, onStep = std::move(onStep)](float v) {
    GameDoneMoneyDisplay* d = self.Get();
    if (!d) return;
    if (trackValue) d->cachedValue = v;
    d->SetText(v);
    if (onStep) onStep(v);
  });
  count_.SetEase(engine::Ease::Linear);
  // A copy, because the next count overwrites count_; this routine must wait for its own tween.
  engine::Tween counting = count_;
  co_await engine::WaitWhile([counting] { return counting.IsActive(); });
}

engine::Routine GameDoneIncome::CountUp(float duration, float endValue) {
  return Count(cachedValue, endValue, duration, true, {});
}

engine::Routine GameDoneIncome::CountDown(float duration, std::function<void(float)> onUpdate) {
  return Count(cachedValue, 0.0f, duration, true, std::move(onUpdate));
}

// --- The piggy bank ----------------------------------------------------------------------------

void PiggyBank::Bind() {
  if (engine::Object* body = GetObject().Find("Body")) body_ = body->GetComponent<engine::ui::RectTransform>();
  if (engine::Object* coin = GetObject().Find("Coin")) {
    coin_ = coin->GetComponent<engine::ui::RectTransform>();
    // Taken before a fall has moved the coin, so later falls still end at the layout's place.
    if (coin_) coinRest_ = coin_->offset;
    coin->SetActive(false);
  }
}

void PiggyBank::SetFill(bool on) {
  // Repeating the current state changes nothing, so a running bob and fall are not restarted.
  if (on == filling_) return;
  filling_ = on;
  bob_.Kill();
  drop_.Kill();
  // A killed bob leaves the body at whatever scale it had reached.
  if (body_) body_->scale = glm::vec2(1.0f);
  if (coin_) coin_->GetObject().SetActive(false);
  if (!on) return;
  if (body_) {
    engine::ui::RectTransform* body = body_;
    // Squash and stretch: at s = 1.06 the body is 1.06 wide and 0.94 high.
    bob_ = GetScene().Tweens().Float(*this, 1.0f, kBobScale, kBobSeconds, [body](float s) { body->scale = {s, 2.0f - s}; });
    bob_.SetEase(engine::Ease::InOutSine).SetLoops(-1, engine::LoopType::Yoyo);
  }
  DropCoin();
}

void PiggyBank::DropCoin() {
  if (!coin_) return;
  engine::ui::RectTransform* coin = coin_;
  coin->GetObject().SetActive(true);
  const glm::vec2 rest = coinRest_;
  // A body 240 high gives a fall of 100.8.
  const float height = (body_ ? body_->size.y : 240.0f) * kCoinDropShare;
  coin->offset = rest + glm::vec2(0.0f, height);
  // Each fall restarts from above the slot; the loop runs until the fill ends.
  drop_ = GetScene().Tweens().Float(*this, height, 0.0f, kCoinDropSeconds, [coin, rest](float h) {
    coin->offset = rest + glm::vec2(0.0f, h);
  });
  drop_.SetEase(engine::Ease::InQuad).SetLoops(-1, engine::LoopType::Restart);
}

// --- The cash display --------------------------------------------------------------------------

GameDoneNetWorth& AddNetWorthDisplay(engine::Object& root) {
  auto& display = root.AddComponent<GameDoneNetWorth>();
  if (engine::Object* amount = root.Find("Amount")) display.text = amount->GetComponent<engine::ui::Text>();
  if (engine::Object* piggy = root.Find("Piggy")) {
    display.piggyBank = &piggy->AddComponent<PiggyBank>();
    display.piggyBank->Bind();
  }
  return display;
}

engine::Routine GameDoneNetWorth::AnimateValue(float value, float duration) {
  const float from = cachedValue;
  cachedValue = value;  // a later SetValue or count starts from the target
  if (piggyBank) piggyBank->SetFill(true);
  engine::AudioService::Instance().Play(EndTuning().countSound);
  // trackValue is false because cachedValue already holds the target; following the tween would
  // pull it back to `from`.
  co_await Count(from, value, duration, false, {});
  SetText(value);
  if (piggyBank) piggyBank->SetFill(false);
}

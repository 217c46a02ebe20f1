/*
 * Keeps two note counts, shown and wanted, and a pool of note objects large enough for the shown
 * one. SetMoney moves both counts to the target at once. UpdateOnChange sets just the wanted count
 * and the pace; Update then walks the shown count towards it through UpdateCount, which grows the
 * pool and switches notes on or off. Wealth and counts are converted through a table sampled from
 * the tuning curve, so without tuning every wealth gives zero notes. Swaying runs after the
 * stepping, on the notes then shown.
 */
#include "game/run/money_pile.h"

#include <algorithm>
#include <cmath>

#include "engine/fx/effect_pool.h"
#include "engine/log/log.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/tween/smooth_damp.h"
#include "engine/tween/tween.h"
#include "game/core/audio_sfx.h"
#include "game/core/misc_math.h"
#include "game/core/variables.h"

namespace {
constexpr float kSwayPush = 0.3f;
constexpr float kSwaySmoothTime = 0.01f;
constexpr int kSetMoneyBursts = 3;

int Sign(int v) { return (v > 0) - (v < 0); }
}  // namespace

void MoneyPile::Awake() {
  monies_.clear();
  lastCountChangeTime_ = 0.0;
  countPrLayer_ = std::max(1, layerSize.x * layerSize.y);
  cachedWealth_ = 0.0f;
  currentStackSpeed_ = 0.0f;
  BuildValueTable();
}

void MoneyPile::BuildValueTable() {
  indexTovalue_.clear();
  // Starts with the worth of zero notes, so it has one entry more than the table: note values 1,
  // 2, 5 give 0, 1, 3, 8.
  prefix_.assign(1, 0.0);
  if (!variables) return;  // wired later through SetTuning
  const int n = KovraBase::MiscMath::RoundToEvenInt(variables->indexToValue.GetMaxTime());
  indexTovalue_.reserve(std::max(0, n));
  for (int i = 0; i < n; ++i) {
    indexTovalue_.push_back(variables->indexToValue.Evaluate(static_cast<float>(i)));
    prefix_.push_back(prefix_.back() + indexTovalue_.back());
  }
}

void MoneyPile::SetTuning(const MoneyStackVars* tuning) {
  variables = tuning;
  countPrLayer_ = std::max(1, layerSize.x * layerSize.y);
  BuildValueTable();
}

float MoneyPile::NoteValue(int index) const {
  if (indexTovalue_.empty()) return 0.0f;
  return indexTovalue_[std::clamp<size_t>(static_cast<size_t>(std::max(index, 0)), 0, indexTovalue_.size() - 1)];
}

float MoneyPile::SumOfNotes(int count) const {
  if (count <= 0 || indexTovalue_.empty()) return 0.0f;
  const int n = static_cast<int>(indexTovalue_.size());
  if (count <= n) return static_cast<float>(prefix_[count]);
  // Notes above the table repeat its last value, as in NoteValue: with values 1, 2, 5, five notes
  // are worth 8 + 5 * 2 = 18.
  return static_cast<float>(prefix_[n] + static_cast<double>(indexTovalue_.back()) * (count - n));
}

int MoneyPile::GetCount(float value) const {
  // A table without a positive note value could never cover a wealth: the stack stays empty
  // rather than counting forever (the content check refuses such a curve).
  if (indexTovalue_.empty() || !(NoteValue(static_cast<int>(indexTovalue_.size()) - 1) > 0.0f)) return 0;
  int count = 0;
  while (value > 0.0f) {
    const float diff = value - NoteValue(count);
    // The second test decides the top note. With notes worth 4, wealth 10 leaves 2 after two notes
    // and the missing 2 is no more than that, so a third counts; wealth 9 leaves 1 and stays at
    // two.
    if (diff > 0.0f || std::fabs(diff) <= std::fabs(value)) ++count;
    if (diff == value) break;  // a note worth nothing: the rest can never be covered
    value = diff;
  }
  return std::max(0, count);
}

float MoneyPile::GetStackWealth() const {
  if (activeCount_ == wantedActiveCount_) return cachedWealth_;
  // The partly covered top note counts whole in the sum; bounding by the wealth before and
  // after the change keeps a loss from briefly reading as a gain (and starting an upgrade).
  const float visible = SumOfNotes(activeCount_);
  // Three notes of 4 standing for wealth 10 sum to 12; right after a drop to wealth 4 is
  // requested, the bounds 4 to 10 turn that into 10.
  return std::clamp(visible, std::min(stepFromWealth_, cachedWealth_), std::max(stepFromWealth_, cachedWealth_));
}

glm::vec3 MoneyPile::GetLocalPosition(int index) const {
  // Slots fill across x, then back along z, then upwards: with a 2 by 2 layer, index 7 is layer 1,
  // row 1, column 1.
  const int layer = index / countPrLayer_;
  const int r = index - layer * countPrLayer_;
  const int row = r / std::max(1, layerSize.x);
  const int column = r - row * std::max(1, layerSize.x);
  return {firstPos_.x + moneySize.x * column, firstPos_.y + moneySize.y * layer, firstPos_.z - moneySize.z * row};
}

glm::vec3 MoneyPile::GetGlobalTop() const { return GetObject().TransformPoint(GetLocalTop()); }

void MoneyPile::SetMoney(float wealth) {
  wantedActiveCount_ = GetCount(wealth);
  currentStackSpeed_ = 0.0f;
  cachedWealth_ = wealth;
  stepFromWealth_ = wealth;
  if (wealth > 0.0f) hasEarnedMoney_ = true;
  if (wantedActiveCount_ != activeCount_) UpdateCount(true);
  // Read again after UpdateCount, which can end with fewer notes than wanted when the pool could
  // not grow.
  if (activeCount_ <= 0) return;
  const MoneyPlayer* top = monies_[activeCount_ - 1].Get();
  if (!top) return;
  for (int i = 0; i < kSetMoneyBursts; ++i)
    SpawnEffect(true, top->GetObject(), glm::vec3(0.0f, moneySize.y, -moneySize.z));
}

void MoneyPile::UpdateOnChange(float wealth, UpdateMethod updateMethod) {
  const int previous = wantedActiveCount_;
  const bool wasSettled = previous == activeCount_;
  // The stepping that follows starts from what the stack shows now.
  stepFromWealth_ = GetStackWealth();
  currentUpdateMethod_ = updateMethod;
  // Must follow GetStackWealth, which compares the shown count with the old wanted count to tell
  // whether the stack is settled.
  wantedActiveCount_ = GetCount(wealth);
  if (previous == wantedActiveCount_ && wasSettled && activeCount_ > 0) {
    // Too small a change to add or remove a note still shows.
    if (const MoneyPlayer* top = monies_[activeCount_ - 1].Get())
      SpawnEffect(cachedWealth_ < wealth, top->GetObject());
  }
  if (wealth > 0.0f) hasEarnedMoney_ = true;
  // This is a wait in seconds between two notes, despite its name, looked up by how many notes the
  // stack is away from its target.
  const float speed = std::max(0.0f, variables ? variables->diffToStackSpeed.Evaluate(
                                                     static_cast<float>(std::abs(activeCount_ - wantedActiveCount_)))
                                               : 0.0f);
  // A change that arrives while stepping can only shorten the interval.
  if (wasSettled || speed < currentStackSpeed_) currentStackSpeed_ = speed;
  // Written last, because both GetStackWealth and the choice of gain or loss effect above need the
  // old wealth.
  cachedWealth_ = wealth;
}

void MoneyPile::UpdateCount(bool instant) {
  if (activeCount_ == wantedActiveCount_) return;
  const int old = activeCount_;
  activeCount_ = instant ? wantedActiveCount_ : old + Sign(wantedActiveCount_ - old);
  // The notes must exist before they are shown. On failure this lowers the counts, so the
  // comparison below uses the count really reached.
  GrowPool(activeCount_);
  if (activeCount_ > old) ShowNotes(instant);
  else HideNotesFrom(activeCount_, instant);
}

void MoneyPile::GrowPool(int count) {
  if (!variables) {
    engine::log::Error("MoneyPile on {} has no tuning; the stack stays empty", GetObject().Name());
    activeCount_ = wantedActiveCount_ = 0;
    return;
  }
  engine::Object& self = GetObject();
  while (static_cast<int>(monies_.size()) < count) {
    engine::Object* note = variables->money.Instantiate(GetScene(), &self, self.Position(), self.Rotation());
    MoneyPlayer* player = note ? note->GetComponent<MoneyPlayer>() : nullptr;
    if (!player) {
      // A note template without its component cannot be stacked: show fewer notes, not crash.
      engine::log::Error("The money note template {} builds no MoneyPlayer", variables->money.Recipe());
      if (note) GetScene().Destroy(note);
      activeCount_ = std::min(activeCount_, static_cast<int>(monies_.size()));
      wantedActiveCount_ = std::min(wantedActiveCount_, static_cast<int>(monies_.size()));
      return;
    }
    if (monies_.empty()) {
      // Done for the first note alone; repeating it would multiply the slot size by the scale
      // again. It must precede GetLocalPosition, which uses both values.
      moneySize *= note->LocalScale();
      // Centres the columns on x = 0: three columns 1.2 wide start at -1.2 and end at 1.2.
      firstPos_ = {moneySize.x * (layerSize.x - 1) * -0.5f, 0.0f, moneySize.z * -0.5f};
    }
    note->SetLocalPose(GetLocalPosition(static_cast<int>(monies_.size())), glm::quat(1, 0, 0, 0));
    // Made hidden, because ShowNotes takes an inactive note as one that still needs showing, with
    // its sound and effect.
    note->SetActive(false);
    monies_.push_back(player);
  }
}

void MoneyPile::ShowNotes(bool instant) {
  for (int i = 0; i < activeCount_; ++i) {
    MoneyPlayer* note = monies_[i].Get();
    if (!note || note->GetObject().ActiveSelf()) continue;
    note->GetObject().SetActive(true);
    if (instant) continue;
    if (growSfx) growSfx->Play();
    SpawnEffect(true, note->GetObject());
  }
}

void MoneyPile::HideNotesFrom(int first, bool instant) {
  for (size_t i = static_cast<size_t>(std::max(first, 0)); i < monies_.size(); ++i) {
    MoneyPlayer* note = monies_[i].Get();
    if (!note || !note->GetObject().ActiveSelf()) continue;
    note->GetObject().SetActive(false);
    if (instant) continue;
    if (shrinkSfx) shrinkSfx->Play();
    SpawnEffect(false, note->GetObject());
  }
}

void MoneyPile::SpawnEffect(bool pickup, const engine::Object& at, const glm::vec3& offset) const {
  if (!variables) return;
  const engine::TemplateRef& fx = pickup ? variables->fxMoneyPickup : variables->fxMoneyLoose;
  if (fx.Empty()) return;
  engine::EffectPool::Of(GetScene()).Spawn(fx, at.Position() + offset, at.Rotation());
}

void MoneyPile::Update() {
  if (activeCount_ != wantedActiveCount_) {
    const double now = GetScene().GetClock().time;
    switch (currentUpdateMethod_) {
      case UpdateMethod::Normal:
        // At most one note per update, however long the frame was; with a wait of 0.1, ten notes
        // take at least about a second.
        if (now > lastCountChangeTime_ + currentStackSpeed_) {
          UpdateCount(false);
          lastCountChangeTime_ = now;
        }
        break;
      case UpdateMethod::Fast:
        // Up to two notes per frame, with no wait.
        UpdateCount(false);
        if (activeCount_ != wantedActiveCount_) UpdateCount(false);
        break;
      case UpdateMethod::Instant:
        break;
    }
  }
  if (activeCount_ > 0) Sway();
}

void MoneyPile::Sway() {
  const float push = LastPlayerMove * kSwayPush;
  const float dt = GetScene().GetClock().deltaTime;
  // The first note is drawn back to x = 0 and each later one to the new x of the note before it,
  // so a push travels up the stack as a lag.
  float target = 0.0f;
  for (int i = 0; i < activeCount_ && i < static_cast<int>(monies_.size()); ++i) {
    MoneyPlayer* note = monies_[i].Get();
    if (!note) continue;
    engine::Object& o = note->GetObject();
    glm::vec3 p = o.LocalPosition();
    const float before = p.x;
    p.x = engine::SmoothDamp(p.x - push, target, note->PositionVelocity, kSwaySmoothTime, dt);
    // A settled stack stays put: marking its notes moved would redo their transforms.
    if (p.x != before) o.SetLocalPosition(p);
    target = p.x;
  }
  // Each move pushes once; a frame without a new move lets the notes settle.
  LastPlayerMove = 0.0f;
}

void MoneyPile::LoseGoalMoney() {
  // Both counts drop together, which also ends any stepping in progress; otherwise Update would
  // bring the note back.
  activeCount_ = wantedActiveCount_ = std::max(0, activeCount_ - 1);
  HideNotesFrom(activeCount_, true);
}

void MoneyPile::CountDown(float duration) {
  GetScene().Tweens().Int(*this, activeCount_, 0, duration, [this](int from) { HideNotesFrom(from, true); })
      .SetEase(engine::Ease::Linear);
}

/*
 * Runs the offers that multiply a level's income. The container picks one game and starts it
 * afresh; a click there asks for a rewarded video, and a successful answer leads to Grant, whose
 * result the container passes on through Done and Multiplier. The basic game grants at once, the
 * meter reads the zones it froze on, and the wheel spins and pulses its prize label first. A
 * counter, advanced whenever an offer starts or is hidden, lets late answers be told from current
 * ones. The meter and the wheel must be bound to their layout before their first offer.
 */
#include "game/end/multiply_games.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <glm/glm.hpp>

#include "engine/audio/audio.h"
#include "engine/render/canvas.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/channel/vesk_channel.h"
#include "game/core/random.h"
#include "game/core/values.h"
#include "game/core/vibration_manager.h"
#include "game/end/end_channel.h"
#include "game/end/end_flow_tuning.h"
#include "game/progress/save_game_manager.h"
#include "game/run/pilot_choices.h"

namespace {
// The look of the wheel: the labels' ring, the sectors' smoothness, the needle's kick.
constexpr float kLabelRadiusShare = 0.66f;  // of the face's half width
// 45 degrees over 8 slices gives 5.625 degrees each, so a full wheel takes 64 triangles.
constexpr int kSectorSlices = 8;            // triangles per sector
constexpr float kNeedleKickDegrees = 22.0f;
// 22 degrees x 9 is 198 degrees per second, so a full kick is gone after 1/9 of a second.
constexpr float kNeedleSpringPerSecond = 9.0f;  // share of the kick given back per second
constexpr glm::vec4 kPrizeColour{1.0f, 0.84f, 0.31f, 1.0f};  // the label won lights up gold
// A lit meter zone stands out.
constexpr float kLitZoneScale = 1.12f;
constexpr float kUnlitZoneAlpha = 0.55f;
constexpr double kMeterPi = 3.14159265358979323846;

// fmod keeps the sign of its input, so -10 stays -10 and needs the added turn to become 350. A
// tiny negative can round up to exactly 360, which SectorAt still maps to sector 0.
float WrapDegrees(float a) {
  a = std::fmod(a, 360.0f);
  return a < 0.0f ? a + 360.0f : a;
}

glm::vec2 Rotated(glm::vec2 v, float degrees) {
  const float r = glm::radians(degrees), c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Without a save manager the level counts as 1, which GameFor turns into the basic game.
int32_t CurrentLevelWon() {
  const SaveGameManager* save = SaveGameManager::InstanceIfRegistered();
  return save ? save->CurrentLevel() : 1;
}

}  // namespace

// Whatever stands before the first digit is skipped, a minus sign too, so "-5" gives 5. A number
// too large for int32_t gives 1, not the largest value.
int32_t ParsePrizeValue(std::string_view text) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto first = std::find_if(text.begin(), text.end(), digit);
  if (first == text.end()) return 1;
  const auto last = std::find_if_not(first, text.end(), digit);
  int32_t v = 0;
  // from_chars wants raw pointers. The end is reached by adding the length, because last may be
  // the end of the text and must not be dereferenced.
  const auto r = std::from_chars(&*first, &*first + (last - first), v);
  if (r.ec != std::errc()) return 1;  // too many digits for a multiplier
  return std::max(v, 1);
}

// --- The base --------------------------------------------------------------------------------

void GameDoneMultiplyBase::Init() {
  // Every override of Init calls this first; without it the last offer's prize would make the new
  // one look finished at once.
  hasValue = false;
  value = 1;
  videoFailed = false;
  ++offer_;
}

// The value is left alone, so a multiplier already won can still be read after the game is hidden.
void GameDoneMultiplyBase::Hide() { ++offer_; }

// Setting hasValue is what makes the container's Done true, and it also makes PlayVideo drop any
// further answer for this offer.
void GameDoneMultiplyBase::Grant(int32_t multiplier) {
  value = std::max(multiplier, 1);
  hasValue = true;
}

void GameDoneMultiplyBase::PlayVideo(engine::ui::Button* button, std::function<void()> onWon,
                                     std::function<void()> onFailed) {
  // Turned off before the request, so that one offer does not have two videos asked for at once.
  if (button) button->interactable = false;
  engine::Ref<GameDoneMultiplyBase> self(this);
  const uint32_t offer = offer_;
  // onWon must hold a function, as it is called unchecked; onFailed may be empty. The button is
  // kept as a plain pointer and so has to live as long as the game.
  EndChannel::ShowRewardVideo(GetRvId(), [self, offer, button, onWon = std::move(onWon), onFailed = std::move(onFailed)](bool ok) {
    GameDoneMultiplyBase* game = self.Get();
    // An answer for an offer that has gone (hidden, or offered again) grants nothing.
    if (!game || game->offer_ != offer || game->hasValue) return;
    if (ok) return onWon();
    game->videoFailed = true;
    if (button) button->interactable = true;
    if (onFailed) onFailed();
  });
}

// --- Basic -----------------------------------------------------------------------------------

std::string GameDoneMultiplyBasic::GetRvId() const { return VeskVideoStr::level_win_qelt; }

void GameDoneMultiplyBasic::Init() {
  GameDoneMultiplyBase::Init();
  if (!claimBtn) return;
  claimBtn->GetObject().SetActive(true);
  claimBtn->interactable = true;
}

// Empty while a video is awaited, because PlayVideo has turned the button off, and empty again
// once the prize is granted.
std::string GameDoneMultiplyBasic::PilotChoice() const {
  return claimBtn && claimBtn->interactable && !hasValue ? "Claim" : "";
}

void GameDoneMultiplyBasic::OnClaimClicked() {
  // Capturing plain this is enough here: PlayVideo calls back only after its Ref still finds the
  // game and the offer still matches.
  PlayVideo(claimBtn, [this] { Grant(EndTuning().basicMultiplier); }, {});
}

// --- Tap-time meter --------------------------------------------------------------------------

void TapTimeMeter::Bind(engine::Object& meter) {
  // Stays 0 when there is no bar; the width then matters only if there are no zones either.
  float barWidth = 0.0f;
  if (engine::Object* bar = meter.Find("Bar"))
    if (auto* r = bar->GetComponent<engine::ui::RectTransform>()) barWidth = r->size.x;
  if (engine::Object* n = meter.Find("Needle")) needle_ = n->GetComponent<engine::ui::RectTransform>();
  engine::Object* zones = meter.Find("Zones");
  for (size_t i = 0; zones && i < zones->ChildCount(); ++i) {
    engine::Object& z = zones->Child(i);
    auto* rect = z.GetComponent<engine::ui::RectTransform>();
    engine::Object* labelObject = z.Find("Label");
    auto* label = labelObject ? labelObject->GetComponent<engine::ui::Text>() : nullptr;
    // Skipped before a marker is added, so a child without a rectangle is neither lit nor counted
    // as a prize.
    if (!rect) continue;
    auto& marker = z.AddComponent<BonusMultiplyValue>(label ? ParsePrizeValue(label->text) : 1);
    // The offset is taken as the zone's centre: offset -100 with width 80 covers -140 to -60.
    zoneRanges_.push_back({&marker, z.GetComponent<engine::ui::Image>(), rect->offset.x - rect->size.x * 0.5f,
                           rect->offset.x + rect->size.x * 0.5f});
    zones_.push_back(&marker);
  }
  // The order matters: the travel is fitted to the zones just gathered, and Place needs that
  // travel to put the needle at its left end and light a zone before the first Update.
  FitTravel(barWidth);
  Place(0.0f);
}

// The needle sweeps the zones from the first one's left edge to the last one's right: over the
// bar's bare ends no zone would be lit, and the unlit fallback (the best value) would pay most
// where the needle, slowing to turn, is easiest to catch. Without zones it sweeps the bar.
void TapTimeMeter::FitTravel(float barWidth) {
  travelLeft_ = -0.5f * barWidth;
  travelRight_ = 0.5f * barWidth;
  if (zoneRanges_.empty()) return;
  // Starts from a zone, not from the bar's ends, since min and max against the bar could never
  // make the travel narrower than the bar.
  travelLeft_ = zoneRanges_.front().left;
  travelRight_ = zoneRanges_.front().right;
  for (const Zone& z : zoneRanges_) {
    travelLeft_ = std::min(travelLeft_, z.left);
    travelRight_ = std::max(travelRight_, z.right);
  }
}

void TapTimeMeter::Place(float share) {
  share_ = std::clamp(share, 0.0f, 1.0f);
  const float x = glm::mix(travelLeft_, travelRight_, share_);
  if (needle_) needle_->offset.x = x;
  for (Zone& z : zoneRanges_) {
    // Zones are closed on the left and open on the right, so neighbours do not both light on a
    // shared edge: with -140 to -60 and -60 to 20, x = -60 lights only the second. In a gap
    // between zones none is lit.
    const bool lit = x >= z.left && (x < z.right || z.right >= travelRight_);  // the far end lights the last zone
    // The marker's enabled state is the record of what is lit; LitValue reads it back instead of
    // comparing positions again.
    z.marker->SetEnabled(lit);
    // Only the height grows, so a lit zone still covers the same width that its range describes.
    if (auto* rect = z.marker->GetObject().GetComponent<engine::ui::RectTransform>())
      rect->scale = glm::vec2(1.0f, lit ? kLitZoneScale : 1.0f);
    if (z.image) z.image->colour.a = lit ? 1.0f : kUnlitZoneAlpha;
  }
}

// Should zones overlap and light together, the first in layout order counts.
int32_t TapTimeMeter::LitValue() const {
  for (const Zone& z : zoneRanges_)
    if (z.marker->Enabled()) return z.marker->value;
  return 0;
}

int32_t TapTimeMeter::BestValue() const {
  int32_t best = 0;
  for (const Zone& z : zoneRanges_) best = std::max(best, z.marker->value);
  return best;
}

// The needle sweeps to and fro, slowing at the ends like a pendulum, so it reads as smooth.
float TapTimeMeter::NeedleShare(double time, double passSeconds) {
  // A sweep without a duration keeps the needle at the left end and avoids dividing by zero.
  if (passSeconds <= 0.0) return 0.0f;
  // The phase runs from 0 to 2, out and back. With a pass of 2 seconds, time 1 gives phase 0.5 and
  // share 0.5, time 2 gives share 1, and time 3 is back at 0.5.
  const double phase = std::fmod(time / passSeconds, 2.0);
  return static_cast<float>(0.5 - 0.5 * std::cos(phase * kMeterPi));
}

void TapTimeMeter::Update() {
  // The step is kept because the pilot measures its lead time in frames. Nothing sets time_ back,
  // so a meter that is enabled again goes on from where it froze.
  lastStep_ = GetScene().GetClock().deltaTime;
  time_ += lastStep_;
  Place(NeedleShare(time_, EndTuning().meterSweepSeconds));
}

// The needle is at share s going right at phase acos(1 - 2s) / pi of the two-pass cycle, and
// coming back at 2 minus that.
double TapTimeMeter::NextBestPass(double after) const {
  const double pass = EndTuning().meterSweepSeconds;
  const double travel = travelRight_ - travelLeft_;
  const int32_t best = BestValue();
  double next = std::numeric_limits<double>::max();
  for (const Zone& z : zoneRanges_) {
    // Every zone that ties for the best value is a target. A travel or a pass of zero is skipped,
    // as neither gives a time to aim at.
    if (z.marker->value != best || travel <= 0.0 || pass <= 0.0) continue;
    const double share = std::clamp((0.5 * (z.left + z.right) - travelLeft_) / travel, 0.0, 1.0);
    // The inverse of NeedleShare: share 0.25 gives acos(0.5) / pi = 1/3, so the needle is there at
    // phases 1/3 and 5/3. With a pass of 1.5 seconds that is 0.5 and 2.5 seconds into each 3
    // second cycle.
    const double out = std::acos(1.0 - 2.0 * share) / kMeterPi;
    const double cycle = std::floor(after / (2.0 * pass));
    // The current cycle and the next are enough, since both passes of the next one lie after the
    // given time. In the example above, after 2.6 both passes of cycle 0 are gone and cycle 1
    // gives 3.5.
    for (double k = cycle; k <= cycle + 1.0; k += 1.0)
      for (double phase : {out, 2.0 - out}) {
        const double t = (2.0 * k + phase) * pass;
        if (t > after) next = std::min(next, t);
      }
  }
  return next == std::numeric_limits<double>::max() ? after : next;
}

std::string GameDoneMultiplyTapTime::GetRvId() const { return VeskVideoStr::level_win_qelt; }

void GameDoneMultiplyTapTime::Init() {
  GameDoneMultiplyBase::Init();
  pilotPlanned_ = false;  // a new offer: the pilot looks afresh
  if (claimBtn) {
    claimBtn->GetObject().SetActive(true);
    claimBtn->interactable = true;
  }
  // OnClaimClicked froze the meter in the last offer, so it has to be set going again.
  if (animator) animator->SetEnabled(true);
}

std::string GameDoneMultiplyTapTime::PilotChoice() const {
  if (!claimBtn || !claimBtn->interactable || hasValue || !animator || !animator->Enabled()) return "";
  const double now = animator->Time();
  const double toLand = animator->LastStep() * kPilotTapFramesToLand;
  if (toLand <= 0.0) return "";  // the needle has not moved yet: no pace to time the tap by
  // Planned once and kept, since a plan per call would draw a new error each time and the target
  // would jump about. A planned time already reached means that the tap was missed, so a later
  // pass is chosen.
  if (!pilotPlanned_ || now >= pilotTapAt_) pilotTapAt_ = PlanPilotTap(now);
  pilotPlanned_ = true;
  // Named in the frame before the one the tap lands in, so the meter stops at the planned time.
  return now + toLand >= pilotTapAt_ ? "Claim" : "";
}

// Aimed at a pass late enough that even an early tap lands after now; one draw per plan, from
// the pilot's own generator.
double GameDoneMultiplyTapTime::PlanPilotTap(double now) const {
  const AutopilotChoices& pilot = ActivePilotChoices();
  const double delay = pilot.meterTap.reactionDelay.At(pilot.skill);
  const double spread = pilot.meterTap.timingError.At(pilot.skill);
  // Spreads a draw from 0..1 evenly over -spread to +spread: with a spread of 0.1, a draw of 0.25
  // gives -0.05, a tap 0.05 seconds early.
  const double error = (2.0 * pilot.random.NextDouble() - 1.0) * spread;
  return animator->NextBestPass(now + spread) + delay + error;
}

void GameDoneMultiplyTapTime::OnClaimClicked() {
  // Frozen before the video is asked for, so the zones read in the success callback are still as
  // they were at the tap.
  if (animator) animator->SetEnabled(false);  // the meter freezes at the tap
  // While the video is awaited the player cannot decline; the failure callback brings the button
  // back and lets the needle run on.
  if (container) container->HideNoThanks();
  PlayVideo(claimBtn, [this] {
    Grant(BonusMultiplyValue::FindMultiplier(GetObject()));
    engine::AudioService::Instance().Play(EndTuning().prizeSound);
    VibrationManager::Haptic(HapticKind::Success);
  }, [this] {
    if (animator) animator->SetEnabled(true);
    if (container) container->ShowNoThanks();
  });
}

// --- Wheel -----------------------------------------------------------------------------------

void WheelFace::Draw(engine::Canvas& canvas, const engine::ui::RectTransform& rect, float alpha) {
  const std::vector<glm::vec4>& colours = EndTuning().wheelColours;
  const engine::UiRect r = rect.Rect();
  const glm::vec2 c = r.Center();
  const float radius = std::min(r.Size().x, r.Size().y) * 0.5f;
  constexpr float slice = GameDoneMultiplyWheel::kSectorDegrees / kSectorSlices;
  for (int s = 0; s < GameDoneMultiplyWheel::kSectors; ++s) {
    // The colours repeat when there are fewer than sectors, and an empty list falls back to the
    // element's own colour.
    glm::vec4 col = colours.empty() ? colour : colours[s % colours.size()];
    col.a *= alpha * colour.a;
    // Sector s is centred where label s sits: 90 degrees (the needle) plus 45 per sector.
    const float from = 90.0f + angle + GameDoneMultiplyWheel::kSectorDegrees * (s - 0.5f);
    // At angle 0, sector 0 fans from 67.5 to 112.5 degrees. Each slice ends at the angle where the
    // next begins, which leaves no gap between them.
    for (int k = 0; k < kSectorSlices; ++k) {
      const float a0 = glm::radians(from + slice * k), a1 = glm::radians(from + slice * (k + 1));
      canvas.FillTriangle(c, c + radius * glm::vec2(std::cos(a0), std::sin(a0)),
                          c + radius * glm::vec2(std::cos(a1), std::sin(a1)), col);
    }
  }
}

// The kick is set, not added, so quick ticks hold the needle at 22 degrees instead of pushing it
// ever further.
void WheelNeedle::Tick() {
  ++ticks_;
  deflection_ = kNeedleKickDegrees;
}

void WheelNeedle::Update() {
  const float dt = GetScene().GetClock().deltaTime;
  // At 60 frames a second this gives back 3.3 degrees a frame; the floor of 0 stops the needle
  // from swinging past its rest.
  deflection_ = std::max(0.0f, deflection_ - kNeedleKickDegrees * kNeedleSpringPerSecond * dt);
}

// A pointer hanging from the top of its rectangle, its tip down towards the wheel; the kick
// turns it about its top as the pegs would.
void WheelNeedle::Draw(engine::Canvas& canvas, const engine::ui::RectTransform& rect, float alpha) {
  const engine::UiRect r = rect.Rect();
  const glm::vec2 pivot{r.Center().x, r.max.y};
  const float w = r.Size().x * 0.5f, h = r.Size().y;
  glm::vec4 col = colour;
  col.a *= alpha;
  // A positive deflection moves the tip to the right, the way the top of the wheel moves while its
  // angle falls.
  const glm::vec2 left = pivot + Rotated({-w, 0.0f}, deflection_);
  const glm::vec2 right = pivot + Rotated({w, 0.0f}, deflection_);
  const glm::vec2 tip = pivot + Rotated({0.0f, -h}, deflection_);
  canvas.FillTriangle(left, right, tip, col);
}

// Labels the layout lacks stay null, so the other methods check each one. The colours are saved
// here because Award paints the winner gold and Init has to undo that.
void GameDoneMultiplyWheel::Bind() {
  engine::Object* ring = wheel && wheel->GetObject().ChildCount() > 0 ? &wheel->GetObject().Child(0) : nullptr;
  for (int i = 0; ring && i < kSectors && i < static_cast<int>(ring->ChildCount()); ++i) {
    labels[i] = ring->Child(i).GetComponent<engine::ui::Text>();
    if (labels[i]) labelColours_[i] = labels[i]->colour;
  }
}

std::string GameDoneMultiplyWheel::GetRvId() const { return VeskVideoStr::level_win_qelt; }

// Adding half a sector centres sector 0 on angle 0: 22.4 gives 0, 22.5 gives 1, 350 gives 0. The
// number serves to notice a crossing and is not a label index: at 45 degrees it is 1, while label
// 7 stands at the needle.
int GameDoneMultiplyWheel::SectorAt(float angle) {
  const int s = static_cast<int>(std::floor((angle + kSectorDegrees * 0.5f) / kSectorDegrees));
  // The second modulo handles negative angles: -30 floors to -1, which becomes 7.
  return ((s % kSectors) + kSectors) % kSectors;
}

void GameDoneMultiplyWheel::SetAngle(float degrees) {
  angle_ = WrapDegrees(degrees);
  if (face) face->angle = angle_;
  // Half the shorter side, the same measure WheelFace draws its radius from, so labels stay on the
  // face. Only their offsets change, so they do not turn with the wheel.
  const float half = wheel ? std::min(wheel->size.x, wheel->size.y) * 0.5f : 0.0f;
  for (int i = 0; i < kSectors; ++i)
    if (labels[i])
      if (auto* r = labels[i]->GetObject().GetComponent<engine::ui::RectTransform>())
        r->offset = LabelPosition(i) * half;
}

// Given in half widths of the face, counter-clockwise from the top: at angle 0, label 0 is at (0,
// 0.66) and label 2 at (-0.66, 0).
glm::vec2 GameDoneMultiplyWheel::LabelPosition(int index) const {
  const float a = glm::radians(90.0f + kSectorDegrees * index + angle_);
  return kLabelRadiusShare * glm::vec2(std::cos(a), std::sin(a));
}

// Works from the angle alone, so it returns an index even where that label is null. On a tie the
// lower index wins.
int GameDoneMultiplyWheel::NearestLabel() const {
  const glm::vec2 needleAt{0.0f, 1.0f};  // the top of the wheel, in face half widths
  int best = 0;
  float bestDistance = std::numeric_limits<float>::max();
  for (int i = 0; i < kSectors; ++i) {
    const float d = glm::distance(LabelPosition(i), needleAt);
    if (d < bestDistance) bestDistance = d, best = i;
  }
  return best;
}

// Sector numbers, not wrapped angles, are compared: a turn across 0 degrees that crosses no
// boundary gives no tick.
void GameDoneMultiplyWheel::SpinStep(float speed, float dt) {
  const float a0 = angle_;
  // A positive speed lowers the angle, turning the wheel clockwise. The result may be negative:
  // from 5 degrees, speed 300 over 0.1 seconds gives -25, which is sector 7 after sector 0, and so
  // a tick.
  const float a1 = a0 - dt * speed;
  SetAngle(a1);
  if (SectorAt(a0) == SectorAt(a1)) return;
  if (needle) needle->Tick();
  engine::AudioService::Instance().Play(EndTuning().tickSound);
  VibrationManager::Haptic(HapticKind::Selection);
}

// Lays the labels out again each frame, so they follow the wheel's rectangle if its size changes.
void GameDoneMultiplyWheel::LateUpdate() { SetAngle(angle_); }

void GameDoneMultiplyWheel::Init() {
  GameDoneMultiplyBase::Init();
  // Both tweens go before the labels are reset, since a pulse still running would write its scale
  // over the reset one.
  pulse_.Kill();
  spin_.Kill();
  if (spinBtn) {
    spinBtn->GetObject().SetActive(true);
    spinBtn->interactable = true;
  }
  for (int i = 0; i < kSectors; ++i) {
    if (!labels[i]) continue;
    labels[i]->colour = labelColours_[i];
    if (auto* r = labels[i]->GetObject().GetComponent<engine::ui::RectTransform>()) r->scale = glm::vec2(1.0f);
  }
  SetAngle(KovraBase::Random::Range(0.0f, EndTuning().wheelStartAngleMax));
  StartIdleSpin();
}

void GameDoneMultiplyWheel::StartIdleSpin() {
  // Ends an earlier loop first; two together would turn the wheel at twice the speed.
  StopIdleSpin();
  const EndFlowTuning& t = EndTuning();
  engine::Ref<GameDoneMultiplyWheel> self(this);
  // Its only job is the steady turn: every step turns the wheel at the idle speed.
  idleSpin = GetScene().Tweens().Float(*this, t.wheelIdleSpeed, 0.0f, t.wheelIdleLoopSeconds, [self](float v) {
    GameDoneMultiplyWheel* w = self.Get();
    if (!w) return;
    // Only records the tween's value; the turn below takes its speed from the tuning.
    w->idleSpinSpeed = v;
    w->SpinStep(EndTuning().wheelIdleSpeed, w->GetScene().GetClock().deltaTime);
  });
  idleSpin.SetEase(engine::Ease::Linear).SetLoops(-1, engine::LoopType::Restart);
}

void GameDoneMultiplyWheel::StopIdleSpin() {
  if (idleSpin.IsActive()) idleSpin.Kill();
}

void GameDoneMultiplyWheel::Hide() {
  // Advancing the offer also voids a prize whose pulse is still running, as Award compares the
  // counter before granting.
  GameDoneMultiplyBase::Hide();
  StopIdleSpin();
  // A wheel hidden mid-spin stops: no ticks or prize behind the next screen.
  spin_.Kill();
  pulse_.Kill();
}

std::string GameDoneMultiplyWheel::PilotChoice() const {
  return spinBtn && spinBtn->interactable && !hasValue && !spin_.IsActive() ? "Spin" : "";
}

// The wheel stands still while the video is awaited, and after a failure too: the idle turn starts
// again only in Init.
void GameDoneMultiplyWheel::OnSpinClicked() {
  StopIdleSpin();
  if (container) container->HideNoThanks();
  PlayVideo(spinBtn, [this] { Spin(); }, [this] {
    if (container) container->ShowNoThanks();
  });
}

void GameDoneMultiplyWheel::Spin() {
  const EndFlowTuning& t = EndTuning();
  const float speed = KovraBase::Random::Range(t.wheelSpinSpeedMin, t.wheelSpinSpeedMax);
  const float span = t.wheelSpinSpeedMax - t.wheelSpinSpeedMin;
  // Places the drawn speed in its range, so faster spins also last longer. With speeds 400 to 800
  // and 3 to 5 seconds, a draw of 600 gives share 0.5 and 4 seconds before the jitter. A range of
  // no width counts as 0.
  const float share = span > 0.0f ? (speed - t.wheelSpinSpeedMin) / span : 0.0f;
  const float seconds = glm::mix(t.wheelSpinSecondsMin, t.wheelSpinSecondsMax, share) *
                        KovraBase::Random::Range(t.wheelSpinJitterMin, t.wheelSpinJitterMax);
  VibrationManager::Haptic(HapticKind::MediumImpact);
  engine::Ref<GameDoneMultiplyWheel> self(this);
  // The tween carries the speed, not the angle, and each step turns the wheel by what it finds.
  // Easing out quadratically covers about a third of speed x seconds: 600 for 4 seconds is some
  // 800 degrees. The prize is therefore known only once the wheel stops.
  spin_ = GetScene().Tweens().Float(*this, speed, 0.0f, seconds, [self](float v) {
    if (GameDoneMultiplyWheel* w = self.Get()) w->SpinStep(v, w->GetScene().GetClock().deltaTime);
  });
  spin_.SetEase(engine::Ease::OutQuad).OnComplete([self] {
    if (GameDoneMultiplyWheel* w = self.Get()) w->Award();
  });
}

void GameDoneMultiplyWheel::Award() {
  const EndFlowTuning& t = EndTuning();
  engine::ui::Text* label = labels[NearestLabel()];
  // Copied when the wheel stops, so the grant after the pulse does not depend on the label's text
  // by then. A missing label gives "0", which ParsePrizeValue raises to 1.
  const std::string prize = label ? label->text : "0";
  engine::AudioService::Instance().Play(t.prizeSound);
  VibrationManager::Haptic(HapticKind::Success);
  engine::Ref<GameDoneMultiplyWheel> self(this);
  const uint32_t offer = offer_;
  // Held back until the pulse ends, so the container is not done while the player is still being
  // shown the prize.
  auto won = [self, offer, prize] {
    GameDoneMultiplyWheel* w = self.Get();
    if (w && w->offer_ == offer) w->Grant(ParsePrizeValue(prize));
  };
  auto* rect = label ? label->GetObject().GetComponent<engine::ui::RectTransform>() : nullptr;
  // Without a rectangle there is nothing to pulse, so the prize is granted straight away.
  if (!rect) return won();
  label->colour = kPrizeColour;
  const float from = rect->scale.x;
  pulse_ = GetScene().Tweens().Float(*this, from, from * t.prizePulseScale, t.prizePulseSeconds,
                                     [rect](float s) { rect->scale = glm::vec2(s); });
  // The loop count must be finite, because the grant waits for the pulse to complete.
  pulse_.SetEase(engine::Ease::InOutSine).SetLoops(t.prizePulseLoops, engine::LoopType::Yoyo).OnComplete(won);
}

// --- The container ---------------------------------------------------------------------------

GameDoneMultiplyBase* GameDoneExtraMultiplier::GameFor(int32_t level) const {
  // The double modulo keeps the result at 0 to 2 for negative levels as well: -1 gives 2, the
  // meter.
  switch (((level % 3) + 3) % 3) {
    case 2: return tapTime;
    case 0: return wheel;
    default: return basic;
  }
}

void GameDoneExtraMultiplier::Show() {
  noThanksClicked = false;
  GetObject().SetActive(true);
  for (GameDoneMultiplyBase* g : {static_cast<GameDoneMultiplyBase*>(basic), static_cast<GameDoneMultiplyBase*>(tapTime),
                                  static_cast<GameDoneMultiplyBase*>(wheel)})
    if (g) g->GetObject().SetActive(false);
  // The last offer may have ended with this button hidden, as a click on the meter or the wheel
  // hides it.
  ShowNoThanks();
  currentMultiplier = GameFor(CurrentLevelWon());
  if (!currentMultiplier) return;
  currentMultiplier->GetObject().SetActive(true);
  currentMultiplier->Init();
  // Undoes OnNoThanks, which leaves the listed buttons turned off.
  SetButtonsActive(true);
}

void GameDoneExtraMultiplier::Hide() {
  // On a container already hidden this does nothing, so repeated calls do not advance the game's
  // offer again.
  if (!GetObject().ActiveSelf()) return;
  if (currentMultiplier) currentMultiplier->Hide();
  GetObject().SetActive(false);
}

bool GameDoneExtraMultiplier::Done() const {
  return (currentMultiplier && currentMultiplier->HasValue()) || noThanksClicked;
}

// Gives 1 while the game is undecided or was declined, so multiplying by it leaves the income as
// it is.
int32_t GameDoneExtraMultiplier::Multiplier() const {
  return currentMultiplier && currentMultiplier->HasValue() ? std::max(currentMultiplier->Value(), 1) : 1;
}

void GameDoneExtraMultiplier::OnNoThanks() {
  // Turned off together with the decision, so that no video is started after declining.
  SetButtonsActive(false);
  noThanksClicked = true;
}

void GameDoneExtraMultiplier::HideNoThanks() {
  if (noThanksBtn) noThanksBtn->GetObject().SetActive(false);
}

void GameDoneExtraMultiplier::ShowNoThanks() {
  if (noThanksBtn) noThanksBtn->GetObject().SetActive(true);
}

void GameDoneExtraMultiplier::SetButtonsActive(bool active) {
  for (engine::ui::Button* b : buttons)
    if (b) b->interactable = active;
}

std::string GameDoneExtraMultiplier::PilotChoice() const {
  if (!GetObject().ActiveSelf() || Done() || !currentMultiplier) return "";
  const bool canDecline = noThanksBtn && noThanksBtn->GetObject().ActiveSelf() && noThanksBtn->interactable;
  // After a failed video the pilot declines if it can; with no usable no-thanks button it falls
  // through and tries the game again.
  if (currentMultiplier->VideoFailedOnce() && canDecline) return "NoThanks";
  const std::string choice = currentMultiplier->PilotChoice();
  return choice.empty() ? "" : currentMultiplier->GetObject().Name() + "/" + choice;
}

// --- The bonus level's offer -----------------------------------------------------------------

void GameDoneBonusMultiplier::Show() {
  GetObject().SetActive(true);
  // A delay left from an earlier offer would otherwise show the continue button too soon.
  StopAllRoutines();
  ++offer_;
  if (choiceButton) choiceButton->interactable = true;
  hasValue_ = done_ = videoFailed_ = false;
  value_ = 1;
  if (countinueBtn) countinueBtn->GetObject().SetActive(false);
  // The component is passed as a parameter because a coroutine keeps its parameters in its own
  // frame; a capture would live in the temporary lambda, which is gone once this statement ends.
  StartRoutine([](GameDoneBonusMultiplier* self) -> engine::Routine {
    co_await engine::WaitSeconds{EndTuning().bonusContinueDelay};
    if (self->countinueBtn) self->countinueBtn->GetObject().SetActive(true);
  }(this));
}

void GameDoneBonusMultiplier::Hide() {
  GetObject().SetActive(false);
  StopAllRoutines();
  ++offer_;
}

// Hide leaves the result fields alone, so the flow can read them after the panel is gone.
void GameDoneBonusMultiplier::Finish(int32_t value) {
  hasValue_ = true;
  value_ = value;
  done_ = true;
  Hide();
}

void GameDoneBonusMultiplier::OnTapTimingClicked() {
  if (choiceButton) choiceButton->interactable = false;
  engine::Ref<GameDoneBonusMultiplier> self(this);
  const uint32_t offer = offer_;
  EndChannel::ShowRewardVideo(VeskVideoStr::mission_qelt, [self, offer](bool ok) {
    GameDoneBonusMultiplier* b = self.Get();
    // Continue can be pressed while the video plays; Finish has then set done_ and advanced the
    // offer, so the late answer changes nothing.
    if (!b || b->offer_ != offer || b->done_) return;
    if (ok) return b->Finish(EndTuning().bonusMultiplier);
    b->videoFailed_ = true;
    if (b->choiceButton) b->choiceButton->interactable = true;
  });
}

void GameDoneBonusMultiplier::OnContinueClicked() {
  if (choiceButton) choiceButton->interactable = false;
  // Ends the offer with a multiplier of 1, which keeps the income unchanged.
  Finish(1);
}

std::string GameDoneBonusMultiplier::PilotChoice() const {
  if (!GetObject().ActiveSelf() || done_) return "";
  // After one failed video the pilot leaves the choice alone and waits for the continue button to
  // appear.
  if (!videoFailed_ && choiceButton && choiceButton->interactable) return "Choice";
  return countinueBtn && countinueBtn->GetObject().ActiveSelf() ? "Continue" : "";
}

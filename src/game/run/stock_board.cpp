/*
 * Plays one stock on a board: a random result becomes a list of percent values, the values become
 * a line graph drawn over time, and the result is published at the end. Control runs through a
 * chain of tweens and routines in which one step starts the next: drop in, generate, draw, pause,
 * rise, publish. phase_ records how far the chain has come and keeps a second start out. The
 * drawing steps share the values, points and result that Generate leaves behind.
 */
#include "game/run/stock_board.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/audio/audio.h"
#include "engine/input/touch_input.h"
#include "engine/lines/line.h"
#include "engine/log/log.h"
#include "engine/routine/routine.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/core/min_max.h"
#include "game/core/misc_math.h"
#include "game/core/random.h"
#include "game/core/variables.h"
#include "game/level/stocks.h"

namespace {

// The sequence's fixed timings (the drawing time is tuning).
constexpr float kDropHeight = 5.0f;
constexpr float kDropSeconds = 0.2f;
constexpr float kGenerateDelay = 0.05f;
constexpr float kBlinkInterval = 0.12f;
constexpr int kBlinks = 3;
constexpr float kOutPause = 0.3f;
constexpr float kRiseHeight = 10.0f;
constexpr float kRiseSeconds = 0.8f;
// The line is 12 pixels wide on the reference screen's 1920 rows.
constexpr float kLinePixelsAt1920 = 12.0f;
constexpr const char* kArrowCap = "arrow";
// Graph waypoints wander in this band, whatever the company's own range.
constexpr float kWaypointLow = -70.0f, kWaypointHigh = 100.0f;
constexpr float kWobbleLow = 5.0f, kWobbleHigh = 25.0f;

// Zero does not count as a gain: a result of 0 reads "- 0%", takes the negative colour and plays
// the lose sound.
bool Above(float value) { return value > 0.0f; }

std::string Magnitude(float value) {
  return std::to_string(std::abs(KovraBase::MiscMath::RoundToEvenInt(value))) + "%";
}

}  // namespace

// --- Graph values ------------------------------------------------------------------------------

std::vector<float> CreateGraphValues(float start, float end, int count) {
  std::vector<float> v(static_cast<size_t>(std::max(count, 0)));
  if (v.empty()) return v;
  v.front() = start;
  v.back() = end;
  // Inner values wobble around the straight line: from 0 to 40 with 5 values they are based on 10,
  // 20 and 30. Both ends stay exact, so stretches join without a jump.
  for (int j = 1; j + 1 < count; ++j)
    v[j] = start + (end - start) * static_cast<float>(j) / static_cast<float>(count - 1) +
           KovraBase::GlobalRandomHelper::SignedRange(kWobbleLow, kWobbleHigh);
  return v;
}

// Chains stretches from CreateGraphValues, each starting at the value where the last one ended.
// For n of 1 or less the loop does not run and a single 0 comes back.
std::vector<float> GenerateGraphValues(int n, float result) {
  std::vector<float> values(static_cast<size_t>(std::max(n, 1)), 0.0f);
  int index = 0;
  while (index < n - 1) {
    int next = n - 1;
    float target = result;
    // The bound keeps the range from index + 2 to n - 4 from being empty. With n = 20 a waypoint
    // is picked while index is below 13; from 13 on, one last stretch runs to the result at slot
    // 19.
    if (index + 7 < n) {
      next = KovraBase::Random::Range(index + 2, n - 4);
      target = KovraBase::Random::Range(kWaypointLow, kWaypointHigh);
    }
    const std::vector<float> stretch = CreateGraphValues(values[index], target, next - index + 1);
    // The stretch's first value is already stored at index, so it is skipped: a stretch from slot
    // 4 to slot 9 has 6 values and fills slots 5 to 9.
    std::copy(stretch.begin() + 1, stretch.end(), values.begin() + index + 1);
    index = next;
  }
  return values;
}

std::string BoardChangeText(float value) { return std::string(Above(value) ? "+" : "-") + " " + Magnitude(value); }

std::string InvestFeedbackText(float result) { return std::string(result >= 0.0f ? "+" : "-") + Magnitude(result); }

// --- Board ---------------------------------------------------------------------------------------

// Where the board will stand: the camera is pointed while the board is still dropping in.
glm::vec3 Board::LookAt() const {
  // Takes the current lift back out along the board's own up direction: on an upright board lifted
  // by 5, the point returned lies 5 below where the target is now.
  const engine::Object* l = lookAt.Get();
  const engine::SplinePositioner* p = positioner.Get();
  const glm::vec3 at = l ? l->Position() : GetObject().Position();
  return p ? at - GetObject().TransformDirection(glm::vec3(0, p->MotionOffset().y, 0)) : at;
}

void Board::SetLift(float y) {
  if (engine::SplinePositioner* p = positioner.Get()) p->SetMotionOffset(glm::vec2(0.0f, y));
}

void Board::StartStockGraph(const StockData* stockData) {
  // No step sets the phase back to Hidden, so a board plays once in its life. A start refused
  // below leaves it Hidden, and Played() stays false.
  if (phase_ != Phase::Hidden) {
    engine::log::Warning("Board '{}' has played its stock already; it plays once", GetObject().Name());
    return;
  }
  if (!stockData || !wiring.variables) {
    engine::log::Error("Board '{}' was started without {}; it stays hidden", GetObject().Name(),
                       stockData ? "its tuning" : "a stock");
    GetObject().SetActive(false);
    return;
  }
  // The pointer is kept and read again when the graph is generated and when the result is
  // published, so the stock must outlive the play.
  stock = stockData;
  phase_ = Phase::DroppingIn;
  if (engine::TextRenderer3D* t = companyName.Get()) t->text = stock->company;
  if (BoardResult* r = result.Get()) r->GetObject().SetActive(false);
  if (engine::MeshRenderer* a = arrow.Get()) a->GetObject().SetActive(false);
  SetLift(kDropHeight);
  GetScene()
      .Tweens()
      .Float(*this, kDropHeight, 0.0f, kDropSeconds, [this](float y) { SetLift(y); })
      .SetEase(engine::Ease::OutCubic)
      .OnComplete([this] { OnBoardInComplete(); });
}

void Board::OnBoardInComplete() { StartRoutine(GraphRoutine()); }

engine::Routine Board::GraphRoutine() {
  co_await engine::WaitSeconds(kGenerateDelay);
  phase_ = Phase::Generating;
  // Both calls must come before the tween: UpdateGraph needs the points and the line, and draws
  // nothing if either is missing.
  Generate();
  CreateLine();
  const int32_t level = wiring.levelNumber ? wiring.levelNumber() : 1;
  duration_ = wiring.variables->board.levelToGraphDuration.Evaluate(static_cast<float>(level));
  phase_ = Phase::Drawing;
  GetScene()
      .Tweens()
      .Float(*this, 0.0f, 1.0f, duration_, [this](float t) { UpdateGraph(t); })
      .SetEase(engine::Ease::Linear)
      .OnComplete([this] { OnGraphComplete(); });
}

void Board::Generate() {
  const BoardVars& vars = wiring.variables->board;
  stockResult = stock->percentChange.GetRandomValue();
  const int n = vars.pointCount;
  graphValues = GenerateGraphValues(n, stockResult);
  graphPoints.resize(graphValues.size());
  // Points are spread evenly: 13 points over a length of 6 stand 0.5 apart. The fallbacks here and
  // below avoid a division by zero for a single point or a percentPerUnitY of 0.
  const float step = n > 1 ? vars.graphLengthX / static_cast<float>(n - 1) : 0.0f;
  const float perUnit = vars.percentPerUnitY != 0 ? static_cast<float>(vars.percentPerUnitY) : 1.0f;
  for (size_t i = 0; i < graphValues.size(); ++i)
    graphPoints[i] = glm::vec3(step * static_cast<float>(i), graphValues[i] / perUnit, 0.0f);
  drawn_.reserve(graphPoints.size() + 1);
  const engine::Object* hat = graphHat.Get();
  if (BoardResult* r = result.Get())
    r->GetObject().SetPosition(hat ? hat->TransformPoint(graphPoints.back()) : GetObject().Position());
}

void Board::CreateLine() {
  const engine::TouchInput* touch = engine::TouchInput::Find(GetScene());
  const float screenHeight = touch ? touch->ScreenSize().y : engine::TouchInput::kFallbackScreenSize.y;
  // The width follows the screen's height: 960 rows give 960 / 1920 * 12 = 6 pixels.
  engine::Line& line = engine::Line::Create(GetScene(), kLineName, {}, screenHeight / 1920.0f * kLinePixelsAt1920,
                                            &GetObject());
  line.SetDrawTransform(graphHat.Get());
  line.color = glm::vec4(1.0f);
  line.endCap = kArrowCap;
  line.DrawAuto();
  graph_ = engine::Ref<engine::Line>(&line);
}

void Board::UpdateGraph(float t) {
  const size_t m = graphPoints.size();
  engine::Line* line = graph_.Get();
  if (!line || m == 0 || !(t > 0.0f)) return;
  // With 10 points and t = 0.25, mt is 2.5, k is 3 and frac is 0.5: points 0 to 2 are drawn and
  // the tip sits halfway between points 2 and 3. Once mt passes 9, k equals m, so the graph stands
  // complete for the last tenth of the time and shows the exact result.
  const float mt = static_cast<float>(m) * std::min(t, 1.0f);
  const size_t k = std::clamp(static_cast<size_t>(std::ceil(mt)), size_t{1}, m);
  const float frac = static_cast<float>(k) - mt;
  drawn_.assign(graphPoints.begin(), graphPoints.begin() + static_cast<std::ptrdiff_t>(k));
  if (k < m) drawn_.push_back(graphPoints[k] + frac * (graphPoints[k - 1] - graphPoints[k]));
  const float value = k == m ? stockResult : graphValues[k] + frac * (graphValues[k - 1] - graphValues[k]);
  const BoardVars& vars = wiring.variables->board;
  line->SetPoints(drawn_);
  line->color = Above(value) ? vars.positive : vars.negative;
  line->Draw();
  if (engine::MeshRenderer* a = arrow.Get()) {
    a->GetObject().SetActive(true);
    a->GetObject().SetLocalRotation(Above(value) ? glm::quat(1, 0, 0, 0)
                                                 : glm::angleAxis(glm::pi<float>(), glm::vec3(0, 0, 1)));
    a->material.color = line->color;
  }
  UpdateChange(value);
}

void Board::UpdateChange(float value) {
  if (engine::TextRenderer3D* t = changeText.Get()) t->text = BoardChangeText(value);
}

void Board::OnGraphComplete() {
  phase_ = Phase::Complete;
  engine::AudioService::Instance().Play(Above(stockResult) ? "stock_win" : "stock_lose");
  if (engine::MeshRenderer* a = arrow.Get()) a->GetObject().SetActive(false);
  if (engine::Line* line = graph_.Get()) line->endCapColor = glm::vec4(1.0f);
  StartRoutine(BlinkCapRoutine());
  UpdateChange(stockResult);
  StartRoutine(RiseOutRoutine());
}

// OnGraphComplete has set the cap white, so three swaps end on the line's colour. The line is
// looked up after each wait because it may be gone by then.
engine::Routine Board::BlinkCapRoutine() {
  for (int i = 0; i < kBlinks; ++i) {
    co_await engine::WaitRealSeconds(kBlinkInterval);
    engine::Line* line = graph_.Get();
    if (!line) co_return;
    line->endCapColor = line->endCapColor == line->color ? glm::vec4(1.0f) : line->color;
  }
}

engine::Routine Board::RiseOutRoutine() {
  co_await engine::WaitSeconds(kOutPause);
  phase_ = Phase::RisingOut;
  GetScene()
      .Tweens()
      .Float(*this, 0.0f, kRiseHeight, kRiseSeconds,
             [this](float y) {
               SetLift(y);
               if (engine::Line* line = graph_.Get()) line->Draw();
             })
      .SetEase(engine::Ease::InBack)
      .OnComplete([this] { OnBoardOutComplete(); });
}

void Board::OnBoardOutComplete() {
  phase_ = Phase::Done;
  if (KovraBase::UiManager* ui = KovraBase::UiManager::InstanceIfRegistered()) ui->ShowOverlay<InvestOverlay>();
  const StockPlay play{stock, duration_, stockResult};
  // Both trace calls get the same record and also run when no result value is wired. The board is
  // still used after SetAndInvoke, so a listener must not destroy it during that call.
  if (onStock) onStock(play, StockPlayStep::Publishing);
  if (wiring.stockCompleted) wiring.stockCompleted->SetAndInvoke(StockResult(stock, stockResult));
  if (onStock) onStock(play, StockPlayStep::Published);
  GetObject().SetActive(false);
  if (engine::Line* line = graph_.Get()) {
    line->StopDrawingAuto();
    line->Destroy();
  }
}

// --- Invest overlay ------------------------------------------------------------------------------

void InvestOverlay::Show() {
  KovraBase::BasePanel::Show();
  StopAllRoutines();  // shown again while shown: the time starts over
  StartRoutine(HideLater());
}

engine::Routine InvestOverlay::HideLater() {
  co_await engine::WaitSeconds(kShowSeconds);
  if (KovraBase::UiManager* ui = KovraBase::UiManager::InstanceIfRegistered()) ui->HideOverlay<InvestOverlay>();
  else Hide();
}

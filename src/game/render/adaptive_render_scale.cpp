/*
 * Trades render resolution for frame rate. Begin derives the frame rate limits and starts at the
 * top step; between StartAdaptive and PauseAdaptive, OnFrame counts frames and CloseInterval turns
 * each interval's rate into a step, and so into a render scale. The same rates are summed over the
 * run, and UpdateQualityLevel uses their average to move the quality level by at most one.
 * Settings come from a JSON file, and a label can show the scale in force.
 */
#include "game/render/adaptive_render_scale.h"

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "engine/content/asset_set.h"
#include "engine/content/content.h"
#include "engine/content/content_reader.h"
#include "engine/log/log.h"
#include "engine/render/render.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/core/misc_math.h"

namespace {

// Passed along with the path built from assetsDir in LoadRenderScaleSettings; change the two
// together.
const char* const kRenderScaleFile = "assets/render/render_scale.json";
// The actual minimum stays this far below the actual target.
constexpr int32_t kMinBelowTarget = 5;
// Where the top step starts and where the quality level drops, between the actual minimum (0)
// and the actual target (1).
constexpr float kAcceptableShare = 0.75f;
constexpr float kUnacceptableShare = 0.125f;

// The order in the file matters: UpdateQualityLevel goes to a lower index after a slow run, so the
// cheaper levels belong first.
void ReadQualityLevels(engine::ContentReader& r, RenderScaleSettings& s) {
  r.Items("qualityLevels", 1, [&](engine::ContentReader& q, size_t) {
    QualityLevel level;
    level.name = q.String("name");
    level.blobShadows = q.Bool("blobShadows");
    s.qualityLevels.push_back(std::move(level));
  });
}

void ReadRenderScale(engine::ContentReader& r, RenderScaleSettings& s) {
  s.updateInterval = r.Float("updateInterval", engine::Between(0.05, 60.0));
  s.targetFrameRate = r.Int("targetFrameRate", engine::Between(10, 240));
  s.minFrameRate = r.Int("minFrameRate", engine::Between(1, 240));
  s.maxRenderScale = r.Float("maxRenderScale", engine::Between(engine::Renderer::kMinRenderScale, 1.0));
  s.minRenderScale = r.Float("minRenderScale", engine::Between(engine::Renderer::kMinRenderScale, 1.0));
  s.qualitySteps = r.Int("qualitySteps", engine::Between(1, 32));
  ReadQualityLevels(r, s);
  s.startQualityLevel = r.Int("startQualityLevel", engine::NonNegative);
  // The ranges above test each field alone. A minimum of 0.9 with a maximum of 0.8 can pass them
  // and is caught only here.
  if (s.minRenderScale > s.maxRenderScale)
    r.Error("minRenderScale", fmt::format("expected at most maxRenderScale ({}), got {}", s.maxRenderScale, s.minRenderScale));
  // The test for an empty list also keeps size() - 1 in the message from wrapping around.
  if (!s.qualityLevels.empty() && s.startQualityLevel >= static_cast<int32_t>(s.qualityLevels.size()))
    r.Error("startQualityLevel", fmt::format("expected a quality level from 0 to {}, got {}",
                                             s.qualityLevels.size() - 1, s.startQualityLevel));
}

}  // namespace

// ---- Content

bool LoadRenderScaleSettings(const std::filesystem::path& assetsDir, RenderScaleSettings& out,
                             engine::ContentErrors& errors) {
  return engine::ReadContentFile(assetsDir / "render" / "render_scale.json", kRenderScaleFile, errors,
                                 [&](engine::ContentReader& r) { ReadRenderScale(r, out); });
}

// The asset is added only after a successful load; otherwise CreateAdaptiveRenderScale finds none
// and leaves the component's own settings.
void LoadRenderScaleAsset(const std::filesystem::path& assetsDir, engine::AssetSet& assets, engine::ContentErrors& errors) {
  auto settings = std::make_unique<RenderScaleSettings>();
  if (LoadRenderScaleSettings(assetsDir, *settings, errors)) assets.Add("RenderScaleSettings", std::move(settings));
}

void RegisterRenderScaleContentCheck() {
  engine::ContentChecks::Register("render scale", [](const std::filesystem::path& dir, engine::ContentErrors& errors) {
    // A throwaway target: the check is only after the errors.
    RenderScaleSettings s;
    LoadRenderScaleSettings(dir, s, errors);
  });
}

// ---- The renderer as the pipeline

void RendererPipeline::SetRenderScale(float scale) { renderer_.SetRenderScale(scale); }
float RendererPipeline::RenderScale() const { return renderer_.RenderScale(); }
void RendererPipeline::ApplyQualityLevel(const QualityLevel& level) { renderer_.SetBlobShadows(level.blobShadows); }

// ---- AdaptiveRenderScale

void AdaptiveRenderScale::OnAwake() { Configure(settings); }

// Guarantees at least one quality level, at least one step and a valid level index, which later
// code relies on when indexing. A start level of 5 with 3 levels becomes 2. The frame rate limits
// are not recomputed here; Begin does that.
void AdaptiveRenderScale::Configure(const RenderScaleSettings& s) {
  settings = s;
  if (settings.qualityLevels.empty()) settings.qualityLevels.push_back({"default", true});
  settings.qualitySteps = std::max(settings.qualitySteps, 1);
  qualityLevel = std::clamp(settings.startQualityLevel, 0, static_cast<int32_t>(settings.qualityLevels.size()) - 1);
}

void AdaptiveRenderScale::Start() {
  // Begin may already have run; a second pass would put the step back to the top and stop a
  // running measurement.
  if (!begun_) Begin();
}

void AdaptiveRenderScale::Update() { OnFrame(GetScene().GetClock().realTime); }

// A display slower than the target lowers the target to its own rate; a refresh rate of 0 counts
// as unknown and leaves it alone.
void AdaptiveRenderScale::CalculateActualFrameRateTargets() {
  const int32_t r = refreshRate ? refreshRate() : 0;
  const int32_t target = settings.targetFrameRate;
  actualTargetFrameRate = target;
  if (r >= 1 && r < target) actualTargetFrameRate = r;
  else if (r > target) actualTargetFrameRate = r / (r / target);  // 120 -> 60, 90 -> 90, 144 -> 72
  // Keeps the minimum at least 5 below the target: a setting of 58 against 60 becomes 55. The span
  // is therefore never 0, which the division in CloseInterval needs.
  actualMinFrameRate = std::min(settings.minFrameRate, actualTargetFrameRate - kMinBelowTarget);
  const float span = static_cast<float>(actualTargetFrameRate - actualMinFrameRate);
  // With a target of 60 and a minimum of 30 the span is 30, giving 52.5 as acceptable and 33.75 as
  // unacceptable.
  acceptableFrameRate = static_cast<float>(actualMinFrameRate) + span * kAcceptableShare;
  unacceptableFrameRate = static_cast<float>(actualMinFrameRate) + span * kUnacceptableShare;
}

void AdaptiveRenderScale::TakePipeline() {
  renderPipelineAsset = activePipeline ? activePipeline() : nullptr;
  if (renderPipelineAsset)
    renderPipelineAsset->ApplyQualityLevel(settings.qualityLevels[static_cast<size_t>(qualityLevel)]);
}

// The pipeline must be taken before UpdateRenderScale, or the first scale would have nowhere to
// go. Measuring waits for StartAdaptive.
void AdaptiveRenderScale::Begin() {
  begun_ = true;
  CalculateActualFrameRateTargets();
  if (setTargetFrameRate) setTargetFrameRate(actualTargetFrameRate);
  TakePipeline();
  isRunning = false;
  UpdateRenderScale(settings.qualitySteps);
}

// Linear between the two scales: from 0.5 to 1.0 in 10 steps, step 4 gives 0.7.
float AdaptiveRenderScale::ScaleOfStep(int32_t step) const {
  const float t = std::clamp(static_cast<float>(step) / static_cast<float>(std::max(settings.qualitySteps, 1)), 0.0f, 1.0f);
  return settings.minRenderScale + (settings.maxRenderScale - settings.minRenderScale) * t;
}

void AdaptiveRenderScale::UpdateRenderScale(int32_t wantedStep) {
  // The step is remembered even without a pipeline, so it can be applied to one taken later.
  currentQualityStep = std::clamp(wantedStep, 0, settings.qualitySteps);
  if (renderPipelineAsset) renderPipelineAsset->SetRenderScale(ScaleOfStep(currentQualityStep));
}

// Clears the totals as well as the interval, so the average in UpdateQualityLevel covers this run
// only.
void AdaptiveRenderScale::StartAdaptive() {
  isRunning = true;
  restartInterval_ = false;
  framesCounted = 0;
  lastRenderScaleUpdateTime = GetScene().GetClock().realTime;
  frameRateTotal = 0;
  frameRateCounts = 0;
}

// The totals stay, ready for UpdateQualityLevel.
void AdaptiveRenderScale::PauseAdaptive() { isRunning = false; }

// Time spent in the background is no frame rate: the interval starts again on return.
void AdaptiveRenderScale::OnApplicationPause(bool paused) {
  if (!paused) restartInterval_ = true;
}

void AdaptiveRenderScale::OnFrame(double now) {
  if (!isRunning) return;
  // The first frame after the return only marks the new start and is not counted. Totals from
  // intervals already closed are kept.
  if (restartInterval_) {
    restartInterval_ = false;
    framesCounted = 0;
    lastRenderScaleUpdateTime = now;
    return;
  }
  ++framesCounted;
  if (now - lastRenderScaleUpdateTime >= static_cast<double>(settings.updateInterval)) CloseInterval(now);
}

// Divides by the time really elapsed, as the closing frame can land past updateInterval. 90 frames
// in 2 seconds are 45 fps; with a minimum of 30 and 52.5 acceptable, t is 15 / 22.5 = 0.67, and 10
// steps give step 7. From the acceptable rate upwards it is the top step.
void AdaptiveRenderScale::CloseInterval(double now) {
  const double elapsed = now - lastRenderScaleUpdateTime;
  const int32_t fps = KovraBase::MiscMath::RoundToEvenInt(framesCounted / elapsed);
  const float t = (static_cast<float>(fps) - static_cast<float>(actualMinFrameRate)) /
                  (acceptableFrameRate - static_cast<float>(actualMinFrameRate));
  const int32_t step = KovraBase::MiscMath::RoundToEvenInt(std::clamp(t, 0.0f, 1.0f) * static_cast<float>(settings.qualitySteps));
  if (step != currentQualityStep) UpdateRenderScale(step);
  framesCounted = 0;
  lastRenderScaleUpdateTime = now;
  frameRateTotal += fps;
  frameRateCounts += 1;
}

// An average under the unacceptable rate drops one level; one above the acceptable rate climbs,
// but only from level 0 to 1. Anything else returns without touching the pipeline.
void AdaptiveRenderScale::UpdateQualityLevel() {
  // No interval was closed, so there is no average and the division below would be by zero.
  if (frameRateCounts == 0) return;
  const float average = static_cast<float>(frameRateTotal) / static_cast<float>(frameRateCounts);
  const int32_t levels = static_cast<int32_t>(settings.qualityLevels.size());
  if (average < unacceptableFrameRate && qualityLevel > 0) --qualityLevel;
  else if (average > acceptableFrameRate && qualityLevel == 0 && levels > 1) ++qualityLevel;
  else return;
  engine::log::Info("Quality level {} ({}) after a run averaging {:.1f} fps", qualityLevel,
                    settings.qualityLevels[static_cast<size_t>(qualityLevel)].name, average);
  TakePipeline();
  // A pipeline taken again draws at the step in force, not at a scale of its own.
  UpdateRenderScale(currentQualityStep);
}

void AdaptiveRenderScale::OnDestroy() {
  // Hands the renderer back at full scale instead of leaving the last reduced one in place.
  if (renderPipelineAsset) renderPipelineAsset->SetRenderScale(1.0f);
  renderPipelineAsset = nullptr;
}

AdaptiveRenderScale& CreateAdaptiveRenderScale(engine::Scene& scene, const engine::AssetSet& assets) {
  auto& scale = scene.CreateObject("AdaptiveRenderScale").AddComponent<AdaptiveRenderScale>();
  // Must happen before Begin, which takes the limits and the first step from the settings.
  if (const auto* loaded = assets.Find<RenderScaleSettings>("RenderScaleSettings")) scale.Configure(*loaded);
  return scale;
}

// Also clears the pipeline source, so a later TakePipeline gets null and OnDestroy no longer
// touches the renderer.
void AdaptiveRenderScale::ReleasePipeline() {
  if (renderPipelineAsset) renderPipelineAsset->SetRenderScale(1.0f);
  renderPipelineAsset = nullptr;
  activePipeline = nullptr;
}

// ---- RenderScaleLabel

RenderScaleLabel& RenderScaleLabel::Create(engine::Object& canvasRoot, const engine::Renderer& renderer) {
  engine::Object& o = canvasRoot.GetScene().CreateObject("RenderScale", &canvasRoot);
  auto& rect = o.AddComponent<engine::ui::RectTransform>();
  // Bottom left: the screens keep their counters and buttons at the top.
  rect.SetAnchors(glm::vec2(0.0f), glm::vec2(0.0f));
  rect.pivot = glm::vec2(0.0f);
  rect.offset = glm::vec2(24.0f, 24.0f);
  rect.size = glm::vec2(460.0f, 70.0f);
  auto& text = o.AddComponent<engine::ui::Text>();
  text.fontSize = 48.0f;
  text.align = engine::TextAlign::Left;
  text.colour = glm::vec4(1.0f);
  text.outlineWidth = 3.0f;
  auto& label = o.AddComponent<RenderScaleLabel>();
  // Only the address is kept, so the renderer must outlive the label's updates.
  label.renderer = &renderer;
  label.text_ = &text;
  return label;
}

void RenderScaleLabel::LateUpdate() {
  if (!renderer || !text_) return;
  const float scale = renderer->RenderScale();
  const AdaptiveRenderScale* adaptive = AdaptiveRenderScale::InstanceIfRegistered();
  // -1 stands for no controller; real steps start at 0, so one appearing or going away also counts
  // as a change.
  const int32_t step = adaptive ? adaptive->CurrentQualityStep() : -1;
  // Skips formatting and setting the text while scale and step are as last shown.
  if (scale == shown_ && step == shownStep_) return;
  shown_ = scale;
  shownStep_ = step;
  const glm::ivec2 px = renderer->SceneSize();
  text_->SetText(adaptive ? fmt::format("x{:.2f} {}x{} ({}/{})", scale, px.x, px.y, step, adaptive->settings.qualitySteps)
                          : fmt::format("x{:.2f} {}x{}", scale, px.x, px.y));
}

// The adaptive render scale: keeps the frame rate up on weak phones by drawing the 3D scene at
// a lower resolution when frames come too slowly (the UI stays sharp). During a run the frame
// rate is measured over intervals of real time and mapped to one of qualitySteps + 1 steps,
// each a render scale between the minimum and the maximum; between levels the device's quality
// level moves one notch from the previous run's average. The level mode pauses it while a level
// is built and starts it again three frames later. Settings: assets/render/render_scale.json
// (docs/render.md, "Adaptive render scale").
// May include the engine and the game layers below render/ (docs/layers.md).
// State: one for the process (a Singleton); the step reached in one run carries into the next.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/core/singleton.h"

namespace engine {
class AssetSet;
class ContentErrors;
class Renderer;
}  // namespace engine

// One device quality level: what the renderer does at it.
struct QualityLevel {
  std::string name;
  bool blobShadows = true;
};

struct RenderScaleSettings {
  float updateInterval = 1.0f;  // real seconds of one measuring interval
  int32_t targetFrameRate = 60;
  int32_t minFrameRate = 30;
  float maxRenderScale = 1.0f;  // the top step's scale
  float minRenderScale = 0.5f;  // step 0's scale
  int32_t qualitySteps = 4;     // steps above step 0
  std::vector<QualityLevel> qualityLevels;  // lowest first; at least one
  int32_t startQualityLevel = 0;
};

// Reads assets/render/render_scale.json; false with the problems named by file and field.
bool LoadRenderScaleSettings(const std::filesystem::path& assetsDir, RenderScaleSettings& out,
                             engine::ContentErrors& errors);
void LoadRenderScaleAsset(const std::filesystem::path& assetsDir, engine::AssetSet& assets, engine::ContentErrors& errors);
void RegisterRenderScaleContentCheck();

// Where the scale and the quality level go: the renderer that draws the game.
class RenderPipeline {
 public:
  virtual ~RenderPipeline() = default;
  virtual void SetRenderScale(float scale) = 0;
  virtual float RenderScale() const = 0;
  virtual void ApplyQualityLevel(const QualityLevel& level) = 0;
};

// The engine's renderer as the pipeline.
class RendererPipeline : public RenderPipeline {
 public:
  explicit RendererPipeline(engine::Renderer& renderer) : renderer_(renderer) {}
  void SetRenderScale(float scale) override;
  float RenderScale() const override;
  void ApplyQualityLevel(const QualityLevel& level) override;

 private:
  engine::Renderer& renderer_;
};

class AdaptiveRenderScale : public KovraBase::Singleton<AdaptiveRenderScale> {
 public:
  RenderScaleSettings settings;
  // Takes `s` (no quality levels: one default level) and starts at its quality level.
  void Configure(const RenderScaleSettings& s);
  // The display's refresh rate (0 when it does not say); empty: unknown.
  std::function<int32_t()> refreshRate;
  // The application's frame-rate cap (vsync off); empty: the platform keeps its own.
  std::function<void(int32_t)> setTargetFrameRate;
  // The active pipeline, taken on the first frame and after a quality change; empty or null:
  // none (headless), and the scale is kept as a number only.
  std::function<RenderPipeline*()> activePipeline;

  // Measuring on, the interval and the statistics cleared (the step stays).
  void StartAdaptive();
  // Measuring off; the statistics stay.
  void PauseAdaptive();
  // Moves the device quality level one notch from the average of the intervals counted.
  void UpdateQualityLevel();
  // Sets the step and its scale at once.
  void UpdateRenderScale(int32_t wantedStep);
  bool IsRunning() const { return isRunning; }
  // The pipeline goes (the window's renderer is about to): its scale back to 1, none taken
  // again.
  void ReleasePipeline();

  // The first frame's set-up: the frame-rate targets, the pipeline, the top step. Runs by itself
  // on the first frame; tests call it to begin without a scene frame.
  void Begin();
  // One frame at real time `now` (seconds): counts it and closes the interval when it is due.
  void OnFrame(double now);

  // Render scale of step s.
  float ScaleOfStep(int32_t step) const;
  int32_t CurrentQualityStep() const { return currentQualityStep; }
  float CurrentRenderScale() const { return ScaleOfStep(currentQualityStep); }
  int32_t QualityLevelIndex() const { return qualityLevel; }
  int32_t ActualTargetFrameRate() const { return actualTargetFrameRate; }
  int32_t ActualMinFrameRate() const { return actualMinFrameRate; }
  float AcceptableFrameRate() const { return acceptableFrameRate; }
  float UnacceptableFrameRate() const { return unacceptableFrameRate; }
  int32_t IntervalsCounted() const { return frameRateCounts; }

 protected:
  void OnAwake() override;
  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  void CalculateActualFrameRateTargets();
  void TakePipeline();
  void CloseInterval(double now);

  RenderPipeline* renderPipelineAsset = nullptr;
  int32_t actualTargetFrameRate = 60;
  int32_t actualMinFrameRate = 30;
  int32_t currentQualityStep = 0;
  float acceptableFrameRate = 0.0f;
  float unacceptableFrameRate = 0.0f;
  int32_t framesCounted = 0;
  double lastRenderScaleUpdateTime = 0.0;
  int64_t frameRateTotal = 0;
  int32_t frameRateCounts = 0;
  bool isRunning = false;
  bool begun_ = false;
  bool restartInterval_ = false;
  int32_t qualityLevel = 0;
};

// Makes the AdaptiveRenderScale object of the main scene with the loaded settings (none loaded:
// the defaults, one quality level).
AdaptiveRenderScale& CreateAdaptiveRenderScale(engine::Scene& scene, const engine::AssetSet& assets);

namespace engine::ui {
class Text;
}

// `--show-render-scale`: the scale in force in the screen's bottom-left corner, with the scene's
// size and the step ("x0.75 405x720 (2/4)").
class RenderScaleLabel : public engine::Component {
 public:
  const engine::Renderer* renderer = nullptr;
  // Puts the label on `canvasRoot` (the interface canvas's object).
  static RenderScaleLabel& Create(engine::Object& canvasRoot, const engine::Renderer& renderer);

 protected:
  void LateUpdate() override;

 private:
  engine::ui::Text* text_ = nullptr;
  float shown_ = -1.0f;
  int32_t shownStep_ = -1;
};

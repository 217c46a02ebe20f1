// The adaptive render scale with frame times the test gives: the frame-rate targets from the
// display, the steps from measured intervals (up and down), the quality notch between runs, the
// pause, a return from the background, and the settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/content/content.h"
#include "engine/scene/scene.h"
#include "game/render/adaptive_render_scale.h"

namespace {

struct RecordingPipeline : RenderPipeline {
  float scale = 1.0f;
  std::vector<float> scales;
  std::vector<std::string> levels;
  void SetRenderScale(float s) override {
    scale = s;
    scales.push_back(s);
  }
  float RenderScale() const override { return scale; }
  void ApplyQualityLevel(const QualityLevel& level) override { levels.push_back(level.name); }
};

// The worked example: target 60, minimum 30, four steps, scales 0.5 to 1, two quality levels.
RenderScaleSettings Example() {
  RenderScaleSettings s;
  s.updateInterval = 1.0f;
  s.targetFrameRate = 60;
  s.minFrameRate = 30;
  s.minRenderScale = 0.5f;
  s.maxRenderScale = 1.0f;
  s.qualitySteps = 4;
  s.qualityLevels = {{"low", false}, {"high", true}};
  s.startQualityLevel = 1;
  return s;
}

class AdaptiveScaleTest : public ::testing::Test {
 protected:
  AdaptiveRenderScale& Make(int32_t refresh = 60, RenderScaleSettings s = Example()) {
    // One per process: the last one goes first.
    if (scale) scene.Destroy(&scale->GetObject());
    scene.FlushDestroyed();
    scale = &scene.CreateObject("AdaptiveRenderScale").AddComponent<AdaptiveRenderScale>();
    scale->Configure(s);
    scale->refreshRate = [refresh] { return refresh; };
    scale->setTargetFrameRate = [this](int32_t fps) { targetSet = fps; };
    scale->activePipeline = [this]() -> RenderPipeline* { return &pipeline; };
    scale->Begin();
    return *scale;
  }
  // One interval of `seconds` at `fps` frames a second, from where the clock stands.
  void Play(float fps, double seconds = 1.0) {
    const int frames = static_cast<int>(fps * seconds + 0.5);
    for (int i = 1; i <= frames; ++i) scale->OnFrame(now + seconds * i / frames);
    now += seconds;
  }
  void Start() {
    scale->StartAdaptive();
    now = scene.GetClock().realTime;
  }

  RecordingPipeline pipeline;  // outlives the scene: the scale resets it when destroyed
  engine::Scene scene;
  AdaptiveRenderScale* scale = nullptr;
  int32_t targetSet = 0;
  double now = 0.0;
};

TEST_F(AdaptiveScaleTest, TheTargetsFollowTheDisplaysRefresh) {
  const struct {
    int32_t refresh, target, minimum;
  } cases[] = {{60, 60, 30}, {120, 60, 30}, {90, 90, 30}, {144, 72, 30}, {30, 30, 25}, {0, 60, 30}, {-5, 60, 30}};
  for (const auto& c : cases) {
    AdaptiveRenderScale& a = Make(c.refresh);
    EXPECT_EQ(a.ActualTargetFrameRate(), c.target) << c.refresh << " Hz";
    EXPECT_EQ(a.ActualMinFrameRate(), c.minimum) << c.refresh << " Hz";
    EXPECT_EQ(targetSet, c.target) << "the application runs at the actual target";
  }
  AdaptiveRenderScale& a = Make(60);
  EXPECT_FLOAT_EQ(a.AcceptableFrameRate(), 52.5f);
  EXPECT_FLOAT_EQ(a.UnacceptableFrameRate(), 33.75f);
  EXPECT_EQ(a.CurrentQualityStep(), 4) << "the first frame starts at the top step";
  EXPECT_FLOAT_EQ(pipeline.scale, 1.0f);
  EXPECT_FALSE(a.IsRunning());
}

TEST_F(AdaptiveScaleTest, EachIntervalsFrameRatePicksTheStepDownAndBackUp) {
  Make();
  Start();
  const struct {
    float fps;
    int32_t step;
    float renderScale;
  } intervals[] = {{30, 0, 0.5f}, {41, 2, 0.75f}, {53, 4, 1.0f}, {52, 4, 1.0f}, {12, 0, 0.5f},
                   {36, 1, 0.625f}, {120, 4, 1.0f}};
  for (const auto& i : intervals) {
    Play(i.fps);
    EXPECT_EQ(scale->CurrentQualityStep(), i.step) << i.fps << " fps";
    EXPECT_FLOAT_EQ(pipeline.scale, i.renderScale) << i.fps << " fps";
  }
  EXPECT_EQ(scale->IntervalsCounted(), 7);
}

TEST_F(AdaptiveScaleTest, AStepIsSetOnlyWhenItChangesAndNothingHappensBeforeAnIntervalEnds) {
  Make();
  pipeline.scales.clear();
  Start();
  Play(60, 0.5);  // half an interval
  EXPECT_EQ(scale->IntervalsCounted(), 0);
  Play(60, 0.5);
  Play(60);
  EXPECT_EQ(scale->IntervalsCounted(), 2);
  EXPECT_TRUE(pipeline.scales.empty()) << "the top step stays; the scale is not set again";
  // A frame time of zero never closes an interval nor divides by it.
  for (int i = 0; i < 10; ++i) scale->OnFrame(now);
  EXPECT_EQ(scale->IntervalsCounted(), 2);
}

TEST_F(AdaptiveScaleTest, PausedItMeasuresNothingAndAReturnFromTheBackgroundIsNotAnInterval) {
  Make();
  Start();
  scale->PauseAdaptive();
  Play(10);
  EXPECT_EQ(scale->IntervalsCounted(), 0);
  EXPECT_EQ(scale->CurrentQualityStep(), 4);
  Start();
  Play(60);
  // Ten minutes in the background, then one frame: not a frame rate of 0.
  scene.NotifyApplicationPause(true);
  now += 600.0;
  scene.NotifyApplicationPause(false);
  scale->OnFrame(now);
  Play(60);
  EXPECT_EQ(scale->CurrentQualityStep(), 4);
  EXPECT_EQ(scale->IntervalsCounted(), 2);
}

TEST_F(AdaptiveScaleTest, TheQualityLevelMovesOneNotchFromTheLastRunsAverage) {
  Make();
  EXPECT_EQ(pipeline.levels, std::vector<std::string>{"high"});
  scale->UpdateQualityLevel();  // the first level after start-up: nothing counted yet
  EXPECT_EQ(scale->QualityLevelIndex(), 1);

  Start();
  Play(33);  // the worked example's slow run: 33 < 33.75
  scale->UpdateQualityLevel();
  EXPECT_EQ(scale->QualityLevelIndex(), 0);
  EXPECT_EQ(pipeline.levels.back(), "low");
  EXPECT_FLOAT_EQ(pipeline.scale, scale->CurrentRenderScale()) << "the new level draws at the step in force";

  // The step carries into the next run; a middling run leaves the level; a smooth one raises it.
  Start();
  EXPECT_EQ(scale->CurrentQualityStep(), 1) << "33 fps: (33 - 30) / 22.5 x 4 = 0.53";
  Play(45);
  scale->UpdateQualityLevel();
  EXPECT_EQ(scale->QualityLevelIndex(), 0);
  Start();
  Play(58);
  Play(60);
  scale->UpdateQualityLevel();
  EXPECT_EQ(scale->QualityLevelIndex(), 1);
  // From level 1 a smooth run raises nothing further; a slow one lowers it again.
  Start();
  Play(60);
  scale->UpdateQualityLevel();
  EXPECT_EQ(scale->QualityLevelIndex(), 1);
  Start();
  Play(20);
  Play(30);
  scale->UpdateQualityLevel();
  EXPECT_EQ(scale->QualityLevelIndex(), 0);
}

TEST_F(AdaptiveScaleTest, WithoutAPipelineTheStepIsKeptAsANumberAndDestroyingResetsTheScale) {
  AdaptiveRenderScale& a = Make();
  a.activePipeline = nullptr;
  Start();
  Play(30);
  EXPECT_EQ(a.CurrentQualityStep(), 0);
  EXPECT_FLOAT_EQ(pipeline.scale, 0.5f) << "the pipeline taken on the first frame still gets it";
  scene.Destroy(&a.GetObject());
  scene.FlushDestroyed();
  EXPECT_FLOAT_EQ(pipeline.scale, 1.0f);
}

TEST(RenderScaleSettingsFile, TheGamesFileLoadsAndBrokenOnesAreNamed) {
  engine::ContentErrors errors;
  RenderScaleSettings s;
  const std::filesystem::path assets = std::filesystem::path(BR_SOURCE_DIR) / "assets";
  ASSERT_TRUE(LoadRenderScaleSettings(assets, s, errors)) << errors.Text();
  EXPECT_GE(s.qualityLevels.size(), 1u);
  EXPECT_LE(s.minRenderScale, s.maxRenderScale);

  const struct {
    const char* json;
    const char* says;
  } bad[] = {
      {R"({"updateInterval": 0, "targetFrameRate": 60, "minFrameRate": 30, "maxRenderScale": 1, "minRenderScale": 0.5, "qualitySteps": 4, "qualityLevels": [{"name": "a", "blobShadows": true}], "startQualityLevel": 0})",
       "updateInterval"},
      {R"({"updateInterval": 1, "targetFrameRate": 60, "minFrameRate": 30, "maxRenderScale": 1, "minRenderScale": 0.5, "qualitySteps": 0, "qualityLevels": [{"name": "a", "blobShadows": true}], "startQualityLevel": 0})",
       "qualitySteps"},
      {R"({"updateInterval": 1, "targetFrameRate": 60, "minFrameRate": 30, "maxRenderScale": 0.5, "minRenderScale": 0.9, "qualitySteps": 4, "qualityLevels": [{"name": "a", "blobShadows": true}], "startQualityLevel": 0})",
       "minRenderScale"},
      {R"({"updateInterval": 1, "targetFrameRate": 60, "minFrameRate": 30, "maxRenderScale": 1, "minRenderScale": 0.5, "qualitySteps": 4, "qualityLevels": [], "startQualityLevel": 0})",
       "qualityLevels"},
      {R"({"updateInterval": 1, "targetFrameRate": 60, "minFrameRate": 30, "maxRenderScale": 1, "minRenderScale": 0.5, "qualitySteps": 4, "qualityLevels": [{"name": "a", "blobShadows": true}], "startQualityLevel": 3})",
       "startQualityLevel"},
  };
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "br_render_scale_test";
  std::filesystem::create_directories(dir / "render");
  for (const auto& b : bad) {
    {
      std::FILE* f = std::fopen((dir / "render" / "render_scale.json").c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fputs(b.json, f);
      std::fclose(f);
    }
    engine::ContentErrors e;
    RenderScaleSettings out;
    EXPECT_FALSE(LoadRenderScaleSettings(dir, out, e)) << b.says;
    EXPECT_NE(e.Text().find(b.says), std::string::npos) << e.Text();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

// The stock board of an investment stop: it drops in beside the track, draws the picked
// company's share price as a live line graph that wanders and comes to rest at the stock's
// result (drawn at random from the company's range when the graph starts), shows the running
// change, marks the result, flies away and publishes the result on the stock-completed value.
// Also the floating percentage over the player (PlayerInvestFeedback) and the board templates.
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: a board per investment segment, made with it; its graph line lives from generation to
// the end of its one play.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/lines/line.h"
#include "engine/render/renderable.h"
#include "engine/scene/entity.h"
#include "engine/spline/spline_tracer.h"
#include "engine/tween/tween.h"
#include "game/core/ui_manager.h"
#include "game/core/values.h"
#include "game/level/track_objects.h"

namespace engine {
class Renderer;
class Routine;
}  // namespace engine
struct Variables;

// The result marker at the graph's end; kept hidden.
class BoardResult : public engine::Component {};

// One play as the run's trace tells it.
struct StockPlay {
  const StockData* stock = nullptr;
  float duration = 0.0f;  // seconds the graph took to draw
  float result = 0.0f;    // percent
};
// The board calls its trace hook right before it publishes the result and right after (the
// player has applied it by then).
enum class StockPlayStep : uint8_t { Publishing, Published };

// What every board is wired to.
struct BoardWiring {
  const Variables* variables = nullptr;
  StockResultValue* stockCompleted = nullptr;
  // The level number the graph's duration is read at (the save manager's current level).
  std::function<int32_t()> levelNumber;
};

class Board : public BoardBase {
 public:
  // The name of the graph line while it exists.
  static constexpr const char* kLineName = "LineGraph";

  engine::Ref<engine::SplinePositioner> positioner;
  engine::Ref<engine::TextRenderer3D> companyName, changeText;
  engine::Ref<engine::MeshRenderer> arrow;  // the up / down sign beside the change
  engine::Ref<engine::Object> graphHat;     // the graph's frame
  engine::Ref<BoardResult> result;
  engine::Ref<engine::Object> lookAt;
  BoardWiring wiring;
  // The run's trace (null when nobody listens).
  std::function<void(const StockPlay&, StockPlayStep)> onStock;

  const StockData* stock = nullptr;
  float stockResult = 0.0f;
  std::vector<glm::vec3> graphPoints;  // in graphHat space
  std::vector<float> graphValues;      // percent, one per point

  void StartStockGraph(const StockData* stockData) override;
  // The look-at point of the board at rest (also while it drops in or flies away).
  glm::vec3 LookAt() const override;
  // Draws the part of the graph for progress t (0 < t <= 1): the points so far and a tip
  // sliding towards the next one; colours the line and the arrow by the tip's value.
  void UpdateGraph(float t);
  void UpdateChange(float value);
  void OnBoardInComplete();
  void OnGraphComplete();
  void OnBoardOutComplete();

  engine::Line* Graph() const { return graph_.Get(); }
  bool Played() const { return phase_ != Phase::Hidden; }
  bool Completed() const { return phase_ == Phase::Done; }
  float GraphDuration() const { return duration_; }

 private:
  enum class Phase : uint8_t { Hidden, DroppingIn, Generating, Drawing, Complete, RisingOut, Done };
  void Generate();
  void CreateLine();
  void SetLift(float y);
  engine::Routine GraphRoutine();
  engine::Routine BlinkCapRoutine();
  engine::Routine RiseOutRoutine();

  Phase phase_ = Phase::Hidden;
  float duration_ = 0.0f;
  engine::Ref<engine::Line> graph_;
  std::vector<glm::vec3> drawn_;  // the points of the current draw (kept to draw without allocating)
};

// One jittered stretch of the graph: `count` values from `start` to `end` (both exact), every
// inner one off the straight line by 5 to 25 points either way (shared-generator draws).
std::vector<float> CreateGraphValues(float start, float end, int count);
// The whole graph of `count` points ending at `result`: from 0 through random waypoints in
// [-70, 100] at random intervals, the last stretch heading for the result.
std::vector<float> GenerateGraphValues(int count, float result);

// The board's change: "+" above 0, else "-", a space, the rounded size and "%": "+ 25%", "- 3%".
std::string BoardChangeText(float value);
// Over the player: "+" from 0 up, else "-", the rounded size and "%": "+25%", "+0%", "-3%".
std::string InvestFeedbackText(float result);

// The floating percentage over the player when a stock (or tax) changes the wealth.
class PlayerInvestFeedback : public engine::Component {
 public:
  engine::Ref<engine::TextRenderer3D> win, loose;
  // Shows the signed percentage: the win text rising in green above 0, else the loose one in red.
  void Play(float result);

 private:
  engine::Tween rise_;
};

// Shown by the board once it has flown away; hides itself through the panel manager after
// kShowSeconds. Its look is its layout (assets/ui/layouts/invest_overlay.json).
class InvestOverlay : public KovraBase::BasePanel {
 public:
  static constexpr const char* kLayout = "invest_overlay";
  static constexpr float kShowSeconds = 3.2f;
  void Show() override;
  void Init() {}

 private:
  engine::Routine HideLater();
};

// Registers the board templates the tuning names ("BoardBright", and "BoardDefault", which the
// game does not read) with what every board is wired to. Register before levels are built.
void RegisterBoardRecipes(BoardWiring wiring);
// Adds the feedback texts to a player's root (the player template calls it).
PlayerInvestFeedback& AddPlayerInvestFeedback(engine::Object& playerRoot);
// The graph line's end cap "arrow": at the back end only, offsets 0, scales 1 and 3, with the
// tuning's line texture and then its arrow texture. Defined unless a cap of that name exists.
void DefineGraphArrowCap(const Variables& variables);
// The cap's two images, drawn in code under the tuning's names: the line's band with soft
// edges and the arrow head.
void RegisterBoardImages(engine::Renderer& renderer, const Variables& variables);

/*
 * Turns the current level into a strip of five dots: which are filled, which numbers they show and
 * where the marker sits. The positions and fills derive from DoneInBlock and FirstOfBlock, with
 * the level read afresh from the save manager at each step. Awake must run before Show, because
 * the lists it fills are then indexed up to kBlock without a size check.
 */
#include "game/meta/world_overlay.h"

#include <fmt/format.h>

#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/progress/save_game_manager.h"

namespace {
constexpr const char* kStripStates[WorldOverlay::kBlock] = {"ui_worldProgress_empty", "ui_worldProgress_A", "ui_worldProgress_B",
                                                            "ui_worldProgress_C", "ui_worldProgress_D"};
const glm::vec4 kDotDone{0.18f, 0.77f, 0.71f, 1.0f};
const glm::vec4 kDotAhead{1.0f, 1.0f, 1.0f, 0.85f};
constexpr float kPopScale = 1.3f;
constexpr float kPopSeconds = 0.35f;

// Gives 0 to 4, never 5: at level 8, 7 levels are done and 7 % 5 = 2, while at level 6 the count
// is back to 0. That keeps it a valid index into kStripStates.
int DoneInBlock(int32_t level) {
  const int32_t done = level - 1;
  return done <= 0 ? 0 : done % WorldOverlay::kBlock;
}
}  // namespace

std::string WorldOverlay::StateFor(int32_t level) { return kStripStates[DoneInBlock(level)]; }

// Level 8 gives 5 * (7 / 5) + 1 = 6, so its block is 6 to 10. Levels below 1 count as the first
// block.
int32_t WorldOverlay::FirstOfBlock(int32_t level) {
  const int32_t done = std::max(level - 1, 0);
  return kBlock * (done / kBlock) + 1;
}

// Centred on the third dot: level 6 gives -170, level 8 gives 0 and level 10 gives 170.
float WorldOverlay::IndicatorX(int32_t level) {
  return static_cast<float>(level - FirstOfBlock(level)) * kDotSpacing - 2.0f * kDotSpacing;
}

void WorldOverlay::Awake() {
  for (int i = 0; i < kBlock; ++i) {
    dots_.push_back(Element<engine::ui::Image>(fmt::format("Strip/Dot{}", i)));
    levelNumbers.push_back(Element<engine::ui::Text>(fmt::format("Strip/Dot{}/Number", i)));
  }
  progressIndicator = Element<engine::ui::RectTransform>("Strip/Indicator");
}

int32_t WorldOverlay::Level() const {
  const SaveGameManager* save = SaveGameManager::InstanceIfRegistered();
  return save ? save->CurrentLevel() : 1;
}

// The colours follow the saved level, not the state passed in, so the caller must derive both from
// the same level.
void WorldOverlay::PlayState(const std::string& state) {
  state_ = state;
  const int done = DoneInBlock(Level());
  for (int i = 0; i < kBlock; ++i)
    if (engine::ui::Image* d = dots_[static_cast<size_t>(i)]) d->colour = i < done ? kDotDone : kDotAhead;
}

void WorldOverlay::Show() {
  BasePanel::Show();
  const int32_t level = Level();
  PlayState(StateFor(level));
  const int32_t first = FirstOfBlock(level);
  for (int i = 0; i < kBlock; ++i)
    if (engine::ui::Text* t = levelNumbers[static_cast<size_t>(i)]) t->SetText(fmt::format("{}", first + i));
  PositionIndicator();
}

void WorldOverlay::PositionIndicator() {
  if (progressIndicator) progressIndicator->offset.x = IndicatorX(Level());
}

void WorldOverlay::SetProgressIndicatorActive(bool active) {
  if (progressIndicator) progressIndicator->GetObject().SetActive(active);
  if (active) PositionIndicator();
}

void WorldOverlay::LevelCompleted() {
  trigger_ = "complete";
  // The level just played is the dot under the marker: it fills and pops.
  const size_t at = static_cast<size_t>(Level() - FirstOfBlock(Level()));
  // A level below 1 makes the index wrap to a huge number, which this bound also turns into no
  // dot.
  engine::ui::Image* dot = at < dots_.size() ? dots_[at] : nullptr;
  if (!dot) return;
  dot->colour = kDotDone;
  auto* rect = dot->GetObject().GetComponent<engine::ui::RectTransform>();
  pop_.Kill();
  // OutBack overshoots its target, so the scale dips slightly below 1 before it settles there.
  pop_ = GetScene().Tweens().Float(*this, kPopScale, 1.0f, kPopSeconds, [rect](float s) {
    if (rect) rect->scale = glm::vec2(s);
  });
  pop_.SetEase(engine::Ease::OutBack);
}

std::string WorldOverlay::NumberText(int i) const {
  const engine::ui::Text* t = i >= 0 && i < kBlock ? levelNumbers[static_cast<size_t>(i)] : nullptr;
  return t ? t->text : std::string();
}

float WorldOverlay::IndicatorLocalX() const { return progressIndicator ? progressIndicator->offset.x : 0.0f; }
bool WorldOverlay::IndicatorShown() const { return progressIndicator && progressIndicator->GetObject().ActiveInHierarchy(); }

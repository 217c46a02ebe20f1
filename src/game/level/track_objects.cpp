/*
 * Holds what track objects do when the runner reaches them, and how an investment segment runs its
 * gate and board. Anything that depends on the save, the analytics or the level number goes
 * through the callbacks in one shared TrackWiring. SegmentInvest finds its gate and creates a
 * hidden board in Awake, then gives the gate its stocks in Start. When the gate is triggered it
 * picks a side and asks its parent segment to show the board for that stock.
 */
#include "game/level/track_objects.h"

#include <utility>

#include "engine/audio/audio.h"
#include "engine/log/log.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/spline/spline_tracer.h"
#include "game/core/misc_math.h"
#include "game/core/variables.h"
#include "game/core/vibration_manager.h"
#include "game/level/segment.h"

namespace {
TrackWiring& Wiring() {
  static TrackWiring wiring;
  return wiring;
}
void PlaySfx(const std::string& name) {
  if (!name.empty()) engine::AudioService::Instance().Play(name);
}
}  // namespace

// Replaces the whole set. Callbacks may be left empty, as the code here tests each one before
// calling it.
void SetTrackWiring(TrackWiring wiring) { Wiring() = std::move(wiring); }
const TrackWiring& CurrentTrackWiring() { return Wiring(); }

void Pickup::PlayAndRemove() {
  PlaySfx(pickupSfx);
  GetScene().Destroy(&GetObject());
  // Still reads this object after Destroy, which relies on destruction waiting for the frame end.
  // A value of 1 gives the light impact, 2 or more the medium one.
  VibrationManager::Haptic(Value() > 1 ? HapticKind::MediumImpact : HapticKind::LightImpact);
}

void Key::Start() {
  const TrackWiring& w = Wiring();
  // At most three keys held, none in the first levels: the save says whether one more fits.
  if (w.canCollectKeys && !w.canCollectKeys()) GetScene().Destroy(&GetObject());
}

void Key::OnPickUp(engine::Object&) {
  PlaySfx(pickupSfx);
  if (const TrackWiring& w = Wiring(); w.keyCollected) w.keyCollected();
  GetScene().Destroy(&GetObject());
  VibrationManager::Haptic(HapticKind::MediumImpact);
}

void Checkpoint::OnTriggered() {
  PlaySfx(triggerSfx);
  VibrationManager::Haptic(HapticKind::MediumImpact);
}

void CrashCheckpoint::Triggered() {
  PlaySfx(triggerSfx);
  VibrationManager::Haptic(HapticKind::MediumImpact);
}

const StockData* Gate::OnTriggered(float x) {
  // The middle, x = 0, counts as left.
  GatePart* picked = x <= 0.0f ? leftPart.Get() : rightPart.Get();
  const StockData* stock = picked ? picked->Stock() : nullptr;
  engine::Object* parent = GetObject().Parent();
  // The segment is looked for on the direct parent only, so a gate nested deeper would show no
  // board. The stock passed on may be null.
  if (SegmentInvest* invest = parent ? parent->GetComponent<SegmentInvest>() : nullptr) invest->ShowBoard(stock);
  // Switched off, not destroyed, so SegmentInvest can still ask for the gate's position and
  // rotation.
  GetObject().SetActive(false);
  const TrackWiring& w = Wiring();
  if (w.designEvent && stock)
    w.designEvent("GatePicked:" + stock->company + ":" + std::to_string(w.levelNumber ? w.levelNumber() : 0));
  VibrationManager::Haptic(HapticKind::MediumImpact);
  return stock;
}

void GatePart::SetData(const StockData* data, bool isGood) {
  data_ = data;
  isGood_ = isGood;
  if (!data) return;
  if (engine::Object* l = logo.Get()) BuildLogo(*l, data->logoSpec, 1.6f);
  if (engine::MeshRenderer* b = background.Get())
    b->material.color = KovraBase::ColorExtensions::MixWithAlpha(data->backColor, b->material.color);
  ApplyMaterials(isGood);
}

void GatePart::ApplyMaterials(bool) {
  // Both poles get the neutral material whichever side is good, so they do not show the answer.
  if (engine::MeshRenderer* p = poleLeft.Get()) p->material = poleNeutral;
  if (engine::MeshRenderer* p = poleRight.Get()) p->material = poleNeutral;
}

void Gate::Init(const StockData* leftStock, const StockData* rightStock) {
  // Compares the upper ends of the two ranges: with maxima of 40 and 10 the left is good. On a tie
  // the right one is.
  const bool isGood = !leftStock || !rightStock || leftStock->percentChange.max > rightStock->percentChange.max;
  if (leftStock)
    if (GatePart* p = leftPart.Get()) p->SetData(leftStock, isGood);
  if (rightStock)
    if (GatePart* p = rightPart.Get()) p->SetData(rightStock, !isGood);
}

void SegmentInvest::SetStocks(const StockData* leftStock, const StockData* rightStock) {
  // Stored as well as applied, so stocks set before the gate is known still reach it in Start.
  left = leftStock;
  right = rightStock;
  if (Gate* g = gate.Get()) g->Init(left, right);
}

glm::vec3 SegmentInvest::GatePosition() const {
  const Gate* g = gate.Get();
  return g ? g->GetObject().Position() : GetObject().Position();
}

glm::quat SegmentInvest::GateRotation() const {
  const Gate* g = gate.Get();
  return g ? g->GetObject().Rotation() : GetObject().Rotation();
}

glm::vec3 SegmentInvest::BoardLookAt() const {
  if (engine::Object* b = board.Get()) {
    // A playing board names its own point to look at; a plain one uses its "LookAt" child, then
    // its own position. Without a board the gate serves.
    if (const BoardBase* played = b->GetComponent<BoardBase>()) return played->LookAt();
    if (engine::Object* look = b->FindDeep("LookAt")) return look->Position();
    return b->Position();
  }
  return GatePosition();
}

void SegmentInvest::ShowBoard(const StockData* stock) {
  engine::Object* b = board.Get();
  if (!b) {
    engine::log::Warning("Investment segment '{}' has no board to show", GetObject().Name());
    return;
  }
  // Activated before the graph starts, since Awake leaves the board inactive.
  b->SetActive(true);
  if (BoardBase* played = b->GetComponent<BoardBase>()) played->StartStockGraph(stock);
}

void SegmentInvest::Awake() {
  engine::Object& root = GetObject();
  gate = engine::Ref<Gate>(root.GetComponentInChildren<Gate>(true));
  if (!gate.Get()) engine::log::Error("Investment segment '{}' has no stock gate", root.Name());
  engine::Scene& scene = GetScene();
  engine::Object* b = nullptr;
  if (variables && variables->board.brightTemplate.HasRecipe())
    b = variables->board.brightTemplate.Instantiate(scene, &root, root.Position(), root.Rotation());
  // Settled before the fallback below, so it is true only for a board made from the template, not
  // for the plain anchor.
  boardPlays_ = b != nullptr;
  if (!b) b = scene.Instantiate("BoardAnchor", &root, root.Position(), root.Rotation());
  if (!b) return;
  board = engine::Ref<engine::Object>(b);
  const Segment* seg = root.GetComponent<Segment>();
  if (auto* pos = b->GetComponent<engine::SplineTracer>(); pos && seg && seg->Spline()) {
    // Moves the board from the segment's origin to its fixed distance along the track; the path
    // must be set before the distance means anything.
    pos->SetPath(seg->Spline());
    pos->SetDistance(kBoardDistance);
  }
  b->SetActive(false);
}

void SegmentInvest::Start() {
  if (Gate* g = gate.Get()) g->Init(left, right);
}

glm::vec3 GoalFloor::FloorPosition() const {
  const engine::Object* b = baseTransform.Get();
  return b ? b->Position() : GetObject().Position();
}

void SegmentGoal::Awake() {
  engine::Object* spawn = levelWinSpawn.Get();
  // Both come from SegmentRecipe: the spawn is the placed "LevelWinSpawn" object, the template the
  // set chosen by the win-vehicle index. A goal lacking either simply has no level-win object.
  if (!spawn || levelWinTemplate.Empty()) return;
  if (!levelWinTemplate.HasRecipe()) return;  // the level-win sets come with the goal climb
  if (engine::Object* w = levelWinTemplate.Instantiate(GetScene(), &GetObject(), spawn->Position(), spawn->Rotation()))
    levelWin = engine::Ref<engine::Object>(w);
}

#include "game/run/autopilot.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/content/content.h"
#include "engine/input/touch_input.h"
#include "engine/physics/physics.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/spline/spline_tracer.h"
#include "game/core/layers.h"
#include "game/core/variables.h"
#include "game/level/level.h"
#include "game/run/bonus_goal.h"
#include "game/run/player.h"
#include "game/run/track_objects.h"

namespace {

constexpr size_t kThings = static_cast<size_t>(TrackThing::Count);
// Names of the things in the tuning's "weights" (StockGate has its own gateWeight).
constexpr const char* kThingNames[kThings] = {"money",    "multiplier", "moneyBag", "key",       "jumpPad",
                                              "slotMachine", "negative", "redFloor", "wall",    "enemy",
                                              "surfboard", "tax",        "stockGate"};
// Samples of a walking enemy's own path when its reach is measured.
constexpr int kWalkSamples = 16;
// Taps on screens use their own finger, as the input script's do; finger 0 steers.
constexpr int kScreenTapFinger = 1;
constexpr float kFallbackFrameTime = 1.0f / 60.0f;
// Slices of long boxes: about a unit long, and never so many that a huge box costs much.
constexpr float kSliceLength = 1.0f;
constexpr int kMaxSlices = 400;

// --- Tuning --------------------------------------------------------------------------------

SkillRange ReadSkillRange(engine::ContentReader& r, std::string_view key, engine::NumberRule rule) {
  SkillRange range;
  r.Child(key, [&](engine::ContentReader& c) {
    range.best = c.Float("best", rule);
    range.worst = c.Float("worst", rule);
  });
  return range;
}

// A tap of a sharp player is never later or looser than a beginner's: the skill would play
// backwards.
SkillRange ReadTapSkillRange(engine::ContentReader& r, std::string_view key) {
  const SkillRange range = ReadSkillRange(r, key, engine::Between(0.0, 5.0));
  if (range.best > range.worst)
    r.Error(key, fmt::format("expected \"best\" (skill 1) no greater than \"worst\" (skill 0), got {} and {}",
                             range.best, range.worst));
  return range;
}

void ReadMeterTap(engine::ContentReader& r, MeterTapTuning& t) {
  t.reactionDelay = ReadTapSkillRange(r, "reactionDelay");
  t.timingError = ReadTapSkillRange(r, "timingError");
}

void ReadTuning(engine::ContentReader& r, AutopilotTuning& t) {
  using engine::Between;
  using engine::Positive;
  t.lookAhead = ReadSkillRange(r, "lookAhead", Between(1.0, 500.0));
  t.step = r.Float("step", Between(0.1, 10.0));
  t.lanes = r.Int("lanes", Between(3, 41));
  t.avoidMargin = r.Float("avoidMargin", engine::NonNegative);
  t.takeMargin = r.Float("takeMargin", engine::NonNegative);
  t.planSpeedShare = r.Float("planSpeedShare", Between(0.05, 1.0));
  t.moveCost = r.Float("moveCost", engine::NonNegative);
  t.lateMoveCost = r.Float("lateMoveCost", engine::NonNegative);
  t.distanceFalloff = r.Float("distanceFalloff", Between(0.0, 1.0));
  t.gateWeight = r.Float("gateWeight", engine::NonNegative);
  r.Child("weights", [&](engine::ContentReader& w) {
    for (size_t i = 0; i + 1 < kThings; ++i) t.weights[i] = w.Float(kThingNames[i]);
  });
  t.fingerSpeed = ReadSkillRange(r, "fingerSpeed", Positive);
  t.reactionDelay = ReadSkillRange(r, "reactionDelay", Between(0.0, 5.0));
  t.aimNoise = ReadSkillRange(r, "aimNoise", engine::NonNegative);
  t.aimNoiseTime = r.Float("aimNoiseTime", Positive);
  t.betterGateChance = ReadSkillRange(r, "betterGateChance", Between(0.0, 1.0));
  t.tapInterval = r.Float("tapInterval", Positive);
  r.Child("meterTap", [&](engine::ContentReader& m) { ReadMeterTap(m, t.meterTap); });
}

std::filesystem::path TuningPath(const std::filesystem::path& assetsDir) {
  return assetsDir / "tuning" / "autopilot.json";
}

void CheckAutopilot(const std::filesystem::path& assetsDir, engine::ContentErrors& errors) {
  AutopilotTuning t;
  LoadAutopilotTuning(assetsDir, t, errors);
}

BR_CONTENT_CHECK("autopilot", CheckAutopilot);

// --- Track map -----------------------------------------------------------------------------

}  // namespace

namespace {
float SlotMachineMeanPrize(const ObstacleSlotMachine& slot) {
  if (slot.possibleValues.empty()) return 0.0f;
  float sum = 0.0f;
  for (int32_t v : slot.possibleValues) sum += static_cast<float>(v);
  return sum / static_cast<float>(slot.possibleValues.size());
}
}  // namespace

std::optional<TrackThing> ClassifyTrackThing(const engine::Collider& c, float& value) {
  const engine::Object& o = c.GetObject();
  value = 1.0f;
  switch (o.Layer()) {
    case Layers::MoneyTrigger:
      if (const Pickup* p = o.GetComponent<Pickup>()) value = static_cast<float>(p->Value());
      return TrackThing::Money;
    case Layers::MultiplierTrigger: return TrackThing::Multiplier;
    case Layers::MoneyBagTrigger: return TrackThing::MoneyBag;
    case Layers::KeyTrigger: return TrackThing::Key;
    case Layers::JumpPadTrigger: return TrackThing::JumpPad;
    case Layers::NegativeTrigger: return TrackThing::Negative;
    case Layers::RedFloor: return TrackThing::RedFloor;
    case Layers::WallTrigger: return TrackThing::Wall;
    case Layers::EnemyTrigger: return TrackThing::Enemy;
    case Layers::TaxTrigger: return TrackThing::Tax;
    case Layers::GateTrigger: return TrackThing::StockGate;
    case Layers::PickupRvTrigger:  // shown only in builds that show it; it pays after a video
      if (const Pickup* p = o.GetComponent<Pickup>()) value = static_cast<float>(p->Value());
      return TrackThing::Money;
    case Layers::ObstacleTrigger:
      // Obstacles weigh by what they are worth: a board by the notes it costs, a slot machine by
      // its mean prize (a machine that loses on average is one to steer round).
      if (const auto* board = o.GetComponentInParent<ObstacleSurfboard>()) {
        value = std::max(1.0f, static_cast<float>(-board->value));
        return TrackThing::Surfboard;
      }
      if (const auto* slot = o.GetComponentInParent<ObstacleSlotMachine>()) {
        value = SlotMachineMeanPrize(*slot);
        return TrackThing::SlotMachine;
      }
      return std::nullopt;
    default: return std::nullopt;
  }
}

namespace {

// World bounds a thing may cover: a walker's whole walk, else its collider.
engine::Bounds ReachOf(const engine::Collider& c, bool& walks) {
  engine::Bounds b = c.GetBounds();
  const engine::SplineFollower* walker = c.GetObject().GetComponentInParent<engine::SplineFollower>();
  walks = walker && walker->Path();
  if (!walks) return b;
  const glm::vec3 half = b.Extents();
  const glm::vec3 offset = b.Center() - walker->GetObject().Position();
  engine::Bounds reach{glm::vec3(1e30f), glm::vec3(-1e30f)};
  for (int i = 0; i <= kWalkSamples; ++i) {
    const glm::vec3 p = walker->Path()->EvaluatePosition(static_cast<double>(i) / kWalkSamples) + offset;
    reach.min = glm::min(reach.min, p - half);
    reach.max = glm::max(reach.max, p + half);
  }
  return reach;
}

float ExtentAlong(const glm::vec3& half, const glm::vec3& axis) {
  return std::fabs(half.x * axis.x) + std::fabs(half.y * axis.y) + std::fabs(half.z * axis.z);
}

// A thing at a world centre with world half extents, in the path's space.
TrackMap::Item Placed(const engine::SplinePath& path, TrackMap::Item item, const glm::vec3& centre, const glm::vec3& half) {
  const double percent = path.Project(centre);
  const engine::SplineSample s = path.Evaluate(percent);
  const float along = path.CalculateLength(0.0, percent);
  const float side = glm::dot(centre - s.position, s.right);
  const float halfLength = ExtentAlong(half, s.forward);
  const float halfWidth = ExtentAlong(half, s.right);
  item.from = along - halfLength;
  item.to = along + halfLength;
  item.left = side - halfWidth;
  item.right = side + halfWidth;
  return item;
}

// A walker's reach covers its whole walk; where it is when the player gets there is foreseen
// each frame from its follower.
void MarkWalker(TrackMap::Item& item, const engine::SplinePath& path, const engine::Collider& volume) {
  engine::SplineFollower* walker = volume.GetObject().GetComponentInParent<engine::SplineFollower>();
  const engine::Bounds b = volume.GetBounds();
  item.walker = engine::Ref<engine::SplineFollower>(walker);
  item.offset = b.Center() - walker->GetObject().Position();
  item.half = b.Extents();
  const engine::SplineSample s = path.Evaluate(path.PercentAtDistance(0.5f * (item.from + item.to)));
  item.origin = s.position;
  item.across = s.right;
}

// Where a follower will be `seconds` from now, as a distance along its path.
float ForeseenDistance(const engine::SplineFollower& f, float seconds) {
  const engine::SplinePath* p = f.Path();
  const float length = p ? p->Length() : 0.0f;
  const float d = f.DistanceFromStart();
  if (!f.following || length <= 0.0f) return d;
  const float speed = f.followSpeed * static_cast<float>(f.direction);
  switch (f.wrap) {
    case engine::FollowWrap::Loop: return std::fmod(std::fmod(d + speed * seconds, length) + length, length);
    case engine::FollowWrap::PingPong: {
      // Unfolded onto a loop of twice the length: forward on the first half, back on the second.
      const float cycle = 2.0f * length;
      const float at = speed >= 0.0f ? d : cycle - d;
      const float u = std::fmod(std::fmod(at + std::fabs(speed) * seconds, cycle) + cycle, cycle);
      return u <= length ? u : cycle - u;
    }
    case engine::FollowWrap::Stop: return std::clamp(d + speed * seconds, 0.0f, length);
  }
  return d;
}

// A long box (a red floor, a wall) stays straight while the path under it may bend: it is
// placed in slices about a unit long along its longer side, each projected on its own.
void AddBoxSlices(TrackMap::Track& track, const TrackMap::Item& item, const engine::BoxCollider& box) {
  const engine::Object& o = box.GetObject();
  const glm::mat3 m(o.LocalToWorld());
  const int axis = glm::length(m[0] * box.size.x) >= glm::length(m[2] * box.size.z) ? 0 : 2;
  const float worldLength = glm::length(m[axis] * box.size[axis]);
  const int slices = std::clamp(static_cast<int>(std::ceil(worldLength / kSliceLength)), 1, kMaxSlices);
  glm::vec3 sliceSize = box.size;
  sliceSize[axis] /= static_cast<float>(slices);
  const glm::vec3 half = 0.5f * (glm::abs(m[0]) * sliceSize.x + glm::abs(m[1]) * sliceSize.y + glm::abs(m[2]) * sliceSize.z);
  for (int i = 0; i < slices; ++i) {
    glm::vec3 local = box.center;
    local[axis] += -0.5f * box.size[axis] + (static_cast<float>(i) + 0.5f) * sliceSize[axis];
    track.items.push_back(Placed(*track.path, item, o.TransformPoint(local), half));
  }
}

}  // namespace

const char* ToString(TrackThing thing) {
  const size_t i = static_cast<size_t>(thing);
  return i < kThings ? kThingNames[i] : "?";
}

bool LoadAutopilotTuning(const std::filesystem::path& assetsDir, AutopilotTuning& out, engine::ContentErrors& errors) {
  const std::filesystem::path path = TuningPath(assetsDir);
  AutopilotTuning loaded;
  if (!engine::ReadContentFile(path, engine::ContentDisplayName(assetsDir, path), errors,
                               [&](engine::ContentReader& r) { ReadTuning(r, loaded); }))
    return false;
  out = loaded;
  return true;
}

void RegisterAutopilotContentCheck() { engine::ContentChecks::Register("autopilot", CheckAutopilot); }

void TrackMap::Build(const LevelBase& level) {
  level_ = engine::Ref<LevelBase>(const_cast<LevelBase*>(&level));
  tracks_.clear();
  for (Segment* seg : level.Segments()) {
    const engine::SplinePath* path = seg->Spline();
    if (!path) continue;
    Track track;
    track.path = path;
    track.length = path->Length();
    for (engine::Collider* c : seg->GetObject().GetComponentsInChildren<engine::Collider>()) {
      Item item;
      const std::optional<TrackThing> thing = c->isTrigger ? ClassifyTrackThing(*c, item.value) : std::nullopt;
      if (!thing) continue;
      item.thing = *thing;
      bool walks = false;
      const engine::Bounds reach = ReachOf(*c, walks);
      item.area = walks || item.thing == TrackThing::RedFloor || item.thing == TrackThing::Wall;
      if (item.thing == TrackThing::Tax)
        if (const TaxGate* tax = c->GetObject().Parent() ? c->GetObject().Parent()->GetComponent<TaxGate>() : nullptr)
          item.percent = tax->Tax();
      if (item.thing == TrackThing::JumpPad)
        if (const JumpPad* pad = c->GetObject().GetComponentInParent<JumpPad>()) item.jump = pad->JumpDistance();
      if (item.thing == TrackThing::SlotMachine)
        if (const auto* slot = c->GetObject().GetComponentInParent<ObstacleSlotMachine>(); slot && !slot->possibleValues.empty())
          item.worst = static_cast<float>(-std::min(0, *std::min_element(slot->possibleValues.begin(), slot->possibleValues.end())));
      if (item.thing == TrackThing::StockGate)
        if (const Gate* g = c->GetObject().Parent() ? c->GetObject().Parent()->GetComponent<Gate>() : nullptr)
          item.gateLeft = g->leftPart.Get();
      if (const auto* box = dynamic_cast<const engine::BoxCollider*>(c); box && item.area && !walks)
        AddBoxSlices(track, item, *box);
      else
        track.items.push_back(Placed(*path, item, reach.Center(), reach.Extents()));
      if (walks) MarkWalker(track.items.back(), *path, *c);
    }
    std::stable_sort(track.items.begin(), track.items.end(), [](const Item& a, const Item& b) { return a.from < b.from; });
    tracks_.push_back(std::move(track));
  }
}

const LevelBase* TrackMap::Level() const { return level_.Get(); }

int TrackMap::IndexOf(const engine::SplinePath* path) const {
  for (size_t i = 0; i < tracks_.size(); ++i)
    if (tracks_[i].path == path) return static_cast<int>(i);
  return -1;
}

// --- Autopilot -----------------------------------------------------------------------------

Autopilot::Autopilot(const AutopilotTuning& tuning, float skill, int32_t seed)
    : tuning_(tuning), skill_(std::clamp(skill, 0.0f, 1.0f)), rng_(seed) {}

void Autopilot::Drive(Player& player, engine::TouchInput& touch, double t) {
  const double dt = t - lastT_;
  lastT_ = t;
  if (TapScreen(touch, t)) return;
  switch (player.State()) {
    case GameState::Start:
      // A press that the screens took (an ad over the hub) started nothing: lift and press again.
      if (finger_.IsDown()) finger_.Release(touch);
      else if (player.InputAllowed()) finger_.Press(touch);
      return;
    case GameState::Ingame:
      if (!finger_.IsDown()) finger_.Press(touch);
      else Steer(player, touch, t, dt);
      return;
    case GameState::Revived:
      // The next press resumes the run: lift the finger that was down at the death first.
      if (finger_.IsDown()) finger_.Release(touch);
      else finger_.Press(touch);
      return;
    default:
      if (finger_.IsDown()) finger_.Release(touch);
      else TapBonusGoal(player, touch);
      return;
  }
}

void Autopilot::TapBonusGoal(Player& player, engine::TouchInput& touch) {
  BonusGoalTap* tap = GoalTap(player.GoalGate());
  if (!tap || !tap->WaitingForTap() || tap->PointerTarget() != tap->BestTarget()) return;
  const glm::vec2 middle = touch.ScreenSize() * 0.5f;
  touch.InjectDown(0, middle);
  touch.InjectUp(0, middle);
}

// The goal's parts are built with its level, before the runner reaches the gate: one search
// per gate, not one a frame through the whole goal segment (most goals have no tap at all).
BonusGoalTap* Autopilot::GoalTap(engine::Object* gate) {
  if (!gate) return nullptr;
  if (!goalGate_.SameAs(gate)) {
    goalGate_ = engine::Ref<engine::Object>(gate);
    SegmentGoal* segment = gate->GetComponentInParent<SegmentGoal>();
    goalTap_ = segment ? segment->GetObject().GetComponentInChildren<BonusGoalTap>() : nullptr;
  }
  BonusGoalTap* tap = goalTap_.Get();
  return tap && tap->GetObject().ActiveInHierarchy() ? tap : nullptr;
}

void Autopilot::Begin(engine::TouchInput& touch) {
  finger_.Release(touch);
  if (tapDown_) touch.InjectUp(kScreenTapFinger, tapAt_);
  tapDown_ = false;
  plans_.clear();
  lastT_ = 0.0;
  nextWander_ = 0.0;
  lastTap_ = -1e9;
}

bool Autopilot::TapScreen(engine::TouchInput& touch, double t) {
  if (tapDown_) {
    // The press went in last frame; lift it where it went down, as a finger would.
    touch.InjectUp(kScreenTapFinger, tapAt_);
    tapDown_ = false;
    return true;
  }
  const std::optional<glm::vec2> at = screenTap ? screenTap() : std::nullopt;
  if (!at) return false;
  if (finger_.IsDown()) {
    finger_.Release(touch);
    return true;
  }
  if (t - lastTap_ < tuning_.tapInterval) return true;
  lastTap_ = t;
  tapAt_ = *at;
  tapDown_ = true;
  touch.InjectDown(kScreenTapFinger, tapAt_);
  return true;
}

void Autopilot::Steer(Player& player, engine::TouchInput& touch, double t, double dt) {
  if (!player.InputAllowed() || !player.variables || !player.Follower()) return;
  plans_.emplace_back(t, Plan(player));
  // Act on the newest plan that is at least a reaction delay old.
  const double delay = tuning_.reactionDelay.At(skill_);
  while (plans_.size() > 1 && plans_[1].first <= t - delay + 1e-9) plans_.pop_front();
  if (plans_.front().first > t - delay + 1e-9) return;
  const float maxX = player.variables->player.maxX;
  const float aim = std::clamp(plans_.front().second + Wander(t, dt), -maxX, maxX);
  const float gain = player.variables->input.touchToMove;
  const float frame = dt > 0.0 ? static_cast<float>(dt) : kFallbackFrameTime;
  const float maxPixels = tuning_.fingerSpeed.At(skill_) * frame / gain * touch.Dpi();
  finger_.AimFor(player, touch, aim, maxPixels);
}

float Autopilot::Wander(double t, double dt) {
  const float amplitude = tuning_.aimNoise.At(skill_);
  if (amplitude <= 0.0f) return 0.0f;
  if (t >= nextWander_) {
    wanderTarget_ = static_cast<float>(rng_.NextDouble() * 2.0 - 1.0) * amplitude;
    nextWander_ = t + tuning_.aimNoiseTime * (0.5 + rng_.NextDouble());
  }
  const float follow = std::min(1.0f, static_cast<float>(dt) / tuning_.aimNoiseTime);
  wander_ += (wanderTarget_ - wander_) * follow;
  return wander_;
}

float Autopilot::LaneX(int lane) const {
  return -maxX_ + 2.0f * maxX_ * static_cast<float>(lane) / static_cast<float>(tuning_.lanes - 1);
}

float Autopilot::Plan(const Player& player) {
  const engine::SplineFollower& f = *player.Follower();
  const float current = f.MotionOffset().x;
  maxX_ = player.variables->player.maxX;
  radius_ = player.capsule ? player.capsule->radius : 0.0f;
  wealth_ = player.Earnings();
  if (!map_.Level() || map_.IndexOf(f.Path()) < 0) {
    const LevelBase* level = f.Path() ? f.Path()->GetObject().GetComponentInParent<LevelBase>() : nullptr;
    if (!level) return current;
    map_.Build(*level);
    gateChoices_.clear();
  }
  const int track = map_.IndexOf(f.Path());
  if (track < 0) return current;
  const float runSpeed = std::max(f.followSpeed, player.WantedSpeed());
  FillGrid(track, f.DistanceFromStart(), runSpeed);
  planned_ = LaneX(BestLane(current, runSpeed));
  return planned_;
}

// Rows of `step` units from the player forward, lanes edge to edge; each cell sums the
// weights of what a player in that lane meets in that row.
void Autopilot::FillGrid(int track, float distance, float runSpeed) {
  const float lookAhead = tuning_.lookAhead.At(skill_);
  rows_ = std::max(1, static_cast<int>(std::ceil(lookAhead / tuning_.step)));
  grid_.assign(static_cast<size_t>(rows_ * tuning_.lanes), 0.0f);
  float start = -distance;  // where each track begins, relative to the player
  const std::vector<TrackMap::Track>& tracks = map_.Tracks();
  for (size_t i = static_cast<size_t>(track); i < tracks.size() && start < lookAhead; ++i) {
    for (const TrackMap::Item& item : tracks[i].items) {
      if (item.from + start > lookAhead) break;
      if (item.to + start >= 0.0f) AddItem(item, start, runSpeed);
    }
    start += tracks[i].length;
  }
}

void Autopilot::AddItem(const TrackMap::Item& item, float start, float runSpeed) {
  auto row = [&](float at) { return std::clamp(static_cast<int>(std::floor(at / tuning_.step)), 0, rows_ - 1); };
  // A gamble whose worst draw would empty the stack is no gamble: steer round it like an enemy.
  const bool ruinous = item.worst > 0.0f && wealth_ <= item.worst;
  const float weight = ruinous ? tuning_.weights[static_cast<size_t>(TrackThing::Enemy)]
                               : tuning_.weights[static_cast<size_t>(item.thing)] * item.value;
  // A thing to avoid counts on every row it covers (met in any of them is met), so the plan
  // cannot slip past its middle only; a thing to take counts once, at its middle.
  const bool everyRow = item.area || weight < 0.0f;
  const int first = row(everyRow ? item.from + start : 0.5f * (item.from + item.to) + start);
  const int last = everyRow ? row(item.to + start) : first;
  if (item.thing == TrackThing::StockGate) {
    // The gate picks by the side of the centre line the player is on when it touches the
    // gate (left at 0): be on the chosen side from the touch on, and clear of the line.
    const bool left = ChooseLeftHalf(item.gateLeft);
    // Too close to call: within half a lane of the line, or within the thumb's wander.
    const float unsure = maxX_ / static_cast<float>(tuning_.lanes - 1) + tuning_.aimNoise.At(skill_);
    for (int l = 0; l < tuning_.lanes; ++l) {
      const float x = LaneX(l);
      if (std::fabs(x) < unsure) continue;
      for (int r = row(item.from + start - radius_); r <= row(item.to + start); ++r)
        grid_[static_cast<size_t>(r * tuning_.lanes + l)] += ((x < 0.0f) == left ? 1.0f : -1.0f) * tuning_.gateWeight;
    }
    return;
  }
  const engine::SplineFollower* walker = item.walker.Get();
  if (!walker || !walker->Path()) {
    CoverLanes(first, last, item.left, item.right, weight);
    return;
  }
  // Where the walker will be when the player reaches it.
  const float seconds = std::max(0.0f, 0.5f * (item.from + item.to) + start) / std::max(runSpeed, 1.0f);
  const glm::vec3 at = walker->Path()->EvaluatePosition(walker->Path()->PercentAtDistance(ForeseenDistance(*walker, seconds)));
  const float side = glm::dot(at + item.offset - item.origin, item.across);
  const float halfWidth = ExtentAlong(item.half, item.across);
  CoverLanes(first, last, side - halfWidth, side + halfWidth, weight);
}

void Autopilot::CoverLanes(int first, int last, float left, float right, float weight) {
  const float reach = weight < 0.0f ? radius_ + tuning_.avoidMargin : radius_ - tuning_.takeMargin;
  for (int l = 0; l < tuning_.lanes; ++l) {
    const float x = LaneX(l);
    if (x < left - reach || x > right + reach) continue;
    for (int r = first; r <= last; ++r) grid_[static_cast<size_t>(r * tuning_.lanes + l)] += weight;
  }
}

namespace {
// The lane a step into the row `values` goes to from lane `l`: at most `reach` lanes away, each
// lane moved costing `cost`; the best value less its cost in `total`. Ties keep the lane, then
// the nearer one (left first).
int BestStep(const float* values, int lanes, int l, int reach, float cost, float& total) {
  int chosen = l;
  total = -1e30f;
  auto consider = [&](int to, int d) {
    const float v = values[to] - cost * static_cast<float>(d);
    if (v > total + 1e-6f) {
      total = v;
      chosen = to;
    }
  };
  consider(l, 0);
  for (int d = 1; d <= reach && (l - d >= 0 || l + d < lanes); ++d) {
    if (l - d >= 0) consider(l - d, d);
    if (l + d < lanes) consider(l + d, d);
  }
  return chosen;
}
}  // namespace

// Best total from each cell to the end of the look-ahead, moving at most `reach` lanes a row
// (the finger's speed); nearer rows count more.
int Autopilot::BestLane(float current, float runSpeed) {
  const int lanes = tuning_.lanes;
  const float laneWidth = 2.0f * maxX_ / static_cast<float>(lanes - 1);
  const float shiftPerRow =
      tuning_.planSpeedShare * tuning_.fingerSpeed.At(skill_) * tuning_.step / std::max(runSpeed, 1.0f);
  const int reach = std::max(1, static_cast<int>(shiftPerRow / laneWidth));
  // A move into row r costs more the further ahead it is: it moves early, not last minute.
  auto costInto = [&](int r) { return tuning_.moveCost * (1.0f + tuning_.lateMoveCost * static_cast<float>(r)); };
  value_.resize(grid_.size());
  for (int r = rows_ - 1; r >= 0; --r) {
    const float falloff = std::pow(tuning_.distanceFalloff, static_cast<float>(r));
    const size_t row = static_cast<size_t>(r * lanes);
    const float* next = r + 1 < rows_ ? &value_[row + static_cast<size_t>(lanes)] : nullptr;
    const float cost = costInto(r + 1);
    // Past the last thing ahead every lane of a row is worth the same: a step keeps its lane.
    const bool level = next && std::all_of(next, next + lanes, [&](float v) { return v == next[0]; }) && next[0] > -1e29f;
    for (int l = 0; l < lanes; ++l) {
      float ahead = 0.0f;
      if (level) ahead = next[l];
      else if (next) BestStep(next, lanes, l, reach, cost, ahead);
      value_[row + static_cast<size_t>(l)] = grid_[row + static_cast<size_t>(l)] * falloff + ahead;
    }
  }
  const int here = std::clamp(static_cast<int>(std::lround((current + maxX_) / laneWidth)), 0, lanes - 1);
  float total = 0.0f;
  return BestStep(value_.data(), lanes, here, reach, costInto(0), total);
}

bool Autopilot::ChooseLeftHalf(const GatePart* left) {
  for (const auto& [half, choseLeft] : gateChoices_)
    if (half == left) return choseLeft;
  const Gate* gate = left ? left->GetObject().GetComponentInParent<Gate>() : nullptr;
  const GatePart* right = gate ? gate->rightPart.Get() : nullptr;
  // The better-looking half is the one the gate marks good (the higher best case).
  const bool leftBetter = !right || (left && left->IsGood());
  const bool better = rng_.NextDouble() < tuning_.betterGateChance.At(skill_);
  const bool choseLeft = better == leftBetter;
  gateChoices_.emplace_back(left, choseLeft);
  return choseLeft;
}

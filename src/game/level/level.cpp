/*
 * Builds levels and lays them out in two stages. During instantiation Awake fixes the content: a
 * designed level mirrors its listed segments, and a random one draws its segments and stocks from
 * the generator. Start then runs Init, which picks the world, initialises the segments, places
 * them end to end, joins their paths and dresses the track. These steps share the order given by
 * Segments(), so the order of the segment objects under the root is the order of the track.
 */
#include "game/level/level.h"

#include <cmath>
#include <cstdlib>

#include "engine/log/log.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/core/collections.h"
#include "game/core/misc_math.h"

LevelBase* BuildLevel(engine::Scene& scene, LevelGenerator& generator, int32_t levelNr, LevelType type,
                      engine::Object* parent) {
  const engine::TemplateRef& fab = generator.GetLevelFab(levelNr, type);
  engine::Object* root = fab.Instantiate(scene, parent);
  LevelBase* level = root ? root->GetComponent<LevelBase>() : nullptr;
  if (!level) {
    engine::log::Error("Level {} could not be built: template '{}' makes no level object", levelNr, TemplateName(fab));
    // The template may have produced an object without a level component; it is removed so that a
    // failed build leaves no stray root in the scene, and the caller gets null.
    if (root) scene.Destroy(root);
  }
  return level;
}

const char* ToString(LevelRandom::SegmentType t) {
  switch (t) {
    case LevelRandom::SegmentType::Normal: return "Normal";
    case LevelRandom::SegmentType::Invest: return "Invest";
    case LevelRandom::SegmentType::World: return "World";
  }
  return "?";
}

LevelBase::LevelBase(const LevelContent* content) {
  // Without content the member defaults stay: no generator, no worlds, and the joint template
  // named in the header.
  if (!content) return;
  // The catalogue's generator is process state shared by every level build.
  levelGenerator = const_cast<LevelGenerator*>(&content->generator);
  worlds = &content->worlds;
  connection = content->connection;
}

// Falls back to 1 without a generator, so the world lookup and the dressing seed still have a
// number.
int32_t LevelBase::LevelNumber() const { return levelGenerator ? levelGenerator->LevelNumber() : 1; }

bool LevelBase::IsBonusLevel() const { return GetObject().GetComponent<LevelBonus>() != nullptr; }

std::vector<Segment*> LevelBase::Segments() const { return GetObject().GetComponentsInChildren<Segment>(); }

engine::SplinePath* LevelBase::GetFirstSpline() const {
  std::vector<Segment*> segs = Segments();
  return segs.empty() ? nullptr : segs.front()->Spline();
}

engine::Object* LevelBase::GetIsland() const {
  // goalSegment is set at the end of Start; before that, or when the goal has no win object, the
  // search covers the whole level.
  if (SegmentGoal* g = goalSegment.Get())
    if (engine::Object* win = g->levelWin.Get())
      if (engine::Object* island = win->FindDeep("Island")) return island;
  return GetObject().FindDeep("Island");
}

// Creates the settings on first use, so repeated calls return the same component.
engine::RenderSettings& LevelBase::Look() {
  if (engine::RenderSettings* rs = GetObject().GetComponent<engine::RenderSettings>()) return *rs;
  return GetObject().AddComponent<engine::RenderSettings>();
}

void LevelBase::Start() {
  // Init is virtual, so a random level also thins out its keys here. The goal is looked up only
  // afterwards.
  Init();
  goalSegment = engine::Ref<SegmentGoal>(GetObject().GetComponentInChildren<SegmentGoal>());
}

void LevelBase::Init() {
  // Segments receive a generator only when variations are wanted. Level::Awake switches that off,
  // so designed levels pass null, while random levels share the generator that also drew their
  // segments.
  KovraBase::SeededRandom* random = useRandomVariations && levelGenerator ? levelGenerator->LevelRandom() : nullptr;
  world_ = nullptr;
  if (worlds) world_ = IsBonusLevel() ? worlds->bonusWorld : worlds->GetWorld(LevelNumber());
  if (world_) Look().environment = world_->skybox;

  std::vector<Segment*> segs = Segments();
  BR_ASSERT(segs.size() >= 2, "A level needs at least a start and a goal segment; add them to the level's content");
  // With fewer than two segments there is no segs[1] to touch and nothing to join, so the setup
  // ends here, before any layout.
  if (segs.size() < 2) return;
  // The second segment is the one straight after the start.
  segs[1]->HideCheckpoint();
  for (Segment* s : segs) s->Init(world_, random);
  // The order is fixed: joints are created at the next segment's position and the dressing follows
  // the placed paths, so both need the finished layout.
  PositionSegments();
  ConnectSegments();
  AddEnvironment(world_);
}

// Carries a position and rotation along the track. The first segment sits at the origin, and each
// later one takes over the end of the path before it, so a changed segment shifts everything
// behind it.
void LevelBase::PositionSegments() {
  glm::vec3 position(0.0f);
  glm::quat rotation(1, 0, 0, 0);
  for (Segment* s : Segments()) {
    s->GetObject().SetPositionAndRotation(position, rotation);
    // The path has to be rebuilt at its new place before its end is sampled, or the next segment
    // would be laid against the old position.
    s->RebuildImmediate();
    engine::SplinePath* path = s->Spline();
    // A segment without a path leaves the position as it was, so the next one is placed on the
    // same spot.
    if (!path) continue;
    const engine::SplineSample end = path->Evaluate(1.0);
    position = end.position;
    rotation = end.Rotation();
  }
}

void LevelBase::ConnectSegments() {
  std::vector<Segment*> segs = Segments();
  engine::Scene& scene = GetScene();
  // Makes one joint per neighbouring pair, so five segments get four. Writing i + 1 < size also
  // keeps an empty list from wrapping below zero.
  for (size_t i = 0; i + 1 < segs.size(); ++i) {
    engine::Object* o = connection.Instantiate(scene, &GetObject(), segs[i + 1]->GetObject().Position());
    SegmentConnection* c = o ? o->GetComponent<SegmentConnection>() : nullptr;
    if (!c) {
      engine::log::Error("Connection template '{}' has no SegmentConnection", connection.Recipe());
      continue;
    }
    // The joint object stays in place even when one of its neighbours has no path, but then it
    // connects nothing.
    if (segs[i]->Spline() && segs[i + 1]->Spline()) c->Connect(*segs[i]->Spline(), *segs[i + 1]->Spline());
  }
}

// Places the dressing in a fixed order: start attraction, one attraction at an investment stop,
// goal floor, crash floors, then strips along the path. Each successful placement goes into the
// log that DescribeLevel prints.
void LevelBase::AddEnvironment(const WorldData* world) {
  environmentLog_.clear();
  // The dressing draws from a generator of its own, seeded with the level number, so it takes no
  // draws from the one used to assemble the level. Reordering the blocks below, or adding a draw
  // to one, changes what the later blocks pick.
  KovraBase::SeededRandom rng(LevelNumber());
  engine::Scene& scene = GetScene();
  engine::Object& env = scene.CreateObject("Environment", &GetObject());
  if (!world) return;
  std::vector<Segment*> segs = Segments();
  if (segs.empty()) return;
  // Logs a piece only when its template really produced an object.
  auto place = [&](const char* kind, const engine::TemplateRef& t, const glm::vec3& p, const glm::quat& r) {
    if (t.Instantiate(scene, &env, p, r)) environmentLog_.push_back({kind, TemplateName(t), 1, 0});
  };

  if (!world->startAttractions.empty()) {
    const engine::TemplateRef& t = KovraBase::GetRandom(world->startAttractions, rng);
    if (engine::SplinePath* p = segs.front()->Spline()) {
      // The start attraction stands where the start segment's path ends, facing along it.
      const engine::SplineSample s = p->Evaluate(1.0);
      place("start attraction", t, s.position, s.Rotation());
    }
  }
  if (!world->attractions.empty()) {
    std::vector<SegmentInvest*> invests;
    for (Segment* s : segs)
      if (SegmentInvest* i = s->GetObject().GetComponent<SegmentInvest>()) invests.push_back(i);
    if (!invests.empty()) {
      // Two draws in this order: first the stop, then the piece that goes to its gate.
      SegmentInvest* at = KovraBase::GetRandom(invests, rng);
      const engine::TemplateRef& t = KovraBase::GetRandom(world->attractions, rng);
      place("attraction", t, at->GatePosition(), at->GateRotation());
    }
  }
  if (!world->goalFloors.empty()) {
    const engine::TemplateRef& t = KovraBase::GetRandom(world->goalFloors, rng);
    engine::Object& last = segs.back()->GetObject();
    place("goal floor", t, last.Position() - glm::vec3(0, 0.5f, 0), last.Rotation());
  }
  if (!world->crashFloors.empty()) {
    for (Segment* s : segs) {
      // Only segments with a downward slope get a crash floor, and each of them draws its own.
      if (!s->HasDownWardSlope()) continue;
      const engine::TemplateRef& t = KovraBase::GetRandom(world->crashFloors, rng);
      place("crash floor", t, s->GetObject().Position() - glm::vec3(0, 0.5f, 0), s->GetObject().Rotation());
    }
  }
  if (!world->pathEnvironments.empty()) {
    const engine::SplinePath* endSpline = nullptr;
    if (SegmentGoal* g = GetObject().GetComponentInChildren<SegmentGoal>())
      if (Segment* gs = g->GetObject().GetComponent<Segment>()) endSpline = gs->Spline();
    // Walks the track from the start segment's path towards the goal's path, laying strip after
    // strip. If the two are the same path, there is nothing between them to dress.
    engine::SplinePath* current = segs.front()->Spline();
    if (current == endSpline) current = nullptr;
    double percent = 0.0;
    while (current) {
      const engine::TemplateRef& t = KovraBase::GetRandom(world->pathEnvironments, rng);
      engine::Object* o = t.Instantiate(scene, &env);
      WorldEnvironment* strip = o ? o->GetComponent<WorldEnvironment>() : nullptr;
      // Without the component nothing can move the walk forward, so it ends instead of drawing
      // again.
      if (!strip) {
        engine::log::Error("Environment strip '{}' has no WorldEnvironment", t.Recipe());
        break;
      }
      const engine::SplinePath* before = current;
      const double beforePercent = percent;
      // PositionElements advances percent and returns the path on which the next strip begins; a
      // null return ends the loop.
      current = strip->PositionElements(current, percent, endSpline);
      environmentLog_.push_back({"strip", TemplateName(t), strip->placedCount, strip->hiddenCount});
      if (current == before && percent == beforePercent) {
        // A strip that does not move the walk on would repeat for ever.
        engine::log::Error("Environment strip '{}' has no length; the dressing stops here", TemplateName(t));
        break;
      }
    }
  }
}

// Runs before Start, so the layout already sees the mirrored paths. References that no longer
// resolve are skipped.
void Level::Awake() {
  useRandomVariations = false;
  for (engine::Ref<Segment>& r : mirroredSegments) {
    if (Segment* s = r.Get()) {
      s->Mirror();
      s->MirrorVariations();
    }
  }
}

LevelRandom::LevelRandom(const LevelContent* content) : LevelBase(content) {
  if (content) pairs = &content->stockPairs;
}

void LevelRandom::Awake() {
  useRandomVariations = true;
  plan_ = Plan{};
  KovraBase::SeededRandom* rng = levelGenerator ? levelGenerator->LevelRandom() : nullptr;
  BR_ASSERT(rng, "Build a random level through LevelGenerator::GetLevelFab, which seeds its generator");
  if (!rng) return;
  engine::Scene& scene = GetScene();
  engine::Object& root = GetObject();
  const LevelGenerator& cat = *levelGenerator;
  // The start is created first and the goal last, because creation order becomes track order.
  cat.start.Instantiate(scene, &root);
  glm::quat h(1, 0, 0, 0);

  const int W = rng->Next(0, 3);
  const int B = rng->Next(4, 6);
  const int I = rng->Next(1, 3);
  const int T = W + B;
  plan_.W = W;
  plan_.B = B;
  plan_.I = I;
  std::vector<int> investPositions;
  // Counting from 1 keeps an investment stop from directly following the start segment.
  for (int p = 1; p < T; ++p) investPositions.push_back(p);
  KovraBase::Shuffle(investPositions, *rng);
  investPositions.resize(std::min<size_t>(investPositions.size(), static_cast<size_t>(I)));
  std::vector<SegmentType> types(static_cast<size_t>(T), SegmentType::Normal);
  for (int p : investPositions) types[static_cast<size_t>(p)] = SegmentType::Invest;
  std::vector<int> worldPositions;
  // World segments are drawn from the positions left over, so they cannot replace an investment
  // stop.
  for (int p = 0; p < T; ++p)
    if (types[static_cast<size_t>(p)] != SegmentType::Invest) worldPositions.push_back(p);
  KovraBase::Shuffle(worldPositions, *rng);
  worldPositions.resize(std::min<size_t>(worldPositions.size(), static_cast<size_t>(W)));
  for (int p : worldPositions) types[static_cast<size_t>(p)] = SegmentType::World;
  plan_.positions = types;

  // Looked up directly because world_ is not set until Init, which runs later.
  const WorldData* world = worlds ? worlds->GetWorld(LevelNumber()) : nullptr;
  std::vector<SegmentInvest*> invests;
  for (SegmentType t : types) {
    switch (t) {
      case SegmentType::Invest: {
        // Investment stops leave the heading h unchanged; only ordinary and world segments turn
        // it.
        engine::Object* o = cat.invest.Instantiate(scene, &root);
        if (SegmentInvest* si = o ? o->GetComponent<SegmentInvest>() : nullptr) invests.push_back(si);
        break;
      }
      case SegmentType::World:
        if (!world || world->segments.empty()) break;  // a gap: nothing built, nothing drawn
        h = CreateSegment(KovraBase::GetRandom(world->segments, *rng), h);
        break;
      case SegmentType::Normal:
        if (cat.collect.empty()) {
          engine::log::Error("The level catalogue has no ordinary segments");
          break;
        }
        h = CreateSegment(KovraBase::GetRandom(cat.collect, *rng), h);
        break;
    }
  }
  cat.goal.Instantiate(scene, &root);
  // Stocks are assigned once all stops exist, in track order.
  SetStocks(invests);
}

// Adds one segment and returns the heading after it, choosing between the designed and the
// mirrored layout so that the track does not curl back on itself. With a limit of 45, a heading of
// 30 degrees and a segment that turns 30 further, the design would reach 60 and the mirror 0, so
// only the mirror is allowed.
glm::quat LevelRandom::CreateSegment(const engine::TemplateRef& fab, const glm::quat& dir) {
  KovraBase::SeededRandom& rng = *levelGenerator->LevelRandom();
  engine::Object* o = fab.Instantiate(GetScene(), &GetObject());
  Segment* seg = o ? o->GetComponent<Segment>() : nullptr;
  if (!seg || !seg->Spline() || seg->Spline()->PointCount() == 0) {
    engine::log::Error("Segment template '{}' has no segment with a path", fab.Recipe());
    // A template that fails adds no turn, so the caller carries on with the heading it had.
    return dir;
  }
  engine::SplinePath& path = *seg->Spline();
  const glm::vec3 f = path.EvaluatePoint(path.PointCount() - 1).forward;
  const glm::quat design = dir * engine::LookRotation(f, glm::vec3(0, 1, 0));
  // Mirroring flips only the sideways part of the end direction; slope and forward part stay.
  const glm::quat mirror = dir * engine::LookRotation(glm::vec3(-f.x, f.y, f.z), glm::vec3(0, 1, 0));
  const float designYaw = std::fabs(KovraBase::MiscMath::GetShortAngle(engine::QuatToEuler(design).y));
  const float mirrorYaw = std::fabs(KovraBase::MiscMath::GetShortAngle(engine::QuatToEuler(mirror).y));
  std::vector<Layout> allowed;
  // The comparison is strict, so a layout that ends exactly at maxAngle is not allowed.
  if (maxAngle > designYaw) allowed.push_back(Layout::Design);
  if (maxAngle > mirrorYaw) allowed.push_back(Layout::Mirror);
  // When both layouts go too far, the one nearer to straight is taken; a tie goes to the mirror.
  if (allowed.empty()) allowed.push_back(designYaw < mirrorYaw ? Layout::Design : Layout::Mirror);
  const Layout pick = KovraBase::GetRandom(allowed, rng);
  if (pick == Layout::Mirror) {
    seg->Mirror();
    return mirror;
  }
  return design;
}

void LevelRandom::SetStocks(const std::vector<SegmentInvest*>& segs) {
  if (segs.empty()) return;
  KovraBase::SeededRandom& rng = *levelGenerator->LevelRandom();
  std::vector<const StockPair*> base;
  if (pairs) base = pairs->GetPairsByGroups({StockGroup::Base});
  const int P = static_cast<int>(base.size());
  if (P == 0) {
    engine::log::Error("The stock catalogue has no pair of group Base; the investment gates stay empty");
    return;
  }
  // Shuffles indices into the pairs, so stops get different pairs until all are used up. With
  // three pairs, a fourth stop takes order[0] again.
  std::vector<int> order(static_cast<size_t>(P));
  for (int i = 0; i < P; ++i) order[static_cast<size_t>(i)] = i;
  KovraBase::Shuffle(order, rng);
  for (size_t i = 0; i < segs.size(); ++i) {
    const StockPair& pair = *base[static_cast<size_t>(order[i % static_cast<size_t>(P)])];
    std::vector<const StockData*> two{pair.good};
    if (!pair.bads.empty()) two.push_back(KovraBase::GetRandom(pair.bads, rng));
    // The second shuffle decides the sides, so the good company is not tied to the left gate. A
    // pair without bad companies leaves the right gate null.
    KovraBase::Shuffle(two, rng);
    segs[i]->SetStocks(two[0], two.size() > 1 ? two[1] : nullptr);
  }
}

void LevelRandom::Init() {
  // The base setup comes first, so the keys are gathered after the segments have been initialised.
  LevelBase::Init();
  keptKey_.clear();
  std::vector<Key*> keys = GetObject().GetComponentsInChildren<Key>();
  if (keys.empty()) return;
  // This draw uses KovraBase::Random, not the level's seeded generator.
  const int keep = KovraBase::Random::Range(0, static_cast<int>(keys.size()));
  for (int i = 0; i < static_cast<int>(keys.size()); ++i) {
    engine::Object& k = keys[static_cast<size_t>(i)]->GetObject();
    if (i == keep) {
      // The kept key is recorded as segment name, slash, object name, with a question mark when it
      // sits in no segment.
      const Segment* s = k.GetComponentInParent<Segment>();
      keptKey_ = (s ? s->contentName : std::string("?")) + "/" + k.Name();
    } else {
      GetScene().Destroy(&k);
    }
  }
}

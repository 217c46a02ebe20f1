/*
 * Turns a built level into plain text for the command line. RunDescribeLevel builds the level in a
 * scene of its own, runs one frame so that the layout exists, and prints what DescribeLevel reads
 * back from the level's components, its environment log and the generator. DescribeLevel itself
 * changes nothing, but it needs that first frame to have run.
 */
#include "game/level/describe_level.h"

#include <cstdio>
#include <sstream>

#include "engine/log/format.h"
#include "engine/scene/scene.h"
#include "game/core/variables.h"
#include "game/level/level.h"

namespace {
// An object that carries neither the investment nor the goal component reads as plain track, and
// that includes the start segment.
const char* KindOf(const engine::Object& o) {
  if (o.GetComponent<SegmentInvest>()) return "invest";
  if (o.GetComponent<SegmentGoal>()) return "goal";
  return "track";
}
std::string Stock(const StockData* s) {
  return s ? fmt::format("{} ({} to {} %)", s->company, s->percentChange.min, s->percentChange.max) : "none";
}
}  // namespace

std::string DescribeLevel(const LevelBase& level, const LevelGenerator& generator) {
  std::ostringstream out;
  // The random component is tested first, so the bonus question is only asked of levels built from
  // a file.
  const bool random = level.GetObject().GetComponent<LevelRandom>() != nullptr;
  out << "level " << level.LevelNumber() << ": " << (random ? "random" : level.IsBonusLevel() ? "bonus" : "designed")
      << " (" << level.GetObject().Name() << ")\n";
  out << "world: " << (level.World() ? level.World()->name : std::string("none")) << "\n";
  out << "gold digger model: " << generator.GoldDiggerModelIndex() << "\n";
  out << "segments:\n";
  int i = 0;
  for (const Segment* s : level.Segments()) {
    const engine::SplinePath* p = s->Spline();
    out << "  " << i++ << ". " << s->contentName << " [" << KindOf(s->GetObject()) << "] "
        << (s->isMirrored ? "mirrored" : "designed");
    // Adding 0.5 before the cast rounds to the nearest metre, so 12.6 prints as 13. A segment
    // without a path prints no length.
    if (p) out << fmt::format(", {} m", static_cast<int>(p->Length() + 0.5f));
    out << "\n";
    if (const SegmentInvest* inv = s->GetObject().GetComponent<SegmentInvest>())
      out << "     stocks: left " << Stock(inv->left) << ", right " << Stock(inv->right) << "\n";
    for (const RandomElements* g : s->GetObject().GetComponentsInChildren<RandomElements>())
      out << "     random group " << g->GetObject().Name() << ": variation " << g->ActiveVariation() << "\n";
  }
  out << "environment:\n";
  if (level.EnvironmentLog().empty()) out << "  none\n";
  for (const LevelBase::EnvironmentRecord& r : level.EnvironmentLog())
    out << "  " << r.kind << " " << r.what << ": placed " << r.placed << ", hidden " << r.hidden << "\n";
  const std::vector<Key*> keys = level.GetObject().GetComponentsInChildren<Key>();
  out << "keys kept: " << keys.size();
  if (const LevelRandom* lr = level.GetObject().GetComponent<LevelRandom>(); lr && !lr->KeptKey().empty())
    out << " (" << lr->KeptKey() << ")";
  out << "\n";
  return out.str();
}

int RunDescribeLevel(LevelGenerator& generator, int32_t levelNr, LevelType type) {
  engine::Scene scene;
  LevelBase* level = BuildLevel(scene, generator, levelNr, type);
  if (!level) {
    std::fprintf(stderr, "bullrun: level %d could not be built\n", levelNr);
    return 1;
  }
  // World, positions, joints and dressing are set in LevelBase::Start, so without this frame the
  // text would show no world and an empty environment log.
  scene.Frame(1.0f / 60.0f);
  std::fputs(DescribeLevel(*level, generator).c_str(), stdout);
  return 0;
}

/*
 * Fills the tuning record from JSON, one reader function per group, and checks while reading the
 * ranges that users of the numbers and curves depend on. LoadVariables walks the table in
 * Groups(), and each entry fills its own member of one local record, which replaces the caller's
 * only when every file passed. A value that fails a check goes to the error list and reading
 * continues, so one run shows the faults of all the files. LoadTuningAssets passes the results to
 * an asset set, while CheckTuning runs the same loaders for their errors alone. Template names are
 * resolved separately, in CheckVariablesTemplates.
 */
#include "game/core/variables.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "engine/log/format.h"
#include "game/core/template_check.h"

namespace {

namespace fs = std::filesystem;
using engine::AtLeast;
using engine::Between;
using engine::ContentErrors;
using engine::ContentReader;
using engine::Curve;
using engine::NonNegative;
using engine::NonZero;
using engine::Positive;

// Notes a money stack samples from indexToValue; more would only cost memory.
constexpr float kMaxStackNotes = 5000.0f;

// ---- curve checks: what the readers of each curve rely on ----------------------------

void MaxTimeAtLeast(ContentReader& r, std::string_view key, const Curve& c, float least, const char* why) {
  // Written as !(time >= least) rather than time < least so that a NaN time is reported too. An
  // empty curve passes, as it has no last key to judge.
  if (!c.Empty() && !(c.GetMaxTime() >= least))
    r.Error(key, fmt::format("the last key's time is {}, expected {} or more ({})", c.GetMaxTime(), least, why));
}

// A progress curve is read from 0 to 1.
void SpansZeroToOne(ContentReader& r, std::string_view key, const Curve& c) {
  if (c.Empty()) return;
  // Only the end is pinned to 1; the first key may lie before 0. Keys from -0.5 to 1 pass, keys
  // from 0.1 to 1 fail because progress 0 would fall before the first key.
  if (c.GetMinTime() > 0.0f || std::fabs(c.GetMaxTime() - 1.0f) > 1e-4f)
    r.Error(key, fmt::format("keys span {} to {}, expected 0 to 1 (the input is a progress from 0 to 1)",
                                c.GetMinTime(), c.GetMaxTime()));
}

// Checks `ok` at every whole number from `from` to one past the last key (the curve is
// constant after it). Reports the first failure.
void AtWholeNumbers(ContentReader& r, std::string_view key, const Curve& c, int from, const char* input,
                    const char* expected, const std::function<bool(float)>& ok) {
  if (c.Empty()) return;
  // A last key at 4.5 gives ceil 5 plus 1, so the samples run up to 6. The cap of 1e6 is applied
  // before the cast, which keeps a huge key time within int and bounds the loop. When the last key
  // lies before `from`, max still leaves one sample, at `from` itself.
  const int to = std::max(from, static_cast<int>(std::ceil(std::min(c.GetMaxTime(), 1e6f))) + 1);
  for (int i = from; i <= to; ++i) {
    const float v = c(static_cast<float>(i));
    if (!ok(v)) {
      r.Error(key, fmt::format("gives {} at {} {}, expected {}", v, input, i, expected));
      return;
    }
  }
}

// Checks the curve's values over its whole key range (fine steps, so overshoot between keys
// is caught too).
void WithinOverKeys(ContentReader& r, std::string_view key, const Curve& c, float lo, float hi) {
  if (c.Empty()) return;
  // 201 evenly spaced samples with both ends included: keys from 0 to 10 are read every 0.05. With
  // a span of 0 all the samples fall on the same time.
  const float t0 = c.GetMinTime(), span = c.GetDuration();
  for (int i = 0; i <= 200; ++i) {
    const float t = t0 + span * static_cast<float>(i) / 200.0f;
    const float v = c(t);
    // The negated range test also catches NaN, which would slip through v < lo || v > hi.
    if (!(v >= lo && v <= hi)) {
      r.Error(key, fmt::format("gives {} at {}, expected values from {} to {}", v, t, lo, hi));
      return;
    }
  }
}

// True for amounts that stay well inside int32. The sign is tested before rounding, so -0.3 fails
// although it would round to zero, and NaN fails the same test. The upper bound is half the int32
// maximum, 1073741823, which becomes 1073741824 as a float.
bool FitsWholeMoney(float v) {
  return v >= 0.0f && std::nearbyint(v) <= static_cast<float>(std::numeric_limits<int32_t>::max() / 2);
}

// ---- the groups ----------------------------------------------------------------------

void ReadInput(ContentReader& r, InputVars& v) {
  v.mouseToMove = r.Float("mouseToMove");
  v.touchToMove = r.Float("touchToMove", Positive);
}

void ReadPlayer(ContentReader& r, PlayerVars& v) {
  v.playerTemplate = r.ReadTemplate("playerTemplate");
  // The saved character number is taken modulo this list's size, so an empty list would divide by
  // zero; hence the minimum of 1. The same holds for levelWins in ReadLevel.
  v.characters = r.ReadTemplates("characters", 1);
  v.startOffset = r.Float("startOffset", NonNegative);
  v.speed = r.Float("speed", Positive);
  v.preStockPickSpeed = r.Float("preStockPickSpeed", Positive);
  v.boardSpeed = r.Float("boardSpeed", Positive);
  v.crashSpeed = r.Float("crashSpeed", Positive);
  v.goalSlideSpeed = r.Float("goalSlideSpeed", Positive);
  v.maxX = r.Float("maxX", Positive);
  v.xMoveToRotation = r.ReadCurve("xMoveToRotation");
  v.timePrRedLoss = r.Float("timePrRedLoss", NonNegative);
  v.upgradeDuration = r.Float("upgradeDuration", Positive);
  v.upgradeRotation = r.ReadCurve("upgradeRotation");
  SpansZeroToOne(r, "upgradeRotation", v.upgradeRotation);
  v.crashJump = r.ReadCurve("crashJump");
  // Unlike the two progress curves around it, this one runs in seconds, so any last key above 0
  // will do: a curve ending at 0.6 makes a hop of 0.6 seconds.
  if (!v.crashJump.Empty() && !(v.crashJump.GetMaxTime() > 0.0f))
    r.Error("crashJump", fmt::format("the last key's time is {}, expected above 0 (it is the hop's duration)",
                                        v.crashJump.GetMaxTime()));
  v.jumpPadJump = r.ReadCurve("jumpPadJump");
  SpansZeroToOne(r, "jumpPadJump", v.jumpPadJump);
  v.goalTimePrStack = r.Float("goalTimePrStack", NonNegative);
  v.fxMoneyLoseGoalStep = r.ReadTemplate("fxMoneyLoseGoalStep");
  v.fxRevive = r.ReadTemplate("fxRevive");
  v.reviveInvincibleDuration = r.Float("reviveInvincibleDuration", NonNegative);
  v.fxTrustfund = r.ReadTemplate("fxTrustfund");
}

void ReadMoneyStack(ContentReader& r, MoneyStackVars& v) {
  v.indexToValue = r.ReadCurve("indexToValue");
  const Curve& c = v.indexToValue;
  if (!c.Empty()) {
    MaxTimeAtLeast(r, "indexToValue", c, 1.0f, "the stack samples one note value per whole number below it");
    // MaxTimeAtLeast only reports and does not stop the reader, so the time is tested again here.
    // A curve over the cap is reported without being sampled, and one below 1 skips the sampling
    // too; that keeps the loop below to 5000 steps at most.
    if (c.GetMaxTime() > kMaxStackNotes) {
      r.Error("indexToValue", fmt::format("the last key's time is {}, expected at most {} notes", c.GetMaxTime(),
                                             kMaxStackNotes));
    } else if (c.GetMaxTime() >= 1.0f) {
      // Every sampled note must be worth something, or counting notes for a wealth never ends.
      const int n = static_cast<int>(std::nearbyint(c.GetMaxTime()));
      // The last key's time acts as the note count. A time of 20 samples notes 0 to 19, and the
      // value at 20 itself is not looked at.
      for (int i = 0; i < n; ++i)
        if (!(c(static_cast<float>(i)) > 0.0f)) {
          r.Error("indexToValue", fmt::format("gives {} for note {}, expected every note to be worth above 0",
                                                 c(static_cast<float>(i)), i));
          // One message is enough: a curve that is flat at 0 would otherwise add an error for each
          // of its notes.
          break;
        }
    }
  }
  v.money = r.ReadTemplate("money");
  v.fxMoneyPickup = r.ReadTemplate("fxMoneyPickup");
  v.fxMoneyLoose = r.ReadTemplate("fxMoneyLoose");
  v.diffToStackSpeed = r.ReadCurve("diffToStackSpeed");
}

void ReadMoneyBag(ContentReader& r, MoneyBagVars& v) {
  v.rollMove = r.ReadCurve("rollMove");
  v.moneyFab = r.ReadTemplate("moneyFab");
  v.fxBagHide = r.ReadTemplate("fxBagHide");
}

void ReadLevel(ContentReader& r, LevelVars& v) {
  v.connection = r.ReadTemplate("connection");
  v.island = r.ReadTemplate("island");
  v.positiveCollectible = r.ReadTemplate("positiveCollectible");
  v.fxHelicopterEnter = r.ReadTemplate("fxHelicopterEnter");
  v.winCollectibleSpawner = r.ReadTemplate("winCollectibleSpawner");
  v.levelWins = r.ReadTemplates("levelWins", 1);
}

void ReadBoard(ContentReader& r, BoardVars& v) {
  v.defaultTemplate = r.ReadTemplate("defaultTemplate");
  v.brightTemplate = r.ReadTemplate("brightTemplate");
  v.pointCount = r.Int("pointCount", Between(2, 10000));
  v.graphLengthX = r.Float("graphLengthX", Positive);
  // Zero alone is refused; a negative value passes and is kept with its sign.
  v.percentPerUnitY = r.Int("percentPerUnitY", NonZero);
  v.levelToGraphDuration = r.ReadCurve("levelToGraphDuration");
  // Levels count from 1, so level 0 is not sampled. With a last key at level 10 the durations of
  // levels 1 to 11 are checked.
  AtWholeNumbers(r, "levelToGraphDuration", v.levelToGraphDuration, 1, "level", "a duration above 0 seconds",
                 [](float d) { return d > 0.0f; });
  v.negative = r.Colour("negative");
  v.positive = r.Colour("positive");
  v.graphLine = r.ReadSprite("graphLine");
  v.graphArrow = r.ReadSprite("graphArrow");
}

void ReadCamera(ContentReader& r, CameraVars& v) {
  v.followTargetXmod = r.Float("followTargetXmod", Between(0, 1));
  v.stackHeightToFollowMix = r.ReadCurve("stackHeightToFollowMix");
  WithinOverKeys(r, "stackHeightToFollowMix", v.stackHeightToFollowMix, 0.0f, 1.0f);
  v.stackCountToFollowOffset = r.ReadCurve("stackCountToFollowOffset");
}

void ReadUpgrades(ContentReader& r, UpgradeVars& v) {
  const char* money = "a whole amount of 0 or more that fits the save record";
  v.upgradeToPrice = r.ReadCurve("upgradeToPrice");
  // Sampling starts at 0 because the price of the first upgrade is read with none bought yet.
  AtWholeNumbers(r, "upgradeToPrice", v.upgradeToPrice, 0, "upgrades bought", money, FitsWholeMoney);
  v.upgradesToIdlePrHour = r.ReadCurve("upgradesToIdlePrHour");
  v.upgradesToStartMoney = r.ReadCurve("upgradesToStartMoney");
  AtWholeNumbers(r, "upgradesToStartMoney", v.upgradesToStartMoney, 0, "upgrades bought", money, FitsWholeMoney);
}

void ReadBonus(ContentReader& r, BonusVars& v) {
  v.playerTemplate = r.ReadTemplate("playerTemplate");
  v.boostPrPickup = r.Float("boostPrPickup", NonNegative);
  v.maxSpeed = r.Float("maxSpeed", Positive);
  v.upDrag = r.Float("upDrag", Between(0.0, 10.0));
  v.downhillGain = r.Float("downhillGain", NonNegative);
  v.endSpeed = r.Float("endSpeed", Positive);
  // Compares two fields, so it has to come after both have been read. An endSpeed of 8 with a
  // maxSpeed of 40 passes; equal speeds fail, since a slide raised to its top speed would still
  // not be above the end speed.
  if (!(v.endSpeed < v.maxSpeed))
    r.Error("endSpeed", fmt::format("is {}, expected less than maxSpeed ({}): a pickup must be able to keep the slide going",
                                    v.endSpeed, v.maxSpeed));
  v.flatSlopeDegrees = r.Float("flatSlopeDegrees", Between(0.0, 10.0));
  v.animSpeedScale = r.Float("animSpeedScale", Positive);
  v.walkSpeed = r.Float("walkSpeed", Positive);
  v.overviewSeconds = r.Float("overviewSeconds", NonNegative);
  v.overviewHoldSeconds = r.Float("overviewHoldSeconds", NonNegative);
  v.tapSweepSeconds = r.Float("tapSweepSeconds", Positive);
  v.tapTimeout = r.Float("tapTimeout", Positive);
}

void ReadMeta(ContentReader& r, MetaVars& v) {
  v.lockedItemMaterial = r.ReadMaterial("lockedItemMaterial");
  // The one value read with a default: a file without this key gives 3, the same number the field
  // starts with.
  v.maxRvCountOnMetaScreen = r.OptionalInt("maxRvCountOnMetaScreen", 3, NonNegative);
}

// Ties a file name to the function that fills the matching member of Variables.
struct GroupFile {
  const char* file;
  std::function<void(ContentReader&, Variables&)> read;
};

// A new group needs a member in Variables, a reader function and a row here. Without the row its
// file is not opened and the member silently keeps its initial values. The table is built on the
// first call and shared afterwards, so it does not depend on the order in which statics are
// initialised.
const std::vector<GroupFile>& Groups() {
  static const std::vector<GroupFile> groups = {
      {"input.json", [](ContentReader& r, Variables& v) { ReadInput(r, v.input); }},
      {"player.json", [](ContentReader& r, Variables& v) { ReadPlayer(r, v.player); }},
      {"money_stack.json", [](ContentReader& r, Variables& v) { ReadMoneyStack(r, v.moneyStack); }},
      {"money_bag.json", [](ContentReader& r, Variables& v) { ReadMoneyBag(r, v.moneyBag); }},
      {"level.json", [](ContentReader& r, Variables& v) { ReadLevel(r, v.level); }},
      {"board.json", [](ContentReader& r, Variables& v) { ReadBoard(r, v.board); }},
      {"camera.json", [](ContentReader& r, Variables& v) { ReadCamera(r, v.camera); }},
      {"upgrades.json", [](ContentReader& r, Variables& v) { ReadUpgrades(r, v.upgrades); }},
      {"bonus.json", [](ContentReader& r, Variables& v) { ReadBonus(r, v.bonus); }},
      {"meta.json", [](ContentReader& r, Variables& v) { ReadMeta(r, v.metaVars); }},
  };
  return groups;
}

fs::path TuningFile(const fs::path& assetsDir, const char* file) { return assetsDir / kTuningFolder / file; }

// The two records exist only to give the loaders somewhere to write and are dropped at the end.
// The return values can be ignored because the outcome is carried by `errors`.
void CheckTuning(const fs::path& assetsDir, ContentErrors& errors) {
  Variables variables;
  TestVariables test;
  LoadVariables(assetsDir, variables, errors);
  LoadTestVariables(assetsDir, test, errors);
}

}  // namespace

bool LoadVariables(const fs::path& assetsDir, Variables& out, ContentErrors& errors) {
  Variables loaded;
  bool ok = true;
  for (const GroupFile& g : Groups()) {
    const fs::path path = TuningFile(assetsDir, g.file);
    // &= calls the reader for every group even after a failure. Writing ok = ok && ... would stop
    // at the first bad file and hide the faults of the later ones.
    ok &= engine::ReadContentFile(path, engine::ContentDisplayName(assetsDir, path), errors,
                                  [&](ContentReader& r) { g.read(r, loaded); });
  }
  // A single bad file keeps all ten groups from being handed over, so `out` is either wholly new
  // or exactly as it was.
  if (ok) out = std::move(loaded);
  return ok;
}

bool LoadTestVariables(const fs::path& assetsDir, TestVariables& out, ContentErrors& errors) {
  const fs::path path = TuningFile(assetsDir, "test_variables.json");
  // No fields: anything in the file is a mistake, which the reader reports as unknown.
  if (!engine::ReadContentFile(path, engine::ContentDisplayName(assetsDir, path), errors, [](ContentReader&) {}))
    return false;
  out = TestVariables{};
  return true;
}

bool LoadTuningAssets(const fs::path& assetsDir, engine::AssetSet& assets, ContentErrors& errors) {
  // Tested before any file is read, so a second call costs no loading and leaves the records
  // already in the set alone.
  if (assets.Has("Variables") || assets.Has("TestVariables")) {
    errors.Add(std::string("assets/") + kTuningFolder, "", "already loaded into this asset set (load the tuning once)");
    return false;
  }
  auto variables = std::make_unique<Variables>();
  auto test = std::make_unique<TestVariables>();
  // The single & is deliberate: both loaders run and both add their errors, where && would skip
  // the test file once the main record had failed.
  const bool ok = LoadVariables(assetsDir, *variables, errors) & LoadTestVariables(assetsDir, *test, errors);
  if (!ok) return false;
  // Ownership moves to the asset set from here on. On the failure return above, both records are
  // still held locally and are freed.
  const bool added = assets.Add("Variables", std::move(variables)) != nullptr;
  return assets.Add("TestVariables", std::move(test)) != nullptr && added;
}

void CheckVariablesTemplates(const Variables& v, ContentErrors& errors) {
  // One template to check: where it was written, for the message, and a pointer into the record
  // `v`. The pointers are good only while `v` is, so the list must not outlive this call.
  struct Site {
    const char* file;
    std::string path;
    const engine::TemplateRef* ref;
  };
  // Kept by hand. A TemplateRef field added to the record needs a row here too, or an unregistered
  // recipe in it goes unnoticed by this check.
  std::vector<Site> sites = {
      {"player.json", "playerTemplate", &v.player.playerTemplate},
      {"player.json", "fxMoneyLoseGoalStep", &v.player.fxMoneyLoseGoalStep},
      {"player.json", "fxRevive", &v.player.fxRevive},
      {"player.json", "fxTrustfund", &v.player.fxTrustfund},
      {"money_stack.json", "money", &v.moneyStack.money},
      {"money_stack.json", "fxMoneyPickup", &v.moneyStack.fxMoneyPickup},
      {"money_stack.json", "fxMoneyLoose", &v.moneyStack.fxMoneyLoose},
      {"money_bag.json", "moneyFab", &v.moneyBag.moneyFab},
      {"money_bag.json", "fxBagHide", &v.moneyBag.fxBagHide},
      {"level.json", "connection", &v.level.connection},
      {"level.json", "island", &v.level.island},
      {"level.json", "positiveCollectible", &v.level.positiveCollectible},
      {"level.json", "fxHelicopterEnter", &v.level.fxHelicopterEnter},
      {"level.json", "winCollectibleSpawner", &v.level.winCollectibleSpawner},
      {"board.json", "defaultTemplate", &v.board.defaultTemplate},
      {"board.json", "brightTemplate", &v.board.brightTemplate},
      {"bonus.json", "playerTemplate", &v.bonus.playerTemplate},
  };
  // Lists are spelled out per element, so that an error points at the exact entry, for example
  // characters[2] in assets/tuning/player.json.
  for (size_t i = 0; i < v.player.characters.size(); ++i)
    sites.push_back({"player.json", "characters[" + std::to_string(i) + "]", &v.player.characters[i]});
  for (size_t i = 0; i < v.level.levelWins.size(); ++i)
    sites.push_back({"level.json", "levelWins[" + std::to_string(i) + "]", &v.level.levelWins[i]});
  for (const Site& s : sites)
    CheckTemplateRef(*s.ref, std::string("assets/") + kTuningFolder + "/" + s.file, s.path, errors);
}

void RegisterTuningContentCheck() { engine::ContentChecks::Register("tuning", CheckTuning); }

BR_CONTENT_CHECK("tuning", CheckTuning);

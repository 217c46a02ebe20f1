/*
 * Turns the end-of-level numbers file into an EndFlowTuning and checks it against the content it
 * relies on. A table of keys and member pointers drives the float fields; integers, sounds and
 * colours are read one by one after it. Loading fills a private copy and hands it over only when
 * no error was added. The content check reuses that loader, then compares the sounds with the
 * effects list and the wheel and meter texts with the panel's layout. Readers get the result
 * through EndTuning, which falls back to built-in values.
 */
#include "game/end/end_flow_tuning.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/content/content.h"
#include "engine/content/content_reader.h"

namespace {

constexpr const char* kEndFlowFile = "tuning/end_flow.json";

// One row of the float table: the JSON key, the member its value goes to and the range the value
// must keep.
struct FloatField {
  const char* key;
  float EndFlowTuning::*field;
  engine::NumberRule rule;
};

// A new float member needs a row here too, or the value in the file never reaches it. NonNegative
// lets a wait be switched off with 0, while countFullIncome must be Positive because CountSeconds
// divides by it.
const FloatField kEndFlowFloats[] = {
    {"normalLevelWait", &EndFlowTuning::normalLevelWait, engine::NonNegative},
    {"bonusCountUpSeconds", &EndFlowTuning::bonusCountUpSeconds, engine::NonNegative},
    {"bonusMoneyPileCount", &EndFlowTuning::bonusMoneyPileCount, engine::AnyNumber},
    {"bonusCountUpWait", &EndFlowTuning::bonusCountUpWait, engine::NonNegative},
    {"multipliedWait", &EndFlowTuning::multipliedWait, engine::NonNegative},
    {"offerHiddenWait", &EndFlowTuning::offerHiddenWait, engine::NonNegative},
    {"leaderboardCloseWait", &EndFlowTuning::leaderboardCloseWait, engine::NonNegative},
    {"creditedWait", &EndFlowTuning::creditedWait, engine::NonNegative},
    {"cashShownWait", &EndFlowTuning::cashShownWait, engine::NonNegative},
    {"countMinSeconds", &EndFlowTuning::countMinSeconds, engine::NonNegative},
    {"countExtraSeconds", &EndFlowTuning::countExtraSeconds, engine::NonNegative},
    {"countFullIncome", &EndFlowTuning::countFullIncome, engine::Positive},
    {"countedWait", &EndFlowTuning::countedWait, engine::NonNegative},
    {"bonusContinueDelay", &EndFlowTuning::bonusContinueDelay, engine::NonNegative},
    {"wheelIdleSpeed", &EndFlowTuning::wheelIdleSpeed, engine::NonNegative},
    {"wheelIdleLoopSeconds", &EndFlowTuning::wheelIdleLoopSeconds, engine::Positive},
    {"wheelStartAngleMax", &EndFlowTuning::wheelStartAngleMax, engine::NonNegative},
    {"wheelSpinSpeedMin", &EndFlowTuning::wheelSpinSpeedMin, engine::Positive},
    {"wheelSpinSpeedMax", &EndFlowTuning::wheelSpinSpeedMax, engine::Positive},
    {"wheelSpinSecondsMin", &EndFlowTuning::wheelSpinSecondsMin, engine::Positive},
    {"wheelSpinSecondsMax", &EndFlowTuning::wheelSpinSecondsMax, engine::Positive},
    {"wheelSpinJitterMin", &EndFlowTuning::wheelSpinJitterMin, engine::Positive},
    {"wheelSpinJitterMax", &EndFlowTuning::wheelSpinJitterMax, engine::Positive},
    {"prizePulseScale", &EndFlowTuning::prizePulseScale, engine::Positive},
    {"prizePulseSeconds", &EndFlowTuning::prizePulseSeconds, engine::Positive},
    {"meterSweepSeconds", &EndFlowTuning::meterSweepSeconds, engine::Positive},
};

// Reads straight through without stopping at a bad value, so one run can report several mistakes.
// The caller decides from the error count whether the half-filled tuning may be used.
void ReadEndFlow(engine::ContentReader& r, EndFlowTuning& t) {
  for (const FloatField& f : kEndFlowFloats) t.*f.field = r.Float(f.key, f.rule);
  t.bonusOfferEvery = r.Int("bonusOfferEvery", engine::AtLeast(1));
  t.basicMultiplier = r.Int("basicMultiplier", engine::AtLeast(1));
  t.bonusMultiplier = r.Int("bonusMultiplier", engine::AtLeast(1));
  t.prizePulseLoops = r.Int("prizePulseLoops", engine::AtLeast(1));
  t.tickSound = r.String("tickSound");
  t.prizeSound = r.String("prizeSound");
  t.multiplySound = r.String("multiplySound");
  t.countSound = r.String("countSound");
  // These compare two fields, so they come after both have been read. Equal ends pass and give a
  // fixed value; a reversed pair, such as min 3.0 and max 2.4, is reported against the max key.
  if (t.wheelSpinSpeedMax < t.wheelSpinSpeedMin) r.Error("wheelSpinSpeedMax", "expected at least wheelSpinSpeedMin");
  if (t.wheelSpinSecondsMax < t.wheelSpinSecondsMin) r.Error("wheelSpinSecondsMax", "expected at least wheelSpinSecondsMin");
  if (t.wheelSpinJitterMax < t.wheelSpinJitterMin) r.Error("wheelSpinJitterMax", "expected at least wheelSpinJitterMin");
  t.wheelColours.clear();
  // The array is taken from the raw node rather than through a typed getter, so the reader is told
  // about the key by hand.
  r.Accept("wheelColours");
  const auto it = r.Node().find("wheelColours");
  if (it == r.Node().end() || !it->is_array() || it->empty()) {
    r.Error("wheelColours", "expected an array of at least one colour");
    return;
  }
  // The reader fetches values by key, so each array element is wrapped in a one-key object to
  // reuse its colour parsing. The path passed along makes an error name the real place, such as
  // wheelColours[1], instead of the helper key.
  for (size_t i = 0; i < it->size(); ++i) {
    nlohmann::json holder = {{"c", (*it)[i]}};
    engine::ContentReader one(holder, r.File(), r.Errors(), r.PathOf("wheelColours[" + std::to_string(i) + "]"));
    t.wheelColours.push_back(one.Colour("c"));
  }
}

// The child of a layout element by name, or null.
const nlohmann::json* LayoutChild(const nlohmann::json* node, std::string_view name) {
  // Null and non-object nodes give null rather than an error, which lets LayoutPath chain calls
  // without testing each step. With several children of the same name the first one wins.
  if (!node || !node->is_object()) return nullptr;
  const auto kids = node->find("children");
  if (kids == node->end() || !kids->is_array()) return nullptr;
  for (const nlohmann::json& k : *kids)
    if (k.is_object() && k.value("name", "") == name) return &k;
  return nullptr;
}

// Walks down one name at a time; a missing step turns the node null and the remaining steps keep
// it null.
const nlohmann::json* LayoutPath(const nlohmann::json* node, std::initializer_list<std::string_view> path) {
  for (std::string_view name : path) node = LayoutChild(node, name);
  return node;
}

// A prize label or a meter zone must name a whole multiplier of at least 1 in its text.
void CheckPrizeTexts(const nlohmann::json* holder, const std::string& where, size_t wanted, const std::string& file,
                     bool zoneLabels, engine::ContentErrors& errors) {
  const auto* kids = holder && holder->contains("children") ? &(*holder)["children"] : nullptr;
  // A missing or non-array child list counts as 0, so it is reported by the count checks below and
  // the loop is skipped. A wanted count of 0 means there is no fixed number, only a minimum of
  // one.
  const size_t count = kids && kids->is_array() ? kids->size() : 0;
  if (wanted && count != wanted)
    errors.Add(file, where, "expected " + std::to_string(wanted) + " prize labels, one per sector, got " + std::to_string(count));
  if (!wanted && count == 0) errors.Add(file, where, "expected at least one zone");
  for (size_t i = 0; i < count; ++i) {
    // A wheel label carries its text itself, while a meter zone keeps it in a child called Label.
    // A zone without that child yields an empty text and is reported.
    const nlohmann::json* label = zoneLabels ? LayoutChild(&(*kids)[i], "Label") : &(*kids)[i];
    const std::string text = label && label->is_object() ? label->value("text", "") : "";
    const auto digit = text.find_first_of("0123456789");
    // Looks at the first run of digits only: it is all zeros when the first non-zero character is
    // also the first non-digit. In "x3" these are position 1 and none, so it passes; in "x0" both
    // are none, and the text is rejected.
    if (digit == std::string::npos || text.find_first_not_of('0', digit) == text.find_first_not_of("0123456789", digit))
      errors.Add(file, where + "[" + std::to_string(i) + "]",
                 "expected a text naming a multiplier of at least 1 (such as \"x3\"), got \"" + text + "\"");
  }
}

void CheckGameDoneLayout(const std::filesystem::path& dir, engine::ContentErrors& errors) {
  const std::string file = "assets/ui/layouts/game_done_panel.json";
  nlohmann::json j;
  engine::ContentErrors quiet;  // the layouts' own check reports a broken file
  if (!engine::LoadContentFile(dir / "ui/layouts/game_done_panel.json", file, j, quiet) || !j.contains("root")) return;
  const nlohmann::json* root = &j["root"];
  // A path that does not exist gives a null holder, which is reported as 0 labels instead of being
  // passed over. The 8 must match the number of sectors on the wheel.
  CheckPrizeTexts(LayoutPath(root, {"Extra", "Wheel", "Face", "Labels"}), "root/Extra/Wheel/Face/Labels", 8, file,
                  false, errors);
  CheckPrizeTexts(LayoutPath(root, {"Extra", "TapTime", "Meter", "Zones"}), "root/Extra/TapTime/Meter/Zones", 0, file,
                  true, errors);
}

}  // namespace

float EndFlowTuning::CountSeconds(float income) const {
  // The share stays within 0 to 1, so a negative income gets the shortest count and a huge one
  // never exceeds the full time. With the defaults, an income of 100 gives 0.4 + 1.0 * 0.25 = 0.65
  // s, and 400 or more gives 1.4 s. The test on countFullIncome avoids dividing by zero in a
  // tuning built in code.
  const float share = countFullIncome > 0.0f ? std::clamp(income / countFullIncome, 0.0f, 1.0f) : 1.0f;
  return countMinSeconds + countExtraSeconds * share;
}

bool LoadEndFlowTuning(const std::filesystem::path& assetsDir, EndFlowTuning& out, engine::ContentErrors& errors) {
  const std::filesystem::path path = assetsDir / kEndFlowFile;
  EndFlowTuning loaded;
  // The list may already hold errors from other content, so success means that this read added
  // none, not that the list is empty.
  const size_t before = errors.Count();
  engine::ReadContentFile(path, engine::ContentDisplayName(assetsDir, path), errors,
                          [&](engine::ContentReader& r) { ReadEndFlow(r, loaded); });
  if (errors.Count() != before) return false;
  out = std::move(loaded);
  return true;
}

bool LoadEndFlowAssets(const std::filesystem::path& assetsDir, engine::AssetSet& assets, engine::ContentErrors& errors) {
  auto tuning = std::make_unique<EndFlowTuning>();
  if (!LoadEndFlowTuning(assetsDir, *tuning, errors)) return false;
  // The asset set takes ownership here; the name must stay the same as the one EndTuning looks up.
  return assets.Add("EndFlowTuning", std::move(tuning)) != nullptr;
}

// The tuning's sound effects must be effects of assets/audio/sfx.json.
void CheckEndFlowSounds(const std::filesystem::path& dir, const EndFlowTuning& t, engine::ContentErrors& errors) {
  nlohmann::json j;
  engine::ContentErrors quiet;  // the sfx check reports a broken file
  if (!engine::LoadContentFile(dir / "audio/sfx.json", "assets/audio/sfx.json", j, quiet) || !j.contains("soundFxs")) return;
  // Compares names exactly, including case. An entry without a name counts as an empty one.
  auto known = [&](const std::string& name) {
    for (const nlohmann::json& fx : j["soundFxs"])
      if (fx.is_object() && fx.value("name", "") == name) return true;
    return false;
  };
  const std::pair<const char*, const std::string*> sounds[] = {
      {"tickSound", &t.tickSound}, {"prizeSound", &t.prizeSound}, {"multiplySound", &t.multiplySound},
      {"countSound", &t.countSound}};
  for (const auto& [key, name] : sounds)
    if (!known(*name))
      errors.Add(std::string("assets/") + kEndFlowFile, key, "no sound effect named \"" + *name + "\" in assets/audio/sfx.json");
}

void CheckEndFlowContent(const std::filesystem::path& assetsDir, engine::ContentErrors& errors) {
  EndFlowTuning t;
  // The sounds are checked only when the tuning loaded, as otherwise the struct's default names
  // would be tested in place of the file's. The layout does not depend on the tuning and is
  // checked either way.
  if (LoadEndFlowTuning(assetsDir, t, errors)) CheckEndFlowSounds(assetsDir, t, errors);
  CheckGameDoneLayout(assetsDir, errors);
}

void RegisterEndFlowContentCheck() { engine::ContentChecks::Register("end flow", CheckEndFlowContent); }

const EndFlowTuning& EndTuning() {
  // The struct has no default wheel colours, so the fallback adds two; the other fields keep their
  // initial values.
  static const EndFlowTuning shipped = [] {
    EndFlowTuning t;
    t.wheelColours = {{1.0f, 0.70f, 0.0f, 1.0f}, {0.18f, 0.77f, 0.71f, 1.0f}};
    return t;
  }();
  // Looked up on every call rather than remembered, so a tuning loaded after the first call is
  // still picked up.
  const EndFlowTuning* loaded = engine::AssetSet::Main().Find<EndFlowTuning>("EndFlowTuning");
  return loaded ? *loaded : shipped;
}

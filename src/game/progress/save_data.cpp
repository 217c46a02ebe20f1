/*
 * Writes the progress record as JSON and reads it back, repairing one field at a time.
 * SaveDataFromJson starts from a new record and passes each field's current value to a typed
 * reader as the default, so an absent field keeps its new-save value. The readers return a usable
 * value whatever they find and append their repairs to one shared warning list. Rules that span
 * fields or single out a value, such as the list reset and the unlocking target, run after the
 * fields they depend on have been read.
 */
#include "game/progress/save_data.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/log/format.h"

using Json = nlohmann::ordered_json;

namespace {

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

// A value as shown in a warning: its JSON text, cut short so a huge field cannot flood the log.
std::string Shown(const Json& v) {
  // The replace handler matters: by default dump throws on invalid UTF-8, and a damaged file would
  // then stop the load from inside a warning. Text over 40 bytes keeps 37 and gains three dots, 40
  // in total.
  std::string text = v.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return text;
}

// Reads an integer field within [lo, hi]. Absent: `def`. Out of range: clamped. A fractional
// number: rounded. Anything else: `def`. Each repair leaves a warning.
int32_t ReadInt(const Json& node, const char* key, int32_t def, int32_t lo, int32_t hi,
                std::vector<std::string>& warnings) {
  auto it = node.find(key);
  if (it == node.end()) return def;
  const Json& v = *it;
  double value;
  // Unsigned must be tested first, because the library's is_number_integer is true for unsigned
  // values too.
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    // Anything above `hi` is replaced by hi + 1, which is enough to trigger the clamp below and
    // avoids converting a huge count. This needs `hi` to be non-negative, as it is for the callers
    // here.
    value = u > static_cast<uint64_t>(hi) ? static_cast<double>(hi) + 1.0 : static_cast<double>(u);
  } else if (v.is_number_integer()) {
    value = static_cast<double>(v.get<int64_t>());
  } else if (v.is_number_float() && std::isfinite(v.get<double>())) {
    value = v.get<double>();
    if (value != std::floor(value)) {
      // Rounding comes before the range test, so 0.6 for a field starting at 1 becomes 1 and is in
      // range. A value that is rounded and still outside leaves two warnings. Halves go to the
      // even neighbour in the default rounding mode: 2.5 becomes 2.
      value = std::nearbyint(value);
      warnings.push_back(fmt::format("{}: {} is not a whole number; rounded", key, Shown(v)));
    }
  } else {
    warnings.push_back(fmt::format("{}: expected a whole number, found {}; using {}", key, Shown(v), def));
    return def;
  }
  if (value < lo || value > hi) {
    int32_t clamped = value < lo ? lo : hi;
    warnings.push_back(fmt::format("{}: {} is outside {}..{}; using {}", key, Shown(v), lo, hi, clamped));
    return clamped;
  }
  // The cast cannot overflow: the value is whole and within int32 bounds by now, and a double
  // holds every int32 exactly.
  return static_cast<int32_t>(value);
}

// Only a JSON boolean counts; 0, 1 or "true" gives the default and a warning.
bool ReadBool(const Json& node, const char* key, bool def, std::vector<std::string>& warnings) {
  auto it = node.find(key);
  if (it == node.end()) return def;
  if (it->is_boolean()) return it->get<bool>();
  warnings.push_back(fmt::format("{}: expected true or false, found {}; using {}", key, Shown(*it), def));
  return def;
}

float ReadFloat(const Json& node, const char* key, float def, float lo, float hi, std::vector<std::string>& warnings) {
  auto it = node.find(key);
  if (it == node.end()) return def;
  if (!it->is_number() || !std::isfinite(it->get<double>())) {
    warnings.push_back(fmt::format("{}: expected a number, found {}; using {}", key, Shown(*it), def));
    return def;
  }
  double v = it->get<double>();
  // Compared as a double, before narrowing, so a number too large for a float is clamped and not
  // converted.
  if (v < lo || v > hi) {
    float clamped = v < lo ? lo : hi;
    warnings.push_back(fmt::format("{}: {} is outside {}..{}; using {}", key, Shown(*it), lo, hi, clamped));
    return clamped;
  }
  return static_cast<float>(v);
}

// A list of indices: non-negative whole numbers. Bad entries are dropped.
std::vector<int32_t> ReadIndexList(const Json& node, const char* key, const std::vector<int32_t>& def,
                                   std::vector<std::string>& warnings) {
  auto it = node.find(key);
  if (it == node.end()) return def;
  if (!it->is_array()) {
    warnings.push_back(fmt::format("{}: expected a list of indices, found {}; using the new-save list", key,
                                      Shown(*it)));
    return def;
  }
  std::vector<int32_t> out;
  out.reserve(it->size());
  size_t dropped = 0;
  for (const Json& e : *it) {
    // Stricter than ReadInt: 2.0 is a float in JSON and is dropped, not converted. Order and
    // duplicates are kept. With [0, -1, 3] the result is [0, 3] and one dropped entry.
    bool ok = e.is_number_unsigned() ? e.get<uint64_t>() <= kIntMax
              : e.is_number_integer() ? e.get<int64_t>() >= 0 && e.get<int64_t>() <= kIntMax
                                      : false;
    if (ok)
      out.push_back(static_cast<int32_t>(e.get<int64_t>()));
    else
      ++dropped;
  }
  if (dropped)
    warnings.push_back(fmt::format("{}: dropped {} entries that are not indices of 0 or more", key, dropped));
  // May be empty even though the field was a list, since the default is not used here.
  // ResetListsWithoutNegatives deals with that for the negative list; an empty positive list stays
  // empty if the negative one is usable.
  return out;
}

DateTime ReadDate(const Json& node, const char* key, DateTime now, std::vector<std::string>& warnings) {
  auto it = node.find(key);
  if (it == node.end()) return now;
  std::optional<DateTime> t;
  // Preset for values that are not strings, which never reach the parser.
  DateTimeProblem problem = DateTimeProblem::NotIso8601;
  if (it->is_string()) t = ParseIsoDateTime(it->get_ref<const std::string&>(), &problem);
  if (!t) {
    const char* why = problem == DateTimeProblem::TooLate    ? "in the future"
                      : problem == DateTimeProblem::TooEarly ? "before the year 2000"
                                                             : "not an ISO 8601 date-time";
    warnings.push_back(fmt::format("{}: {} is {}; using now", key, Shown(*it), why));
    return now;
  }
  // Parsed once, and written with "Z" so that the limit is the same instant in every time zone.
  // The text is a valid constant, so dereferencing the result is fine.
  static const DateTime kEarliest = *ParseIsoDateTime("2000-01-01T00:00:00Z");
  // Tighter than the parser's 1900 to 2200: a date in 1950 parses but is refused here. A time
  // equal to `now` is accepted, so a record written and read at the same clock value keeps its
  // dates.
  if (*t < kEarliest || *t > now) {
    warnings.push_back(fmt::format("{}: {} is {}; using now", key, Shown(*it),
                                      *t < kEarliest ? "before the year 2000" : "in the future"));
    return now;
  }
  return *t;
}

std::vector<ItemSave> ReadItems(const Json& node, std::vector<std::string>& warnings) {
  std::vector<ItemSave> out;
  auto it = node.find("items");
  if (it == node.end()) return out;
  if (!it->is_array()) {
    warnings.push_back(fmt::format("items: expected a list, found {}; no items read", Shown(*it)));
    return out;
  }
  out.reserve(it->size());
  size_t dropped = 0, fixed = 0;
  for (const Json& e : *it) {
    auto id = e.is_object() ? e.find("itemId") : e.end();
    // The tests run left to right, so `id` is looked at only after the entry is known to be an
    // object that has the key.
    if (!e.is_object() || id == e.end() || !id->is_string() || id->get_ref<const std::string&>().empty()) {
      ++dropped;
      continue;
    }
    // An entry names an owned item; a bad count must not take the item away.
    std::vector<std::string> quantityWarnings;
    // Collected in a local list so that many bad entries produce one summary line and not one
    // warning each. A quantity of 0 is clamped to 1, a missing one takes the default 1, and both
    // count as fixed.
    int32_t quantity = ReadInt(e, "quantity", 1, 1, kIntMax, quantityWarnings);
    if (!quantityWarnings.empty() || !e.contains("quantity")) ++fixed;
    // Entries with the same id are kept as separate items; nothing is merged here.
    out.push_back({id->get<std::string>(), quantity});
  }
  if (dropped) warnings.push_back(fmt::format("items: dropped {} entries without an item id", dropped));
  if (fixed) warnings.push_back(fmt::format("items: {} entries had no valid quantity of 1 or more; kept them", fixed));
  return out;
}

// A negative list that is missing, not a list or empty resets both lists to the starting
// pair: the positive list is replaced too, whatever it held.
void ResetListsWithoutNegatives(const Json& node, SaveData100& d, std::vector<std::string>& warnings) {
  auto it = node.find("negCollectsUnlocked");
  // The node has to be looked at as well as the result: for a missing field ReadIndexList returns
  // the default {0}, which is not empty and would look usable. With negatives [-1] and positives
  // [0, 2], the negative list reads as empty and both end as {0}.
  const bool usable = it != node.end() && it->is_array() && !d.negCollectsUnlocked.empty();
  if (usable) return;
  const std::vector<int32_t> start{0};
  // Warns only when the positive list loses something; a record without either list resets
  // silently.
  if (d.posCollectsUnlocked != start)
    warnings.push_back("posCollectsUnlocked: reset to the starting pair with negCollectsUnlocked, which is missing or empty");
  d.negCollectsUnlocked = start;
  d.posCollectsUnlocked = start;
}

}  // namespace

// The presence of one key is enough, whatever its value. SaveRecordValidator relies on this to
// tell a damaged record from one that holds no progress.
bool HasAnySaveField(const Json& node) {
  if (!node.is_object()) return false;
  // The names come from writing a default record, so a field added to SaveDataToJson is recognised
  // here without a second list to maintain.
  static const Json kFields = SaveDataToJson(SaveData100{});
  for (auto it = kFields.begin(); it != kFields.end(); ++it)
    if (node.contains(it.key())) return true;
  return false;
}

// Both dates need the real clock, since their member defaults are the clock's epoch, not the
// current time.
SaveData100 SaveData100::New(DateTime now) {
  SaveData100 d;
  d.lastIdleClaim = now;
  d.lastDailySuggested = now;
  return d;
}

Json SaveDataToJson(const SaveData100& d) {
  // Starts as an array so that a record without items writes [] and not null, which ReadItems
  // would warn about.
  Json items = Json::array();
  for (const ItemSave& i : d.items) items.push_back(Json{{"itemId", i.itemId}, {"quantity", i.quantity}});
  // The library turns a list of name and value pairs into an object, and the ordered type keeps
  // them in this order. A name changed here must change in SaveDataFromJson too, or the field
  // silently reads as absent.
  return Json{
      {"level", d.level},
      {"networth", d.networth},
      {"cash", d.cash},
      {"gameRated", d.gameRated},
      {"negCollectsUnlocked", d.negCollectsUnlocked},
      {"posCollectsUnlocked", d.posCollectsUnlocked},
      {"negCollectible", d.negCollectible},
      {"posCollectible", d.posCollectible},
      {"unlocking", d.unlocking},
      {"idleEarnUpgrades", d.idleEarnUpgrades},
      {"startMoneyUpgrades", d.startMoneyUpgrades},
      {"lastIdleClaim", FormatIsoLocal(d.lastIdleClaim)},
      {"tripsToIsland", d.tripsToIsland},
      {"islandReachedFirstTime", d.islandReachedFirstTime},
      {"chestRoomKeys", d.chestRoomKeys},
      {"items", std::move(items)},
      {"character", d.character},
      {"changedCharacter", d.changedCharacter},
      {"soundOn", d.soundOn},
      {"winVehicleIndex", d.winVehicleIndex},
      {"lastDailySuggested", FormatIsoLocal(d.lastDailySuggested)},
      {"skinProgress", std::isfinite(d.skinProgress) ? d.skinProgress : 0.0f},
  };
}

// Appends to `warnings` without clearing it. A node that is not an object yields a new record and
// a single warning.
SaveData100 SaveDataFromJson(const Json& node, DateTime now, std::vector<std::string>& warnings) {
  SaveData100 d = SaveData100::New(now);
  if (!node.is_object()) {
    warnings.push_back(fmt::format("the record is {}, not an object; using a new record", Shown(node)));
    return d;
  }
  using namespace SaveLimits;
  d.level = ReadInt(node, "level", d.level, 1, kMaxLevel, warnings);
  d.networth = ReadInt(node, "networth", d.networth, 0, kIntMax, warnings);
  // DecreaseCash has no floor, so cash below 0 is a value the game writes; it reads back as such.
  d.cash = ReadInt(node, "cash", d.cash, kIntMin, kIntMax, warnings);
  d.gameRated = ReadBool(node, "gameRated", d.gameRated, warnings);
  d.negCollectsUnlocked = ReadIndexList(node, "negCollectsUnlocked", d.negCollectsUnlocked, warnings);
  d.posCollectsUnlocked = ReadIndexList(node, "posCollectsUnlocked", d.posCollectsUnlocked, warnings);
  // Must follow both list reads, because it inspects one and may overwrite the other.
  ResetListsWithoutNegatives(node, d, warnings);
  d.negCollectible = ReadInt(node, "negCollectible", d.negCollectible, 0, kIntMax, warnings);
  d.posCollectible = ReadInt(node, "posCollectible", d.posCollectible, 0, kIntMax, warnings);
  // -1 passes as a valid value, and anything lower is clamped to it. The check for 0 comes after
  // ReadInt so that it also catches a fraction such as 0.3 that was rounded down.
  d.unlocking = ReadInt(node, "unlocking", d.unlocking, -1, kIntMax, warnings);
  if (d.unlocking == 0) {
    // 0 is never a target and would stop the album for good; start the search again from 1.
    warnings.push_back("unlocking: 0 is not a pair to unlock; using 1");
    d.unlocking = 1;
  }
  d.idleEarnUpgrades = ReadInt(node, "idleEarnUpgrades", d.idleEarnUpgrades, 0, kMaxUpgrades, warnings);
  d.startMoneyUpgrades = ReadInt(node, "startMoneyUpgrades", d.startMoneyUpgrades, 0, kMaxUpgrades, warnings);
  d.lastIdleClaim = ReadDate(node, "lastIdleClaim", now, warnings);
  d.tripsToIsland = ReadInt(node, "tripsToIsland", d.tripsToIsland, 0, kIntMax, warnings);
  d.islandReachedFirstTime = ReadBool(node, "islandReachedFirstTime", d.islandReachedFirstTime, warnings);
  // A stored 7 becomes 3 with a warning; the other fields are unaffected.
  d.chestRoomKeys = ReadInt(node, "chestRoomKeys", d.chestRoomKeys, 0, kMaxKeys, warnings);
  d.items = ReadItems(node, warnings);
  d.character = ReadInt(node, "character", d.character, 0, kIntMax, warnings);
  d.changedCharacter = ReadBool(node, "changedCharacter", d.changedCharacter, warnings);
  d.soundOn = ReadBool(node, "soundOn", d.soundOn, warnings);
  d.winVehicleIndex = ReadInt(node, "winVehicleIndex", d.winVehicleIndex, 0, kIntMax, warnings);
  d.lastDailySuggested = ReadDate(node, "lastDailySuggested", now, warnings);
  d.skinProgress = ReadFloat(node, "skinProgress", d.skinProgress, 0.0f, kMaxSkinProgress, warnings);
  return d;
}

/*
 * Turns JSON text into an SdkConfig, refusing unknown fields, wrong types and values out of range.
 * ParseSdkConfig fills a local config through one Reader, which keeps the first problem found:
 * top-level fields and defaults first, then placements, then level rules. The caller's config is
 * replaced only when every step passed. LoadSdkConfig adds the file reading and puts the file name
 * in front of errors.
 */
#include "sdk/sdk_config.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/log/format.h"

namespace sdk {
namespace {

using Json = nlohmann::json;

// Reads fields of one object; the first problem is kept, with the path of the field.
class Reader {
 public:
  Reader(std::string& error) : error_(error) {}
  bool Failed() const { return !error_.empty(); }

  // Returns false so a check can end with it directly. Later problems never replace the first
  // message, so readers may carry on after a failure.
  bool Fail(const std::string& path, const std::string& what) {
    if (error_.empty()) error_ = fmt::format("{}: {}", path, what);
    return false;
  }

  bool Object(const Json& j, const std::string& path) {
    return j.is_object() || Fail(path, fmt::format("expected an object, got {}", j.dump()));
  }

  // Refuses fields not in `allowed` (a misspelt field would silently keep its default).
  bool OnlyFields(const Json& j, const std::string& path, std::initializer_list<const char*> allowed) {
    for (auto it = j.begin(); it != j.end(); ++it)
      if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return it.key() == a; }))
        return Fail(Join(path, it.key()), "unknown field");
    return true;
  }

  void Bool(const Json& j, const std::string& path, const char* key, bool& out) {
    if (!j.contains(key)) return;
    if (!j[key].is_boolean()) Fail(Join(path, key), fmt::format("expected true or false, got {}", j[key].dump()));
    else out = j[key].get<bool>();
  }

  // The bounds are inclusive, and `what` is the wording of the expected range in the message. An
  // absent or refused field leaves `out` as it was, which is how defaults survive.
  void Number(const Json& j, const std::string& path, const char* key, float lo, float hi, const char* what,
              float& out) {
    if (!j.contains(key)) return;
    const Json& v = j[key];
    // A value that is not a number becomes NaN, so the finite check below refuses it together with
    // real range errors.
    const double d = v.is_number() ? v.get<double>() : NAN;
    if (!std::isfinite(d) || d < lo || d > hi) Fail(Join(path, key), fmt::format("expected {}, got {}", what, v.dump()));
    else out = static_cast<float>(d);
  }

  void Int(const Json& j, const std::string& path, const char* key, int64_t lo, int64_t hi, int64_t& out) {
    if (!j.contains(key)) return;
    const Json& v = j[key];
    // The type is tested before the value is read as an integer; 3.0 is refused too, since JSON
    // stores it as a float.
    if (!v.is_number_integer() || v.get<int64_t>() < lo || v.get<int64_t>() > hi)
      Fail(Join(path, key), fmt::format("expected a whole number from {} to {}, got {}", lo, hi, v.dump()));
    else out = v.get<int64_t>();
  }

  void String(const Json& j, const std::string& path, const char* key, std::string& out) {
    if (!j.contains(key)) return;
    if (!j[key].is_string()) Fail(Join(path, key), fmt::format("expected a string, got {}", j[key].dump()));
    else out = j[key].get<std::string>();
  }

  // Entries are added to `out` one by one, so those before a bad value stay in it; ParseSdkConfig
  // drops the whole config in that case.
  void StringMap(const Json& j, const std::string& path, const char* key,
                 std::map<std::string, std::string, std::less<>>& out) {
    if (!j.contains(key) || !Object(j[key], Join(path, key))) return;
    for (auto it = j[key].begin(); it != j[key].end(); ++it) {
      if (!it.value().is_string()) {
        Fail(Join(Join(path, key), it.key()), fmt::format("expected a string, got {}", it.value().dump()));
        return;
      }
      out[it.key()] = it.value().get<std::string>();
    }
  }

  // Builds the path shown in errors: "placements.a" and "failRate" give "placements.a.failRate",
  // while an empty path gives the bare key for top-level fields.
  static std::string Join(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
  }

 private:
  // The caller's string doubles as the failure flag, so it must be empty when the Reader is made
  // and must outlive it.
  std::string& error_;
};

constexpr float kLongest = 3600.0f;  // an hour: anything longer is a typo, not a video

// `b` comes in holding the values to fall back on, and only fields present in `j` overwrite them.
// With defaults of loadSeconds 2 and failRate 0, a placement giving just failRate 0.5 ends with
// loadSeconds 2 and failRate 0.5.
void ReadBehaviour(Reader& r, const Json& j, const std::string& path, PlacementBehaviour& b) {
  if (!r.Object(j, path)) return;
  if (!r.OnlyFields(j, path, {"ready", "loadSeconds", "videoSeconds", "fillRate", "failRate", "closedEarlyRate",
                              "neverAnswerRate"}))
    return;
  r.Bool(j, path, "ready", b.ready);
  const char* seconds = "seconds from 0 to 3600";
  r.Number(j, path, "loadSeconds", 0.0f, kLongest, seconds, b.loadSeconds);
  r.Number(j, path, "videoSeconds", 0.0f, kLongest, seconds, b.videoSeconds);
  const char* rate = "a rate from 0 to 1";
  r.Number(j, path, "fillRate", 0.0f, 1.0f, rate, b.fillRate);
  r.Number(j, path, "failRate", 0.0f, 1.0f, rate, b.failRate);
  r.Number(j, path, "closedEarlyRate", 0.0f, 1.0f, rate, b.closedEarlyRate);
  r.Number(j, path, "neverAnswerRate", 0.0f, 1.0f, rate, b.neverAnswerRate);
}

bool Known(std::span<const char* const> known, const std::string& name) {
  return std::any_of(known.begin(), known.end(), [&](const char* k) { return name == k; });
}

void ReadPlacements(Reader& r, const Json& j, std::span<const char* const> known, SdkConfig& out) {
  if (!j.contains("placements") || !r.Object(j["placements"], "placements")) return;
  for (auto it = j["placements"].begin(); it != j["placements"].end() && !r.Failed(); ++it) {
    const std::string path = "placements." + it.key();
    if (!Known(known, it.key())) {
      r.Fail(path, "unknown placement");
      return;
    }
    PlacementBehaviour b = out.defaults;  // a placement names only what differs
    ReadBehaviour(r, it.value(), path, b);
    // Stored even if a field was refused; the loop then stops and the config is discarded.
    out.placements[it.key()] = b;
  }
}

void ReadLevelRules(Reader& r, const Json& j, std::span<const char* const> known, SdkConfig& out) {
  if (!j.contains("levelRules") || !r.Object(j["levelRules"], "levelRules")) return;
  for (auto it = j["levelRules"].begin(); it != j["levelRules"].end() && !r.Failed(); ++it) {
    const std::string path = "levelRules." + it.key();
    if (!Known(known, it.key())) {
      r.Fail(path, "unknown placement");
      return;
    }
    if (!r.Object(it.value(), path) || !r.OnlyFields(it.value(), path, {"fromLevel", "every"})) return;
    // Int works in 64 bits; the limit of 1000000 makes the narrowing to int32_t below lossless. A
    // rule of {"fromLevel": 5} keeps every at 1.
    int64_t from = 1, every = 1;
    r.Int(it.value(), path, "fromLevel", 1, 1000000, from);
    r.Int(it.value(), path, "every", 1, 1000000, every);
    out.levelRules[it.key()] = LevelRule{static_cast<int32_t>(from), static_cast<int32_t>(every)};
  }
}

// Runs through all fields even after a failure, which is harmless because the first error is kept.
void ReadTop(Reader& r, const Json& j, SdkConfig& out) {
  r.OnlyFields(j, "", {"seed", "channel", "supportsExit", "isPingCe", "isTest", "videoTimeoutSeconds", "defaults",
                       "placements", "levelRules", "gameConfig", "serverConfig", "serverConfigSeconds",
                       "serverConfigOk"});
  // Read through a signed 64-bit value, wide enough to range-check the full uint32_t span before
  // narrowing.
  int64_t seed = out.seed;
  r.Int(j, "", "seed", 0, UINT32_MAX, seed);
  out.seed = static_cast<uint32_t>(seed);
  r.String(j, "", "channel", out.channel);
  r.Bool(j, "", "supportsExit", out.supportsExit);
  r.Bool(j, "", "isPingCe", out.isPingCe);
  r.Bool(j, "", "isTest", out.isTest);
  r.Number(j, "", "videoTimeoutSeconds", 0.0f, kLongest, "seconds from 0 to 3600", out.videoTimeoutSeconds);
  r.Number(j, "", "serverConfigSeconds", 0.0f, kLongest, "seconds from 0 to 3600", out.serverConfigSeconds);
  r.Bool(j, "", "serverConfigOk", out.serverConfigOk);
  r.StringMap(j, "", "gameConfig", out.gameConfig);
  r.StringMap(j, "", "serverConfig", out.serverConfig);
  if (j.contains("defaults")) ReadBehaviour(r, j["defaults"], "defaults", out.defaults);
}

}  // namespace

// Nothing is merged here, as each parsed placement already started as a copy of the defaults. The
// reference points into this config and must not be used after the config is replaced or
// destroyed.
const PlacementBehaviour& SdkConfig::Behaviour(std::string_view placement) const {
  auto it = placements.find(placement);
  return it == placements.end() ? defaults : it->second;
}

bool ParseSdkConfig(std::string_view text, std::span<const char* const> knownPlacements, SdkConfig& out,
                    std::string& error) {
  error.clear();
  // No parser callback, no exceptions (bad text gives a discarded value instead), and comments in
  // the JSON are skipped.
  Json j = Json::parse(text, nullptr, false, true);
  if (j.is_discarded()) {
    error = "not valid JSON";
    return false;
  }
  Reader r(error);
  if (!r.Object(j, "(top)")) return false;
  // Starting from a fresh config means absent fields take the struct's defaults, not whatever
  // `out` held before.
  SdkConfig c;
  ReadTop(r, j, c);  // defaults first: the placements start from them
  if (!r.Failed()) ReadPlacements(r, j, knownPlacements, c);
  if (!r.Failed()) ReadLevelRules(r, j, knownPlacements, c);
  if (r.Failed()) return false;
  out = std::move(c);
  return true;
}

// `out` is untouched on failure, whether the file cannot be opened or its text is refused.
bool LoadSdkConfig(const std::filesystem::path& file, std::span<const char* const> knownPlacements, SdkConfig& out,
                   std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = fmt::format("{}: cannot be read", file.string());
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (ParseSdkConfig(text.str(), knownPlacements, out, error)) return true;
  // The new string is complete before it is assigned, so `error` can be both input and target.
  error = fmt::format("{}: {}", file.string(), error);
  return false;
}

}  // namespace sdk

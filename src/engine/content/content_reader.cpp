/*
 * Turns JSON content text into checked, typed values and gathers the faults in one ContentErrors
 * list. ReadContentFile runs the whole path: LoadContentFile gets the text, ParseContent builds
 * the tree, a ContentReader over the root goes to the callback, and Finish then reports leftover
 * keys. The typed reads fetch their value through Field, which marks the key as known and reports
 * a missing one, and then check type and range themselves. Readers made for nested objects share
 * the error list but keep their own set of known keys, so Finish has to run on each one after its
 * reads.
 */
#include "engine/content/content_reader.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/store/atomic_file.h"

namespace engine {

using nlohmann::json;

std::string ContentError::Line() const {
  if (path.empty()) return file + ": " + message;
  return file + ": " + path + ": " + message;
}

// The whole printed line decides what a repeat is, so two different messages about one field are
// both kept. The set only answers whether a line is new; the vector keeps the order in which the
// faults were found.
void ContentErrors::Add(std::string file, std::string path, std::string message) {
  ContentError e{std::move(file), std::move(path), std::move(message)};
  // A file read by two checks would report the same fault twice; once says it all.
  if (!lines_.insert(e.Line()).second) return;
  errors_.push_back(std::move(e));
}

// Notes live outside errors_, so they change neither Count() nor Empty() and do not make a file
// fail.
void ContentErrors::Note(std::string file, std::string path, std::string message) {
  // The first place that says it is enough.
  for (const ContentError& n : notes_)
    if (n.message == message) return;
  notes_.push_back({std::move(file), std::move(path), std::move(message)});
}

std::string ContentErrors::Text() const {
  std::string out;
  for (const ContentError& e : errors_) {
    // The newline goes between entries, so the text has no trailing one and an empty list gives an
    // empty string.
    if (!out.empty()) out += '\n';
    out += e.Line();
  }
  return out;
}

namespace {

// Uses the stream's default of six significant digits without trailing zeros: 2.0 gives "2" and
// 0.5 gives "0.5", where std::to_string would give "2.000000".
std::string Num(double v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

}  // namespace

// Tests the rule alone; the reads check first that the value is a finite number. Both bounds are
// inclusive, so Between(0, 1) accepts 0 and 1.
bool NumberRule::Accepts(double v) const {
  switch (kind) {
    case Kind::Any: return true;
    case Kind::Positive: return v > 0.0;
    case Kind::NonNegative: return v >= 0.0;
    case Kind::NonZero: return v != 0.0;
    case Kind::AtLeast: return v >= lo;
    case Kind::Between: return v >= lo && v <= hi;
  }
  return false;
}

// The result has to read well after the word "expected", because the missing-field message and the
// wrong-value message both place it there.
std::string NumberRule::Describe(bool whole) const {
  const std::string n = whole ? "a whole number" : "a number";
  switch (kind) {
    case Kind::Any: return n;
    case Kind::Positive: return n + " above 0";
    case Kind::NonNegative: return n + " of 0 or more";
    case Kind::NonZero: return n + " other than 0";
    case Kind::AtLeast: return n + " of at least " + Num(lo);
    case Kind::Between: return n + " from " + Num(lo) + " to " + Num(hi);
  }
  return n;
}

std::string DescribeJson(const json& value) {
  // Objects and arrays are only named by kind, which keeps a message short however large the value
  // is. Callers that want the contents shown use dump() instead.
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::object: return "an object";
    case json::value_t::array: return "an array";
    case json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case json::value_t::string: {
      std::string s = value.get<std::string>();
      if (s.size() > 40) s = s.substr(0, 37) + "...";
      return "\"" + s + "\"";
    }
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return value.dump();
    default: return "an unreadable value";
  }
}

// The reader keeps pointers to the node and the error list and copies neither, so both must
// outlive it.
ContentReader::ContentReader(const json& node, std::string file, ContentErrors& errors, std::string path)
    : node_(&node), file_(std::move(file)), errors_(&errors), path_(std::move(path)) {
  // Reported once here; the reads then return zero values without piling up more errors.
  if (!node.is_object()) ErrorHere("expected an object, got " + DescribeJson(node));
}

// At the top of a file the path is empty and the key stands alone, without a leading dot.
std::string ContentReader::PathOf(std::string_view key) const {
  if (path_.empty()) return std::string(key);
  return path_ + "." + std::string(key);
}

// A key whose value is null counts as present. Asking here does not mark the key as known, so
// Finish() still reports it unless a read or Accept() follows.
bool ContentReader::Has(std::string_view key) const {
  return node_->is_object() && node_->find(key) != node_->end();
}

void ContentReader::Error(std::string_view key, std::string message) const {
  errors_->Add(file_, PathOf(key), std::move(message));
}

void ContentReader::ErrorHere(std::string message) const { errors_->Add(file_, path_, std::move(message)); }

const json* ContentReader::Field(std::string_view key, const char* expected) {
  // Marked before the lookup, so a field of the wrong type gets its type error and is not reported
  // again as unknown by Finish().
  known_.emplace(key);
  if (!node_->is_object()) return nullptr;  // the object itself was already reported
  auto it = node_->find(key);
  // A null value is found like any other and returned as a pointer to it, for the caller's type
  // check to refuse. A returned nullptr means the fault has been reported, so callers just return
  // their zero value.
  if (it == node_->end()) {
    Error(key, std::string("missing, expected ") + expected);
    return nullptr;
  }
  return &*it;
}

namespace {

// A number that fits a float; nullopt otherwise.
bool ReadFiniteFloat(const json& v, double& out) {
  // The limit is tested on the double, before any narrowing: 1e39 is finite as a double but does
  // not fit a float, so it is refused here. A value that is not a number leaves `out` untouched.
  if (!v.is_number()) return false;
  out = v.get<double>();
  return std::isfinite(out) && std::fabs(out) <= FLT_MAX;
}

}  // namespace

// ", which is out of range (too large: the limit is 3.402823466e+38)" for a number its type
// cannot hold; empty otherwise.
std::string OutOfRange(const json& v, double lowest, double highest) {
  // Anything but a number gives an empty string, which leaves the type error to the check that
  // follows in Float() and Int().
  if (!v.is_number()) return {};
  const double d = v.get<double>();
  if (std::isfinite(d) && d >= lowest && d <= highest) return {};
  std::ostringstream limit;
  // Ten digits print the int32_t limit in full, 2147483647; the default six would show
  // 2.14748e+09.
  limit.precision(10);
  limit << (d < 0 ? lowest : highest);
  return std::string(", which is out of range (too ") + (d < 0 ? "small" : "large") + ": the limit is " + limit.str() + ")";
}

float ContentReader::Float(std::string_view key, NumberRule rule) {
  const std::string expected = rule.Describe(false);
  const json* v = Field(key, expected.c_str());
  if (!v) return 0.0f;
  // Comes before the rule so that the message can name the limit. 1e39 satisfies Positive, and
  // "expected a number above 0, got 1e+39" would not tell the reader what is wrong.
  if (std::string range = OutOfRange(*v, -FLT_MAX, FLT_MAX); !range.empty()) {
    Error(key, "expected " + expected + ", got " + DescribeJson(*v) + range);
    return 0.0f;
  }
  double d = 0.0;
  if (!ReadFiniteFloat(*v, d) || !rule.Accepts(d)) {
    Error(key, "expected " + expected + ", got " + DescribeJson(*v));
    return 0.0f;
  }
  return static_cast<float>(d);
}

int32_t ContentReader::Int(std::string_view key, NumberRule rule) {
  const std::string expected = rule.Describe(true);
  const json* v = Field(key, expected.c_str());
  if (!v) return 0;
  if (std::string range = OutOfRange(*v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
      !range.empty()) {
    Error(key, "expected " + expected + ", got " + DescribeJson(*v) + range);
    return 0;
  }
  double d = 0.0;
  // Whole is judged by value and not by spelling: 3, 3.0 and 3e0 all read as 3, while 2.5 is
  // refused. A double holds every int32_t exactly, so the comparisons and the final cast lose
  // nothing.
  const bool whole = ReadFiniteFloat(*v, d) && d == std::floor(d) &&
                     d >= std::numeric_limits<int32_t>::min() && d <= std::numeric_limits<int32_t>::max();
  if (!whole || !rule.Accepts(d)) {
    Error(key, "expected " + expected + ", got " + DescribeJson(*v));
    return 0;
  }
  return static_cast<int32_t>(d);
}

int32_t ContentReader::OptionalInt(std::string_view key, int32_t fallback, NumberRule rule) {
  // The fallback is returned as it is, without a check against the rule. A field that is present
  // but null goes on to Int() and is an error.
  if (!Has(key)) {
    known_.emplace(key);
    return fallback;
  }
  return Int(key, rule);
}

bool ContentReader::Bool(std::string_view key) {
  const json* v = Field(key, "true or false");
  if (!v) return false;
  // Nothing is converted: 1 and "true" are errors as well.
  if (!v->is_boolean()) {
    Error(key, "expected true or false, got " + DescribeJson(*v));
    return false;
  }
  return v->get<bool>();
}

std::string ContentReader::String(std::string_view key, bool allowEmpty) {
  const char* expected = allowEmpty ? "a string" : "a non-empty string";
  const json* v = Field(key, expected);
  if (!v) return {};
  // The type test has to come first, because get_ref throws when the value is not a string.
  if (!v->is_string() || (!allowEmpty && v->get_ref<const std::string&>().empty())) {
    Error(key, std::string("expected ") + expected + ", got " + DescribeJson(*v));
    return {};
  }
  return v->get<std::string>();
}

glm::vec4 ContentReader::Colour(std::string_view key) {
  static const char* kExpected = "a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b(, a)] with channels from 0 to 1";
  const json* v = Field(key, kExpected);
  if (!v) return glm::vec4(0.0f);
  // A string that ParseHexColour refuses falls through to the shared error at the end, as does an
  // array of the wrong length or with a bad channel.
  if (v->is_string()) {
    if (auto c = ParseHexColour(v->get_ref<const std::string&>())) return *c;
  } else if (v->is_array() && (v->size() == 3 || v->size() == 4)) {
    // Starting from 1 gives a three-channel array full alpha: [1, 0, 0] becomes (1, 0, 0, 1).
    // After the first bad channel `ok` stays false and the partly filled colour is dropped.
    glm::vec4 c(1.0f);
    bool ok = true;
    for (size_t i = 0; i < v->size(); ++i) {
      double d = 0.0;
      ok = ok && ReadFiniteFloat((*v)[i], d) && d >= 0.0 && d <= 1.0;
      if (ok) c[static_cast<int>(i)] = static_cast<float>(d);
    }
    if (ok) return c;
  }
  Error(key, std::string("expected ") + kExpected + ", got " + DescribeJson(*v));
  return glm::vec4(0.0f);
}

glm::vec3 ContentReader::Vec3(std::string_view key) {
  static const char* kExpected = "a vector [x, y, z]";
  const json* v = Field(key, kExpected);
  if (!v) return glm::vec3(0.0f);
  glm::vec3 out(0.0f);
  bool ok = v->is_array() && v->size() == 3;
  // Stops at the first bad component; the half-filled vector is then replaced by zeros.
  for (size_t i = 0; ok && i < 3; ++i) {
    double d = 0.0;
    ok = ReadFiniteFloat((*v)[i], d);
    out[static_cast<int>(i)] = static_cast<float>(d);
  }
  if (!ok) {
    Error(key, std::string("expected ") + kExpected + ", got " + DescribeJson(*v));
    return glm::vec3(0.0f);
  }
  return out;
}

std::pair<float, float> ContentReader::FloatRange(std::string_view key) {
  static const char* kExpected = "a range {\"min\": a, \"max\": b} or [a, b] with a <= b";
  const json* v = Field(key, kExpected);
  if (!v) return {0.0f, 0.0f};
  // The two pointers are set together or not at all, so testing `lo` alone covers both. The object
  // form must have exactly two members, since no nested reader looks at it to report an unknown
  // field.
  const json* lo = nullptr;
  const json* hi = nullptr;
  if (v->is_array() && v->size() == 2) {
    lo = &(*v)[0];
    hi = &(*v)[1];
  } else if (v->is_object() && v->size() == 2 && v->contains("min") && v->contains("max")) {
    lo = &(*v)["min"];
    hi = &(*v)["max"];
  }
  double a = 0.0, b = 0.0;
  // Equal ends are a valid range: [2, 2] passes and [5, 2] does not.
  if (!lo || !ReadFiniteFloat(*lo, a) || !ReadFiniteFloat(*hi, b) || a > b) {
    // The contents are printed here because "got an array" would not show that the ends of [5, 2]
    // are reversed.
    Error(key, std::string("expected ") + kExpected + ", got " + (v->is_array() || v->is_object() ? v->dump() : DescribeJson(*v)));
    return {0.0f, 0.0f};
  }
  return {static_cast<float>(a), static_cast<float>(b)};
}

engine::Curve ContentReader::ReadCurve(std::string_view key) {
  const json* v = Field(key, "a curve {\"keys\": [...]}");
  if (!v) return {};
  return ReadCurveNode(*v, file_, PathOf(key), *errors_);
}

namespace {

bool ReadTemplateNode(const json& v, const std::string& file, const std::string& path, ContentErrors& errors,
                      TemplateRef& out) {
  static const std::string kExpected =
      "a template: a recipe name or {\"template\": name, \"params\": {...}}";
  if (v.is_string() && !v.get_ref<const std::string&>().empty()) {
    out = TemplateRef(v.get<std::string>());
    return true;
  }
  if (v.is_object()) {
    auto name = v.find("template");
    auto params = v.find("params");
    bool ok = name != v.end() && name->is_string() && !name->get_ref<const std::string&>().empty();
    // Wrong params end the read with an error at their own path, so the general message below is
    // not added on top.
    if (params != v.end() && !params->is_object()) {
      errors.Add(file, path + ".params", "expected an object of recipe parameters, got " + DescribeJson(*params));
      return false;
    }
    // An unknown field adds an error but does not stop the read. A true result means that a recipe
    // name was found, not that the entry had no faults.
    for (auto it = v.begin(); it != v.end(); ++it)
      if (it.key() != "template" && it.key() != "params")
        errors.Add(file, path + "." + it.key(), "unknown field (a template has only \"template\" and \"params\")");
    if (ok) {
      out = params != v.end() ? TemplateRef(name->get<std::string>(), *params) : TemplateRef(name->get<std::string>());
      return true;
    }
  }
  errors.Add(file, path, "expected " + kExpected + ", got " + DescribeJson(v));
  return false;
}

}  // namespace

TemplateRef ContentReader::ReadTemplate(std::string_view key) {
  const json* v = Field(key, "a template: a recipe name or {\"template\": name, \"params\": {...}}");
  TemplateRef out;
  if (v) ReadTemplateNode(*v, file_, PathOf(key), *errors_, out);
  return out;
}

std::vector<TemplateRef> ContentReader::ReadTemplates(std::string_view key, size_t minCount) {
  const std::string expected = "an array of at least " + std::to_string(minCount) + " template(s)";
  const json* v = Field(key, expected.c_str());
  std::vector<TemplateRef> out;
  if (!v) return out;
  if (!v->is_array() || v->size() < minCount) {
    Error(key, "expected " + expected + ", got " +
                   (v->is_array() ? std::to_string(v->size()) + " entries" : DescribeJson(*v)));
    return out;
  }
  // A bad entry is left out, so the result can be shorter than the array and its positions can
  // shift. Error paths use the array's own index: good, bad, good gives two templates and an error
  // at "key[1]".
  for (size_t i = 0; i < v->size(); ++i) {
    TemplateRef t;
    if (ReadTemplateNode((*v)[i], file_, PathOf(key) + "[" + std::to_string(i) + "]", *errors_, t))
      out.push_back(std::move(t));
  }
  return out;
}

// Checks only for a non-empty string. `what` serves the message; whether something of that name
// exists is not looked up here.
std::string ContentReader::Name(std::string_view key, const char* what) {
  const std::string expected = std::string("a name of ") + what;
  const json* v = Field(key, expected.c_str());
  if (!v) return {};
  if (!v->is_string() || v->get_ref<const std::string&>().empty()) {
    Error(key, "expected " + expected + ", got " + DescribeJson(*v));
    return {};
  }
  return v->get<std::string>();
}

SpriteRef ContentReader::ReadSprite(std::string_view key) { return SpriteRef{Name(key, "an image")}; }

MaterialRef ContentReader::ReadMaterial(std::string_view key) { return MaterialRef{Name(key, "a material")}; }

bool ContentReader::Child(std::string_view key, const std::function<void(ContentReader&)>& read) {
  const json* v = Field(key, "an object");
  if (!v) return false;
  if (!v->is_object()) {
    Error(key, "expected an object, got " + DescribeJson(*v));
    return false;
  }
  // Finish() must follow the callback, since before it every field would count as unknown. True
  // means that the callback ran; faults in the child's fields show only in the error list.
  ContentReader child(*v, file_, *errors_, PathOf(key));
  read(child);
  child.Finish();
  return true;
}

bool ContentReader::Items(std::string_view key, size_t minCount,
                          const std::function<void(ContentReader&, size_t)>& read) {
  const std::string expected = "an array of at least " + std::to_string(minCount) + " object(s)";
  const json* v = Field(key, expected.c_str());
  if (!v) return false;
  if (!v->is_array() || v->size() < minCount) {
    Error(key, "expected " + expected + ", got " +
                   (v->is_array() ? std::to_string(v->size()) + " entries" : DescribeJson(*v)));
    return false;
  }
  bool ok = true;
  // A bad entry does not end the loop, so one load reports the faults of all entries. The index
  // passed on is the place in the array, skipped entries included. Only entries that are not
  // objects make the result false; faults in their fields show in the error list.
  for (size_t i = 0; i < v->size(); ++i) {
    const std::string path = PathOf(key) + "[" + std::to_string(i) + "]";
    if (!(*v)[i].is_object()) {
      errors_->Add(file_, path, "expected an object, got " + DescribeJson((*v)[i]));
      ok = false;
      continue;
    }
    ContentReader item((*v)[i], file_, *errors_, path);
    read(item, i);
    item.Finish();
  }
  return ok;
}

void ContentReader::Finish() const {
  // Covers the keys of this one object; a nested object is checked by the Finish() of its own
  // reader.
  if (!node_->is_object()) return;
  for (auto it = node_->begin(); it != node_->end(); ++it)
    if (known_.find(it.key()) == known_.end())
      Error(it.key(), "unknown field (misspelt, or not part of this record?)");
}

// ---- curves ----------------------------------------------------------------------------

namespace {

bool ReadTangent(const json& v, float& out) {
  // JSON has no literal for infinity, so a step is spelled as a string and must match exactly. The
  // caller reports a false result, since it knows the path.
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    if (s == "Infinity") { out = Curve::kStep; return true; }
    if (s == "-Infinity") { out = -Curve::kStep; return true; }
    return false;
  }
  double d = 0.0;
  if (!ReadFiniteFloat(v, d)) return false;
  out = static_cast<float>(d);
  return true;
}

}  // namespace

engine::Curve ReadCurveNode(const json& node, const std::string& file, const std::string& path,
                            ContentErrors& errors) {
  const size_t before = errors.Count();
  if (!node.is_object()) {
    errors.Add(file, path, "expected a curve {\"keys\": [...]}, got " + DescribeJson(node));
    return {};
  }
  ContentReader reader(node, file, errors, path);
  bool hasMode = false;
  CurveTangents mode = CurveTangents::Linear;
  if (reader.Has("tangents")) {
    // String() refuses an empty value and reports it, so an empty `m` needs no second error below.
    const std::string m = reader.String("tangents");
    // Set even when the word turns out to be unknown, so a wrong "tangents" is reported once and
    // not again for each key that relies on it.
    hasMode = true;
    if (m == "linear") mode = CurveTangents::Linear;
    else if (m == "flat") mode = CurveTangents::Flat;
    else if (m == "smooth") mode = CurveTangents::Smooth;
    else if (!m.empty()) reader.Error("tangents", "expected \"linear\", \"flat\" or \"smooth\", got \"" + m + "\"");
  }
  reader.Accept("keys");  // read by hand below
  // Runs before the keys are examined, so unknown fields are reported even when the function
  // returns early over a bad "keys".
  reader.Finish();
  const std::string keysPath = path + ".keys";
  auto keysIt = node.find("keys");
  if (keysIt == node.end() || !keysIt->is_array() || keysIt->empty()) {
    errors.Add(file, keysPath,
               keysIt == node.end() ? std::string("missing, expected an array of at least one key")
                                    : "expected an array of at least one key, got " + DescribeJson(*keysIt));
    return {};
  }
  std::vector<CurveKey> keys;
  // Grows together with `keys` and only for accepted entries, so one index means the same key in
  // both, whatever entries were skipped.
  std::vector<bool> explicitTangents;
  const char* kKeyForm = "a key [time, value], [time, value, inTangent, outTangent] or {\"time\", \"value\", ...}";
  for (size_t i = 0; i < keysIt->size(); ++i) {
    const json& k = (*keysIt)[i];
    const std::string kp = keysPath + "[" + std::to_string(i) + "]";
    CurveKey key;
    bool tangents = false;
    double t = 0.0, v = 0.0;
    if (k.is_array() && (k.size() == 2 || k.size() == 4)) {
      if (!ReadFiniteFloat(k[0], t) || !ReadFiniteFloat(k[1], v)) {
        errors.Add(file, kp, std::string("expected ") + kKeyForm + " of numbers, got " + k.dump());
        continue;
      }
      key.time = static_cast<float>(t);
      key.value = static_cast<float>(v);
      if (k.size() == 4) {
        tangents = true;
        if (!ReadTangent(k[2], key.inTangent) || !ReadTangent(k[3], key.outTangent)) {
          errors.Add(file, kp, "expected tangents that are numbers, \"Infinity\" or \"-Infinity\", got " + k.dump());
          continue;
        }
      }
    } else if (k.is_object()) {
      ContentReader kr(k, file, errors, kp);
      key.time = kr.Float("time");
      key.value = kr.Float("value");
      // The tangents count only as a pair. An entry with just one is still read to its end, so
      // that its other faults are reported too, and is dropped after kr.Finish().
      const bool hasIn = kr.Has("inTangent"), hasOut = kr.Has("outTangent");
      const bool halfGiven = hasIn != hasOut;
      if (halfGiven) kr.ErrorHere("give both \"inTangent\" and \"outTangent\", or neither");
      tangents = hasIn && hasOut;
      for (const char* name : {"inTangent", "outTangent"}) {
        // Read by hand because Float() would refuse the strings "Infinity" and "-Infinity";
        // Accept() keeps Finish() from calling the names unknown.
        kr.Accept(name);
        if (!kr.Has(name)) continue;
        float& slot = std::string_view(name) == "inTangent" ? key.inTangent : key.outTangent;
        if (!ReadTangent(k[name], slot))
          kr.Error(name, "expected a number, \"Infinity\" or \"-Infinity\", got " + DescribeJson(k[name]));
      }
      if (kr.Has("inWeight")) { key.inWeight = kr.Float("inWeight", Between(0, 1)); key.inWeighted = true; }
      if (kr.Has("outWeight")) { key.outWeight = kr.Float("outWeight", Between(0, 1)); key.outWeighted = true; }
      kr.Finish();
      if (halfGiven) continue;
    } else {
      errors.Add(file, kp, std::string("expected ") + kKeyForm + ", got " + DescribeJson(k));
      continue;
    }
    if (!tangents && !hasMode) {
      errors.Add(file, kp, "has no tangents: give [time, value, inTangent, outTangent], or set the curve's \"tangents\" to \"linear\", \"flat\" or \"smooth\"");
      continue;
    }
    // Compares the narrowed float times with the last accepted key, not the last listed one: times
    // 0, 5, 3, 4 report both 3 and 4 against 5. Equal times are refused as well.
    if (!keys.empty() && !(key.time > keys.back().time)) {
      errors.Add(file, kp, "time " + Num(key.time) + " does not come after the previous key's time " +
                               Num(keys.back().time) + " (keys must be in increasing time)");
      continue;
    }
    keys.push_back(key);
    explicitTangents.push_back(tangents);
  }
  // When errors were added, the caller gets an empty curve instead of one that silently lacks its
  // bad keys.
  if (errors.Count() != before) return {};
  engine::Curve curve(keys);
  if (hasMode) {
    // The mode is applied to a copy of the whole curve, and only keys without tangents of their
    // own take the result. For [0, 0] and [1, 1, 2, 2] the first key takes its tangents from
    // `made` and the second keeps 2 and 2.
    engine::Curve made = curve;
    made.SetTangents(mode);
    for (size_t i = 0; i < keys.size(); ++i)
      if (!explicitTangents[i]) {
        keys[i].inTangent = made.Keys()[i].inTangent;
        keys[i].outTangent = made.Keys()[i].outTangent;
      }
    curve = engine::Curve(keys);
  }
  return curve;
}

// ---- files ---------------------------------------------------------------------------

bool ParseContent(std::string_view text, const std::string& file, json& out, ContentErrors& errors) {
  // One set for each open object, the innermost last. In {"x": 1, "b": {"x": 2}} the inner "x"
  // goes into a set of its own and is no repeat; in {"x": 1, "x": 2} the second insert fails. This
  // has to happen during the parse, because the finished tree holds one value for each key.
  std::vector<std::set<std::string>> objectKeys;
  std::vector<std::string> duplicates;
  json::parser_callback_t track = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start: objectKeys.emplace_back(); break;
      case json::parse_event_t::object_end: if (!objectKeys.empty()) objectKeys.pop_back(); break;
      case json::parse_event_t::key:
        if (!objectKeys.empty() && !objectKeys.back().insert(parsed.get<std::string>()).second)
          duplicates.push_back(parsed.get<std::string>());
        break;
      default: break;
    }
    // True keeps the value in the tree; the callback only watches.
    return true;
  };
  try {
    out = json::parse(text.begin(), text.end(), track, /*allow_exceptions=*/true, /*ignore_comments=*/true);
  } catch (const json::exception& e) {
    // Content loading is the one place that talks to the parser; its exceptions stop here.
    std::string what = e.what();
    // Cuts the library's own prefix, such as "[json.exception.parse_error.101] ", and keeps the
    // part that gives the position and the cause.
    if (auto close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
      what = what.substr(close + 2);
    errors.Add(file, "", "not valid JSON: " + what);
    out = json();
    return false;
  }
  for (const std::string& key : duplicates)
    errors.Add(file, key, "given twice in one object (only one can count; remove the other)");
  // With repeated keys `out` still holds the parsed tree, so callers must go by the result.
  return duplicates.empty();
}

bool LoadContentFile(const std::filesystem::path& path, const std::string& file, json& out, ContentErrors& errors) {
  // Regular files only, opened without blocking: a FIFO or a folder in place of a content file
  // is named as such instead of hanging the game or reading as empty.
  std::string text, error;
  switch (store::ReadWholeFile(path.string(), text, error)) {
    case store::ReadStatus::Missing:
      errors.Add(file, "", "cannot be opened (missing file, or no permission to read it)");
      return false;
    case store::ReadStatus::Failed: {
      // The error names the full path; the entry already names the file.
      const std::string full = path.string();
      // An error that starts with the full path followed by " is a folder" becomes "it is a
      // folder".
      if (error.rfind(full + " ", 0) == 0) error = "it" + error.substr(full.size());
      errors.Add(file, "", "cannot be read: " + error);
      return false;
    }
    case store::ReadStatus::Ok: break;
  }
  return ParseContent(text, file, out, errors);
}

bool ReadContentFile(const std::filesystem::path& path, const std::string& file, ContentErrors& errors,
                     const std::function<void(ContentReader&)>& read) {
  // The list may already hold errors from other files; comparing counts judges this file alone.
  const size_t before = errors.Count();
  json root;
  if (!LoadContentFile(path, file, root, errors)) return false;
  if (!root.is_object()) {
    errors.Add(file, "", "expected an object at the top of the file, got " + DescribeJson(root));
    return false;
  }
  // The tree is local to this call, so the callback must copy what it keeps and not hold on to the
  // reader or its Node().
  ContentReader reader(root, file, errors);
  read(reader);
  reader.Finish();
  return errors.Count() == before;
}

std::string ContentDisplayName(const std::filesystem::path& assetsDir, const std::filesystem::path& path) {
  std::error_code ec;
  // Both paths are resolved first, so a symbolic link or a ".." does not hide that the file lies
  // inside the folder. The weak form also accepts a path whose last parts do not exist.
  const auto base = std::filesystem::weakly_canonical(assetsDir, ec);
  const auto full = std::filesystem::weakly_canonical(path, ec);
  if (!ec) {
    auto rel = full.lexically_relative(base);
    // A first component of ".." means the file lies outside. With the folder /g/assets,
    // /g/assets/tuning/player.json gives the relative path tuning/player.json and the name
    // "assets/tuning/player.json".
    if (!rel.empty() && *rel.begin() != "..") return (std::filesystem::path("assets") / rel).generic_string();
  }
  return path.generic_string();
}

}  // namespace engine

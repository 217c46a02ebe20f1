// Reading content files: JSON with comments, and a validation reader that reads typed fields
// from a JSON node and collects errors naming the file, the field path and what was expected.
// Nothing here throws to its caller; a field that fails adds an error and returns a zero value,
// and the caller rejects the whole file when the error list is not empty.
// May include the engine; never game/. State: none beyond the objects you make.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/content/content_types.h"
#include "engine/content/curve.h"

namespace engine {

struct ContentError {
  std::string file;     // as shown to people, e.g. "assets/tuning/player.json"
  std::string path;     // field path inside the file, e.g. "characters[1]"; empty for the file
  std::string message;  // what was expected, and what was found
  // "file: path: message" (or "file: message").
  std::string Line() const;
};

class ContentErrors {
 public:
  void Add(std::string file, std::string path, std::string message);
  bool Empty() const { return errors_.empty(); }
  size_t Count() const { return errors_.size(); }
  const std::vector<ContentError>& All() const { return errors_; }
  // Every error, one line each.
  std::string Text() const;
  // Something worth saying that is not a fault (a reference to what is still to be built);
  // a message already noted is not noted again.
  void Note(std::string file, std::string path, std::string message);
  const std::vector<ContentError>& Notes() const { return notes_; }

 private:
  std::vector<ContentError> errors_;
  std::vector<ContentError> notes_;
  std::set<std::string, std::less<>> lines_;  // of errors_, so a repeat is not added
};

// What a number must be. Every number must also be finite and fit its type.
struct NumberRule {
  enum class Kind { Any, Positive, NonNegative, NonZero, AtLeast, Between };
  Kind kind = Kind::Any;
  double lo = 0.0, hi = 0.0;

  bool Accepts(double v) const;
  // "a number above 0", "a whole number of at least 2", ...
  std::string Describe(bool whole) const;
};

inline constexpr NumberRule AnyNumber{};
inline constexpr NumberRule Positive{NumberRule::Kind::Positive};
inline constexpr NumberRule NonNegative{NumberRule::Kind::NonNegative};
inline constexpr NumberRule NonZero{NumberRule::Kind::NonZero};
constexpr NumberRule AtLeast(double lo) { return {NumberRule::Kind::AtLeast, lo, 0.0}; }
constexpr NumberRule Between(double lo, double hi) { return {NumberRule::Kind::Between, lo, hi}; }

// Reads the fields of one JSON object. Every read marks its key as known; Finish() reports the
// keys nobody asked for, so a misspelt field name is an error rather than a silent default.
class ContentReader {
 public:
  ContentReader(const nlohmann::json& node, std::string file, ContentErrors& errors, std::string path = {});

  const std::string& File() const { return file_; }
  const std::string& Path() const { return path_; }
  ContentErrors& Errors() const { return *errors_; }
  const nlohmann::json& Node() const { return *node_; }
  // "speed" inside "player" gives "player.speed".
  std::string PathOf(std::string_view key) const;

  bool Has(std::string_view key) const;
  // Adds an error for a field of this object (or for the object itself).
  void Error(std::string_view key, std::string message) const;
  void ErrorHere(std::string message) const;

  float Float(std::string_view key, NumberRule rule = AnyNumber);
  int32_t Int(std::string_view key, NumberRule rule = AnyNumber);
  bool Bool(std::string_view key);
  std::string String(std::string_view key, bool allowEmpty = false);
  // "#RRGGBB", "#RRGGBBAA" or [r, g, b] / [r, g, b, a] with channels in 0..1.
  glm::vec4 Colour(std::string_view key);
  glm::vec3 Vec3(std::string_view key);
  // {"min": a, "max": b} or [a, b], with a <= b.
  std::pair<float, float> FloatRange(std::string_view key);
  // A designer curve; see ReadCurveNode for the format. At least one key.
  engine::Curve ReadCurve(std::string_view key);
  // "Recipe" or {"template": "Recipe", "params": {...}}.
  TemplateRef ReadTemplate(std::string_view key);
  std::vector<TemplateRef> ReadTemplates(std::string_view key, size_t minCount);
  SpriteRef ReadSprite(std::string_view key);
  MaterialRef ReadMaterial(std::string_view key);

  // Optional fields: the default is part of the content format, not a fallback for bad data
  // (a present field of the wrong type is still an error).
  int32_t OptionalInt(std::string_view key, int32_t fallback, NumberRule rule = AnyNumber);

  // A required nested object: `read` gets its reader, and its unknown fields are reported
  // afterwards. False (and an error) when it is missing or not an object.
  bool Child(std::string_view key, const std::function<void(ContentReader&)>& read);
  // A required array of objects with at least `minCount` entries; `read` gets each entry's
  // reader (paths "key[i]") and its index.
  bool Items(std::string_view key, size_t minCount, const std::function<void(ContentReader&, size_t)>& read);

  // Marks a field as known when the caller reads it by hand through Node().
  void Accept(std::string_view key) { known_.emplace(key); }
  // Reports every field of this object that no read asked for.
  void Finish() const;

 private:
  std::string Name(std::string_view key, const char* what);
  const nlohmann::json* Field(std::string_view key, const char* expected);
  const nlohmann::json* node_;
  std::string file_;
  ContentErrors* errors_;
  std::string path_;
  std::set<std::string, std::less<>> known_;
};

// Curve format: {"tangents": "linear"|"flat"|"smooth" (optional), "keys": [...]} where a key is
// [time, value], [time, value, inTangent, outTangent] or {"time", "value", "inTangent",
// "outTangent", "inWeight", "outWeight"}. Keys without tangents take those of "tangents",
// which is then required. A tangent may be "Infinity" or "-Infinity" (a step). Times must
// increase from key to key.
engine::Curve ReadCurveNode(const nlohmann::json& node, const std::string& file, const std::string& path,
                            ContentErrors& errors);

// A short description of a JSON value for messages: 3, "fast", an object, an array, null.
std::string DescribeJson(const nlohmann::json& value);

// Parses JSON content text: comments allowed, a key given twice in one object is an error.
// False (and one error naming the line and column) when the text is not valid.
bool ParseContent(std::string_view text, const std::string& file, nlohmann::json& out, ContentErrors& errors);
bool LoadContentFile(const std::filesystem::path& path, const std::string& file, nlohmann::json& out,
                     ContentErrors& errors);

// Loads one file, checks that it holds an object, and hands a reader of it to `read`; then
// reports unknown fields. True when no error was added.
bool ReadContentFile(const std::filesystem::path& path, const std::string& file, ContentErrors& errors,
                     const std::function<void(ContentReader&)>& read);

// How a file is named in messages: "assets/<path inside the assets folder>" when it lies
// inside `assetsDir`, else the path as given.
std::string ContentDisplayName(const std::filesystem::path& assetsDir, const std::filesystem::path& path);

}  // namespace engine

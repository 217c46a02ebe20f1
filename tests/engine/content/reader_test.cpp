/*
 * Feeds small JSON texts to the content parser and reader and compares what comes back, mostly the
 * full wording of the errors. A text is parsed first, the reader then asks for fields by name, and
 * Finish reports the fields that nobody asked for. Faults gather in a ContentErrors and reading
 * goes on, so one run can list several. The last test reads real paths in a child process, because
 * opening the wrong kind of file could block.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/content/content_reader.h"
#include "support/temp_dir.h"

namespace engine {
namespace {

using nlohmann::json;

// Parses `text` as the file "t.json", runs `read` on its root and returns every error line.
std::string Errors(const char* text, const std::function<void(ContentReader&)>& read) {
  // Holds the parser's errors as well as the reader's, so a text that does not parse gives its
  // message here and the callback is not run.
  ContentErrors errors;
  json root;
  if (ParseContent(text, "t.json", root, errors)) {
    ContentReader r(root, "t.json", errors);
    read(r);
    // Must come after the reads, since a field counts as unknown when no read has asked for it.
    // With "speed" read and "sped" not, the second is reported.
    r.Finish();
  }
  return errors.Text();
}

struct ReaderCase {
  const char* name;
  const char* json;
  // Asks for the fields under test. The values returned are ignored, as these cases are about the
  // messages.
  std::function<void(ContentReader&)> read;
  const char* expected;  // the whole error text, one line per error
};

TEST(ContentReader, MessagesNameFileFieldAndExpectation) {
  // Each text is compared whole, so a field that fails its check must give one line and not also
  // show up as unknown. Paths grow with the nesting: "player.maxX" for a child object and
  // "items[1].n" for the second entry of an array, counted from 0. A number that does not fit its
  // type is reported as out of range even when it breaks the rule too, as -1e39 does where a
  // positive number is wanted.
  const std::vector<ReaderCase> cases = {
      {"negative where positive is needed", R"({"speed": -3})", [](ContentReader& r) { r.Float("speed", Positive); },
       "t.json: speed: expected a number above 0, got -3"},
      {"missing field", R"({})", [](ContentReader& r) { r.Float("speed", Positive); },
       "t.json: speed: missing, expected a number above 0"},
      {"string for a number", R"({"speed": "fast"})", [](ContentReader& r) { r.Float("speed"); },
       "t.json: speed: expected a number, got \"fast\""},
      {"fraction for a whole number", R"({"count": 2.5})", [](ContentReader& r) { r.Int("count", AtLeast(2)); },
       "t.json: count: expected a whole number of at least 2, got 2.5"},
      {"whole number too small", R"({"count": 1})", [](ContentReader& r) { r.Int("count", AtLeast(2)); },
       "t.json: count: expected a whole number of at least 2, got 1"},
      {"whole number beyond 32 bits", R"({"count": 3000000000})", [](ContentReader& r) { r.Int("count"); },
       "t.json: count: expected a whole number, got 3000000000, which is out of range (too large: the limit is 2147483647)"},
      {"float beyond float range", R"({"x": 1e300})", [](ContentReader& r) { r.Float("x"); },
       "t.json: x: expected a number, got 1e+300, which is out of range (too large: the limit is 3.402823466e+38)"},
      {"just past the float range", R"({"x": 1e39})", [](ContentReader& r) { r.Float("x", Positive); },
       "t.json: x: expected a number above 0, got 1e+39, which is out of range (too large: the limit is 3.402823466e+38)"},
      {"far below the float range", R"({"x": -1e39})", [](ContentReader& r) { r.Float("x", Positive); },
       "t.json: x: expected a number above 0, got -1e+39, which is out of range (too small: the limit is -3.402823466e+38)"},
      {"zero where non-zero is needed", R"({"p": 0})", [](ContentReader& r) { r.Int("p", NonZero); },
       "t.json: p: expected a whole number other than 0, got 0"},
      {"out of a range", R"({"mix": 1.5})", [](ContentReader& r) { r.Float("mix", Between(0, 1)); },
       "t.json: mix: expected a number from 0 to 1, got 1.5"},
      {"bool as a number", R"({"on": 1})", [](ContentReader& r) { r.Bool("on"); },
       "t.json: on: expected true or false, got 1"},
      {"empty string", R"({"name": ""})", [](ContentReader& r) { r.String("name"); },
       "t.json: name: expected a non-empty string, got \"\""},
      {"nested field", R"({"player": {"maxX": 0}})",
       [](ContentReader& r) { r.Child("player", [](ContentReader& p) { p.Float("maxX", Positive); }); },
       "t.json: player.maxX: expected a number above 0, got 0"},
      {"missing nested object", R"({})", [](ContentReader& r) { r.Child("player", [](ContentReader&) {}); },
       "t.json: player: missing, expected an object"},
      {"item of an array", R"({"items": [{"n": 1}, {"n": -1}]})",
       [](ContentReader& r) { r.Items("items", 1, [](ContentReader& i, size_t) { i.Int("n", Positive); }); },
       "t.json: items[1].n: expected a whole number above 0, got -1"},
      {"too few items", R"({"items": []})", [](ContentReader& r) { r.Items("items", 1, [](ContentReader&, size_t) {}); },
       "t.json: items: expected an array of at least 1 object(s), got 0 entries"},
      {"unknown field", R"({"speed": 1, "sped": 2})", [](ContentReader& r) { r.Float("speed"); },
       "t.json: sped: unknown field (misspelt, or not part of this record?)"},
      {"unknown nested field", R"({"a": {"b": 1}})", [](ContentReader& r) { r.Child("a", [](ContentReader&) {}); },
       "t.json: a.b: unknown field (misspelt, or not part of this record?)"},
      {"bad colour", R"({"c": "#FF000"})", [](ContentReader& r) { r.Colour("c"); },
       "t.json: c: expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b(, a)] with channels from 0 to 1, got \"#FF000\""},
      {"colour channel above 1", R"({"c": [2, 0, 0]})", [](ContentReader& r) { r.Colour("c"); },
       "t.json: c: expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b(, a)] with channels from 0 to 1, got an array"},
      {"too few templates", R"({"t": []})", [](ContentReader& r) { r.ReadTemplates("t", 1); },
       "t.json: t: expected an array of at least 1 template(s), got 0 entries"},
      {"template without a name", R"({"t": {"params": {}}})", [](ContentReader& r) { r.ReadTemplate("t"); },
       "t.json: t: expected a template: a recipe name or {\"template\": name, \"params\": {...}}, got an object"},
      {"template params not an object", R"({"t": [{"template": "A", "params": 3}]})",
       [](ContentReader& r) { r.ReadTemplates("t", 1); },
       "t.json: t[0].params: expected an object of recipe parameters, got 3"},
      {"reversed range", R"({"r": [5, 1]})", [](ContentReader& r) { r.FloatRange("r"); },
       "t.json: r: expected a range {\"min\": a, \"max\": b} or [a, b] with a <= b, got [5,1]"},
      {"every error is kept", R"({"a": -1, "b": "x"})",
       [](ContentReader& r) {
         // A failed read returns normally, so the next field is still read and its fault is
         // reported in the same run, in the order of the calls.
         r.Float("a", NonNegative);
         r.Int("b");
       },
       "t.json: a: expected a number of 0 or more, got -1\nt.json: b: expected a whole number, got \"x\""},
  };
  for (const ReaderCase& c : cases) EXPECT_EQ(Errors(c.json, c.read), c.expected) << c.name;
}

TEST(ContentReader, CurveMessages) {
  // Faults are named by key, as in "c.keys[1]", or by field where one is to blame. The unknown
  // mode "curvy" comes with a key that has no tangents, yet gives a single line: the wrong mode
  // must not bring a second complaint about the key. A curve is also checked for fields it does
  // not know, without a call from the reader's user.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"({"c": {"keys": [[0, 0, 1, 1], [0, 1, 1, 1]]}})",
       "t.json: c.keys[1]: time 0 does not come after the previous key's time 0 (keys must be in increasing time)"},
      {R"({"c": {"keys": [[0, 0]]}})",
       "t.json: c.keys[0]: has no tangents: give [time, value, inTangent, outTangent], or set the curve's \"tangents\" to \"linear\", \"flat\" or \"smooth\""},
      {R"({"c": {"tangents": "curvy", "keys": [[0, 0]]}})",
       "t.json: c.tangents: expected \"linear\", \"flat\" or \"smooth\", got \"curvy\""},
      {R"({"c": {"keys": []}})", "t.json: c.keys: expected an array of at least one key, got an array"},
      {R"({"c": {"tangents": "flat"}})", "t.json: c.keys: missing, expected an array of at least one key"},
      {R"({"c": [[0, 1]]})", "t.json: c: expected a curve {\"keys\": [...]}, got an array"},
      {R"({"c": {"keys": [{"time": 0, "value": 1, "inTangent": 0}]}})",
       "t.json: c.keys[0]: give both \"inTangent\" and \"outTangent\", or neither"},
      {R"({"c": {"keys": [[0, 1, "up", 0]]}})",
       "t.json: c.keys[0]: expected tangents that are numbers, \"Infinity\" or \"-Infinity\", got [0,1,\"up\",0]"},
      {R"({"c": {"tangents": "flat", "keys": [{"time": 0, "value": 1, "outWeight": 2}]}})",
       "t.json: c.keys[0].outWeight: expected a number from 0 to 1, got 2"},
      {R"({"c": {"tangents": "flat", "keys": [[0, 1]], "loop": true}})",
       "t.json: c.loop: unknown field (misspelt, or not part of this record?)"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(Errors(text, [](ContentReader& r) { r.ReadCurve("c"); }), expected) << text;
}

TEST(ContentReader, ReadsWellFormedValues) {
  // One text holds the accepted spellings side by side: comments, a whole number written as 3.0,
  // three forms of colour, a template as a bare name or as an object, and curve keys with and
  // without tangents.
  const char* text = R"({
    // comments are allowed, both kinds
    "speed": 9.5, /* units per second */
    "count": 3.0,
    "colourHex": "#FF8000",
    "colourHexAlpha": "#00000080",
    "colourList": [0, 0.5, 1],
    "player": "Player",
    "fx": {"template": "Burst", "params": {"size": 2}},
    "step": {"keys": [[0, 1, 0, "Infinity"], [1, 3, 0, 0]]},
    "mixed": {"tangents": "linear", "keys": [[0, 0], [1, 1, 0, 0], [2, 2]]}
  })";
  ContentErrors errors;
  json root;
  ASSERT_TRUE(ParseContent(text, "t.json", root, errors)) << errors.Text();
  ContentReader r(root, "t.json", errors);
  EXPECT_FLOAT_EQ(r.Float("speed", Positive), 9.5f);
  // 3.0 has no fraction, so it passes as a whole number, unlike the 2.5 refused above.
  EXPECT_EQ(r.Int("count"), 3);
  // Two hex digits make one channel out of 255: 80 is 128, so 128 / 255. A colour given without
  // alpha is opaque, in the list form as well.
  EXPECT_EQ(r.Colour("colourHex"), glm::vec4(1.0f, 128.0f / 255.0f, 0.0f, 1.0f));
  EXPECT_EQ(r.Colour("colourHexAlpha"), glm::vec4(0.0f, 0.0f, 0.0f, 128.0f / 255.0f));
  EXPECT_EQ(r.Colour("colourList"), glm::vec4(0.0f, 0.5f, 1.0f, 1.0f));
  // A bare string is short for a template without parameters. Reading the same field twice is
  // allowed and gives the same result.
  EXPECT_EQ(r.ReadTemplate("player").Recipe(), "Player");
  EXPECT_TRUE(r.ReadTemplate("player").Params().empty());
  TemplateRef fx = r.ReadTemplate("fx");
  EXPECT_EQ(fx.Recipe(), "Burst");
  EXPECT_EQ(fx.Params().at("size"), 2);
  // JSON has no number for infinity, so a step is written as the string "Infinity". The curve then
  // holds 1 until the key at time 1.
  Curve step = r.ReadCurve("step");
  EXPECT_FLOAT_EQ(step(0.5f), 1.0f);
  // Keys given with tangents keep them; the others take the curve's mode.
  Curve mixed = r.ReadCurve("mixed");
  // Linear slopes are (1 - 0) / (1 - 0) = 1 on the first segment and (2 - 1) / (2 - 1) = 1 on the
  // second. The middle key brings its own tangents of 0 and keeps them.
  EXPECT_FLOAT_EQ(mixed.Keys()[0].outTangent, 1.0f);
  EXPECT_FLOAT_EQ(mixed.Keys()[1].inTangent, 0.0f);
  EXPECT_FLOAT_EQ(mixed.Keys()[2].inTangent, 1.0f);
  // Passes only if each field in the text was read above, so a field added to the text needs a
  // read here too.
  r.Finish();
  EXPECT_TRUE(errors.Empty()) << errors.Text();
}

TEST(ContentFiles, ParseProblemsAreReportedNotThrown) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"{\n  \"a\": 1,\n  \"b\": \n}", "t.json: not valid JSON: parse error at line 4, column 1"},
      {R"({"a": 1, "a": 2})", "t.json: a: given twice in one object (only one can count; remove the other)"},
      {R"({"o": {"k": 1, "k": 1}, "k": 1})", "t.json: k: given twice in one object"},
      {"", "t.json: not valid JSON"},
  };
  for (const auto& [text, expected] : cases) {
    ContentErrors errors;
    json out;
    EXPECT_FALSE(ParseContent(text, "t.json", out, errors)) << text;
    // One fault per text, so a failed parse must not be followed by further complaints.
    ASSERT_EQ(errors.Count(), 1u) << errors.Text();
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // a prefix.
    EXPECT_EQ(errors.Text().rfind(expected, 0), 0u) << errors.Text();
  }
}

// A FIFO or a folder in place of a content file is named as such in one line; a FIFO must not
// block the game (the check runs in a child process that a watchdog ends if it hangs).
TEST(ContentFiles, OnlyRegularFilesAreRead) {
  // Both kinds exist on disk under the right name, so a test for existence alone would let them
  // through to the read.
  const std::pair<const char*, const char*> cases[] = {
      {"fifo", "t.json: cannot be read: it is a FIFO (named pipe), not a regular file"},
      {"folder", "t.json: cannot be read: it is a folder, not a file"},
  };
  for (const auto& [kind, expected] : cases) {
    SCOPED_TRACE(kind);
    testsupport::TempDir dir("bullrun-content");
    const std::filesystem::path path = dir.path() / "t.json";
    if (std::string(kind) == "fifo")
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    else
      std::filesystem::create_directory(path);
    // The child has its own copy of memory after the fork, so it hands its error text to the
    // parent through this file.
    const std::filesystem::path report = dir.path() / "report.txt";
    pid_t pid = ::fork();
    if (pid == 0) {
      ::alarm(20);
      // From here to the exit the child runs alone. The alarm set before it is not handled, so a
      // read that hangs is ended by the signal after 20 seconds.
      ContentErrors errors;
      json out;
      const bool loaded = LoadContentFile(path, "t.json", out, errors);
      // The stream is a temporary, so it is flushed and closed at the end of this statement. That
      // matters because _exit runs no destructors. It also keeps the child from removing the
      // temporary folder, which the parent still needs.
      std::ofstream(report) << errors.Text();
      ::_exit(loaded ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by the alarm did not exit by itself, and that is how a hang is told from a
    // wrong answer.
    ASSERT_TRUE(WIFEXITED(status)) << "reading the file hung";
    // The child exits with 0 when the load was refused, and with 1 when it wrongly succeeded.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(report);
    // The extra parentheses keep this from being read as the declaration of a function.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, expected) << "one line that names what is there";
  }
}

}  // namespace
}  // namespace engine

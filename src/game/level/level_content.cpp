/*
 * Reads the level content from JSON files under the assets folder and checks it. Each loader fills
 * its part of one LevelContent and adds problems to a shared error list instead of stopping, so a
 * single run reports as much as it can. Names that point into another file are mostly collected as
 * tagged strings and resolved at the end, when everything is loaded; levels and the catalogue also
 * look up entries directly, so their loaders must run later. LoadLevelAssets makes the result the
 * active content only if no error was added. Objects are kept as templates, a recipe name with
 * JSON parameters, and nothing is built in a scene here.
 */
#include "game/level/level_content.h"

#include <algorithm>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/log/log.h"
#include "game/core/variables.h"
#include "game/level/track_kind.h"

using nlohmann::json;

const char* ToString(SegmentKind k) {
  switch (k) {
    case SegmentKind::Start: return "start";
    case SegmentKind::Normal: return "normal";
    case SegmentKind::Invest: return "invest";
    case SegmentKind::Goal: return "goal";
  }
  return "?";
}

namespace {

// Returns the one process-wide pointer by reference, so the getters, the setter and
// ScopedLevelContent all work on the same slot. It is null until content is activated, and it does
// not own what it points to.
LevelContent*& ActiveSlot() {
  static LevelContent* active = nullptr;
  return active;
}

// The rule applies only to a value given in the file; the fallback is returned unchecked.
float OptFloat(engine::ContentReader& r, std::string_view key, float fallback, engine::NumberRule rule = engine::AnyNumber) {
  return r.Has(key) ? r.Float(key, rule) : fallback;
}
bool OptBool(engine::ContentReader& r, std::string_view key, bool fallback) { return r.Has(key) ? r.Bool(key) : fallback; }

const engine::NumberRule kCoordinate = engine::Between(-content_limits::kCoordinate, content_limits::kCoordinate);

// A point or size whose parts all lie within `limit` either side of 0.
glm::vec3 BoundedVec3(engine::ContentReader& r, std::string_view key, float limit = content_limits::kCoordinate) {
  // Comparing the error count before and after shows whether Vec3 already complained, so one bad
  // value is not reported twice.
  const size_t before = r.Errors().Count();
  const glm::vec3 v = r.Vec3(key);
  if (r.Errors().Count() == before && glm::any(glm::greaterThan(glm::abs(v), glm::vec3(limit)))) {
    r.Error(key, fmt::format("expected a vector with parts from -{} to {}, got [{}, {}, {}]", limit, limit, v.x, v.y, v.z));
    // An out-of-range vector becomes zero, so later checks do not work with huge numbers.
    return glm::vec3(0.0f);
  }
  return v;
}

// Bad entries are reported one by one and left out, so the result can be shorter than the list in
// the file. An absent list is an error only when it is required.
std::vector<std::string> Names(engine::ContentReader& r, std::string_view key, bool required) {
  std::vector<std::string> out;
  if (!r.Has(key)) {
    if (required) r.Error(key, "expected a list of names, found nothing");
    return out;
  }
  // The list is taken from the raw node rather than through a typed getter, so the key has to be
  // accepted by hand.
  r.Accept(key);
  const json& v = r.Node()[std::string(key)];
  if (!v.is_array() || v.size() > static_cast<size_t>(content_limits::kListEntries)) {
    r.Error(key, fmt::format("expected a list of at most {} names, got {}", content_limits::kListEntries,
                                v.is_array() ? std::to_string(v.size()) + " entries" : engine::DescribeJson(v)));
    return out;
  }
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_string() || v[i].get_ref<const std::string&>().empty())
      r.Error(std::string(key) + "[" + std::to_string(i) + "]", "expected a name, got " + engine::DescribeJson(v[i]));
    else
      out.push_back(v[i].get<std::string>());
  }
  return out;
}

// Leaves out untouched for an unknown name, so the caller's default survives. Several names share
// a primitive: square and bar are both boxes, and only the size given in the file sets them apart.
bool ParseShape(const std::string& s, engine::Primitive& out) {
  static const std::pair<const char*, engine::Primitive> kShapes[] = {
      {"box", engine::Primitive::Box},         {"sphere", engine::Primitive::Sphere},
      {"cylinder", engine::Primitive::Cylinder}, {"capsule", engine::Primitive::Capsule},
      {"plane", engine::Primitive::Plane},     {"cone", engine::Primitive::Cone},
      // logo shapes: flattened primitives on the logo plane
      {"square", engine::Primitive::Box},      {"disc", engine::Primitive::Sphere},
      {"triangle", engine::Primitive::Cone},   {"bar", engine::Primitive::Box}};
  for (const auto& [name, p] : kShapes)
    if (s == name) {
      out = p;
      return true;
    }
  return false;
}

engine::Primitive ReadShape(engine::ContentReader& r) {
  engine::Primitive p = engine::Primitive::Box;
  const std::string s = r.String("shape");
  // An empty string adds no message of its own here, and an unknown shape is read on as a box
  // after the error.
  if (!s.empty() && !ParseShape(s, p))
    r.Error("shape", "expected one of box, sphere, cylinder, capsule, plane, cone, square, disc, triangle, bar; got \"" + s + "\"");
  return p;
}

// Names a segment's objects give for other files: props and worlds, with the field that
// names them.
struct ObjectRefs {
  // Filled while a segment file is read, because props and worlds load after segments.
  // LoadSegments passes the pairs on with a "prop:" or "world:" tag, and CheckReferences resolves
  // them.
  std::vector<std::pair<std::string, std::string>> props, worlds;
};

// Declared ahead because the readers call each other: a list reads objects, an object may be a
// group, and a group reads lists again.
void ReadObjects(engine::ContentReader& r, std::string_view key, std::vector<PlacedObject>& out, bool allowGroups,
                 ObjectRefs& refs);

// Where the object stands: along the path (at, x, y, yaw) or in segment space (pos, yaw).
void ReadPlacement(engine::ContentReader& o, const std::string& kind, PlacedObject& base) {
  const engine::NumberRule kYaw = engine::Between(-360.0, 360.0);
  // "pos" decides the mode. If "at" is given as well, that is an error, and the object is still
  // read as standing in segment space.
  if (o.Has("pos")) {
    base.byPath = false;
    base.position = BoundedVec3(o, "pos");
    base.yaw = OptFloat(o, "yaw", 0.0f, kYaw);
    if (o.Has("at")) o.Error("at", "give either \"at\" (along the path) or \"pos\" (segment space), not both");
  } else if (kind != "RandomElements") {
    // Every kind except a group must say where it stands along the path. A group may leave its
    // place out, since its pieces carry their own.
    base.at = o.Float("at", engine::Between(0.0, content_limits::kCoordinate));
    base.x = OptFloat(o, "x", 0.0f, kCoordinate);
    base.y = OptFloat(o, "y", 0.0f, kCoordinate);
    base.yaw = OptFloat(o, "yaw", 0.0f, kYaw);
  }
}

// A random-element group: its variations, each a list of objects (no groups inside).
void ReadGroup(engine::ContentReader& o, PlacedObject& base, ObjectRefs& refs) {
  base.recipe = engine::TemplateRef("RandomElements");
  o.Accept("variations");
  const json* v = o.Has("variations") ? &o.Node()["variations"] : nullptr;
  if (!v || !v->is_array() || v->size() > static_cast<size_t>(content_limits::kVariations)) {
    o.Error("variations", fmt::format("expected a list of at most {} variations, each a list of objects",
                                         content_limits::kVariations));
    // Without a usable list the group stays empty; the error already makes the load fail.
    return;
  }
  for (size_t i = 0; i < v->size(); ++i) {
    const std::string path = o.PathOf("variations") + "[" + std::to_string(i) + "]";
    if (!(*v)[i].is_array()) {
      o.Errors().Add(o.File(), path, "expected a list of objects, got " + engine::DescribeJson((*v)[i]));
      // A malformed variation is skipped and the rest are still read, so their errors show up in
      // the same run.
      continue;
    }
    // The readers work on a keyed field, but a variation is a bare list, so it is wrapped in an
    // object under "pieces". The reader is given the variation's own path, so messages still name
    // its place in the file.
    json wrapper = json::object();
    wrapper["pieces"] = (*v)[i];
    engine::ContentReader vr(wrapper, o.File(), o.Errors(), path);
    std::vector<PlacedObject> pieces;
    // Passing false here is what forbids a group inside a group.
    ReadObjects(vr, "pieces", pieces, false, refs);
    base.variations.push_back(std::move(pieces));
  }
}

// The kind's own fields, read by its row (the same reader builds it). False for no such kind.
bool CheckKindFields(engine::ContentReader& o, const std::string& kind, ObjectRefs& refs) {
  if (kind == "Prop") {
    // A prop of the world dressing placed by hand: the level's own kind.
    const std::string prop = o.String("prop");
    // Props are loaded after segments, so the name is only noted here and checked at the end.
    if (!prop.empty()) refs.props.emplace_back(o.PathOf("prop"), prop);
    return true;
  }
  if (const TrackKind* k = track_kinds::Find(kind)) {
    // Runs the kind's own field reader, so checking and building follow the same definition.
    k->check(o);
    return true;
  }
  // An empty kind adds no second message; it still returns false, and the object is dropped.
  if (!kind.empty()) {
    std::string all;
    for (const std::string& k : track_kinds::Names()) all += k + ", ";
    o.Error("kind", "expected a track-object kind (" + all + "Prop, RandomElements), got \"" + kind + "\"");
  }
  return false;
}

// Lines and curves of pickups become one object each; a plain object is one.
void LayOutRepeats(engine::ContentReader& o, const PlacedObject& base, std::vector<PlacedObject>& out) {
  // A plain object is the case of one copy with step 0. A line with at = 10, count = 3 and step =
  // 2 gives copies at 10, 12 and 14.
  int count = 1;
  float step = 0.0f, amplitude = 0.0f;
  int waves = 0;
  const engine::NumberRule kStep = engine::Between(0.1, content_limits::kLength);
  if (o.Has("line")) {
    o.Child("line", [&](engine::ContentReader& l) {
      count = l.Int("count", engine::Between(1, content_limits::kRepeat));
      step = l.Float("step", kStep);
    });
  } else if (o.Has("curve")) {
    o.Child("curve", [&](engine::ContentReader& c) {
      // A curve needs at least two copies, because its swing is spread over count - 1 gaps.
      count = c.Int("count", engine::Between(2, content_limits::kRepeat));
      step = c.Float("step", kStep);
      amplitude = c.Float("amplitude", engine::Between(-content_limits::kFloorWidth, content_limits::kFloorWidth));
      // The Has test limits this message to an amplitude that was really given as 0.
      if (c.Has("amplitude") && amplitude == 0.0f) c.Error("amplitude", "expected a sideways swing other than 0 (use a line)");
      waves = c.OptionalInt("waves", 1, engine::Between(1, 50));
    });
  }
  if ((o.Has("line") || o.Has("curve")) && !base.byPath) o.Error("pos", "lines and curves are laid along the path: use \"at\"");
  // Bounds the loop whatever number came back from the reader.
  count = std::clamp(count, 1, content_limits::kRepeat);
  for (int k = 0; k < count; ++k) {
    PlacedObject p = base;
    p.at = base.at + step * static_cast<float>(k);
    // waves stays 0 for lines, so they keep the base x. One wave is a half sine that begins and
    // ends at the base: with count 5, amplitude 2 and waves 1, the sideways offsets are 0, 1.41,
    // 2, 1.41 and 0. Further waves alternate sides. The count test keeps the divisor from being
    // zero.
    if (waves > 0 && count > 1)
      p.x = base.x + amplitude * std::sin(3.14159265f * static_cast<float>(waves) * static_cast<float>(k) /
                                          static_cast<float>(count - 1));
    out.push_back(std::move(p));
  }
}

// Reads one entry and appends zero, one or many objects to out. Groups are handled before the kind
// lookup and return early, so they are never repeated by a line or curve.
void ReadObject(engine::ContentReader& o, std::vector<PlacedObject>& out, bool allowGroups, ObjectRefs& refs) {
  const std::string kind = o.String("kind");
  PlacedObject base;
  ReadPlacement(o, kind, base);
  base.onlyInWorlds = Names(o, "onlyInWorlds", false);
  // World names cannot be checked yet, since the world files are read later; each is noted with
  // its field.
  for (const std::string& w : base.onlyInWorlds) refs.worlds.emplace_back(o.PathOf("onlyInWorlds"), w);
  if (kind == "RandomElements") {
    if (!allowGroups) {
      o.Error("kind", "a random-element group cannot sit inside another group");
      return;
    }
    ReadGroup(o, base, refs);
    out.push_back(std::move(base));
    return;
  }
  // An unknown kind has been reported by now, and no template is made for it.
  if (!CheckKindFields(o, kind, refs)) return;
  // The recipe gets the object's own fields.
  json params = o.Node();
  // Position, repeat and world fields belong to the placement, not to the recipe. They are removed
  // from a copy, so the file's node stays as it was. A new placement field has to be added to this
  // list too, or it would reach the recipe.
  for (const char* k : {"at", "x", "y", "yaw", "pos", "line", "curve", "onlyInWorlds"}) params.erase(k);
  base.recipe = engine::TemplateRef(kind, params);
  LayOutRepeats(o, base, out);
}

void ReadObjects(engine::ContentReader& r, std::string_view key, std::vector<PlacedObject>& out, bool allowGroups,
                 ObjectRefs& refs) {
  if (!r.Has(key)) {
    // A missing list is allowed and means no objects.
    r.Accept(key);
    return;
  }
  bool full = false;
  // The size is tested before each object, so out can pass the limit by at most what one object
  // lays out. If the last object is the one that goes over, full stays false and the count in
  // LoadSegments reports it.
  r.Items(key, 0, [&](engine::ContentReader& o, size_t) {
    // Stop laying out once over the limit: the count is reported below, and memory stays small.
    full = full || out.size() > static_cast<size_t>(content_limits::kObjectsPerSegment);
    // Objects past the limit are not read, but their fields are accepted, so one oversized list
    // does not bring a run of further messages.
    if (!full) ReadObject(o, out, allowGroups, refs);
    else
      for (auto it = o.Node().begin(); it != o.Node().end(); ++it) o.Accept(it.key());
  });
  if (full)
    r.Error(key, fmt::format("expected at most {} objects once lines and curves are laid out", content_limits::kObjectsPerSegment));
}

// Returns Normal for a missing or unknown kind, so the rest of the file can still be read and
// checked.
SegmentKind ReadKind(engine::ContentReader& r) {
  const std::string k = r.String("kind");
  if (k == "start") return SegmentKind::Start;
  if (k == "normal") return SegmentKind::Normal;
  if (k == "invest") return SegmentKind::Invest;
  if (k == "goal") return SegmentKind::Goal;
  if (!k.empty()) r.Error("kind", "expected start, normal, invest or goal, got \"" + k + "\"");
  return SegmentKind::Normal;
}

// A group counts as itself plus everything in its variations: one group with two variations of
// three pieces counts as 7. This is wider than the check in ReadObjects, which sees only the top
// list.
size_t CountObjects(const std::vector<PlacedObject>& objs) {
  size_t n = objs.size();
  for (const PlacedObject& o : objs)
    for (const auto& v : o.variations) n += CountObjects(v);
  return n;
}

// Counts across all variations, although a group offers them as alternatives. A gate placed once
// in each of two variations therefore counts as two and fails a check for exactly one.
size_t CountKind(const std::vector<PlacedObject>& objs, const std::string& kind) {
  size_t n = 0;
  for (const PlacedObject& o : objs) {
    if (o.recipe.Recipe() == kind) ++n;
    for (const auto& v : o.variations) n += CountKind(v, kind);
  }
  return n;
}

// Reads each file in the folder as one segment, named after the file without its extension. Checks
// that need the whole definition, such as counts and point spacing, run after the file has been
// read.
void LoadSegments(const std::filesystem::path& dir, const std::filesystem::path& assetsDir, LevelContent& out,
                  engine::ContentErrors& errors, std::vector<std::tuple<std::string, std::string, std::string>>& refs) {
  for (const std::filesystem::path& file : engine::ListContentFiles(dir)) {
    SegmentDef def;
    def.name = file.stem().string();
    def.file = engine::ContentDisplayName(assetsDir, file);
    ObjectRefs objectRefs;
    engine::ReadContentFile(file, def.file, errors, [&](engine::ContentReader& r) {
      def.kind = ReadKind(r);
      def.floorWidth = OptFloat(r, "floorWidth", kTrackWidth, engine::Between(2.0, content_limits::kFloorWidth));
      r.Accept("path");
      // The tests go from presence to type to size, so each one can rely on those before it.
      if (!r.Node().contains("path") || !r.Node()["path"].is_array() || r.Node()["path"].size() < 2 ||
          r.Node()["path"].size() > static_cast<size_t>(content_limits::kPathPoints)) {
        r.Error("path", fmt::format("expected a list of 2 to {} control points [x, y, z]", content_limits::kPathPoints));
      } else {
        const json& pts = r.Node()["path"];
        // Both spellings of zero are accepted. LevelBase::PositionSegments puts a segment's origin
        // at the end of the path before it, so a first point elsewhere would leave a gap.
        if (!pts.empty() && pts[0] != json::array({0, 0, 0}) && pts[0] != json::array({0.0, 0.0, 0.0}))
          r.Error("path[0]", "expected the first point at [0, 0, 0]: segments are laid end to end from their origin");
        for (size_t i = 0; i < pts.size(); ++i) {
          // Each point is a bare array, so it is wrapped under a key to pass through the same
          // bounded reader as other vectors, with its index kept in the path for messages.
          json w = json::object();
          w["p"] = pts[i];
          engine::ContentReader pr(w, def.file, errors, "path[" + std::to_string(i) + "]");
          def.points.push_back(BoundedVec3(pr, "p"));
        }
      }
      ReadObjects(r, "objects", def.objects, true, objectRefs);
    });
    // Reports when the number of objects of a kind is not exactly the wanted one, so a missing
    // piece and a duplicate are both caught.
    auto need = [&](const char* kind, size_t want, const char* why) {
      const size_t n = CountKind(def.objects, kind);
      if (n != want)
        errors.Add(def.file, "objects", fmt::format("a {} segment needs exactly {} {} ({}), found {}", ToString(def.kind), want, kind, why, n));
    };
    if (const size_t n = CountObjects(def.objects); n > static_cast<size_t>(content_limits::kObjectsPerSegment))
      errors.Add(def.file, "objects", fmt::format("expected at most {} objects once lines and curves are laid out, got {}",
                                                     content_limits::kObjectsPerSegment, n));
    if (def.kind == SegmentKind::Invest) need("StockGate", 1, "the two gate halves");
    if (def.kind == SegmentKind::Goal) need("GoalStairs", 1, "the staircase and the level-win anchor");
    // Starts at 1 because each point is compared with the one before it. Points at distance 0.4
    // are rejected, and exactly 0.5 passes.
    for (size_t i = 1; i < def.points.size(); ++i)
      if (glm::length(def.points[i] - def.points[i - 1]) < 0.5f)
        errors.Add(def.file, "path[" + std::to_string(i) + "]", "expected a point at least 0.5 units from the one before");
    for (auto& [path, name] : objectRefs.props) refs.emplace_back(def.file, path, "prop:" + name);
    for (auto& [path, name] : objectRefs.worlds) refs.emplace_back(def.file, path, "world:" + name);
    // The key is taken from def.name before the assignment moves the definition, since std::move
    // alone moves nothing. def must not be used after this line.
    out.segments[def.name] = std::move(def);
  }
}

// What one load is working on: the folder, the content being filled, the errors, and the
// names given in one file for another ("kind:name" with the file and field that gave them).
struct Loading {
  // Holds references only, so it must not outlive the LoadLevelContent call that creates it. refs
  // is the one member it owns.
  const std::filesystem::path& assetsDir;
  LevelContent& out;
  engine::ContentErrors& errors;
  std::vector<std::tuple<std::string, std::string, std::string>> refs;
};

// assets/worlds/props.json: the props by name.
void LoadProps(Loading& l) {
  const std::filesystem::path& assetsDir = l.assetsDir;
  LevelContent& out = l.out;
  engine::ContentErrors& errors = l.errors;
  const std::filesystem::path propsFile = assetsDir / "worlds" / "props.json";
  const std::string propsShown = engine::ContentDisplayName(assetsDir, propsFile);
  engine::ReadContentFile(propsFile, propsShown, errors, [&](engine::ContentReader& r) {
    r.Accept("props");
    // Without the table there is nothing to go through, so only this one error is given for the
    // file's content.
    if (!r.Node().contains("props") || !r.Node()["props"].is_object()) {
      r.Error("props", "expected an object of props by name");
      return;
    }
    for (const auto& [name, node] : r.Node()["props"].items()) {
      // This reader is made by hand for a single entry, so Finish has to be called on it below,
      // once its fields are read.
      engine::ContentReader pr(node, propsShown, errors, "props." + name);
      if (!node.is_object()) {
        pr.ErrorHere("expected a prop object with \"parts\"");
        continue;
      }
      PropDef def;
      // The 1 asks for at least one part, as a prop without parts would show nothing.
      pr.Items("parts", 1, [&](engine::ContentReader& part, size_t) {
        PropPart p;
        p.shape = ReadShape(part);
        p.color = part.Colour("color");
        // Offset, rotation and glow are optional and default to zero; shape, colour and size must
        // be given.
        p.offset = part.Has("at") ? BoundedVec3(part, "at", content_limits::kLength) : glm::vec3(0.0f);
        p.size = BoundedVec3(part, "size", content_limits::kLength);
        p.euler = part.Has("rot") ? part.Vec3("rot") : glm::vec3(0.0f);
        p.emission = OptFloat(part, "glow", 0.0f, engine::Between(0.0, 1.0));
        def.parts.push_back(p);
      });
      pr.Finish();
      out.props[name] = std::move(def);
    }
  });
}

// assets/worlds/strips.json: the environment strips by name.
void LoadStrips(Loading& l) {
  const std::filesystem::path& assetsDir = l.assetsDir;
  LevelContent& out = l.out;
  engine::ContentErrors& errors = l.errors;
  auto& refs = l.refs;
  const std::filesystem::path stripsFile = assetsDir / "worlds" / "strips.json";
  const std::string stripsShown = engine::ContentDisplayName(assetsDir, stripsFile);
  engine::ReadContentFile(stripsFile, stripsShown, errors, [&](engine::ContentReader& r) {
    r.Accept("strips");
    if (!r.Node().contains("strips") || !r.Node()["strips"].is_object()) {
      r.Error("strips", "expected an object of environment strips by name");
      return;
    }
    for (const auto& [name, node] : r.Node()["strips"].items()) {
      // The strip's name goes into the path, so a message points at the entry and not just at the
      // file.
      engine::ContentReader sr(node, stripsShown, errors, "strips." + name);
      if (!node.is_object()) {
        sr.ErrorHere("expected a strip object with \"length\" and \"pieces\"");
        continue;
      }
      StripDef def;
      // A strip must move the walk on, or the dressing would never reach the goal.
      def.length = sr.Float("length", engine::Between(0.1, content_limits::kStripLength));
      // The pieces come after the length because each one is checked against it: in a strip of
      // length 20, a piece at z = 25 is an error.
      sr.Items("pieces", 0, [&](engine::ContentReader& pc, size_t) {
        StripPiece p;
        p.prop = pc.String("prop");
        p.position = BoundedVec3(pc, "at", content_limits::kStripLength);
        p.yaw = OptFloat(pc, "yaw", 0.0f);
        if (p.position.z < 0.0f || p.position.z > def.length)
          pc.Error("at", fmt::format("expected a distance along the strip (z) from 0 to its length {}", def.length));
        // The prop is stored by name and resolved with the other references at the end.
        refs.emplace_back(stripsShown, pc.PathOf("prop"), "prop:" + p.prop);
        def.pieces.push_back(p);
      });
      sr.Finish();
      out.strips[name] = std::move(def);
    }
  });

}

// assets/worlds/worlds.json and one file per world it names.
// The world files worlds.json names, in order, with the bonus world last. A name without its
// file is blamed on worlds.json, where the mistake is.
std::vector<std::string> ReadWorldList(Loading& l, std::vector<std::string>& order, std::string& bonusName) {
  // Returns each world file to load once, while order keeps the play order with its repeats.
  // Worlds a, b, a with bonus c give a, b, c to load and a, b, a to play.
  const std::filesystem::path worldsFile = l.assetsDir / "worlds" / "worlds.json";
  const std::string worldsShown = engine::ContentDisplayName(l.assetsDir, worldsFile);
  std::vector<std::string> all;
  engine::ReadContentFile(worldsFile, worldsShown, l.errors, [&](engine::ContentReader& r) {
    order = Names(r, "worlds", true);
    if (order.empty()) r.Error("worlds", "expected at least one world");
    bonusName = r.String("bonusWorld");
    std::vector<std::pair<std::string, std::string>> named;  // field, name
    // Pairs each name with its field, so a message can say which entry is wrong.
    for (size_t i = 0; i < order.size(); ++i) named.emplace_back("worlds[" + std::to_string(i) + "]", order[i]);
    if (!bonusName.empty()) named.emplace_back("bonusWorld", bonusName);
    for (const auto& [field, name] : named) {
      std::error_code ec;
      // The name becomes part of a file path, so separators and the dot names are refused; that
      // keeps the lookup inside the worlds folder.
      const bool plain = name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
      if (!plain || !std::filesystem::is_regular_file(l.assetsDir / "worlds" / (name + ".json"), ec))
        l.errors.Add(worldsShown, field, "expected the name of a world file in assets/worlds, got \"" + name + "\" (there is no assets/worlds/" + name + ".json)");
      else if (std::find(all.begin(), all.end(), name) == all.end())
        all.push_back(name);
    }
  });
  // Names that failed the check are dropped from the order and from the bonus world, so later
  // steps deal only with worlds that have a file.
  std::erase_if(order, [&](const std::string& n) { return std::find(all.begin(), all.end(), n) == all.end(); });
  if (std::find(all.begin(), all.end(), bonusName) == all.end()) bonusName.clear();
  return all;
}

void LoadWorlds(Loading& l) {
  const std::filesystem::path& assetsDir = l.assetsDir;
  LevelContent& out = l.out;
  engine::ContentErrors& errors = l.errors;
  auto& refs = l.refs;
  std::string bonusName;
  std::vector<std::string> worldOrder;
  const std::vector<std::string> allWorlds = ReadWorldList(l, worldOrder, bonusName);
  for (const std::string& name : allWorlds) {
    // Each world is allocated on its own because the collection, and later the levels, keep plain
    // pointers to it. Its address must not change when the map grows.
    auto w = std::make_unique<WorldData>();
    w->name = name;
    const std::filesystem::path f = assetsDir / "worlds" / (name + ".json");
    const std::string shown = engine::ContentDisplayName(assetsDir, f);
    engine::ReadContentFile(f, shown, errors, [&](engine::ContentReader& r) {
      r.Child("sky", [&](engine::ContentReader& s) {
        w->skybox.skyTop = s.Colour("top");
        w->skybox.skyHorizon = s.Colour("horizon");
        // Fog takes the horizon colour unless the file gives one, so the horizon has to be read
        // first.
        w->skybox.fogColor = s.Has("fog") ? s.Colour("fog") : w->skybox.skyHorizon;
        w->skybox.fogStart = OptFloat(s, "fogStart", w->skybox.fogStart, engine::NonNegative);
        w->skybox.fogEnd = OptFloat(s, "fogEnd", w->skybox.fogEnd, engine::Positive);
        if (s.Has("light")) w->skybox.lightColor = s.Colour("light");
        if (s.Has("ambient")) w->skybox.ambient = s.Colour("ambient");
        // Compares the final values, defaults included, so giving only fogStart can also trigger
        // it when it lies beyond the default end.
        if (w->skybox.fogEnd <= w->skybox.fogStart) s.Error("fogEnd", "expected a distance beyond fogStart");
      });
      r.Child("floor", [&](engine::ContentReader& fl) {
        w->pathMaterial.color = fl.Colour("color");
        if (fl.Has("texture")) w->pathMaterial.texture = fl.String("texture");
      });
      // Turns a list of names into templates and notes a reference for each. The name "loop" under
      // "segments" becomes a Segment template with segment = "loop" and the reference
      // "segment:normal:loop", which also demands an ordinary segment.
      auto templates = [&](const char* key, const char* recipe, const char* param, const char* kind) {
        std::vector<engine::TemplateRef> list;
        for (const std::string& n : Names(r, key, true)) {
          list.emplace_back(recipe, json{{param, n}});
          refs.emplace_back(shown, r.PathOf(key), std::string(kind) + ":" + n);
        }
        return list;
      };
      w->pathEnvironments = templates("pathEnvironments", "EnvStrip", "strip", "strip");
      w->goalFloors = templates("goalFloors", "Prop", "prop", "prop");
      w->crashFloors = templates("crashFloors", "Prop", "prop", "prop");
      w->attractions = templates("attractions", "Prop", "prop", "prop");
      w->startAttractions = templates("startAttractions", "Prop", "prop", "prop");
      w->segments = templates("segments", "Segment", "segment", "segment:normal");
    });
    out.worldData[name] = std::move(w);
  }
  // Rebuilt from the play order, since the map of worlds does not keep it. A world listed twice
  // gets two entries that point to the same data.
  out.worlds.worlds.clear();
  for (const std::string& n : worldOrder)
    if (const WorldData* w = out.FindWorld(n)) out.worlds.worlds.push_back(w);
  out.worlds.bonusWorld = out.FindWorld(bonusName);
}

// assets/stocks/stocks.json: the companies and their pairs.
void LoadStocks(Loading& l) {
  const std::filesystem::path& assetsDir = l.assetsDir;
  LevelContent& out = l.out;
  engine::ContentErrors& errors = l.errors;
  const std::filesystem::path stocksFile = assetsDir / "stocks" / "stocks.json";
  const std::string stocksShown = engine::ContentDisplayName(assetsDir, stocksFile);
  engine::ReadContentFile(stocksFile, stocksShown, errors, [&](engine::ContentReader& r) {
    // Companies are read before pairs because a pair stores pointers to them.
    r.Accept("companies");
    if (!r.Node().contains("companies") || !r.Node()["companies"].is_object()) {
      r.Error("companies", "expected an object of companies by id");
      return;
    }
    for (const auto& [id, node] : r.Node()["companies"].items()) {
      engine::ContentReader cr(node, stocksShown, errors, "companies." + id);
      if (!node.is_object()) {
        cr.ErrorHere("expected a company object");
        continue;
      }
      // Allocated separately so that those pointers stay valid while more companies are added and
      // when the map is handed on.
      auto s = std::make_unique<StockData>();
      s->company = cr.String("company");
      // The logo is named after the company id, not its display name, so it is as unique as the
      // id.
      s->logo.name = "logo:" + id;
      s->backColor = cr.Colour("backColor");
      auto [lo, hi] = cr.FloatRange("percentChange");
      // Only the lower end is checked here; the value is kept after the error, which fails the
      // load anyway.
      if (lo < -100.0f) cr.Error("percentChange", "expected a worst case of -100 % or more (a stock cannot lose more than everything)");
      s->percentChange = KovraBase::MinMax(lo, hi);
      cr.Items("logo", 1, [&](engine::ContentReader& lr, size_t) {
        LogoShape shape;
        shape.shape = ReadShape(lr);
        shape.color = lr.Colour("color");
        if (lr.Has("at")) {
          const glm::vec3 a = lr.Vec3("at");
          shape.offset = a;
        }
        shape.size = lr.Vec3("size");
        shape.angle = OptFloat(lr, "angle", 0.0f);
        s->logoSpec.shapes.push_back(shape);
      });
      cr.Finish();
      out.companies[id] = std::move(s);
    }
    r.Items("pairs", 1, [&](engine::ContentReader& pr, size_t) {
      StockPair pair;
      const std::string g = pr.String("group");
      if (g == "Base")
        pair.group = StockGroup::Base;
      else if (g == "Batch_01")
        pair.group = StockGroup::Batch_01;
      else if (!g.empty())
        pr.Error("group", "expected Base or Batch_01, got \"" + g + "\"");
      // Looks up a company by id and returns null after reporting an unknown one. The key is
      // passed in so the message names the field at fault.
      auto company = [&](const std::string& key, const std::string& id) -> const StockData* {
        auto it = out.companies.find(id);
        if (it == out.companies.end()) {
          pr.Error(key, "expected the id of a company listed under \"companies\", got \"" + id + "\"");
          return nullptr;
        }
        return it->second.get();
      };
      pair.good = company("good", pr.String("good"));
      for (const std::string& b : Names(pr, "bads", true))
        if (const StockData* s = company("bads", b)) pair.bads.push_back(s);
      if (pair.bads.empty()) pr.Error("bads", "expected at least one losing company");
      out.stockPairs.pairs.push_back(std::move(pair));
    });
  });
  // LevelRandom::SetStocks draws from group Base only, so without such a pair the gates of random
  // levels would stay empty.
  if (out.stockPairs.GetPairsByGroups({StockGroup::Base}).empty())
    errors.Add(stocksShown, "pairs", "expected at least one pair of group Base (every investment stop needs one)");

}

// assets/levels: one file per designed level (the catalogue aside).
// One entry of a level's segments: a name, or {segment, mirrored, stocks: [left, right]}.
// False when the entry is not even of that shape.
bool ReadLevelEntry(const json& node, const std::string& shown, const std::string& path, const LevelContent& out,
                    engine::ContentErrors& errors, LevelSegmentEntry& e) {
  // A bare name means the designed layout and no stocks, the same as an object that gives only
  // "segment".
  if (node.is_string()) {
    e.segment = node.get<std::string>();
    return true;
  }
  if (!node.is_object()) {
    errors.Add(shown, path, "expected a segment name or {\"segment\": name, \"mirrored\": true}");
    return false;
  }
  engine::ContentReader er(node, shown, errors, path);
  e.segment = er.String("segment");
  e.mirrored = OptBool(er, "mirrored", false);
  if (er.Has("stocks")) {
    const std::vector<std::string> ids = Names(er, "stocks", true);
    // Companies are already loaded when levels are read, so ids are resolved to pointers on the
    // spot.
    auto find = [&](const std::string& id) -> const StockData* {
      auto it = out.companies.find(id);
      if (it == out.companies.end()) er.Error("stocks", "expected ids of companies in assets/stocks/stocks.json, got \"" + id + "\"");
      return it == out.companies.end() ? nullptr : it->second.get();
    };
    // Exactly two ids are needed, since their order decides the gate: the first is the left one.
    // Names has already dropped malformed entries, so these do not count.
    if (ids.size() != 2) {
      er.Error("stocks", "expected two company ids: the left gate and the right gate");
    } else {
      e.left = find(ids[0]);
      e.right = find(ids[1]);
    }
  }
  er.Finish();
  return true;
}

// The start first, the goal last, ordinary and investment stops between; stocks only and
// always on investment stops.
void CheckLevelEntryPlace(const LevelSegmentEntry& e, bool first, bool last, const std::string& shown,
                          const std::string& path, const LevelContent& out, engine::ContentErrors& errors) {
  // Without the definition its kind is unknown, so an unknown segment gets this one message and no
  // check of its place.
  const SegmentDef* s = out.FindSegment(e.segment);
  if (!s) {
    errors.Add(shown, path, "expected the name of a segment in assets/segments, got \"" + e.segment + "\"");
    return;
  }
  const std::string what = std::string(ToString(s->kind)) + " segment \"" + e.segment + "\"";
  if (first && s->kind != SegmentKind::Start) errors.Add(shown, path, "expected a start segment first, got the " + what);
  if (last && s->kind != SegmentKind::Goal) errors.Add(shown, path, "expected a goal segment last, got the " + what);
  if (!first && !last && (s->kind == SegmentKind::Start || s->kind == SegmentKind::Goal))
    errors.Add(shown, path, "expected an ordinary or investment segment between the start and the goal");
  // The left stock stands for the pair here, as ReadLevelEntry sets both sides together.
  if (s->kind == SegmentKind::Invest && !e.left)
    errors.Add(shown, path, "expected \"stocks\": [left, right] for this investment stop of a designed level");
  if (s->kind != SegmentKind::Invest && e.left) errors.Add(shown, path, "only investment segments take \"stocks\"");
}

void LoadLevels(Loading& l) {
  LevelContent& out = l.out;
  for (const std::filesystem::path& file : engine::ListContentFiles(l.assetsDir / "levels")) {
    // The catalogue shares the folder but has a different form, and LoadCatalogue reads it after
    // the levels.
    if (file.filename() == "catalogue.json") continue;
    LevelDef def;
    def.name = file.stem().string();
    const std::string shown = engine::ContentDisplayName(l.assetsDir, file);
    engine::ReadContentFile(file, shown, l.errors, [&](engine::ContentReader& r) {
      def.bonus = OptBool(r, "bonus", false);
      r.Accept("segments");
      const json* v = r.Has("segments") ? &r.Node()["segments"] : nullptr;
      // Two is the least that can hold a start and a goal; LevelBase::Init asks for the same
      // minimum.
      if (!v || !v->is_array() || v->size() < 2 || v->size() > static_cast<size_t>(content_limits::kSegmentsPerLevel)) {
        r.Error("segments", fmt::format("expected a list of 2 to {} segments (the start, the goal and what lies between)",
                                           content_limits::kSegmentsPerLevel));
        return;
      }
      for (size_t i = 0; i < v->size(); ++i) {
        const std::string path = "segments[" + std::to_string(i) + "]";
        LevelSegmentEntry e;
        if (!ReadLevelEntry((*v)[i], shown, path, out, l.errors, e)) continue;
        // Place is judged by the index in the file, not by the entries kept so far, so a skipped
        // entry does not make its neighbour look like the first or last one.
        CheckLevelEntryPlace(e, i == 0, i + 1 == v->size(), shown, path, out, l.errors);
        def.segments.push_back(e);
      }
    });
    out.levels[def.name] = std::move(def);
  }
}

// assets/levels/catalogue.json: the play order and the random level's segments.
void LoadCatalogue(Loading& l) {
  const std::filesystem::path& assetsDir = l.assetsDir;
  LevelContent& out = l.out;
  engine::ContentErrors& errors = l.errors;
  auto& refs = l.refs;
  const std::filesystem::path catFile = assetsDir / "levels" / "catalogue.json";
  const std::string catShown = engine::ContentDisplayName(assetsDir, catFile);
  engine::ReadContentFile(catFile, catShown, errors, [&](engine::ContentReader& r) {
    LevelGenerator& g = out.generator;
    g.levels.clear();
    // Every name gets a template, even one just reported as wrong; that does no harm because any
    // error fails the whole load.
    for (const std::string& n : Names(r, "levels", true)) {
      auto it = out.levels.find(n);
      if (it == out.levels.end())
        r.Error("levels", "expected names of level files in assets/levels, got \"" + n + "\"");
      else if (it->second.bonus)
        r.Error("levels", "\"" + n + "\" is the bonus level; it is not played in order");
      g.levels.emplace_back("Level", json{{"level", n}});
    }
    // The random level takes no parameters, as it draws its segments from this same generator when
    // it is created.
    g.levelRandom = engine::TemplateRef("LevelRandom");
    const std::string bonus = r.String("bonus");
    auto bit = out.levels.find(bonus);
    // The level must exist and be marked as bonus in its own file. This is the counterpart of the
    // check above, which keeps the bonus level out of the play order.
    if (!bonus.empty() && (bit == out.levels.end() || !bit->second.bonus))
      r.Error("bonus", "expected the name of a level file marked \"bonus\": true, got \"" + bonus + "\"");
    g.levelBonus = engine::TemplateRef("Level", json{{"level", bonus}});
    // Reads one segment name and notes the kind it must have: "start" with the name "ramp" is
    // stored as "segment:start:ramp".
    auto seg = [&](const char* key, SegmentKind kind) {
      const std::string n = r.String(key);
      refs.emplace_back(catShown, r.PathOf(key), std::string("segment:") + ToString(kind) + ":" + n);
      return engine::TemplateRef("Segment", json{{"segment", n}});
    };
    g.start = seg("start", SegmentKind::Start);
    g.goal = seg("goal", SegmentKind::Goal);
    g.invest = seg("invest", SegmentKind::Invest);
    g.collect.clear();
    const std::vector<std::string> collect = Names(r, "collect", true);
    // A random level needs ordinary segments to fill its Normal positions, so an empty list is an
    // error here and not only when a level is built.
    if (collect.empty()) r.Error("collect", "expected at least one ordinary segment for random levels");
    for (const std::string& n : collect) {
      refs.emplace_back(catShown, r.PathOf("collect"), "segment:normal:" + n);
      g.collect.emplace_back("Segment", json{{"segment", n}});
    }
  });

}

// Names given in one file must exist in another (and segments be of the kind asked for).
void CheckReferences(Loading& l) {
  LevelContent& out = l.out;
  engine::ContentErrors& errors = l.errors;
  auto& refs = l.refs;
  for (const auto& [file, path, ref] : refs) {
    // Splits at the first colon only: "prop:tree" gives kind "prop" and name "tree", while
    // "segment:normal:loop" leaves "normal:loop", which is split once more below.
    const size_t colon = ref.find(':');
    const std::string kind = ref.substr(0, colon);
    std::string name = ref.substr(colon + 1);
    if (kind == "prop" && !out.props.count(name)) {
      errors.Add(file, path, "expected the name of a prop in assets/worlds/props.json, got \"" + name + "\"");
    } else if (kind == "strip" && !out.strips.count(name)) {
      errors.Add(file, path, "expected the name of a strip in assets/worlds/strips.json, got \"" + name + "\"");
    } else if (kind == "world" && !out.FindWorld(name)) {
      errors.Add(file, path, "expected the name of a world in assets/worlds, got \"" + name + "\"");
    } else if (kind == "segment") {
      const size_t c2 = name.find(':');
      const std::string wantKind = name.substr(0, c2);
      name = name.substr(c2 + 1);
      const SegmentDef* s = out.FindSegment(name);
      if (!s)
        errors.Add(file, path, "expected the name of a segment in assets/segments, got \"" + name + "\"");
      else if (wantKind != ToString(s->kind))
        errors.Add(file, path, "expected a " + wantKind + " segment, got the " + ToString(s->kind) + " segment \"" + name + "\"");
    }
  }
}

}  // namespace

// Gives a readable name for logs and descriptions: the content name among the parameters, or the
// recipe when there is none. A Prop template with prop = "tree" reads as "tree".
std::string TemplateName(const engine::TemplateRef& t) {
  const json& p = t.Params();
  for (const char* k : {"segment", "level", "prop", "strip"})
    if (p.contains(k) && p[k].is_string()) return p[k].get<std::string>();
  return t.Recipe();
}

// Returns a pointer into the map, or null for an unknown name, so it is valid only while the
// content holds that entry.
const SegmentDef* LevelContent::FindSegment(std::string_view name) const {
  auto it = segments.find(name);
  return it == segments.end() ? nullptr : &it->second;
}

const WorldData* LevelContent::FindWorld(std::string_view name) const {
  auto it = worldData.find(name);
  return it == worldData.end() ? nullptr : it->second.get();
}

const std::string& LevelContent::WorldName(const WorldData* world) {
  // Static, so the reference returned for a null world stays valid after the call.
  static const std::string none;
  return world ? world->name : none;
}

bool LoadLevelContent(const std::filesystem::path& assetsDir, LevelContent& out, engine::ContentErrors& errors) {
  BR_ASSERT(!track_kinds::Empty(), "Register the track-object kinds (RegisterTrackKinds in game/run) before loading level content.");
  // The list may already hold errors from other content, so success means that this call added
  // none.
  const size_t before = errors.Count();
  Loading l{assetsDir, out, errors, {}};
  // The order matters for direct lookups: levels need segments and companies, and the catalogue
  // needs levels. References are checked once everything is in. No step stops the next, so one run
  // covers every file.
  LoadSegments(assetsDir / "segments", assetsDir, out, errors, l.refs);
  LoadProps(l);
  LoadStrips(l);
  LoadWorlds(l);
  LoadStocks(l);
  LoadLevels(l);
  LoadCatalogue(l);
  CheckReferences(l);
  return errors.Count() == before;
}

LevelContent* LoadLevelAssets(const std::filesystem::path& assetsDir, engine::AssetSet& assets, const Variables* variables,
                              engine::ContentErrors& errors) {
  auto content = std::make_unique<LevelContent>();
  // On failure the content is dropped here, so whatever was active before stays active.
  if (!LoadLevelContent(assetsDir, *content, errors)) return nullptr;
  content->variables = variables;
  // A joint template set in the variables replaces the default; an empty one leaves it alone.
  if (variables && !variables->level.connection.Empty()) content->connection = variables->level.connection;
  RegisterLevelRecipes();
  // Ownership goes to the asset set, and the active slot only borrows the pointer. Whoever
  // releases the set must not leave the slot pointing at it.
  LevelContent* stored = assets.Add("LevelContent", std::move(content));
  if (stored) SetActiveLevelContent(stored);
  return stored;
}

const LevelContent* ActiveLevelContent() { return ActiveSlot(); }
LevelContent* MutableActiveLevelContent() { return ActiveSlot(); }
void SetActiveLevelContent(LevelContent* content) { ActiveSlot() = content; }

// Saves the old pointer before replacing it, so nested scopes restore one another as long as they
// end in reverse order. The content is borrowed and has to outlive the scope.
ScopedLevelContent::ScopedLevelContent(LevelContent& content) : previous_(ActiveSlot()) { ActiveSlot() = &content; }
ScopedLevelContent::~ScopedLevelContent() { ActiveSlot() = previous_; }

// Loads into a temporary that never becomes active, so the check does not disturb running levels.
// The return value is not needed because the findings are in errors.
BR_CONTENT_CHECK("levels", [](const std::filesystem::path& dir, engine::ContentErrors& errors) {
  LevelContent content;
  LoadLevelContent(dir, content, errors);
});

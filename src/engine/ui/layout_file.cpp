/*
 * Turns JSON layout files into trees of element specs, and those trees into scene objects.
 * ReadLayout walks a file recursively, collecting errors rather than stopping at the first, and
 * hands over a spec only when the read succeeds. LoadLayouts keeps such specs in a process-wide
 * registry together with the style and registers a template for each, which runs BuildElements
 * when it is used. Screens state the elements they need through RequireElements; this has to come
 * before LoadLayouts for its check to see them. The content checks read the same files again into
 * local objects, with the font as well, and leave the loaded layouts and style alone.
 */
#include "engine/ui/layout_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/content/content.h"
#include "engine/log/log.h"
#include "engine/render/font.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/ui/icons.h"

namespace engine::ui {

// Gives the same words that kKinds in ReadElement accepts, so messages name a kind the way the
// file spells it. The switch has no default; the "?" is reached only by a value outside the listed
// kinds. A new kind needs a row in both places.
const char* KindName(ElementKind kind) {
  switch (kind) {
    case ElementKind::Rect: return "rect";
    case ElementKind::Image: return "image";
    case ElementKind::Text: return "text";
    case ElementKind::Button: return "button";
    case ElementKind::Toggle: return "toggle";
  }
  return "?";
}

namespace {

// ---- reading ----

struct Anchor {
  const char* name;
  // Fractions with x running from left to right and y from bottom to top, so "top" is (0.5, 1).
  // Equal min and max anchor to a point; where they differ the element stretches along that axis.
  glm::vec2 min, max, pivot;
};
// A preset also sets the pivot to the anchored point, so offsets measure from that edge.
constexpr Anchor kAnchors[] = {
    {"center", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}},   {"top", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}},
    {"bottom", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}},             {"left", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}},
    {"right", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}},              {"topLeft", {0, 1}, {0, 1}, {0, 1}},
    {"topRight", {1, 1}, {1, 1}, {1, 1}},                    {"bottomLeft", {0, 0}, {0, 0}, {0, 0}},
    {"bottomRight", {1, 0}, {1, 0}, {1, 0}},                 {"stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}},
    {"stretchTop", {0, 1}, {1, 1}, {0.5f, 1}},              {"stretchBottom", {0, 0}, {1, 0}, {0.5f, 0}},
    {"stretchMiddle", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}},  {"stretchLeft", {0, 0}, {0, 1}, {0, 0.5f}},
    {"stretchRight", {1, 0}, {1, 1}, {1, 0.5f}},
};

// Buttons and toggles are images too: their background.
bool DrawsImage(ElementKind kind) {
  return kind == ElementKind::Image || kind == ElementKind::Button || kind == ElementKind::Toggle;
}

// State shared by the whole recursion over one file. ReadLayout makes a fresh one for each call,
// so the element count starts again with each layout. The references must outlive the read, and
// `font` may be null, in which case glyphs are not checked.
struct ReadContext {
  const std::vector<std::string>& icons;
  Font* font;
  const UiStyle& style;
  size_t elements = 0;
  bool tooMany = false;
};

// Reads the node directly, so it has to call Accept itself to mark the key as a known one. A
// missing key gives the fallback silently; a bad value gives it with an error, so reading can go
// on and find further mistakes.
glm::vec2 Vec2(ContentReader& r, std::string_view key, glm::vec2 fallback) {
  if (!r.Has(key)) return fallback;
  r.Accept(key);
  const auto& v = r.Node()[std::string(key)];
  if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number()) {
    const glm::vec2 out{v[0].get<float>(), v[1].get<float>()};
    // A number can be valid JSON and still not fit a float: 1e39 becomes infinite here and falls
    // through to the error.
    if (std::isfinite(out.x) && std::isfinite(out.y)) return out;
  }
  r.Error(key, "expected [x, y], got " + DescribeJson(v));
  return fallback;
}

// Two overloads let OptionNames list both kinds of table: the anchor rows and the pairs used by
// Choice.
const char* RowName(const Anchor& row) { return row.name; }
template <class E>
const char* RowName(const std::pair<const char*, E>& row) {
  return row.first;
}

// "a, b, c": the names of a table's rows, for messages.
template <class Row, size_t N>
std::string OptionNames(const Row (&rows)[N]) {
  std::string names;
  for (const Row& row : rows) names += names.empty() ? RowName(row) : std::string(", ") + RowName(row);
  return names;
}

// Maps a word in the file to its enum value by a linear, case-sensitive search of `options`. An
// unknown word is reported with the list of valid ones and yields the fallback. ReadElement
// detects an unknown kind by the error added here, as the return value alone cannot tell it from
// the fallback.
template <class E, size_t N>
E Choice(ContentReader& r, std::string_view key, const std::pair<const char*, E> (&options)[N], E fallback) {
  if (!r.Has(key)) return fallback;
  const std::string v = r.String(key);
  for (const auto& [name, value] : options)
    if (v == name) return value;
  if (!v.empty()) r.Error(key, "expected one of " + OptionNames(options) + ", got \"" + v + "\"");
  return fallback;
}

// The rule applies only to a value given in the file; the fallback is returned as it is, without
// being checked.
float OptFloat(ContentReader& r, std::string_view key, float fallback, NumberRule rule = AnyNumber) {
  return r.Has(key) ? r.Float(key, rule) : fallback;
}
bool OptBool(ContentReader& r, std::string_view key, bool fallback) { return r.Has(key) ? r.Bool(key) : fallback; }

// Fills in the placement fields. ReadSelectable depends on the anchors and size set here, so this
// must run before it.
void ReadRect(ContentReader& r, ElementSpec& e) {
  if (r.Has("anchor")) {
    const std::string a = r.String("anchor");
    const Anchor* found = nullptr;
    for (const Anchor& k : kAnchors)
      if (a == k.name) found = &k;
    if (found) {
      e.anchorMin = found->min;
      e.anchorMax = found->max;
      e.pivot = found->pivot;
    } else if (!a.empty()) {
      r.Error("anchor", "unknown anchor \"" + a + "\" (" + OptionNames(kAnchors) + ")");
    }
  }
  // The single fields come after the preset and start from its values, so they can adjust part of
  // it. "anchor": "topLeft" sets both anchors and the pivot to (0, 1); adding "pivot": [0.5, 1]
  // then changes the pivot alone.
  e.anchorMin = Vec2(r, "anchorMin", e.anchorMin);
  e.anchorMax = Vec2(r, "anchorMax", e.anchorMax);
  e.pivot = Vec2(r, "pivot", e.pivot);
  e.size = Vec2(r, "size", e.size);
  e.offset = Vec2(r, "offset", e.offset);
  e.active = OptBool(r, "active", true);
}

// Checks the name against the icon list rather than the sprite table, so layouts can be validated
// before any atlas or sprite exists.
void ReadSprite(ContentReader& r, ReadContext& ctx, ElementSpec& e) {
  if (!r.Has("sprite")) return;
  e.sprite = r.String("sprite");
  if (e.sprite.empty()) return;
  const std::string_view prefix = kIconPrefix;
  // rfind with position 0 can match only at the start, which makes this a prefix test. "icon/coin"
  // passes, and "coin" is then looked up; a bare "coin" goes straight to the error.
  if (e.sprite.rfind(prefix, 0) == 0) {
    const std::string icon = e.sprite.substr(prefix.size());
    for (const std::string& n : ctx.icons)
      if (n == icon) return;
  }
  r.Error("sprite", "no sprite \"" + e.sprite + "\" (sprites are \"icon/<name>\" for the icons of assets/ui/icons.json)");
}

// Reads the background fields shared by images, buttons and toggles. A key that is left out sets
// the default given here, or keeps the spec's own value where that is passed as the fallback.
void ReadImage(ContentReader& r, ReadContext& ctx, ElementSpec& e) {
  static constexpr std::pair<const char*, ImageType> kTypes[] = {
      {"simple", ImageType::Simple}, {"sliced", ImageType::Sliced}, {"filled", ImageType::Filled}};
  static constexpr std::pair<const char*, FillMethod> kFills[] = {
      {"horizontal", FillMethod::Horizontal}, {"vertical", FillMethod::Vertical}, {"radial", FillMethod::Radial360}};
  if (r.Has("colour")) e.colour = r.Colour("colour");
  ReadSprite(r, ctx, e);
  e.imageType = Choice(r, "imageType", kTypes, e.imageType);
  e.fillMethod = Choice(r, "fill", kFills, e.fillMethod);
  e.fillAmount = OptFloat(r, "fillAmount", 1.0f, Between(0.0, 1.0));
  e.cornerRadius = OptFloat(r, "radius", 0.0f, NonNegative);
  e.sliceBorder = OptFloat(r, "sliceBorder", 0.0f, NonNegative);
  e.shadow = OptFloat(r, "shadow", 0.0f, NonNegative);
  e.blocksTouches = OptBool(r, "blocksTouches", false);
}

// Reports the first bad character only, then stops. UTF-8 is checked even without a font; the
// glyph test needs one.
void CheckGlyphs(ContentReader& r, Font* font, const std::string& text) {
  for (uint32_t cp : DecodeUtf8(text)) {
    // U+FFFD is the replacement character that stands for undecodable bytes. A text that really
    // contains this character is therefore reported too.
    if (cp == 0xFFFD) {
      r.Error("text", "is not valid UTF-8");
      return;
    }
    if (font && !font->HasGlyph(cp)) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
      r.Error("text", std::string("the font has no glyph for ") + hex + " in \"" + text + "\"");
      return;
    }
  }
}

void ReadText(ContentReader& r, ReadContext& ctx, ElementSpec& e) {
  static constexpr std::pair<const char*, TextAlign> kAligns[] = {
      {"left", TextAlign::Left}, {"center", TextAlign::Center}, {"right", TextAlign::Right}};
  static constexpr std::pair<const char*, VerticalAlign> kVAligns[] = {
      {"top", VerticalAlign::Top}, {"middle", VerticalAlign::Middle}, {"bottom", VerticalAlign::Bottom}};
  e.text = r.Has("text") ? r.String("text", true) : "";
  // The limit counts bytes, not characters: "é" takes two in UTF-8.
  if (e.text.size() > kMaxTextBytes)
    r.Error("text", "is " + std::to_string(e.text.size()) + " bytes; at most " + std::to_string(kMaxTextBytes));
  CheckGlyphs(r, ctx.font, e.text);
  if (r.Has("colour")) e.colour = r.Colour("colour");
  e.fontSize = OptFloat(r, "fontSize", e.fontSize, Between(4.0, 400.0));
  // The font size must be read first. If it lies below the default minimum, the minimum drops to
  // it, so a small text without its own "minFontSize" does not end up with a minimum above its
  // size.
  e.minFontSize = OptFloat(r, "minFontSize", std::min(e.minFontSize, e.fontSize), Between(4.0, 400.0));
  e.align = Choice(r, "align", kAligns, e.align);
  e.verticalAlign = Choice(r, "verticalAlign", kVAligns, e.verticalAlign);
  e.outline = OptFloat(r, "outline", 0.0f, Between(0.0, 20.0));
  if (r.Has("outlineColour")) e.outlineColour = r.Colour("outlineColour");
  e.textShadow = Vec2(r, "shadowOffset", e.textShadow);
  e.wrap = OptBool(r, "wrap", false);
  e.autoShrink = OptBool(r, "autoShrink", false);
}

void ReadSelectable(ContentReader& r, ReadContext& ctx, ElementSpec& e) {
  // A fixed-size target smaller than a fingertip; stretched ones depend on their parent.
  const float least = ctx.style.minTouchTarget;
  // Both anchors must be the same point for `size` to be judged on its own; an element stretched
  // along either axis skips the test. With a least size of 88, a button of 100 x 80 is reported
  // because 80 < 88, while one of exactly 88 x 88 passes. The message cuts sizes to whole units,
  // so 87.6 appears as 87.
  if (e.anchorMin == e.anchorMax && (e.size.x < least || e.size.y < least))
    r.Error("size", "a " + std::string(KindName(e.kind)) + " of " + std::to_string(int(e.size.x)) + " x " +
                        std::to_string(int(e.size.y)) + " is smaller than the touch target of " +
                        std::to_string(int(least)) + " units each way (assets/ui/style.json)");
  e.interactable = OptBool(r, "interactable", true);
  if (r.Has("clickSound")) e.clickSound = r.String("clickSound", true);
  if (e.kind != ElementKind::Toggle) return;
  // Only toggles get this far. The two graphics are element paths below the toggle, and
  // ReadElement checks them once the children have been read.
  e.isOn = OptBool(r, "isOn", false);
  if (r.Has("onGraphic")) e.onGraphic = r.String("onGraphic");
  if (r.Has("offGraphic")) e.offGraphic = r.String("offGraphic");
}

// The presence of the key is what switches a feature on: "group": {} gives a group with all its
// defaults, and leaving it out gives none. The same holds for "layout".
void ReadGroups(ContentReader& r, ElementSpec& e) {
  if (r.Has("group"))
    r.Child("group", [&](ContentReader& g) {
      e.group = true;
      e.groupAlpha = OptFloat(g, "alpha", 1.0f, Between(0.0, 1.0));
      e.groupInteractable = OptBool(g, "interactable", true);
      e.groupBlocksTouches = OptBool(g, "blocksTouches", true);
    });
  if (r.Has("layout"))
    r.Child("layout", [&](ContentReader& l) {
      static constexpr std::pair<const char*, LayoutGroup::Direction> kDirs[] = {
          {"vertical", LayoutGroup::Direction::Vertical}, {"horizontal", LayoutGroup::Direction::Horizontal}};
      e.layout = true;
      e.direction = Choice(l, "direction", kDirs, e.direction);
      e.spacing = OptFloat(l, "spacing", 0.0f, NonNegative);
      e.childAlignment = OptFloat(l, "childAlignment", 0.5f, Between(0.0, 1.0));
      if (l.Has("padding")) {
        l.Accept("padding");
        const auto& v = l.Node()["padding"];
        bool ok = v.is_array() && v.size() == 4;
        // The type is tested before get<float>, which throws on a value such as a string. The loop
        // ends at the first bad entry, and padding is set only when all four are good, so it is
        // never half filled.
        for (size_t i = 0; ok && i < 4; ++i) ok = v[i].is_number() && v[i].get<float>() >= 0.0f;
        if (ok) e.padding = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
        else l.Error("padding", "expected [left, bottom, right, top] of numbers of at least 0, got " + DescribeJson(v));
      }
    });
}

// Declared ahead because ReadChildren and ReadElement call each other, once for each level of
// nesting.
void ReadElement(ContentReader& r, ReadContext& ctx, ElementSpec& e, int depth);

// Children are named in messages by their path of element names ("root/Card/Close"), which is
// how people find them in the file; an element without a usable name by its index.
void ReadChildren(ContentReader& r, ReadContext& ctx, ElementSpec& e, int depth) {
  if (!r.Has("children")) return;
  r.Accept("children");
  const nlohmann::json& list = r.Node()["children"];
  if (!list.is_array()) {
    r.Error("children", "expected an array of elements, got " + DescribeJson(list));
    return;
  }
  // The root is read at depth 0 and each level adds one. An element at the limit may exist but may
  // not have a "children" key, which bounds the recursion for a file of any shape.
  if (depth >= kMaxDepth) {
    r.Error("children", "elements nest deeper than " + std::to_string(kMaxDepth) + " levels");
    return;
  }
  for (size_t i = 0; i < list.size() && !ctx.tooMany; ++i) {
    const nlohmann::json& node = list[i];
    // get_ptr gives null when "name" is not a string, so the path falls back to the index, as in
    // "root/children[2]". contains is asked first because operator[] on a const JSON object must
    // not be given a missing key.
    const auto* name = node.is_object() && node.contains("name") ? node["name"].get_ptr<const std::string*>() : nullptr;
    const std::string path =
        r.Path() + "/" + (name && !name->empty() ? *name : "children[" + std::to_string(i) + "]");
    // The count covers all children in the file, not just this list. Once it passes the limit,
    // `tooMany` also ends the loops of the outer levels as the recursion returns.
    if (++ctx.elements > kMaxElements) {
      ctx.tooMany = true;  // one error for the file; the rest is not read
      r.Errors().Add(r.File(), path, "more than " + std::to_string(kMaxElements) + " elements in one layout");
      return;
    }
    if (!node.is_object()) {
      r.Errors().Add(r.File(), path, "expected an element object, got " + DescribeJson(node));
      continue;
    }
    ContentReader c(node, r.File(), r.Errors(), path);
    ElementSpec child;
    ReadElement(c, ctx, child, depth + 1);
    c.Finish();
    // FindElement selects children by name, so a repeated name would make a path ambiguous. The
    // child is not in the list yet and so is compared with earlier siblings only; children without
    // a name are not compared.
    for (const ElementSpec& sibling : e.children)
      if (!child.name.empty() && sibling.name == child.name)
        c.Error("name", "\"" + child.name + "\" is the name of an earlier sibling; names must tell siblings apart");
    // Kept even when it had errors, so that later lookups by name, such as a toggle's "onGraphic",
    // do not report it as absent as well.
    e.children.push_back(std::move(child));
  }
}

// Reads one element and everything below it. The kind comes first because it decides which fields
// are read at all; the fields of another kind are not accepted. Placement and groups apply to
// every kind.
void ReadElement(ContentReader& r, ReadContext& ctx, ElementSpec& e, int depth) {
  static constexpr std::pair<const char*, ElementKind> kKinds[] = {{"rect", ElementKind::Rect},
                                                                    {"image", ElementKind::Image},
                                                                    {"text", ElementKind::Text},
                                                                    {"button", ElementKind::Button},
                                                                    {"toggle", ElementKind::Toggle}};
  e.name = r.String("name");
  if (e.name.find('/') != std::string::npos) r.Error("name", "must not contain '/' (it separates element paths)");
  if (!r.Has("kind")) r.Error("kind", "missing: one of " + OptionNames(kKinds));
  // Counted after the report of a missing kind, so only a bad value makes the count differ below.
  // An element with no "kind" is read on as a rect, and its other fields are still checked.
  const size_t before = r.Errors().Count();
  e.kind = Choice(r, "kind", kKinds, ElementKind::Rect);
  if (r.Errors().Count() != before) {
    // An unknown kind: its other fields cannot be judged, so only the kind is reported.
    for (auto it = r.Node().begin(); it != r.Node().end(); ++it) r.Accept(it.key());
    return;
  }
  ReadRect(r, e);
  ReadGroups(r, e);
  if (DrawsImage(e.kind)) ReadImage(r, ctx, e);
  if (e.kind == ElementKind::Text) ReadText(r, ctx, e);
  if (e.kind == ElementKind::Button || e.kind == ElementKind::Toggle) ReadSelectable(r, ctx, e);
  ReadChildren(r, ctx, e, depth);
  // Has to follow ReadChildren, since FindElement searches the children just read. Comparing the
  // pointer tells which of the two keys the message should name.
  for (const std::string* g : {&e.onGraphic, &e.offGraphic})
    if (!g->empty() && !FindElement(e, *g))
      r.Error(g == &e.onGraphic ? "onGraphic" : "offGraphic", "no child element \"" + *g + "\"");
}

// ---- building ----

void AddRect(const ElementSpec& e, Object& o) {
  auto& rt = o.AddComponent<RectTransform>();
  rt.anchorMin = e.anchorMin;
  rt.anchorMax = e.anchorMax;
  rt.pivot = e.pivot;
  rt.size = e.size;
  rt.offset = e.offset;
}

void AddGroups(const ElementSpec& e, Object& o) {
  if (e.group) {
    auto& g = o.AddComponent<CanvasGroup>();
    g.alpha = e.groupAlpha;
    g.interactable = e.groupInteractable;
    g.blocksTouches = e.groupBlocksTouches;
  }
  if (e.layout) {
    auto& l = o.AddComponent<LayoutGroup>();
    l.direction = e.direction;
    l.spacing = e.spacing;
    l.padding = e.padding;
    l.childAlignment = e.childAlignment;
  }
}

void AddImage(const ElementSpec& e, Object& o) {
  auto& img = o.AddComponent<Image>();
  img.colour = e.colour;
  // The table is looked up by the full name, prefix included, so the sprites must be loaded before
  // a layout is built. An absent sprite is logged and the element is still made.
  if (const Sprite* s = e.sprite.empty() ? nullptr : SpriteTable::Find(e.sprite)) img.sprite = *s;
  else if (!e.sprite.empty()) log::Error("UI element '{}': sprite {} is not loaded; drawn as its colour", e.name, e.sprite);
  img.type = e.imageType;
  img.fillMethod = e.fillMethod;
  img.fillAmount = e.fillAmount;
  img.cornerRadius = e.cornerRadius;
  img.sliceBorder = e.sliceBorder;
  img.shadowSize = e.shadow;
  img.blocksTouches = e.blocksTouches;
}

void AddText(const ElementSpec& e, Object& o) {
  auto& t = o.AddComponent<Text>();
  t.text = e.text;
  t.colour = e.colour;
  t.fontSize = e.fontSize;
  t.minFontSize = e.minFontSize;
  t.align = e.align;
  t.verticalAlign = e.verticalAlign;
  t.outlineWidth = e.outline;
  t.outlineColour = e.outlineColour;
  t.shadowOffset = e.textShadow;
  t.wrap = e.wrap;
  t.autoShrink = e.autoShrink;
}

void AddButton(const ElementSpec& e, Object& o) {
  auto& b = o.AddComponent<Button>();
  b.interactable = e.interactable;
  b.clickSound = e.clickSound;
  // The style values are copied when the button is built. Loading a new style afterwards affects
  // only buttons built later.
  b.pressedScale = Style().pressedScale;
  b.pressSeconds = Style().pressSeconds;
  b.releaseSeconds = Style().releaseSeconds;
  b.greyWhenDisabled = Style().greyWhenDisabled;
}

// Everything but a toggle, which needs its children first.
void AddComponents(const ElementSpec& e, Object& o) {
  AddRect(e, o);
  AddGroups(e, o);
  if (DrawsImage(e.kind)) AddImage(e, o);
  if (e.kind == ElementKind::Text) AddText(e, o);
  if (e.kind == ElementKind::Button) AddButton(e, o);
}

// Finds its graphics among the objects already created below `o`, which is why BuildElements calls
// it after the children. An empty path leaves that graphic null.
void AddToggle(const ElementSpec& e, Object& o) {
  auto& t = o.AddComponent<Toggle>();
  t.interactable = e.interactable;
  t.clickSound = e.clickSound;
  t.greyWhenDisabled = Style().greyWhenDisabled;
  t.onGraphic = e.onGraphic.empty() ? nullptr : o.Find(e.onGraphic);
  t.offGraphic = e.offGraphic.empty() ? nullptr : o.Find(e.offGraphic);
  // Set last, once both graphics are known, because the state decides which of them is shown.
  t.SetIsOn(e.isOn, false);
}

// What the process has loaded and what its screens need. Both maps use the layout's name, the file
// name without its extension, as the key. std::less<> lets them be searched with a string_view
// without building a string.
struct Registry {
  UiStyle style;
  std::map<std::string, std::shared_ptr<const LayoutSpec>, std::less<>> layouts;
  std::map<std::string, std::vector<RequiredElement>, std::less<>> required;
};
// The local static is created on the first call, so requirements can be registered even while
// other static objects are being initialised.
Registry& Reg() {
  static Registry r;
  return r;
}

// Gives the names that ReadSprite accepts. If the icon file cannot be loaded the list is empty,
// and each sprite named in a layout is then reported as unknown.
std::vector<std::string> IconNames(const std::filesystem::path& assetsDir) {
  std::vector<IconDef> icons;
  const auto path = assetsDir / "ui" / "icons.json";
  std::vector<std::string> names;
  // The icon file's own problems are the icon check's to report.
  ContentErrors ignored;
  if (LoadIcons(path, ContentDisplayName(assetsDir, path), icons, ignored))
    for (const IconDef& d : icons) names.push_back(d.name);
  return names;
}

}  // namespace

// Follows a path one name at a time, starting below `root`. For "Card/Close" the first pass takes
// "Card" and leaves "Close"; the second takes "Close", leaves nothing and returns that element. An
// empty path gives `root` itself, and a name without a match gives null. The result points into
// the tree, so it lasts only as long as that tree is unchanged.
const ElementSpec* FindElement(const ElementSpec& root, std::string_view path) {
  const ElementSpec* at = &root;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    const ElementSpec* next = nullptr;
    for (const ElementSpec& c : at->children)
      if (c.name == head) next = &c;
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return at;
}

// The fields are read without defaults into a local style. `out` changes only on success, so a bad
// file leaves the caller's earlier values in place.
bool ReadStyle(const std::filesystem::path& assetsDir, UiStyle& out, ContentErrors& errors) {
  const auto path = assetsDir / "ui" / "style.json";
  UiStyle style;
  const bool ok = ReadContentFile(path, ContentDisplayName(assetsDir, path), errors, [&](ContentReader& r) {
    style.pressedScale = r.Float("pressedScale", Between(0.5, 1.0));
    style.pressSeconds = r.Float("pressSeconds", Between(0.0, 1.0));
    style.releaseSeconds = r.Float("releaseSeconds", Between(0.0, 2.0));
    style.greyWhenDisabled = r.Float("greyWhenDisabled", Between(0.0, 1.0));
    style.minTouchTarget = r.Float("minTouchTarget", Between(0.0, 400.0));
  });
  if (ok) out = style;
  return ok;
}

const UiStyle& Style() { return Reg().style; }

bool ReadLayout(const std::filesystem::path& path, const std::string& file, const std::vector<std::string>& icons,
                Font* font, LayoutSpec& out, ContentErrors& errors, const UiStyle& style) {
  ReadContext ctx{icons, font, style};
  LayoutSpec spec;
  // The name comes from the file, not its contents: "shop.json" becomes "shop", the key for
  // FindLayout, for requirements and for the template.
  spec.name = path.stem().string();
  spec.file = file;
  const bool ok = ReadContentFile(path, file, errors, [&](ContentReader& r) {
    r.Child("root", [&](ContentReader& root) { ReadElement(root, ctx, spec.root, 0); });
  });
  if (!ok) return false;
  // Handed over only after a successful read, so a failure leaves `out` as it was.
  out = std::move(spec);
  return true;
}

// Builds onto an object that already exists, which lets a template fill the root it is given. Each
// element gets its own components before its children are created under it, and the same function
// then fills those children.
void BuildElements(const ElementSpec& e, Object& o) {
  o.SetName(e.name);
  AddComponents(e, o);
  for (const ElementSpec& c : e.children) {
    Object& child = o.GetScene().CreateObject(c.name, &o);
    BuildElements(c, child);
  }
  // After the children: the toggle shows one of them.
  if (e.kind == ElementKind::Toggle) AddToggle(e, o);
  // An inactive element is still built in full, children included, and only then switched off, so
  // it can be shown later without building anything.
  if (!e.active) o.SetActive(false);
}

// Keeps layouts apart from other templates by a prefix: "shop" is registered as "ui/shop".
std::string LayoutTemplateName(std::string_view layout) { return "ui/" + std::string(layout); }

// A bad layout is skipped and the others still load, so false means that some error was added, not
// that nothing was loaded. A layout that reads well but lacks a required element is reported and
// registered all the same.
bool LoadLayouts(const std::filesystem::path& assetsDir, ContentErrors& errors) {
  const size_t before = errors.Count();
  // Comes before the layouts because the touch target size in the style is used to judge their
  // buttons and toggles.
  ReadStyle(assetsDir, Reg().style, errors);
  const std::vector<std::string> icons = IconNames(assetsDir);
  for (const auto& path : ListContentFiles(assetsDir / "ui" / "layouts")) {
    auto spec = std::make_shared<LayoutSpec>();
    // No font is passed, so missing glyphs are not found here; CheckLayouts looks for them.
    if (!ReadLayout(path, ContentDisplayName(assetsDir, path), icons, nullptr, *spec, errors, Style())) continue;
    CheckRequirements(*spec, errors);
    Reg().layouts[spec->name] = spec;
    // The lambda shares ownership of the spec, so the template keeps working on its tree even if
    // the registry entry is replaced by a later load.
    Templates::Register(LayoutTemplateName(spec->name), [spec](Object& root, const nlohmann::json&) {
      BuildElements(spec->root, root);
    });
  }
  return errors.Count() == before;
}

// Null when no layout of that name was loaded. The registry owns the spec, so callers should not
// hold the pointer across another LoadLayouts.
const LayoutSpec* FindLayout(std::string_view name) {
  auto it = Reg().layouts.find(name);
  return it == Reg().layouts.end() ? nullptr : it->second.get();
}

// Adds to what is already listed for the layout, so several calls can each contribute, and
// repeating a call repeats its entries and their errors.
void RequireElements(std::string layout, std::vector<RequiredElement> elements) {
  auto& list = Reg().required[std::move(layout)];
  list.insert(list.end(), elements.begin(), elements.end());
}

void DropRequirements(std::string_view layout) {
  // Searches first because erasing by a string_view key is not available for std::map before
  // C++23, whereas erasing by iterator is.
  if (auto it = Reg().required.find(layout); it != Reg().required.end()) Reg().required.erase(it);
}

// Compares the layout with what the code asked for, by path and by kind. A layout nobody has
// stated needs for passes without a look.
void CheckRequirements(const LayoutSpec& spec, ContentErrors& errors) {
  auto it = Reg().required.find(spec.name);
  if (it == Reg().required.end()) return;
  for (const RequiredElement& need : it->second) {
    const ElementSpec* e = FindElement(spec.root, need.path);
    if (!e)
      errors.Add(spec.file, need.path, std::string("missing: the screen's code needs this ") + KindName(need.kind));
    else if (e->kind != need.kind)
      errors.Add(spec.file, need.path,
                 std::string("is a ") + KindName(e->kind) + "; the screen's code needs a " + KindName(need.kind));
  }
}

namespace {

void CheckLayouts(const std::filesystem::path& dir, ContentErrors& errors) {
  Font font;
  std::string why;
  // Stays null when the font cannot be loaded. The layouts are still checked, only without the
  // glyph test.
  Font* glyphs = nullptr;
  if (font.Load(Font::DefaultPath(), why)) glyphs = &font;
  else log::Warning("UI layouts: texts not checked against the font: {}", why);
  // A local style, so running the checks does not alter the one in use. If the style file is bad,
  // the defaults serve for the touch target test.
  UiStyle style;
  ReadStyle(dir, style, errors);
  const std::vector<std::string> icons = IconNames(dir);
  std::vector<std::string> seen;
  for (const auto& path : ListContentFiles(dir / "ui" / "layouts")) {
    LayoutSpec spec;
    // Noted before the file is read, so a layout that exists but is broken gets its own errors and
    // is not called missing as well.
    seen.push_back(path.stem().string());
    if (ReadLayout(path, ContentDisplayName(dir, path), icons, glyphs, spec, errors, style))
      CheckRequirements(spec, errors);
  }
  // Catches what the loop over files cannot: a layout that code requires but for which there is no
  // file.
  for (const auto& [layout, elements] : Reg().required)
    if (std::find(seen.begin(), seen.end(), layout) == seen.end())
      errors.Add("assets/ui/layouts/" + layout + ".json", "", "missing: a screen's code is built from this layout");
}

}  // namespace

// Only registers the checks. The icon check discards the icons it reads and keeps the errors,
// which are the ones IconNames ignores, so a bad icon file is reported once.
void RegisterUiContentChecks() {
  ContentChecks::Register("ui layouts", CheckLayouts);
  ContentChecks::Register("ui icons", [](const std::filesystem::path& dir, ContentErrors& errors) {
    std::vector<IconDef> icons;
    const auto path = dir / "ui" / "icons.json";
    LoadIcons(path, ContentDisplayName(dir, path), icons, errors);
  });
}

}  // namespace engine::ui

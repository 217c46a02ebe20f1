// Screens as content: the layout reader's errors, the limits, building a template, the
// requirements a screen's code declares, and the shipped layouts and icons.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/content/content.h"
#include "engine/render/font.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "support/temp_dir.h"

namespace engine::ui::test {
namespace {

// Feeds small layout and icon files to the readers and checks what is accepted, which errors come
// back and which element path they carry. Layout text goes through Read, which wraps a root
// element into a file, and the tests then look at the collected errors or at the filled
// LayoutSpec. One test takes the spec further, into BuildElements and the check of declared
// elements; another loads the real assets and instantiates a template from them. The icon tests
// rasterize shapes or read a bad icon file without any layout. The names below are the icons the
// reader is told exist, so "icon/moon" is an error in these tests.
const std::vector<std::string> kIcons = {"coin", "close"};

// Reads one layout given as the root element's JSON.
bool Read(const std::string& root, ContentErrors& errors, LayoutSpec* out = nullptr, Font* font = nullptr) {
  testsupport::TempDir dir;
  dir.Write("panel.json", "{\"root\": " + root + "}");
  LayoutSpec spec;
  // The second argument is the name that errors carry in place of the temporary path, which is why
  // the cases can compare e.file with a fixed string.
  const bool ok = ReadLayout(dir.path() / "panel.json", "assets/ui/layouts/panel.json", kIcons, font, spec, errors);
  // The spec is handed over even when reading failed, so a caller has to look at the return value
  // before using it.
  if (out) *out = spec;
  return ok;
}

TEST(LayoutFileTest, BadLayoutsNameTheFieldAndWhatIsWrong) {
  struct Case {
    const char* name;
    std::string root;
    std::string path, message;
  };
  // A path starts at "root" whatever the root element is called, then adds child names with
  // slashes and the field after a dot. The bad sprite of image B inside rect A is therefore at
  // "root/B.sprite", with no A in it.
  const Case cases[] = {
      {"unknown kind (and nothing else about it)", R"({"kind": "slider", "name": "A", "value": 3})", "root.kind",
       "expected one of rect, image"},
      {"no kind", R"({"name": "A"})", "root.kind", "missing"},
      {"missing sprite", R"({"kind": "rect", "name": "A", "children": [{"kind": "image", "name": "B", "sprite": "icon/moon"}]})",
       "root/B.sprite", "no sprite \"icon/moon\""},
      {"a field of another kind", R"({"kind": "image", "name": "A", "text": "hi"})", "root.text", "unknown field"},
      {"unknown anchor", R"({"kind": "rect", "name": "A", "anchor": "middle"})", "root.anchor", "unknown anchor"},
      {"bad vector", R"({"kind": "rect", "name": "A", "size": [1]})", "root.size", "expected [x, y]"},
      {"fill out of range", R"({"kind": "image", "name": "A", "fillAmount": 2})", "root.fillAmount", ""},
      {"two siblings of one name",
       R"({"kind": "rect", "name": "A", "children": [{"kind": "rect", "name": "B"}, {"kind": "rect", "name": "B"}]})",
       "root/B.name", "earlier sibling"},
      {"a slash in a name", R"({"kind": "rect", "name": "A/B"})", "root.name", "separates element paths"},
      {"toggle graphic that is not a child", R"({"kind": "toggle", "name": "T", "size": [200, 200], "onGraphic": "Check"})",
       "root.onGraphic", "no child element \"Check\""},
      {"a button smaller than a fingertip", R"({"kind": "button", "name": "B", "size": [200, 80]})", "root.size",
       "a button of 200 x 80 is smaller than the touch target of 120 units"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContentErrors errors;
    EXPECT_FALSE(Read(c.root, errors));
    ASSERT_FALSE(errors.Empty());
    // Only the first error is compared, so a case may cause further ones. The ASSERT above has to
    // come first because front() on an empty list is undefined.
    const ContentError& e = errors.All().front();
    EXPECT_EQ(e.file, "assets/ui/layouts/panel.json");
    EXPECT_EQ(e.path, c.path);
    EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
  }
}

TEST(LayoutFileTest, ABrokenFileCannotBuildAMonster) {
  // Too deep: a chain of nested rects one level past the limit.
  std::string deep = R"({"kind": "rect", "name": "E"})";
  // The loop wraps one rect kMaxDepth + 1 times, which makes kMaxDepth + 2 nested elements. With
  // the root at depth 0, the innermost lies at depth kMaxDepth + 1.
  for (int i = 0; i <= kMaxDepth; ++i) deep = R"({"kind": "rect", "name": "E", "children": [)" + deep + "]}";
  ContentErrors errors;
  EXPECT_FALSE(Read(deep, errors));
  EXPECT_NE(errors.Text().find("deeper than"), std::string::npos);
  // Too many: one error, and reading stops there.
  std::string wide = R"({"kind": "rect", "name": "R", "children": [)";
  // The number in each name keeps the siblings distinct; equal names would bring in the
  // duplicate-name error and spoil the count below.
  for (size_t i = 0; i < kMaxElements + 50; ++i)
    wide += (i ? "," : "") + std::string(R"({"kind": "rect", "name": "E)") + std::to_string(i) + "\"}";
  wide += "]}";
  ContentErrors many;
  EXPECT_FALSE(Read(wide, many));
  // Fifty elements lie past the limit, so a reader that went on after the first would report more
  // than one error.
  ASSERT_EQ(many.Count(), 1u);
  // E0 to E(kMaxElements - 1) are accepted below the root, so the first one refused carries the
  // number kMaxElements itself.
  EXPECT_EQ(many.All()[0].path, "root/E" + std::to_string(kMaxElements));
  EXPECT_NE(many.Text().find("more than"), std::string::npos);
}

TEST(LayoutFileTest, ATextTheFontCannotShowIsNamed) {
  Font font;
  std::string why;
  if (!font.Load(Font::DefaultPath(), why)) GTEST_SKIP() << why;
  ContentErrors errors;
  // U+1F600 (an emoji) is not in the game's CJK font; the Chinese text is.
  EXPECT_TRUE(Read(R"({"kind": "text", "name": "A", "text": "下一关"})", errors, nullptr, &font)) << errors.Text();
  // The raw string leaves the escapes to the JSON parser, which joins the surrogate pair: 0x10000
  // + (0x3D << 10) + 0x200 = 0x1F600. The error must name that one code point, not the two halves.
  EXPECT_FALSE(Read(R"({"kind": "text", "name": "A", "text": "ok \ud83d\ude00"})", errors, nullptr, &font));
  EXPECT_NE(errors.Text().find("root.text: the font has no glyph for U+1F600"), std::string::npos) << errors.Text();
}

TEST(LayoutFileTest, BuildsTheTreeWithItsComponentsAndChecksDeclaredElements) {
  const std::string root = R"({"kind": "rect", "name": "Panel", "anchor": "stretch", "size": [0, 0], "children": [
      {"kind": "image", "name": "Card", "radius": 24, "group": {"alpha": 0.5}, "children": [
        {"kind": "button", "name": "Close", "anchor": "topRight", "size": [120, 120], "interactable": false},
        {"kind": "text", "name": "Title", "text": "Hi", "outline": 3, "active": false}]},
      {"kind": "toggle", "name": "Sound", "size": [150, 150], "isOn": true, "onGraphic": "On", "children": [{"kind": "image", "name": "On"}]}]})";
  ContentErrors errors;
  LayoutSpec spec;
  ASSERT_TRUE(Read(root, errors, &spec)) << errors.Text();
  Scene scene;
  Object& o = scene.CreateObject("x");
  // The root element is built into the given object instead of below it: "x" is renamed to
  // "Panel", and the paths passed to Find start at Panel's children.
  BuildElements(spec.root, o);
  EXPECT_EQ(o.Name(), "Panel");
  ASSERT_NE(o.Find("Card/Close"), nullptr);
  EXPECT_FALSE(o.Find("Card/Close")->GetComponent<Button>()->interactable);
  EXPECT_EQ(o.Find("Card/Close")->GetComponent<RectTransform>()->anchorMin, glm::vec2(1, 1));
  EXPECT_EQ(o.Find("Card")->GetComponent<CanvasGroup>()->alpha, 0.5f);
  EXPECT_FALSE(o.Find("Card/Title")->ActiveSelf());
  EXPECT_EQ(o.Find("Card/Title")->GetComponent<Text>()->outlineWidth, 3.0f);
  EXPECT_TRUE(o.Find("Sound")->GetComponent<Toggle>()->IsOn());
  EXPECT_TRUE(o.Find("Sound/On")->ActiveSelf());

  // The name ties the declared requirements to this spec. They are stored outside the test's own
  // objects, so they are dropped again after the check and a later check of requirements does not
  // meet them.
  spec.name = "declared_test_panel";
  RequireElements(spec.name, {{"Card/Close", ElementKind::Button},
                              {"Card/Title", ElementKind::Button},
                              {"Card/Missing", ElementKind::Text}});
  ContentErrors needs;
  CheckRequirements(spec, needs);
  DropRequirements(spec.name);
  // Card/Close is a button as declared and gives no error; Card/Title exists with another kind and
  // Card/Missing does not exist. These paths have no "root/" in front, unlike the reader's, and
  // follow the order of declaration.
  ASSERT_EQ(needs.Count(), 2u) << needs.Text();
  EXPECT_EQ(needs.All()[0].path, "Card/Title");
  EXPECT_NE(needs.All()[0].message.find("is a text; the screen's code needs a button"), std::string::npos);
  EXPECT_EQ(needs.All()[1].path, "Card/Missing");
}

TEST(LayoutFileTest, TheShippedLayoutsAndIconsPassTheirChecks) {
  const std::filesystem::path assets = std::filesystem::path(BR_SOURCE_DIR) / "assets";
  // Registration comes before both Has and RunAll, as each looks at the checks registered so far.
  RegisterUiContentChecks();
  for (const char* check : {"ui layouts", "ui icons"}) {
    SCOPED_TRACE(check);
    ASSERT_TRUE(ContentChecks::Has(check));
  }
  ContentErrors errors;
  ContentChecks::RunAll(assets, errors);
  // RunAll covers more than the UI's checks, so errors in other content are passed over here.
  // rfind with position 0 matches only at the start, which makes this a test for the prefix
  // "assets/ui/".
  for (const ContentError& e : errors.All()) EXPECT_EQ(e.file.rfind("assets/ui/", 0), std::string::npos) << e.Line();
  // Starts from an empty list so that the messages below show only what the two loaders report.
  errors = ContentErrors();
  ASSERT_TRUE(LoadIconSprites(assets, nullptr, errors)) << errors.Text();
  ASSERT_TRUE(LoadLayouts(assets, errors)) << errors.Text();
  for (const char* icon : {"coin", "cash", "key", "gear", "sound", "vibration", "home", "album", "gift", "video",
                           "lock", "arrow", "star", "close"})
    EXPECT_NE(SpriteTable::Find(std::string(kIconPrefix) + icon), nullptr) << icon;
  EXPECT_NE(FindLayout("showcase"), nullptr);
  Scene scene;
  Object* built = scene.Instantiate(LayoutTemplateName("showcase"));
  ASSERT_NE(built, nullptr);
  EXPECT_NE(built->Find("Card/Next")->GetComponent<Button>(), nullptr);
}

TEST(IconsTest, ShapesPaintInOrderAndCutsErase) {
  IconDef square{"square", {}};
  IconShape fill;
  fill.polygon = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  IconShape hole;
  hole.circle = {50, 50, 25};
  hole.cut = true;
  // Order matters: the cut erases what was painted before it, so with the hole first the square
  // would cover it again.
  square.shapes = {fill, hole};
  std::vector<Sprite> sprites;
  // One icon in a 34-pixel cell gives an atlas 34 wide. A radius of 25 in 100 units is at most 8.5
  // pixels, so (17, 17) falls in the hole, while (4, 4), about 18 pixels from the centre, stays
  // painted.
  const engine::Image atlas = RasterizeIcons({square}, 34, sprites);
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_EQ(atlas.width, 34);
  EXPECT_EQ(atlas.Pixel(17, 17).a, 0);     // the hole
  EXPECT_EQ(atlas.Pixel(4, 4).a, 255);     // the square
  EXPECT_EQ(atlas.Pixel(0, 0).a, 0);       // the cell's margin
  EXPECT_EQ(sprites[0].texture, kIconTexture);
}

TEST(IconsTest, BadIconFilesAreNamed) {
  testsupport::TempDir dir;
  dir.Write("icons.json", R"({"icons": {"a": [{"circle": [1, 2]}], "b": [{"polygon": [[0, 0], [1, 1]]}], "c": []}})");
  std::vector<IconDef> icons;
  ContentErrors errors;
  // Each icon is wrong in its own way: a circle with two numbers, a polygon with two points and an
  // empty shape list. All three must be named, so reading may not stop at the first.
  EXPECT_FALSE(LoadIcons(dir.path() / "icons.json", "assets/ui/icons.json", icons, errors));
  const std::string text = errors.Text();
  EXPECT_NE(text.find("icons.a[0].circle"), std::string::npos) << text;
  EXPECT_NE(text.find("icons.b[0].polygon"), std::string::npos) << text;
  EXPECT_NE(text.find("icons.c"), std::string::npos) << text;
  EXPECT_TRUE(icons.empty());
}

}  // namespace
}  // namespace engine::ui::test

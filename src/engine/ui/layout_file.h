// Screen layouts as content: one JSON file per panel or overlay under assets/ui/layouts/, an
// element tree with anchors, sprites, texts and named buttons (the format is in docs/ui.md).
// Each layout becomes the scene template "ui/<name>", so a screen is instantiated like any
// other template and its elements get the whole component lifecycle. The code of a screen
// declares the elements it looks up (RequireElements); `--check-content` checks them, with
// unknown kinds, missing sprites and texts the font cannot show, naming file and field.
// State: the loaded layouts and the declared requirements live for the process.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/content/content_reader.h"
#include "engine/ui/elements.h"

namespace engine {
class Font;
class Object;
}

namespace engine::ui {

// A broken file must not build a monster.
inline constexpr size_t kMaxElements = 400;
inline constexpr int kMaxDepth = 12;
inline constexpr size_t kMaxTextBytes = 600;

enum class ElementKind : uint8_t { Rect, Image, Text, Button, Toggle };
const char* KindName(ElementKind kind);

struct ElementSpec {
  ElementKind kind = ElementKind::Rect;
  std::string name;
  bool active = true;
  glm::vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, size{100.0f}, offset{0.0f};
  // Images, buttons, toggles: the background. Texts: the text colour.
  glm::vec4 colour{1.0f};
  std::string sprite;  // "icon/<name>" or "" for the colour alone
  ImageType imageType = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  float fillAmount = 1.0f, cornerRadius = 0.0f, sliceBorder = 0.0f, shadow = 0.0f;
  bool blocksTouches = false;
  // Texts.
  std::string text;
  float fontSize = 48.0f, outline = 0.0f, minFontSize = 24.0f;
  glm::vec4 outlineColour{0.0f, 0.0f, 0.0f, 1.0f};
  glm::vec2 textShadow{0.0f};
  TextAlign align = TextAlign::Center;
  VerticalAlign verticalAlign = VerticalAlign::Middle;
  bool wrap = false, autoShrink = false;
  // A canvas group on the element.
  bool group = false;
  float groupAlpha = 1.0f;
  bool groupInteractable = true, groupBlocksTouches = true;
  // A layout group on the element.
  bool layout = false;
  LayoutGroup::Direction direction = LayoutGroup::Direction::Vertical;
  float spacing = 0.0f, childAlignment = 0.5f;
  glm::vec4 padding{0.0f};
  // Buttons and toggles.
  bool interactable = true;
  std::string clickSound = "ui_click";
  bool isOn = false;
  std::string onGraphic, offGraphic;  // toggles: child paths
  std::vector<ElementSpec> children;
};

// The feel every screen shares (assets/ui/style.json).
struct UiStyle {
  float pressedScale = 0.92f;
  float pressSeconds = 0.06f;
  float releaseSeconds = 0.28f;
  float greyWhenDisabled = 0.85f;
  float minTouchTarget = 120.0f;
};
// Reads assets/ui/style.json; false (errors named) when it is missing or bad.
bool ReadStyle(const std::filesystem::path& assetsDir, UiStyle& out, ContentErrors& errors);
// The style LoadLayouts read (the defaults above before that); buttons built from layouts take it.
const UiStyle& Style();

struct LayoutSpec {
  std::string name;  // the file's stem; the template is "ui/<name>"
  std::string file;  // as shown in messages
  ElementSpec root;
};

// Reads one layout file. `iconNames` are the sprites there are (without "icon/"); `font`, when
// given, must have a glyph for every character of every text; buttons and toggles of a fixed
// size must reach the style's touch target. False when anything is wrong.
bool ReadLayout(const std::filesystem::path& path, const std::string& displayName,
                const std::vector<std::string>& iconNames, Font* font, LayoutSpec& out, ContentErrors& errors,
                const UiStyle& style = UiStyle());

// Builds the element tree of `spec` into `root` (which becomes the tree's root element).
void BuildElements(const ElementSpec& spec, Object& root);

// Loads the style and every layout under <assetsDir>/ui/layouts and registers each as the template
// "ui/<name>". False (reasons in `errors`) when a file is bad; good files are still registered.
bool LoadLayouts(const std::filesystem::path& assetsDir, ContentErrors& errors);
// A layout loaded by LoadLayouts, or null.
const LayoutSpec* FindLayout(std::string_view name);
std::string LayoutTemplateName(std::string_view layout);

// The elements a screen's code finds by path ("Card/Close") and their kinds. Screens declare
// them once at start-up (before content is checked); the check reports each one the layout lacks.
struct RequiredElement {
  std::string path;
  ElementKind kind;
};
void RequireElements(std::string layout, std::vector<RequiredElement> elements);
// Forgets what was declared for `layout` (tests that declare screens of their own).
void DropRequirements(std::string_view layout);
// Adds an error for every declared element `spec` lacks or has with another kind.
void CheckRequirements(const LayoutSpec& spec, ContentErrors& errors);
// Registers the content checks "ui layouts" and "ui icons" (`--check-content` and start-up).
void RegisterUiContentChecks();

// The element at `path` below `root`, or null.
const ElementSpec* FindElement(const ElementSpec& root, std::string_view path);

}  // namespace engine::ui

// A 60-element panel for the UI benchmark and the steady-frame allocation test: the showcase
// overlay (52 elements: texts with outlines, fills, icons, layout groups) and a row of 7 more
// icon buttons, on a UI root over a font baked with the game's characters.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/content/content.h"
#include "engine/render/canvas.h"
#include "engine/render/font.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"

namespace engine::ui {

struct ShowcasePanel {
  Scene scene;
  Font font;
  Canvas canvas{&font};
  UiCanvas* ui = nullptr;
  std::string error;

  // False (and `error`) when the font or the content cannot be loaded. Another layout than the
  // showcase is built as it is (without the extra row).
  bool Build(const std::filesystem::path& assets, const std::string& layout = "showcase") {
    if (!font.Load(Font::DefaultPath(), error)) return false;
    font.Bake(GameCharset(assets.string()));
    ContentErrors errors;
    if (!LoadIconSprites(assets, nullptr, errors) || !LoadLayouts(assets, errors)) {
      error = errors.Text();
      return false;
    }
    Object& root = scene.CreateObject("ui");
    root.AddComponent<RectTransform>();
    ui = &root.AddComponent<UiCanvas>();
    Object* panel = scene.Instantiate(LayoutTemplateName(layout), &root);
    if (!panel) {
      error = "no " + layout + " layout";
      return false;
    }
    if (layout == "showcase") AddRow(*panel->Find("Card"));
    return true;
  }

  static constexpr int kRowButtons = 7;

  void AddRow(Object& card) {
    Object& row = scene.CreateObject("Row", &card);
    auto& rt = row.AddComponent<RectTransform>();
    rt.SetAnchors({0.5f, 0.0f}, {0.5f, 0.0f});
    rt.size = {840, 60};
    rt.offset = {0, 10};
    row.AddComponent<LayoutGroup>().direction = LayoutGroup::Direction::Horizontal;
    for (int i = 0; i < kRowButtons; ++i) {
      Object& b = scene.CreateObject("B" + std::to_string(i), &row);
      b.AddComponent<RectTransform>().size = {60, 60};
      auto& img = b.AddComponent<Image>();
      if (const Sprite* s = SpriteTable::Find("icon/star")) img.sprite = *s;
      b.AddComponent<Button>();
    }
  }

  // Elements under the UI root (objects with a rect transform, the root excluded).
  size_t Elements() const {
    size_t n = 0;
    ui->GetObject().WalkPreOrder(true, [&](const Object& o) {
      n += o.GetComponent<RectTransform>() != nullptr;
      return true;
    });
    return n - 1;
  }

  // One frame of UI: layout, drawing into the canvas, and the canvas cleared for the next.
  void Frame() {
    ui->Render(canvas);
    canvas.Clear();
  }
};

}  // namespace engine::ui

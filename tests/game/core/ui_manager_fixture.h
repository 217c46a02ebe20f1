// Small screens for the panel manager's tests: layouts registered as templates in code, and
// panel classes that count their showings.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "engine/input/touch_input.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/core/ui_manager.h"

namespace KovraBase::test {

struct CountingPanel : BasePanel {
  int shows = 0, hides = 0;
  // The count rises after the base call, so it stands for a showing that has been carried out.
  void Show() override {
    BasePanel::Show();
    ++shows;
  }
  void Hide() override {
    BasePanel::Hide();
    ++hides;
  }
};
struct PanelA : CountingPanel {};
struct PanelB : CountingPanel {
  engine::ui::Button* close = nullptr;
  engine::ui::Text* missing = nullptr;
  // Asks for one path that the test layouts contain and one that they lack, so a single panel
  // covers both the found and the missing element.
  void Awake() override {
    close = Element<engine::ui::Button>("Card/Close");
    missing = Element<engine::ui::Text>("Card/Gone");
  }
};
struct Overlay1 : CountingPanel {};
struct Overlay2 : CountingPanel {};
// Has no entry in the fixture's collection, which makes it the type for the missing template case.
struct Unlisted : CountingPanel {};

inline void RegisterTestLayouts() {
  using namespace engine::ui;
  auto simple = [](const char* name) {
    ElementSpec root;
    root.name = name;
    root.anchorMin = glm::vec2(0.0f);
    root.anchorMax = glm::vec2(1.0f);
    root.size = glm::vec2(0.0f);
    ElementSpec card;
    card.kind = ElementKind::Image;
    card.name = "Card";
    ElementSpec close;
    close.kind = ElementKind::Button;
    close.name = "Close";
    card.children.push_back(close);
    root.children.push_back(card);
    return root;
  };
  for (const char* name : {"test_a", "test_b", "test_o1", "test_o2"}) {
    // The recipe captures this spec by value because it runs later, when a screen is first created
    // and the loop's local is gone.
    const ElementSpec spec = simple(name);
    engine::Templates::Register(LayoutTemplateName(name),
                                [spec](engine::Object& root, const nlohmann::json&) { BuildElements(spec, root); });
  }
}

class UiManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestLayouts();
    elements_.Add<PanelA>("test_a");
    elements_.Add<PanelB>("test_b");
    elements_.Add<Overlay1>("test_o1");
    elements_.Add<Overlay2>("test_o2");
    scene_ = std::make_unique<engine::Scene>();
    scene_->CreateObject("input").AddComponent<engine::TouchInput>();
    manager_ = &scene_->CreateObject("ui").AddComponent<UiManager>(&elements_);
  }
  // Declared before the scene and therefore destroyed after it: the manager is given a pointer to
  // this collection and lives until the scene goes.
  UiElementsCollection elements_;
  std::unique_ptr<engine::Scene> scene_;
  // Not owned here; the component belongs to the scene's "ui" object and is valid only as long as
  // scene_ is.
  UiManager* manager_ = nullptr;
};

}  // namespace KovraBase::test

// A scene with a touch service and a UI root (UiCanvas on the reference canvas), and helpers to
// add elements. The touch service's screen is the reference size, so pixels are canvas units.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/input/touch_input.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"

namespace engine::ui::test {

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    scene_.reset();
    scene_ = std::make_unique<Scene>();
    Object& in = scene_->CreateObject("input");
    input_ = &in.AddComponent<TouchInput>();
    input_->SetScreen(Canvas::kReferenceSize, 400.0f);
    root_ = &scene_->CreateObject("ui");
    root_->AddComponent<RectTransform>();
    canvas_ = &root_->AddComponent<UiCanvas>();
    canvasRef_ = canvas_;
  }

  // An element centred at `centre` (canvas units) with `size`.
  Object& Add(const char* name, glm::vec2 centre, glm::vec2 size, Object* parent = nullptr) {
    Object& o = scene_->CreateObject(name, parent ? parent : root_);
    auto& rt = o.AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = glm::vec2(0.0f);
    rt.offset = centre;
    rt.size = size;
    return o;
  }
  Button& AddButton(const char* name, glm::vec2 centre, glm::vec2 size, Object* parent = nullptr) {
    Object& o = Add(name, centre, size, parent);
    o.AddComponent<Image>();
    auto& b = o.AddComponent<Button>();
    b.clickSound.clear();
    return b;
  }
  // One frame, laid out for the reference canvas as the renderer would.
  void Frame() {
    // By handle: a test may destroy the UI.
    if (UiCanvas* c = canvasRef_.Get()) c->Layout(Canvas::kReferenceSize);
    scene_->Frame(1.0f / 60.0f);
  }

  std::unique_ptr<Scene> scene_;
  TouchInput* input_ = nullptr;
  Object* root_ = nullptr;
  UiCanvas* canvas_ = nullptr;
  Ref<UiCanvas> canvasRef_;
};

}  // namespace engine::ui::test

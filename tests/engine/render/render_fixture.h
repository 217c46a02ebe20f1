// An offscreen GL context, a scene with a renderer and a small target, shared by the drawing
// tests. Tests skip when EGL cannot make a context on the machine.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/scene/scene.h"

namespace engine::test {

class RenderFixture : public ::testing::Test {
 protected:
  static constexpr int kW = 96, kH = 160;

  void SetUp() override {
    std::string error;
    context_ = OffscreenContext::Create(error);
    if (!context_) GTEST_SKIP() << "no offscreen GL context: " << error;
    scene_ = std::make_unique<Scene>();
    ASSERT_TRUE(target_.Create(kW, kH));
    renderer_ = std::make_unique<Renderer>(*scene_);
    ASSERT_TRUE(renderer_->Ok());
    renderer_->SetTarget(&target_);
    Object& s = scene_->CreateObject("settings");
    settings_ = &s.AddComponent<RenderSettings>();
    // Flat grey sky and no fog, so drawn things are easy to tell from the background.
    settings_->environment.skyTop = settings_->environment.skyHorizon = settings_->environment.fogColor =
        glm::vec4(0.5f, 0.5f, 0.5f, 1.0f);
    settings_->environment.fogStart = 1000.0f;
    settings_->environment.fogEnd = 2000.0f;
    settings_->camera.position = {0, 0, -10};
    settings_->camera.target = {0, 0, 0};
  }

  void TearDown() override {
    renderer_.reset();
    scene_.reset();
  }

  Image Render() {
    scene_->Frame(1.0f / 60.0f);
    return target_.ReadPixels();
  }

  MeshRenderer& AddBox(const char* name, glm::vec3 at, glm::vec4 color, glm::vec3 size = glm::vec3(2.0f)) {
    Object& o = scene_->CreateObject(name);
    o.SetPosition(at);
    auto& mr = o.AddComponent<MeshRenderer>(Primitive::Box, color);
    mr.size = size;
    return mr;
  }

  // Looking straight down (picture up is +z) at white ground, a thin bar floating above it and a
  // ground probe that finds the ground at y 0: the bar's round shadow shows beside the bar
  // (BesideTheBar). The bar is returned without a shadow.
  MeshRenderer& AddBarOverGround() {
    settings_->camera.position = {0, 12, 0};
    AddBox("ground", {0, -0.5f, 0}, {0.9f, 0.9f, 0.9f, 1.0f}, {30, 1, 30});
    MeshRenderer& bar = AddBox("bar", {0, 3, 0}, {0.2f, 0.9f, 0.2f, 1.0f}, {2.0f, 0.2f, 0.2f});
    renderer_->SetGroundProbe([](const glm::vec3&, float& y) {
      y = 0.0f;
      return true;
    });
    return bar;
  }
  static glm::u8vec4 BesideTheBar(const Image& img) { return img.Pixel(kW / 2, kH / 2 - 7); }

  static bool IsBackground(glm::u8vec4 p) {
    return std::abs(int(p.r) - 128) <= 2 && std::abs(int(p.g) - 128) <= 2 && std::abs(int(p.b) - 128) <= 2;
  }
  static bool IsReddish(glm::u8vec4 p) { return p.r > 100 && p.r > p.g * 2 && p.r > p.b * 2; }

  std::unique_ptr<OffscreenContext> context_;
  std::unique_ptr<Scene> scene_;
  RenderTarget target_;
  std::unique_ptr<Renderer> renderer_;
  RenderSettings* settings_ = nullptr;
};

}  // namespace engine::test

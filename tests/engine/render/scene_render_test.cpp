// Drawing a small known scene offscreen and reading the pixels back.
#include <gtest/gtest.h>

#include "engine/spline/mesh_data.h"
#include "render_fixture.h"

namespace engine::test {
namespace {

using SceneRender = RenderFixture;

TEST_F(SceneRender, ObjectDiffersFromTheClearColourWhereItIsAndOnlyThere) {
  AddBox("box", {0, 0, 0}, {0.9f, 0.1f, 0.1f, 1.0f});
  Image img = Render();
  EXPECT_TRUE(IsReddish(img.Pixel(kW / 2, kH / 2))) << "centre should show the red box";
  EXPECT_TRUE(IsBackground(img.Pixel(2, 2)));
  EXPECT_TRUE(IsBackground(img.Pixel(kW - 3, kH - 3)));
  EXPECT_EQ(img.Pixel(2, 2).a, 255) << "the picture must be opaque";
}

// The scene is left-handed (+x right, +y up, +z forward): seen from behind along +z, an object
// at +x is on the right of the picture and one at +y at the top.
TEST_F(SceneRender, AxesMatchTheScene) {
  struct Case {
    glm::vec3 at;
    int px, py;  // where it must appear (image coordinates, top-left origin)
  };
  for (Case c : {Case{{2, 0, 0}, kW * 3 / 4, kH / 2}, Case{{-2, 0, 0}, kW / 4, kH / 2},
                 Case{{0, 4, 0}, kW / 2, kH / 8}, Case{{0, -4, 0}, kW / 2, kH * 7 / 8}}) {
    Object* old = scene_->FindObject("box");
    if (old) scene_->Destroy(old);
    AddBox("box", c.at, {0.9f, 0.1f, 0.1f, 1.0f}, glm::vec3(1.5f));
    Image img = Render();
    EXPECT_TRUE(IsReddish(img.Pixel(c.px, c.py))) << "box at " << c.at.x << "," << c.at.y;
    EXPECT_TRUE(IsBackground(img.Pixel(kW - 1 - c.px, kH - 1 - c.py))) << "mirror image of " << c.at.x << "," << c.at.y;
  }
}

TEST_F(SceneRender, HiddenThingsAreNotDrawn) {
  struct Case {
    const char* what;
    void (*hide)(Object&, MeshRenderer&);
  };
  const Case cases[] = {
      {"inactive object", [](Object& o, MeshRenderer&) { o.SetActive(false); }},
      {"disabled renderer", [](Object&, MeshRenderer& m) { m.SetEnabled(false); }},
      {"behind the camera", [](Object& o, MeshRenderer&) { o.SetPosition({0, 0, -20}); }},
      {"fully transparent", [](Object&, MeshRenderer& m) { m.material.color.a = 0.0f; }},
  };
  for (const Case& c : cases) {
    if (Object* old = scene_->FindObject("box")) scene_->Destroy(old);
    MeshRenderer& mr = AddBox("box", {0, 0, 0}, {0.9f, 0.1f, 0.1f, 1.0f});
    c.hide(mr.GetObject(), mr);
    Image img = Render();
    EXPECT_TRUE(IsBackground(img.Pixel(kW / 2, kH / 2))) << c.what;
  }
}

// A mirrored transform flips the winding; the faces must still be the visible ones.
TEST_F(SceneRender, MirroredObjectsStayVisible) {
  MeshRenderer& mr = AddBox("box", {0, 0, 0}, {0.9f, 0.1f, 0.1f, 1.0f});
  mr.GetObject().SetLocalScale({-1, 1, 1});
  EXPECT_TRUE(IsReddish(Render().Pixel(kW / 2, kH / 2)));
}

TEST_F(SceneRender, EveryPrimitiveIsDrawn) {
  for (Primitive p : {Primitive::Box, Primitive::Sphere, Primitive::Cylinder, Primitive::Capsule, Primitive::Cone}) {
    if (Object* old = scene_->FindObject("box")) scene_->Destroy(old);
    AddBox("box", {0, 0, 0}, {0.9f, 0.1f, 0.1f, 1.0f}).primitive = p;
    EXPECT_TRUE(IsReddish(Render().Pixel(kW / 2, kH / 2))) << "primitive " << int(p);
  }
  // The plane faces up: seen from above it covers the centre.
  if (Object* old = scene_->FindObject("box")) scene_->Destroy(old);
  AddBox("box", {0, 0, 0}, {0.9f, 0.1f, 0.1f, 1.0f}, glm::vec3(4.0f)).primitive = Primitive::Plane;
  settings_->camera.position = {0, 10, -0.01f};
  EXPECT_TRUE(IsReddish(Render().Pixel(kW / 2, kH / 2)));
}

// Equal meshes and textures are one instanced draw whatever their colours; each instance keeps
// its own colour and place.
TEST_F(SceneRender, RepeatedObjectsAreDrawnInstancedWithTheirOwnColours) {
  for (int i = 0; i < 40; ++i) {
    const bool left = i % 2 == 0;
    AddBox("b", {left ? -2.0f : 2.0f, (i / 2) * 0.01f, 0}, left ? glm::vec4(0.9f, 0.1f, 0.1f, 1) : glm::vec4(0.1f, 0.1f, 0.9f, 1),
           glm::vec3(1.5f));
  }
  Image img = Render();
  EXPECT_EQ(renderer_->Stats().meshRenderers, 40u);
  EXPECT_EQ(renderer_->Stats().batches, 1u);
  EXPECT_TRUE(IsReddish(img.Pixel(kW / 2 - 20, kH / 2)));
  glm::u8vec4 right = img.Pixel(kW / 2 + 20, kH / 2);
  EXPECT_GT(right.b, right.r * 2) << "the right boxes are blue";
}

TEST_F(SceneRender, CustomMeshIsUploadedAgainWhenItsVersionChanges) {
  auto mesh = std::make_shared<MeshData>();
  auto quadAt = [&](float x) {
    mesh->Clear();
    // A 2 x 2 quad facing the camera (-z), wound so that its front faces -z.
    mesh->positions = {{x - 1, -1, 0}, {x - 1, 1, 0}, {x + 1, 1, 0}, {x + 1, -1, 0}};
    mesh->normals.assign(4, glm::vec3(0, 0, -1));
    mesh->uvs.assign(4, glm::vec2(0));
    mesh->indices = {0, 1, 2, 0, 2, 3};
  };
  quadAt(-2.5f);
  Object& o = scene_->CreateObject("floor");
  auto& mr = o.AddComponent<MeshRenderer>(Primitive::Custom, glm::vec4(0.9f, 0.1f, 0.1f, 1));
  mr.mesh = mesh;
  Image before = Render();
  EXPECT_TRUE(IsReddish(before.Pixel(kW / 2 - 25, kH / 2)));
  EXPECT_TRUE(IsBackground(before.Pixel(kW / 2 + 25, kH / 2)));

  quadAt(2.5f);
  ++mr.meshVersion;
  Image after = Render();
  EXPECT_TRUE(IsBackground(after.Pixel(kW / 2 - 25, kH / 2)));
  EXPECT_TRUE(IsReddish(after.Pixel(kW / 2 + 25, kH / 2)));
}

TEST_F(SceneRender, BrokenCustomMeshesDrawNothingAndDoNotCrash) {
  auto mesh = std::make_shared<MeshData>();
  mesh->positions = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
  mesh->indices = {0, 1, 7, 0, 1};  // past the vertices, and a dangling pair
  Object& o = scene_->CreateObject("bad");
  o.AddComponent<MeshRenderer>(Primitive::Custom, glm::vec4(0.9f, 0.1f, 0.1f, 1)).mesh = mesh;
  o.AddComponent<MeshRenderer>(Primitive::Custom, glm::vec4(0.9f, 0.1f, 0.1f, 1));  // no mesh at all
  EXPECT_TRUE(IsBackground(Render().Pixel(kW / 2, kH / 2)));
}

TEST_F(SceneRender, SkyAndFogComeFromTheEnvironment) {
  settings_->environment.skyTop = {0.0f, 0.0f, 1.0f, 1.0f};
  settings_->environment.skyHorizon = {1.0f, 1.0f, 1.0f, 1.0f};
  settings_->camera.target = {0, 10, 0};  // looking up
  glm::u8vec4 sky = Render().Pixel(kW / 2, 2);
  EXPECT_GT(sky.b, 200);
  EXPECT_LT(sky.r, 150) << "high up the sky takes the top colour";

  settings_->camera.target = {0, 0, 0};
  settings_->environment.fogColor = {0.0f, 1.0f, 0.0f, 1.0f};
  settings_->environment.fogStart = 1.0f;
  settings_->environment.fogEnd = 5.0f;
  AddBox("box", {0, 0, 0}, {0.9f, 0.1f, 0.1f, 1.0f});
  glm::u8vec4 fogged = Render().Pixel(kW / 2, kH / 2);
  EXPECT_GT(fogged.g, 240) << "a box beyond the fog's end takes the fog colour";
  EXPECT_LT(fogged.r, 15);
}

TEST_F(SceneRender, BlobShadowDarkensTheGroundUnderAnObject) {
  MeshRenderer& bar = AddBarOverGround();
  const Image without = Render();
  bar.castShadow = true;
  const Image with = Render();
  EXPECT_EQ(renderer_->Stats().shadows, 1u);
  const glm::u8vec4 near0 = BesideTheBar(without), near1 = BesideTheBar(with);
  EXPECT_LT(near1.r + 15, near0.r) << "the ground beside the bar is darker with its shadow";
  EXPECT_EQ(without.Pixel(kW / 2, kH / 2 - 45), with.Pixel(kW / 2, kH / 2 - 45)) << "far from it nothing changes";

  // A probe that finds no ground means no shadow.
  renderer_->SetGroundProbe([](const glm::vec3&, float&) { return false; });
  Render();
  EXPECT_EQ(renderer_->Stats().shadows, 0u);
}

TEST_F(SceneRender, TextIn3DIsDrawn) {
  Object& o = scene_->CreateObject("label");
  auto& t = o.AddComponent<TextRenderer3D>();
  t.text = "+3k";
  t.height = 3.0f;
  t.color = {1.0f, 0.9f, 0.0f, 1.0f};
  Image img = Render();
  int yellow = 0;
  for (int y = kH / 2 - 15; y < kH / 2 + 15; ++y)
    for (int x = 10; x < kW - 10; ++x) yellow += img.Pixel(x, y).r > 200 && img.Pixel(x, y).b < 80;
  EXPECT_GT(yellow, 20);
  EXPECT_GT(renderer_->Stats().textQuads, 0u);
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

// Blob shadows are drawn between the opaque and the transparent batches; the transparent ones
// must still take their instances from the frame's instance stream, not from the shadows'.
TEST_F(SceneRender, TransparentThingsAreDrawnWhenShadowsAreToo) {
  settings_->camera.position = {0, 12, 0};
  settings_->camera.target = {0, 0, 0.01f};
  AddBox("ground", {0, -0.5f, 0}, {0.5f, 0.5f, 0.5f, 1.0f}, {30, 1, 30});
  AddBox("caster", {3, 1, 3}, {0.2f, 0.9f, 0.2f, 1.0f}, glm::vec3(1.0f)).castShadow = true;
  AddBox("glass", {0, 1, 0}, {0.95f, 0.05f, 0.05f, 0.9f}, glm::vec3(3.0f));
  const Image img = Render();
  ASSERT_EQ(renderer_->Stats().shadows, 1u);
  EXPECT_TRUE(IsReddish(img.Pixel(kW / 2, kH / 2))) << "the see-through red box is drawn over the ground";
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

// Light floors (a grey road, white sand) must keep their colour under the sun instead of
// clipping to white: seen from above, a white plane and a light grey one stay apart, and the
// white one is not burnt out.
TEST_F(SceneRender, SunlitTopFacesDoNotBlowOutToWhite) {
  settings_->camera.position = {0, 10, -0.01f};
  const auto topColour = [&](float grey) {
    if (Object* old = scene_->FindObject("floor")) scene_->Destroy(old);
    AddBox("floor", {0, 0, 0}, {grey, grey, grey, 1.0f}, glm::vec3(8.0f)).primitive = Primitive::Plane;
    return Render().Pixel(kW / 2, kH / 2);
  };
  const glm::u8vec4 white = topColour(1.0f), grey = topColour(0.88f);
  for (int c = 0; c < 3; ++c) {
    EXPECT_LT(white[c], 252) << "channel " << c << " of a white floor is clipped";
    EXPECT_GT(white[c], grey[c] + 10) << "channel " << c << ": white and light grey floors look the same";
  }
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

// The look comes from the first RenderSettings that is active and enabled, wherever it is in
// the scene; a disabled one before it does not send the renderer back to its defaults.
TEST_F(SceneRender, LookComesFromTheFirstEnabledSettings) {
  settings_->SetEnabled(false);
  auto& other = scene_->CreateObject("level look").AddComponent<RenderSettings>();
  other.environment = settings_->environment;
  other.camera = settings_->camera;
  other.environment.skyTop = other.environment.skyHorizon = other.environment.fogColor = {0.0f, 0.8f, 0.0f, 1.0f};
  const glm::u8vec4 sky = Render().Pixel(2, 2);
  EXPECT_GT(sky.g, 180);
  EXPECT_LT(sky.r, 30);
  EXPECT_LT(sky.b, 30);
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

// Phones have OpenGL ES 3.0 only: every shader must build there and a scene must draw.
TEST(SceneRenderEs, ShadersBuildAndDrawOnAnEsContext) {
  std::string error;
  auto context = OffscreenContext::Create(error, true);
  if (!context) GTEST_SKIP() << error;
  ASSERT_TRUE(context->IsEs());
  {
    Scene scene;
    RenderTarget target;
    ASSERT_TRUE(target.Create(32, 32));
    Renderer renderer(scene);
    ASSERT_TRUE(renderer.Ok()) << "a shader is outside GLSL ES 3.00 (see the log)";
    renderer.SetTarget(&target);
    renderer.DefaultCamera().position = {0, 0, -10};
    renderer.DefaultCamera().target = {0, 0, 0};
    auto& box = scene.CreateObject("box").AddComponent<MeshRenderer>(Primitive::Box, glm::vec4(0.9f, 0.1f, 0.1f, 1));
    box.size = glm::vec3(3.0f);
    box.castShadow = true;
    renderer.SetUiCallback([](Canvas& c) { c.DrawText("+3k", {10, 100}, 60.0f, glm::vec4(1)); });
    scene.Frame(1.0f / 60.0f);
    const glm::u8vec4 centre = target.ReadPixels().Pixel(16, 16);
    EXPECT_GT(centre.r, 100);
    EXPECT_LT(centre.g * 2, centre.r);
  }
}

}  // namespace
}  // namespace engine::test

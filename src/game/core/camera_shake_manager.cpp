/*
 * Fires camera shakes by name. OnAwake maps the names of the objects carrying impulse emitters to
 * those emitters, and Shake sends an impulse from the current view's position.
 * CreateCameraShakeManager builds the emitters from loaded content and then adds the component
 * that collects them. The content check makes sure that the shakes the game fires by name exist in
 * the file.
 */
#include "game/core/camera_shake_manager.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "engine/log/log.h"

void CameraShakeManager::OnAwake() {
  camera = engine::CameraRig::Find(GetScene());
  if (!camera) engine::log::Warning("CameraShakeManager found no camera rig; shakes will move nothing");
  shakes.clear();
  for (engine::ImpulseEmitter* e : GetObject().GetComponentsInChildren<engine::ImpulseEmitter>(true)) {
    const std::string& name = e->GetObject().Name();
    // emplace does not overwrite, so the first emitter found under a name stays.
    if (!shakes.emplace(name, e).second)
      engine::log::Error("CameraShakeManager: two impulse emitters are named '{}'; the first one is used", name);
  }
}

// An unknown key, or an emitter destroyed since OnAwake, is ignored without a log line.
void CameraShakeManager::Shake(std::string_view key) {
  auto it = shakes.find(key);
  if (it == shakes.end()) return;
  engine::ImpulseEmitter* emitter = it->second.Get();
  if (!emitter) return;
  // The rig is looked up again: the one seen at creation may have gone with its scene's set-up.
  camera = engine::CameraRig::Find(GetScene());
  // Without a rig or a view the impulse still fires, from the default state's position. The
  // direction is opposite to the view's up: an up of (0, 1, 0) gives (0, -1, 0).
  engine::CameraState view;
  if (camera && camera->HasView()) view = camera->View();
  emitter->GenerateImpulseAt(view.position, -view.Up());
}

CameraShakeManager& CreateCameraShakeManager(engine::Scene& scene, const engine::CameraRigContent& content) {
  CameraShakeManager* manager = nullptr;
  engine::Recipe recipe = [&](engine::Object& root, const nlohmann::json&) {
    // Emitters come before the component, because its OnAwake collects them only once.
    engine::BuildImpulseEmitters(root, content);
    manager = &root.AddComponent<CameraShakeManager>();
  };
  static const nlohmann::json noArgs = nlohmann::json::object();
  // The recipe must have run by the time this returns, since `manager` is set inside it and
  // dereferenced next. glm::quat takes w first, so (1, 0, 0, 0) is no rotation.
  scene.Instantiate("CameraShakeManager", recipe, nullptr, glm::vec3(0.0f), glm::quat(1, 0, 0, 0), noArgs);
  return *manager;
}

engine::CameraRigContent* LoadCameraAssets(const std::filesystem::path& assetsDir, engine::AssetSet& assets,
                                           engine::ContentErrors& errors) {
  auto content = std::make_unique<engine::CameraRigContent>();
  if (!engine::LoadCameraRigContent(assetsDir, *content, errors)) return nullptr;
  return assets.Add("CameraRigContent", std::move(content));
}

void CheckCameraContent(const std::filesystem::path& assetsDir, engine::ContentErrors& errors) {
  // Read by hand rather than loaded, so that a missing shake is reported next to the file's
  // other problems, not only once they are fixed.
  const std::filesystem::path path = assetsDir / engine::kCameraRigFile;
  const std::string shown = engine::ContentDisplayName(assetsDir, path);
  engine::CameraRigContent content;
  // Stays false when the reader callback never ran; the check then stops, so an unreadable file is
  // not also reported as lacking every shake.
  bool read = false;
  engine::ReadContentFile(path, shown, errors, [&](engine::ContentReader& r) {
    engine::ReadCameraRigContent(r, content);
    read = true;
  });
  if (!read) return;
  for (std::string_view name : CameraShakeManager::kGameShakes)
    if (!content.FindShake(name))
      errors.Add(shown, "shakes", fmt::format("no shake named \"{}\"; the game fires it by that name", name));
}

void RegisterCameraContentCheck() { engine::ContentChecks::Register("camera", CheckCameraContent); }

BR_CONTENT_CHECK("camera", CheckCameraContent);

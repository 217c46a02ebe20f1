// The rig as content: assets/camera/rig.json lists the virtual cameras (lens, follow offset
// and damping, look-at, priority, impulse gain, the names of the targets they follow and look
// at), the mixing cameras and their two children, the blends between cameras, the impulse
// signals and the impulse emitters ("shakes", one per name). The reader checks every cross
// reference (a blend to an unknown camera, a shake with an unknown signal ...) and names the
// file and the field; the builders turn the content into scene objects.
// May include the engine; never game/.
// State: the loaded content is owned by whoever loads it (the game: the asset set, for the
// process).
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/camera/camera_rig.h"
#include "engine/camera/impulse.h"
#include "engine/content/content_reader.h"

namespace engine {

inline constexpr const char* kCameraRigFile = "camera/rig.json";

struct VirtualCameraDef {
  std::string name;
  int priority = 10;
  float fovYDegrees = 60.0f, nearPlane = 0.3f, farPlane = 400.0f;
  std::string follow, lookAt;  // target names, empty for none; the game resolves them
  glm::vec3 followOffset{0.0f}, followDamping{0.0f}, lookAtOffset{0.0f};
  float lookAtDamping = 0.0f;
  float impulseGain = 1.0f;
};

struct MixingCameraDef {
  std::string name;
  int priority = 10;
  std::array<std::string, 2> children;  // names of entries of `cameras`
  std::array<float, 2> weights{1.0f, 0.0f};
  float smoothTime = 0.3f;  // for the code that steers the weights: seconds to reach a new mix
};

struct ImpulseEmitterDef {
  std::string name;  // the shake's name
  std::string signal;
  ImpulseDefinition definition;
};

struct CameraRigContent {
  std::vector<VirtualCameraDef> cameras;
  std::vector<MixingCameraDef> mixingCameras;
  CameraBlendTable blends;
  std::vector<std::shared_ptr<const ImpulseSignal>> signals;
  std::vector<ImpulseEmitterDef> shakes;

  const VirtualCameraDef* FindCamera(std::string_view name) const;
  const MixingCameraDef* FindMixingCamera(std::string_view name) const;
  const ImpulseEmitterDef* FindShake(std::string_view name) const;
  std::shared_ptr<const ImpulseSignal> FindSignal(std::string_view name) const;
};

// Reads and checks the content of one rig file's root object.
void ReadCameraRigContent(ContentReader& reader, CameraRigContent& out);
// Loads assets/camera/rig.json. False (with errors naming the file and field) when it is bad;
// `out` is then left as it was.
bool LoadCameraRigContent(const std::filesystem::path& assetsDir, CameraRigContent& out, ContentErrors& errors);

// Resolves a target name of the content to an object (null: none).
using CameraTargetLookup = std::function<Object*(std::string_view name)>;

// One object per camera under `parent`, named after it; mixing cameras with their two children
// under them. Targets are bound through `targets`; a name it does not know is logged as an
// error and left unbound. Returns the cameras built, top-level ones in content order (plain
// cameras, then mixes). Cameras start inactive, waiting to be switched on.
std::vector<VirtualCamera*> BuildVirtualCameras(Object& parent, const CameraRigContent& content,
                                                const CameraTargetLookup& targets);
// One child of `parent` per shake, named after it, with its emitter.
void BuildImpulseEmitters(Object& parent, const CameraRigContent& content);

}  // namespace engine

// Loading a character's animation content: one rig file, its clip files and one controller
// file, validated together; plus the check that a controller has every name the game's code
// uses. May include the engine; never game/.
// State: the loaded defs are shared, immutable, and live as long as someone holds them.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/controller.h"

namespace engine {

struct AnimationContent {
  std::shared_ptr<const RigDef> rig;
  std::map<std::string, std::shared_ptr<const ClipDef>, std::less<>> clips;  // by file stem
  std::shared_ptr<const ControllerDef> controller;

  std::shared_ptr<const ClipDef> FindClip(std::string_view name) const;
};

// Reads the rig, then every clip (named after its file without ".json"), then the controller,
// whose states name those clips. Files are named in messages as ContentDisplayName(assetsDir,
// path). True when nothing was wrong; `out` is filled as far as the files allowed.
bool ReadAnimationContent(const std::filesystem::path& rigFile, const std::vector<std::filesystem::path>& clipFiles,
                          const std::filesystem::path& controllerFile, const std::filesystem::path& assetsDir,
                          ContentErrors& errors, AnimationContent& out);
// The same over a rig the caller already has (one built from other content).
bool ReadAnimationContent(std::shared_ptr<const RigDef> rig, const std::vector<std::filesystem::path>& clipFiles,
                          const std::filesystem::path& controllerFile, const std::filesystem::path& assetsDir,
                          ContentErrors& errors, AnimationContent& out);

// A name the game's code gives the animator: a parameter of a kind, or a state. The first four
// kinds match ParamKind.
struct AnimatorName {
  enum class Kind : uint8_t { Trigger, Bool, Int, Float, State };
  std::string_view name;
  Kind kind = Kind::State;
};

// Adds an error to `file` for every name the controller lacks (or has with another kind).
void CheckAnimatorNames(const ControllerDef& controller, const std::vector<AnimatorName>& names,
                        const std::string& file, ContentErrors& errors);

}  // namespace engine

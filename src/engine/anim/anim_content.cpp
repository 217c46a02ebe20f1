/*
 * Builds a character's animation set from content files and checks a controller against the names
 * the game uses. The rig comes first because clips are read against it, and the clips come before
 * the controller, whose reader looks them up through FindClip. Problems gather in the caller's
 * ContentErrors instead of stopping the run, so one load can report faults from several files.
 */
#include "engine/anim/anim_content.h"

namespace engine {

// CheckAnimatorNames casts a Kind straight to ParamKind, so a kind added to one enum must be added
// to the other at the same place, with State kept after them.
static_assert(static_cast<int>(AnimatorName::Kind::Float) == static_cast<int>(ParamKind::Float),
              "AnimatorName::Kind starts with the parameter kinds, in ParamKind's order");

std::shared_ptr<const ClipDef> AnimationContent::FindClip(std::string_view name) const {
  auto it = clips.find(name);
  return it == clips.end() ? nullptr : it->second;
}

bool ReadAnimationContent(const std::filesystem::path& rigFile, const std::vector<std::filesystem::path>& clipFiles,
                          const std::filesystem::path& controllerFile, const std::filesystem::path& assetsDir,
                          ContentErrors& errors, AnimationContent& out) {
  const size_t before = errors.Count();
  std::shared_ptr<const RigDef> rig;
  ReadContentFile(rigFile, ContentDisplayName(assetsDir, rigFile), errors,
                  [&](ContentReader& r) { rig = std::make_shared<RigDef>(ReadRig(r)); });
  if (!rig) return false;
  // The inner call counts errors only from its own start, after the rig was read, so errors in the
  // rig itself show up only in this second comparison.
  return ReadAnimationContent(rig, clipFiles, controllerFile, assetsDir, errors, out) && errors.Count() == before;
}

bool ReadAnimationContent(std::shared_ptr<const RigDef> rig, const std::vector<std::filesystem::path>& clipFiles,
                          const std::filesystem::path& controllerFile, const std::filesystem::path& assetsDir,
                          ContentErrors& errors, AnimationContent& out) {
  const size_t before = errors.Count();
  out.rig = std::move(rig);
  // A null rig returns false without adding an error.
  if (!out.rig) return false;
  for (const std::filesystem::path& file : clipFiles) {
    std::string name = file.stem().string();
    ReadContentFile(file, ContentDisplayName(assetsDir, file), errors, [&](ContentReader& r) {
      out.clips[name] = std::make_shared<ClipDef>(ReadClip(r, *out.rig, name));
    });
  }
  ReadContentFile(controllerFile, ContentDisplayName(assetsDir, controllerFile), errors, [&](ContentReader& r) {
    out.controller = ReadController(r, out.rig, [&out](std::string_view n) { return out.FindClip(n); });
  });
  return errors.Count() == before && out.controller;
}

void CheckAnimatorNames(const ControllerDef& controller, const std::vector<AnimatorName>& names,
                        const std::string& file, ContentErrors& errors) {
  for (const AnimatorName& n : names) {
    if (n.kind == AnimatorName::Kind::State) {
      if (!controller.HasState(n.name))
        errors.Add(file, "layers", "the game plays the state \"" + std::string(n.name) + "\", which no layer has");
      continue;
    }
    // State was handled by the continue above, so the value left is one that ParamKind also has.
    auto kind = static_cast<ParamKind>(n.kind);
    if (!controller.HasParameter(n.name, kind))
      errors.Add(file, "parameters",
                 std::string("the game sets the ") + ParamKindName(kind) + " \"" + std::string(n.name) +
                     "\", which the controller does not have as a " + ParamKindName(kind));
  }
}

}  // namespace engine

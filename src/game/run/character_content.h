// Characters as content: a rig of bones with a body of primitives, clothing slots, and the
// outfit ladder (title, minimum wealth, walk style, a colour per slot and extra parts). Each
// file in assets/characters/ is one character and registers the template named in it. Its
// bones are also the animation rig (with a ragdoll body on the bones that have one): the
// character's "animation" names the controller, read over that rig with every clip in the
// controller's "clips" folder beside it.
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: the loaded definitions live in the recipes registered from them (process).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/anim_content.h"
#include "engine/anim/rig.h"
#include "game/core/primitive_part.h"

namespace engine {
class AssetSet;
class ContentErrors;
class Object;
}  // namespace engine

struct CharacterBone {
  std::string name;
  std::string parent;  // empty for the root bone
  glm::vec3 at{0.0f};  // rest position in the parent bone's space
  std::optional<engine::RagdollBodyDef> body;  // the ragdoll limb of this bone, if any
};

// A part fixed to a bone. Clothing parts name a slot and take their colour from the outfit.
struct BonePart {
  std::string bone;
  std::string slot;
  PrimitivePart look;
};

struct OutfitDef {
  std::string title;
  int minWealth = 0;
  int walkAnimation = 0;
  std::map<std::string, glm::vec4> colors;  // one per clothing slot
  std::vector<BonePart> parts;               // extras worn with this outfit
};

struct CharacterDef {
  std::string file;          // as shown in messages
  std::string templateName;  // the recipe name the player tuning refers to
  std::string hips;          // the bone the money stack hangs behind
  glm::vec4 blinkColor{1.0f};  // the invincibility blink's look
  float blinkDuration = 0.125f;
  std::vector<CharacterBone> bones;  // parents before children
  std::vector<BonePart> body;        // always shown
  std::vector<BonePart> clothes;     // coloured by the worn outfit
  std::vector<OutfitDef> outfits;
  // The controller file as shown in messages, and the content read over this character's rig.
  std::string animationFile;
  std::shared_ptr<const engine::AnimationContent> animation;
};

inline constexpr const char* kCharactersFolder = "characters";
// Limits that keep a broken file from building a monster.
inline constexpr size_t kMaxBones = 64;
inline constexpr size_t kMaxPartsPerList = 256;
inline constexpr size_t kMaxOutfits = 16;
inline constexpr int kWalkStyles = 4;

// Loads every character file with its animation; each problem names the file and the field.
// A controller that lacks a name the character's code uses is an error too.
std::vector<CharacterDef> LoadCharacters(const std::filesystem::path& assetsDir, engine::ContentErrors& errors);

// The animation rig of a character: its bones in their rest pose, with their ragdoll bodies.
engine::RigDef MakeRig(const CharacterDef& def);

// Registers one template per character (replacing any of the same name).
void RegisterCharacterRecipes(const std::vector<CharacterDef>& characters);

// Loads the characters into the asset set under "Characters" and registers their templates.
// False (nothing registered) when any file is bad.
bool LoadCharacterAssets(const std::filesystem::path& assetsDir, engine::AssetSet& assets, engine::ContentErrors& errors);

// Builds the character under `root`: bones, body, one Outfit per rung with its parts, the
// animator with its controller, the ragdoll limbs, the crash sparks and the Character
// component (no outfit worn yet).
void BuildCharacter(engine::Object& root, const CharacterDef& def);

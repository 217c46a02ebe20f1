/*
 * Turns character files into definitions, and definitions into templates that build the
 * character's objects. LoadCharacterAssets drives it: each file is read and checked, its animation
 * is read over a rig made from its own bones, and the templates are registered only if no new
 * error turned up. Problems are collected in the error list instead of stopping at the first, so
 * one load can report several. The reading order matters: bones come before whatever names a bone,
 * and clothes before outfits, whose colours are asked for by clothing slot. BuildCharacter runs
 * later, when a template is used, and works from a copy of the definition.
 */
#include "game/run/character_content.h"

#include <memory>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/anim/ragdoll.h"
#include "engine/content/content.h"
#include "engine/fx/particle_system.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/run/blink_fx.h"
#include "game/run/character.h"
#include "game/run/player_smb.h"

namespace {

void ReadBones(engine::ContentReader& r, CharacterDef& def) {
  // Holds the names read so far, so a parent defined further down the file is refused. MakeRig and
  // BuildCharacter look parents up among the bones already made and depend on that order.
  std::set<std::string, std::less<>> seen;
  r.Items("bones", 1, [&](engine::ContentReader& b, size_t i) {
    // The limit is reported once: with 70 bones, index 64 adds the error and 65 to 69 are skipped
    // quietly.
    if (i >= kMaxBones) {
      if (i == kMaxBones) b.ErrorHere("a character has at most 64 bones");
      return;
    }
    CharacterBone bone;
    bone.name = b.String("name");
    bone.parent = b.Has("parent") ? b.String("parent", true) : std::string();
    bone.at = b.Vec3("at");
    if (b.Has("body")) b.Child("body", [&](engine::ContentReader& br) { bone.body = engine::ReadRagdollBody(br); });
    if (!seen.insert(bone.name).second) b.Error("name", "bone \"" + bone.name + "\" is defined twice");
    if (!bone.parent.empty() && !seen.count(bone.parent))
      b.Error("parent", "expected a bone defined before this one; got \"" + bone.parent + "\"");
    if (bone.parent.empty() && i > 0) b.Error("parent", "only the first bone is the root; name this bone's parent");
    b.Finish();
    def.bones.push_back(std::move(bone));
  });
}

bool HasBone(const CharacterDef& def, const std::string& name) {
  for (const CharacterBone& b : def.bones)
    if (b.name == name) return true;
  return false;
}

// Reads a list of parts on bones; clothing parts carry a slot instead of a colour.
void ReadParts(engine::ContentReader& r, std::string_view key, bool clothing, const CharacterDef& def,
               std::vector<BonePart>& out) {
  // The bones must have been read already. `out` may be a list inside `def` itself, such as its
  // body; the check looks only at `def.bones`, so adding to `out` does not disturb it.
  r.Items(key, 0, [&](engine::ContentReader& p, size_t i) {
    if (i >= kMaxPartsPerList) {
      if (i == kMaxPartsPerList) p.ErrorHere("a list has at most 256 parts");
      return;
    }
    BonePart part;
    part.bone = p.String("bone");
    if (!part.bone.empty() && !HasBone(def, part.bone)) p.Error("bone", "expected one of the character's bones; got \"" + part.bone + "\"");
    // Clothing takes its colour from the worn outfit.
    if (clothing) part.slot = p.String("slot");
    part.look = ReadPrimitivePart(p, !clothing);
    p.Finish();
    out.push_back(std::move(part));
  });
}

// A set, so two clothing parts that share a slot ask the outfit for one colour between them.
std::set<std::string> Slots(const CharacterDef& def) {
  std::set<std::string> slots;
  for (const BonePart& p : def.clothes) slots.insert(p.slot);
  return slots;
}

// Needs the clothes to be read first, as their slots decide which colours are asked for. Outfits
// may stand in the file in any order of wealth, because Character sorts them when it wakes.
void ReadOutfit(engine::ContentReader& o, const CharacterDef& def, OutfitDef& out) {
  out.title = o.String("title");
  out.minWealth = o.Int("minWealth", engine::NonNegative);
  out.walkAnimation = o.Int("walkAnimation", engine::Between(0, kWalkStyles - 1));
  const std::set<std::string> slots = Slots(def);
  o.Child("colors", [&](engine::ContentReader& c) {
    for (const std::string& slot : slots) out.colors[slot] = c.Colour(slot);
  });
  ReadParts(o, "parts", false, def, out.parts);
}

CharacterDef ReadCharacter(engine::ContentReader& r) {
  CharacterDef def;
  def.file = r.File();
  def.templateName = r.String("template");
  ReadBones(r, def);
  def.hips = r.String("hips");
  def.animationFile = r.String("animation");
  r.Child("blink", [&](engine::ContentReader& b) {
    def.blinkColor = b.Colour("color");
    // The lower bound keeps the duration above zero; Character divides the invincibility window by
    // it to count the blinks.
    def.blinkDuration = b.Float("duration", engine::Between(0.02, 2.0));
  });
  // This check waits until the bones are in, though the name itself could be read at any point.
  if (!def.hips.empty() && !HasBone(def, def.hips)) r.Error("hips", "expected one of the character's bones; got \"" + def.hips + "\"");
  ReadParts(r, "body", false, def, def.body);
  ReadParts(r, "clothes", true, def, def.clothes);
  r.Items("outfits", 1, [&](engine::ContentReader& o, size_t i) {
    if (i >= kMaxOutfits) {
      if (i == kMaxOutfits) o.ErrorHere("a character has at most 16 outfits");
      return;
    }
    OutfitDef outfit;
    ReadOutfit(o, def, outfit);
    o.Finish();
    def.outfits.push_back(std::move(outfit));
  });
  return def;
}

// Reads the controller the character names, with every clip of the "clips" folder beside it,
// over the character's own rig; then checks it has every name the character's code uses.
// Adds what `found` holds that `errors` does not hold yet: characters that share a controller
// report its faults once.
void AddNew(const engine::ContentErrors& found, engine::ContentErrors& errors) {
  // Errors are the same when file, path and message all match. The comparison is with the growing
  // list, so a repeat inside `found` is dropped as well.
  for (const engine::ContentError& e : found.All()) {
    bool known = false;
    for (const engine::ContentError& k : errors.All())
      known |= k.file == e.file && k.path == e.path && k.message == e.message;
    if (!known) errors.Add(e.file, e.path, e.message);
  }
}

// Sets `def.animation` only when the controller and its clips gave no error; otherwise it stays
// null and BuildCharacter would leave out the animator and the ragdoll.
void LoadAnimation(const std::filesystem::path& assetsDir, CharacterDef& def, engine::ContentErrors& errors) {
  const std::filesystem::path relative(def.animationFile);
  const std::filesystem::path controller = assetsDir / relative;
  std::error_code ec;
  // An absolute path is refused because joining it to the assets folder would drop the folder and
  // keep the path alone. The error code makes a failed file lookup return false instead of
  // throwing.
  if (def.animationFile.empty() || relative.is_absolute() || !std::filesystem::is_regular_file(controller, ec)) {
    errors.Add(def.file, "animation",
               "expected the path of an animator controller inside the assets folder (like \"anim/runner.json\"); got \"" +
                   def.animationFile + "\"");
    return;
  }
  const size_t before = errors.Count();
  auto content = std::make_shared<engine::AnimationContent>();
  const std::vector<std::filesystem::path> clips = engine::ListContentFiles(controller.parent_path() / "clips");
  if (!engine::ReadAnimationContent(std::make_shared<engine::RigDef>(MakeRig(def)), clips, controller, assetsDir,
                                    errors, *content))
    return;
  // Faults in the controller are reported under its own file name, not the character's, which lets
  // AddNew recognise them when a second character shares it.
  const std::string shown = engine::ContentDisplayName(assetsDir, controller);
  engine::CheckAnimatorNames(*content->controller, Character::AnimatorNames(), shown, errors);
  // The upper-body layer has index 1, so at least two layers are needed.
  if (content->controller->layers.size() <= static_cast<size_t>(Character::UPPER_BODY_LAYER))
    errors.Add(shown, "layers", "expected a second layer for the upper-body reactions (win, loose)");
  if (errors.Count() == before) def.animation = std::move(content);
}

// Sparks under the runner while it slides on its back: orange, short-lived, left behind.
engine::ParticleSystem& AddCrashSparks(engine::Object& root) {
  engine::Object& o = root.GetScene().CreateObject("CrashSparks", &root);
  o.SetLocalPosition(glm::vec3(0.0f, 0.08f, -0.35f));
  auto& p = o.AddComponent<engine::ParticleSystem>();
  engine::ParticleSettings& s = p.settings;
  s.looping = true;
  // The sparks wait for PlayCrashSlide, then loop until StopCrashSparks ends them.
  s.playOnEnable = false;
  s.duration = 1.0f;
  s.rateOverTime = 60.0f;
  s.startLifetime = {0.15f, 0.35f};
  s.startSpeed = {1.5f, 3.5f};
  s.startSize = {0.05f, 0.1f};
  s.startColor = engine::ColorRange{glm::vec4(1.0f, 0.85f, 0.3f, 1.0f), glm::vec4(1.0f, 0.45f, 0.1f, 1.0f)};
  s.gravity = glm::vec3(0.0f, -9.0f, 0.0f);
  s.endAlphaFactor = 0.0f;
  s.space = engine::SimulationSpace::World;
  s.shape = engine::EmitShape::Cone;
  s.radius = 0.25f;
  s.coneAngle = 50.0f;
  return p;
}

// A null `color` keeps the part's own colour. The look is copied before it is tinted, since the
// same clothing part is built again for the next outfit in another colour.
engine::Object& AddPart(engine::Object& bone, const BonePart& part, const glm::vec4* color) {
  engine::Object& holder = bone.GetScene().CreateObject(part.slot.empty() ? "Part" : part.slot, &bone);
  PrimitivePart look = part.look;
  if (color) look.color = *color;
  AddPrimitivePart(holder, look, true);
  return holder;
}

}  // namespace

// A file that can't be read is left out, but a character whose animation failed or whose template
// name is taken is still returned. A caller must therefore look at the errors before using the
// result.
std::vector<CharacterDef> LoadCharacters(const std::filesystem::path& assetsDir, engine::ContentErrors& errors) {
  // The controllers name the state behaviours; they must be known before a controller is read.
  RegisterPlayerStateBehaviours();
  std::vector<CharacterDef> out;
  const std::filesystem::path folder = assetsDir / kCharactersFolder;
  std::set<std::string> templates;
  for (const std::filesystem::path& file : engine::ListContentFiles(folder)) {
    const std::string shown = engine::ContentDisplayName(assetsDir, file);
    CharacterDef def;
    const bool ok = engine::ReadContentFile(file, shown, errors, [&](engine::ContentReader& r) { def = ReadCharacter(r); });
    if (!ok) continue;
    // Animation errors go into a list of their own first, so that AddNew can drop those an earlier
    // character already reported.
    engine::ContentErrors animation;
    LoadAnimation(assetsDir, def, animation);
    AddNew(animation, errors);
    if (!templates.insert(def.templateName).second)
      errors.Add(shown, "template", "template \"" + def.templateName + "\" is defined by another character file too");
    out.push_back(std::move(def));
  }
  // When files were found but all failed, their own errors already explain the empty result.
  if (out.empty() && errors.Empty()) errors.Add(engine::ContentDisplayName(assetsDir, folder), "", "expected at least one character file");
  return out;
}

bool LoadCharacterAssets(const std::filesystem::path& assetsDir, engine::AssetSet& assets, engine::ContentErrors& errors) {
  // The list may already hold errors from elsewhere; comparing counts makes only the new ones fail
  // this load.
  const size_t before = errors.Count();
  auto defs = std::make_unique<std::vector<CharacterDef>>(LoadCharacters(assetsDir, errors));
  if (errors.Count() != before) return false;
  // Must come before the move below, which leaves `defs` empty.
  RegisterCharacterRecipes(*defs);
  assets.Add("Characters", std::move(defs));
  return true;
}

// Bones keep the order of the definition, and a parent becomes an index into the bones added so
// far, with -1 for the root. A root followed by one child gives the parents -1 and 0.
engine::RigDef MakeRig(const CharacterDef& def) {
  engine::RigDef rig;
  for (const CharacterBone& b : def.bones) {
    engine::BoneDef bone;
    bone.name = b.name;
    bone.parent = b.parent.empty() ? -1 : rig.Find(b.parent);
    bone.position = b.at;
    bone.body = b.body;
    rig.bones.push_back(std::move(bone));
  }
  return rig;
}

void RegisterCharacterRecipes(const std::vector<CharacterDef>& characters) {
  for (const CharacterDef& def : characters)
    engine::Templates::Register(def.templateName, [def](engine::Object& root, const nlohmann::json&) { BuildCharacter(root, def); });
}

// Expects a definition that passed loading. The outfits are made before the Character component,
// so they are among the children by the time it wakes and collects them.
void BuildCharacter(engine::Object& root, const CharacterDef& def) {
  engine::Scene& scene = root.GetScene();
  std::map<std::string, engine::Object*, std::less<>> bones;
  // Loading refuses unknown bones; the root stands in should a definition slip through.
  auto boneOf = [&](const std::string& name) -> engine::Object& {
    auto it = bones.find(name);
    return it == bones.end() ? root : *it->second;
  };
  for (const CharacterBone& b : def.bones) {
    // The root bone's empty parent name is not found in the map, which places it directly under
    // `root`.
    auto parent = bones.find(b.parent);
    engine::Object& bone = scene.CreateObject(b.name, parent == bones.end() ? &root : parent->second);
    bone.SetLocalPosition(b.at);
    bones[b.name] = &bone;
  }
  for (const BonePart& p : def.body) AddPart(boneOf(p.bone), p, nullptr);
  for (size_t i = 0; i < def.outfits.size(); ++i) {
    const OutfitDef& od = def.outfits[i];
    engine::Object& holder = scene.CreateObject("Outfit" + std::to_string(i), &root);
    auto& outfit = holder.AddComponent<Outfit>();
    outfit.title = od.title;
    outfit.minWealth = od.minWealth;
    outfit.walkAnimation = od.walkAnimation;
    // Clothes are built once for each outfit in that outfit's colours, so changing outfit only
    // switches objects on and off. Three clothing parts and four outfits make 12 objects.
    for (const BonePart& p : def.clothes) {
      auto color = od.colors.find(p.slot);
      outfit.parts.push_back(&AddPart(boneOf(p.bone), p, color == od.colors.end() ? nullptr : &color->second));
    }
    for (const BonePart& p : od.parts) outfit.parts.push_back(&AddPart(boneOf(p.bone), p, nullptr));
    // Outfits start hidden, so only the body shows until SetOutFit is called.
    outfit.SetOutfit(false);
  }
  // The limbs' bodies come first: the ragdoll collects them when it wakes.
  engine::Animator* animator = nullptr;
  // Without an animation the character still gets its bones, body and outfits, and its animator
  // calls do nothing.
  if (def.animation) {
    engine::BuildRagdollParts(root, *def.animation->rig);
    animator = &root.AddComponent<engine::Animator>();
    animator->SetController(def.animation->controller);
    root.AddComponent<engine::RagdollController>();
  }
  engine::ParticleSystem& sparks = AddCrashSparks(root);
  auto& character = root.AddComponent<Character>();
  character.animator = animator;
  character.crashSparks = &sparks;
  character.hips = &boneOf(def.hips);
  auto& blink = root.AddComponent<BlinkFx>();
  blink.material.color = def.blinkColor;
  blink.material.emission = 1.0f;
  blink.duration = def.blinkDuration;
  character.invincibleBlink = &blink;
}

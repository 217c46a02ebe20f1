#include "game/run/character_content.h"

#include <memory>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/content/content.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/run/blink_fx.h"
#include "game/run/character.h"

namespace {

void ReadBones(engine::ContentReader& r, CharacterDef& def) {
  std::set<std::string, std::less<>> seen;
  r.Items("bones", 1, [&](engine::ContentReader& b, size_t i) {
    if (i >= kMaxBones) {
      if (i == kMaxBones) b.ErrorHere("a character has at most 64 bones");
      return;
    }
    CharacterBone bone;
    bone.name = b.String("name");
    bone.parent = b.Has("parent") ? b.String("parent", true) : std::string();
    bone.at = b.Vec3("at");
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

std::set<std::string> Slots(const CharacterDef& def) {
  std::set<std::string> slots;
  for (const BonePart& p : def.clothes) slots.insert(p.slot);
  return slots;
}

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
  r.Child("blink", [&](engine::ContentReader& b) {
    def.blinkColor = b.Colour("color");
    def.blinkDuration = b.Float("duration", engine::Between(0.02, 2.0));
  });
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

engine::Object& AddPart(engine::Object& bone, const BonePart& part, const glm::vec4* color) {
  engine::Object& holder = bone.GetScene().CreateObject(part.slot.empty() ? "Part" : part.slot, &bone);
  PrimitivePart look = part.look;
  if (color) look.color = *color;
  AddPrimitivePart(holder, look, true);
  return holder;
}

}  // namespace

std::vector<CharacterDef> LoadCharacters(const std::filesystem::path& assetsDir, engine::ContentErrors& errors) {
  std::vector<CharacterDef> out;
  const std::filesystem::path folder = assetsDir / kCharactersFolder;
  std::set<std::string> templates;
  for (const std::filesystem::path& file : engine::ListContentFiles(folder)) {
    const std::string shown = engine::ContentDisplayName(assetsDir, file);
    CharacterDef def;
    const bool ok = engine::ReadContentFile(file, shown, errors, [&](engine::ContentReader& r) { def = ReadCharacter(r); });
    if (!ok) continue;
    if (!templates.insert(def.templateName).second)
      errors.Add(shown, "template", "template \"" + def.templateName + "\" is defined by another character file too");
    out.push_back(std::move(def));
  }
  if (out.empty() && errors.Empty()) errors.Add(engine::ContentDisplayName(assetsDir, folder), "", "expected at least one character file");
  return out;
}

bool LoadCharacterAssets(const std::filesystem::path& assetsDir, engine::AssetSet& assets, engine::ContentErrors& errors) {
  const size_t before = errors.Count();
  auto defs = std::make_unique<std::vector<CharacterDef>>(LoadCharacters(assetsDir, errors));
  if (errors.Count() != before) return false;
  RegisterCharacterRecipes(*defs);
  assets.Add("Characters", std::move(defs));
  return true;
}

void RegisterCharacterRecipes(const std::vector<CharacterDef>& characters) {
  for (const CharacterDef& def : characters)
    engine::Templates::Register(def.templateName, [def](engine::Object& root, const nlohmann::json&) { BuildCharacter(root, def); });
}

void BuildCharacter(engine::Object& root, const CharacterDef& def) {
  engine::Scene& scene = root.GetScene();
  std::map<std::string, engine::Object*, std::less<>> bones;
  // Loading refuses unknown bones; the root stands in should a definition slip through.
  auto boneOf = [&](const std::string& name) -> engine::Object& {
    auto it = bones.find(name);
    return it == bones.end() ? root : *it->second;
  };
  for (const CharacterBone& b : def.bones) {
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
    for (const BonePart& p : def.clothes) {
      auto color = od.colors.find(p.slot);
      outfit.parts.push_back(&AddPart(boneOf(p.bone), p, color == od.colors.end() ? nullptr : &color->second));
    }
    for (const BonePart& p : od.parts) outfit.parts.push_back(&AddPart(boneOf(p.bone), p, nullptr));
    outfit.SetOutfit(false);
  }
  auto& character = root.AddComponent<Character>();
  character.hips = &boneOf(def.hips);
  auto& blink = root.AddComponent<BlinkFx>();
  blink.material.color = def.blinkColor;
  blink.material.emission = 1.0f;
  blink.duration = def.blinkDuration;
  character.invincibleBlink = &blink;
}

/*
 * Turns the island's JSON into an IslandContent and tests its cross-references, so that the
 * recipes can look models up by name. LoadIslandContent parses the file, hands one reader to the
 * section helpers in turn, then matches the decor against the models just read.
 * CheckIslandAgainstCatalogue is a separate second pass, since it needs a loaded MetaData as well.
 * Field faults are gathered in the caller's ContentErrors, and a load counts as good when that
 * count has not grown. Loading does not publish the result: SetIslandContent does, through one
 * process-wide pointer.
 */
#include "game/meta/island_content.h"

#include <set>

#include <nlohmann/json.hpp>

#include "engine/content/content.h"
#include "engine/content/content_reader.h"
#include "game/catalogue/catalogue_loader.h"
#include "game/catalogue/meta_data.h"

namespace {

// Returns the pointer itself by reference, so the setter and the getter share one variable. It is
// null until SetIslandContent is called.
const IslandContent*& IslandContentSlot() {
  static const IslandContent* content = nullptr;
  return content;
}

// The path as messages print it. The file is opened from assetsDir / kIslandFile, so another
// assets folder still reads as assets/ here.
const std::string kIslandShown = std::string("assets/") + kIslandFile;

// Decor passes "model" and places pass "item" as whatKey; both land in `what`. Without yaw or
// scale the struct's defaults stay: 0 degrees and scale 1.
IslandContent::Placement ReadPlacement(engine::ContentReader& r, const char* whatKey) {
  IslandContent::Placement p;
  p.what = r.String(whatKey);
  p.at = r.Vec3("at");
  if (r.Has("yaw")) p.yaw = r.Float("yaw", engine::Between(-360.0, 360.0));
  if (r.Has("scale")) p.scale = r.Float("scale", engine::Between(0.05, 20.0));
  return p;
}

void ReadModels(engine::ContentReader& reader, IslandContent& out) {
  reader.Accept("models");
  const nlohmann::json& models = reader.Node()["models"];
  if (!models.is_object() || models.empty()) {
    reader.Error("models", "expected an object of model name -> list of parts");
    return;
  }
  for (const auto& [name, parts] : models.items()) {
    // Model names are data, so the path is put together by hand: for a model "hut", the third
    // part's path ends in .hut[2].
    const std::string at = reader.PathOf("models") + "." + name;
    if (!parts.is_array() || parts.empty()) {
      reader.Errors().Add(kIslandShown, at, "expected a list of at least one part");
      continue;
    }
    // The entry is created after the list has passed the test above, so a model with a bad list is
    // absent from the map and Model() returns null for it.
    std::vector<PrimitivePart>& model = out.models[name];
    for (size_t i = 0; i < parts.size(); ++i) {
      engine::ContentReader pr(parts[i], kIslandShown, reader.Errors(), at + "[" + std::to_string(i) + "]");
      model.push_back(ReadPrimitivePart(pr));
      pr.Finish();
    }
  }
}

// Where the player lands, the home camera, and the sea and rock under the island.
void ReadHomeView(engine::ContentReader& reader, IslandContent& out) {
  // Fills the position and yaw alone; the spawn's `what` stays empty and its scale stays 1, which
  // Place later applies.
  reader.Child("playerSpawn", [&](engine::ContentReader& r) {
    out.playerSpawn.at = r.Vec3("at");
    if (r.Has("yaw")) out.playerSpawn.yaw = r.Float("yaw", engine::Between(-360.0, 360.0));
  });
  reader.Child("camera", [&](engine::ContentReader& r) {
    out.cameraPivot = r.Vec3("pivot");
    out.cameraOffset = r.Vec3("offset");
    if (r.Has("lookOffset")) out.cameraLookOffset = r.Vec3("lookOffset");
    out.cameraFov = r.Float("fov", engine::Between(10.0, 120.0));
  });
  reader.Child("sea", [&](engine::ContentReader& r) {
    out.seaColour = r.Colour("color");
    out.seaDiameter = r.Float("diameter", engine::Between(10.0, 5000.0));
    out.seaY = r.Float("y");
    out.seaWorldY = r.Float("worldY");
    out.rockColour = r.Colour("rockColor");
    out.rockDiameter = r.Float("rockDiameter", engine::Between(1.0, 500.0));
  });
}

// The home-building screens' tuning.
void ReadHomeScreens(engine::ContentReader& reader, IslandContent& out) {
  reader.Child("homeScreens", [&](engine::ContentReader& r) {
    IslandContent::HomeScreens& h = out.homeScreens;
    h.getMoneyAmount = r.Int("getMoneyAmount", engine::Positive);
    h.noThanksDelay = r.Float("noThanksDelay", engine::Between(0.0, 30.0));
    h.continueDelay = r.Float("continueDelay", engine::Between(0.0, 30.0));
    h.buildButtonDelay = r.Float("buildButtonDelay", engine::Between(0.0, 30.0));
    h.secondAmongDearest = r.Int("secondAmongDearest", engine::Positive);
  });
}

void CheckDecorModels(const IslandContent& island, engine::ContentErrors& errors) {
  for (size_t i = 0; i < island.decor.size(); ++i)
    if (!island.Model(island.decor[i].what))
      errors.Add(kIslandShown, "decor[" + std::to_string(i) + "].model", "no model named \"" + island.decor[i].what + "\" in models");
}

// The model an icon template names (its params.model), or "" when it names none.
std::string IconModel(const engine::TemplateRef& icon) {
  // A "model" that is not a string counts as none, so the callers skip it just like an icon
  // without a model.
  const nlohmann::json& p = icon.Params();
  const auto it = p.find("model");
  return it != p.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// The result points into the map, which keeps ownership; an unknown name gives null. The map's
// std::less<> lets a string_view be looked up without building a string.
const std::vector<PrimitivePart>* IslandContent::Model(std::string_view name) const {
  const auto it = models.find(name);
  return it == models.end() ? nullptr : &it->second;
}

// Pass a fresh IslandContent: scenery, decor, places and the models' part lists are appended to,
// so a second load into the same object would double them. On false, `out` may be partly filled.
bool LoadIslandContent(const std::filesystem::path& assetsDir, IslandContent& out, engine::ContentErrors& errors) {
  // The caller's list may already hold errors. With 3 before and 3 after, this load succeeded;
  // with 4 after, it returns false.
  const size_t before = errors.Count();
  nlohmann::json root;
  if (!engine::LoadContentFile(assetsDir / kIslandFile, kIslandShown, root, errors)) return false;
  if (!root.is_object()) {
    errors.Add(kIslandShown, "", "expected an object with spawnOffset, playerSpawn, camera, scenery, places and models");
    return false;
  }
  engine::ContentReader reader(root, kIslandShown, errors);
  out.spawnOffset = reader.Vec3("spawnOffset");
  ReadHomeView(reader, out);
  reader.Items("scenery", 1, [&](engine::ContentReader& r, size_t) { out.scenery.push_back(ReadPrimitivePart(r)); });
  if (reader.Has("decor"))
    reader.Items("decor", 0, [&](engine::ContentReader& r, size_t) { out.decor.push_back(ReadPlacement(r, "model")); });
  reader.Items("places", 1, [&](engine::ContentReader& r, size_t) { out.places.push_back(ReadPlacement(r, "item")); });
  ReadModels(reader, out);
  ReadHomeScreens(reader, out);
  reader.Finish();
  // Has to follow ReadModels: decor is read earlier, when the map is still empty and each decor
  // name would look unknown.
  CheckDecorModels(out, errors);
  return errors.Count() == before;
}

void CheckIslandAgainstCatalogue(const IslandContent& island, const MetaData& catalogue, engine::ContentErrors& errors) {
  // Holds ids the catalogue knows that already have a place. An unknown id never enters, so
  // repeating it gives the "no catalogue item" error again, not the duplicate one.
  std::set<std::string, std::less<>> placed;
  for (size_t i = 0; i < island.places.size(); ++i) {
    const std::string& id = island.places[i].what;
    const std::string at = "places[" + std::to_string(i) + "].item";
    if (!catalogue.GetBuyableItemByID(id))
      errors.Add(kIslandShown, at, "no catalogue item has the id \"" + id + "\" (assets/catalogue/items.json)");
    else if (!placed.insert(id).second)
      errors.Add(kIslandShown, at, "\"" + id + "\" has a place already; an item stands in one place");
  }
  // Now the other direction. Places hut, pier, hut against items hut, pier, pool give one error at
  // places[2].item and one at buyableItems[2].internalId.
  const auto& items = catalogue.BuyableItems();
  for (size_t i = 0; i < items.size(); ++i) {
    const BuyableItem& item = *items[i];
    const std::string at = "buyableItems[" + std::to_string(i) + "]";
    if (!placed.count(item.InternalID()))
      errors.Add("assets/catalogue/items.json", at + ".internalId",
                 "the item \"" + item.InternalID() + "\" has no place on the island (add one to " + kIslandShown + " places)");
    const std::string model = IconModel(item.Icon());
    if (!model.empty() && !island.Model(model))
      errors.Add("assets/catalogue/items.json", at + ".icon.params.model", "no island model named \"" + model + "\" (" + kIslandShown + " models)");
  }
  const std::string gift = IconModel(catalogue.GiftMoneyIcon());
  if (!gift.empty() && !island.Model(gift))
    errors.Add("assets/catalogue/items.json", "giftMoneyIcon.params.model", "no island model named \"" + gift + "\" (" + kIslandShown + " models)");
}

void RegisterIslandContentCheck() {
  engine::ContentChecks::Register("island", [](const std::filesystem::path& dir, engine::ContentErrors& errors) {
    // Lives for this check alone and is never put in the slot, so running the check leaves the
    // recipes' content as it was.
    IslandContent island;
    if (!LoadIslandContent(dir, island, errors)) return;
    engine::ContentErrors quiet;  // the catalogue's own check reports its faults
    MetaData catalogue;
    if (LoadMetaData(dir, catalogue, quiet)) CheckIslandAgainstCatalogue(island, catalogue, errors);
  });
}

// Stores the bare pointer and takes no ownership. Null brings back the unset state, in which
// BuildIsland logs an error and adds just a PlayerSpawn.
void SetIslandContent(const IslandContent* content) { IslandContentSlot() = content; }
const IslandContent* CurrentIslandContent() { return IslandContentSlot(); }

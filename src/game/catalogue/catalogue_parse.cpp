/*
 * Reads a catalogue from JSON into plain records and checks it as a whole. The reader pass
 * collects the items and their prerequisite ids; an index by id then serves the checks that span
 * items: duplicate ids, unknown or self-requiring prerequisites, and cycles through FindCycle.
 * Checking goes on after an error, so one run can report several faults.
 */
#include "game/catalogue/catalogue_loader.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>


namespace {

// Depth-first search for a prerequisite cycle; reports the first one found as "a -> b -> a".
bool FindCycle(const std::string& id, const std::map<std::string, const ParsedCatalogue::Item*>& byId,
               std::map<std::string, int>& state, std::vector<std::string>& stack, std::string& cycle) {
  // The state of an id is 0 while unseen (the value operator[] inserts), 1 while on the current
  // path and 2 once its prerequisites have been searched.
  state[id] = 1;  // on the stack
  stack.push_back(id);
  for (const std::string& r : byId.at(id)->required) {
    // Skipping unknown ids also keeps byId.at() from throwing in the recursive call.
    if (!byId.count(r) || r == id) continue;  // reported as unknown or as requiring itself already
    // Meeting an id that is still on the path closes a loop. If a requires b, b requires c and c
    // requires b, the stack is a, b, c; the text starts at b and reads "b -> c -> b", without a.
    if (state[r] == 1) {
      auto from = std::find(stack.begin(), stack.end(), r);
      for (auto it = from; it != stack.end(); ++it) cycle += *it + " -> ";
      cycle += r;
      return true;
    }
    if (state[r] == 0 && FindCycle(r, byId, state, stack, cycle)) return true;
  }
  stack.pop_back();
  // A finished id is not searched again, so a prerequisite shared by many items is walked once.
  state[id] = 2;
  return false;
}

}  // namespace

bool ParseCatalogue(const nlohmann::json& root, const std::string& file, ParsedCatalogue& out, engine::ContentErrors& errors) {
  // `errors` may already hold entries from elsewhere, so success means that the count did not
  // grow.
  const size_t errorsBefore = errors.Count();
  if (!root.is_object()) {
    errors.Add(file, "", "expected an object with buyableItems and giftMoneyAmount, found " + engine::DescribeJson(root));
    return false;
  }
  engine::ContentReader reader(root, file, errors);
  std::vector<ParsedCatalogue::Item>& pending = out.items;
  out.giftMoneyAmount = reader.Int("giftMoneyAmount", engine::Positive);
  out.giftMoneyIcon = reader.ReadTemplate("giftMoneyIcon");
  out.giftMoneyIconScaleFactor = reader.Has("giftMoneyIconScaleFactor") ? reader.Float("giftMoneyIconScaleFactor", engine::Positive) : 2.0f;

  reader.Items("buyableItems", 1, [&](engine::ContentReader& r, size_t) {
    ParsedCatalogue::Item p;
    p.item = std::make_unique<BuyableItem>();
    p.path = r.Path();
    BuyableItem& item = *p.item;
    item.internalId = r.String("internalId");
    item.itemName = r.String("itemName");
    item.price = r.Int("price", engine::Positive);
    item.icon = r.ReadTemplate("icon");
    if (r.Has("iconScaleFactor")) item.iconScaleFactor = r.Float("iconScaleFactor", engine::Positive);
    if (r.Has("rvPlacement")) item.rvPlacement = r.String("rvPlacement", /*allowEmpty=*/true);
    if (r.Has("requiredItems")) {
      r.Accept("requiredItems");
      const nlohmann::json& list = r.Node()["requiredItems"];
      if (!list.is_array()) {
        r.Error("requiredItems", "expected a list of item ids, found " + engine::DescribeJson(list));
      } else {
        for (size_t i = 0; i < list.size(); ++i) {
          const std::string at = "requiredItems[" + std::to_string(i) + "]";
          // The type test must come first: get_ref throws on a value that is not a string.
          if (!list[i].is_string() || list[i].get_ref<const std::string&>().empty()) {
            r.Error(at, "expected an item id, found " + engine::DescribeJson(list[i]));
            continue;
          }
          const std::string& id = list[i].get_ref<const std::string&>();
          if (std::find(p.required.begin(), p.required.end(), id) != p.required.end())
            r.Error(at, "\"" + id + "\" is listed twice");
          else {
            p.required.push_back(id);
            // Skipped entries make the two positions differ: ["a", 5, "b"] gives required {a, b}
            // but requiredAt {0, 2}, so a later message still points at the right entry.
            p.requiredAt.push_back(i);
          }
        }
      }
    }
    pending.push_back(std::move(p));
  });
  reader.Finish();

  // The index points into `pending`, which must not grow or be reordered from here on.
  std::map<std::string, const ParsedCatalogue::Item*> byId;
  for (const ParsedCatalogue::Item& p : pending) {
    const std::string& id = p.item->internalId;
    if (id.empty()) continue;  // reported by the reader
    if (!byId.emplace(id, &p).second) errors.Add(file, p.path + ".internalId", "the id \"" + id + "\" is used by an earlier item");
  }
  for (const ParsedCatalogue::Item& p : pending) {
    for (size_t i = 0; i < p.required.size(); ++i) {
      const std::string& r = p.required[i];
      const std::string at = p.path + ".requiredItems[" + std::to_string(p.requiredAt[i]) + "]";
      if (r == p.item->internalId)
        errors.Add(file, at, "an item cannot require itself");
      else if (!byId.count(r))
        errors.Add(file, at, "no item has the id \"" + r + "\"");
    }
  }
  std::map<std::string, int> state;
  // One search per id not yet reached, all sharing `state`. The error is filed under the item
  // where the search began, which may only lead into the cycle.
  for (auto& [id, p] : byId) {
    std::vector<std::string> stack;
    std::string cycle;
    if (state[id] == 0 && FindCycle(id, byId, state, stack, cycle)) {
      errors.Add(file, p->path + ".requiredItems", "the prerequisites form a cycle: " + cycle);
      break;
    }
  }
  return errors.Count() == errorsBefore;
}

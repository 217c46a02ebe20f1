// One owned catalogue item in the save form of the inventory (a field of the save record).
// May include the engine, catalogue/ and the game layers below it (docs/layers.md).
// State: a plain value.
#pragma once

#include <cstdint>
#include <string>

struct ItemSave {
  std::string itemId;
  int32_t quantity = 0;

  bool operator==(const ItemSave&) const = default;
};

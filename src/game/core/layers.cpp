/*
 * Folds lists of layer numbers into 32-bit masks, with the pointer overloads checking for null
 * before they forward to the span ones.
 */
#include "game/core/layers.h"

#include "engine/log/log.h"

namespace LayerMaskHelper {

uint32_t GetMask(std::span<const int> layers) {
  uint32_t mask = 0;
  // The range test is needed because Mask wraps: 32 would otherwise turn into bit 0 and select
  // layer 0.
  for (int l : layers)
    if (l >= 0 && l < 32) mask |= LayerMaskExtensions::Mask(l);
  return mask;
}

uint32_t GetMask(const std::vector<int>* layers) {
  if (!layers) {
    engine::log::Error("LayerMaskHelper.GetMask: argument is missing (parameter name: layers)");
    return 0;
  }
  return GetMask(std::span<const int>(*layers));
}

// Layers 0 and 1 give 0x3, so the result is 0xFFFFFFFC; an empty list gives all 32 bits.
uint32_t GetMaskExcluding(std::span<const int> layers) { return ~GetMask(layers); }

uint32_t GetMaskExcluding(const std::vector<int>* layers) {
  if (!layers) {
    engine::log::Error("LayerMaskHelper.GetMaskExcluding: argument is missing (parameter name: layers)");
    return 0;
  }
  return GetMaskExcluding(std::span<const int>(*layers));
}

}  // namespace LayerMaskHelper

/*
 * Checks how layer numbers become 32-bit masks, one bit per layer, and what happens to numbers
 * outside 0 to 31. Mask wraps such a number round, while GetMask leaves it out.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/core/layers.h"
#include "log_capture.h"

using namespace LayerMaskHelper;

TEST(LayersTest, MasksAreUnsigned32BitPatterns) {
  constexpr uint32_t key = LayerMaskExtensions::Mask(Layers::KeyTrigger);
  EXPECT_EQ(key, 0x80000000u);
  EXPECT_GT(key, LayerMaskExtensions::Mask(Layers::UiCoinCounter)) << "bit 31 is no sign";
  EXPECT_EQ(GetMask({Layers::KeyTrigger, Layers::Default}), 0x80000001u);
  EXPECT_EQ(LayerMaskExtensions::Mask(33), 2u) << "Mask takes the layer modulo 32";
}

TEST(LayersTest, GetMaskSkipsEntriesOutsideZeroTo31) {
  struct Case { std::vector<int> layers; uint32_t mask; };
  // Wrapping would show here: 40 would set bit 8, and 32 and -32 would both set bit 0. A repeated
  // layer sets its bit once.
  const Case cases[] = {
      {{}, 0u},
      {{0, 40}, 1u},
      {{-1, 5}, 1u << 5},
      {{32, -32, 31}, 0x80000000u},
      {{6, 6, 21}, (1u << 6) | (1u << 21)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetMask(&c.layers), c.mask);
    EXPECT_EQ(GetMaskExcluding(&c.layers), ~c.mask);
  }
  EXPECT_EQ(GetMaskExcluding({}), 0xFFFFFFFFu);
}

TEST(LayersTest, AMissingArrayIsAnArgumentErrorNamingLayers) {
  LogCapture log;
  EXPECT_EQ(GetMask(static_cast<const std::vector<int>*>(nullptr)), 0u);
  // A null list gives 0 here too, unlike an empty list, which excludes nothing and gives all ones.
  EXPECT_EQ(GetMaskExcluding(static_cast<const std::vector<int>*>(nullptr)), 0u);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_NE(log.lines[0].find("layers"), std::string::npos);
}

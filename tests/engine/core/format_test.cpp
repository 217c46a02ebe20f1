#include <gtest/gtest.h>

#include <string>

#include "engine/log/format.h"

TEST(Format, ArraysAndPointersOfCharactersPrintAsText) {
  char stamp[16] = "20240501";
  const char* pointer = "ptr";
  EXPECT_EQ(engine::Format("{}-{}-{}", "literal", stamp, pointer), "literal-20240501-ptr");
  EXPECT_EQ(engine::Format("{1}{0}", std::string("b"), 'a'), "ab");
}

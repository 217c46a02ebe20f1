/*
 * Checks how patterns turn into text, through fmt::format for characters held in arrays and
 * pointers and through engine::FormatText for patterns chosen at run time. A pattern that cannot
 * be applied comes back unchanged and leaves one log line. The tests catch that line with a
 * listener.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/format.h"
#include "engine/log/log.h"

namespace {

// The listener keeps a pointer to this value, so a Captured must stay where it was built. The list
// comes first so that it exists before the listener does and outlives the connection.
struct Captured {
  std::vector<std::string> lines;
  engine::Connection connection =
      engine::log::AddListener([this](engine::LogLevel, std::string_view m) { lines.emplace_back(m); });
};

}  // namespace

TEST(Format, ArraysAndPointersOfCharactersPrintAsText) {
  char stamp[16] = "20240501";
  const char* pointer = "ptr";
  EXPECT_EQ(fmt::format("{}-{}-{}", "literal", stamp, pointer), "literal-20240501-ptr");
  EXPECT_EQ(engine::FormatText("{1}{0}", std::string("b"), 'a'), "ab");
  EXPECT_EQ(engine::FormatText("{}/{}", stamp, pointer), "20240501/ptr");
}

TEST(Format, TextPatternsFromDataUseTheNumberedForms) {
  EXPECT_EQ(engine::FormatText("Cannot buy item {0}", "hat"), "Cannot buy item hat");
  EXPECT_EQ(engine::FormatText("Swapped chest {0} with {1}", 2, 5), "Swapped chest 2 with 5");
  EXPECT_EQ(engine::FormatText("存款不足! {0}", 3), "存款不足! 3");
  EXPECT_EQ(engine::FormatText("{{0}} is literal"), "{0} is literal");
}

TEST(Format, ABrokenTextPatternIsShownAsWrittenAndLoggedNeverThrown) {
  engine::log::SetPrinting(false);
  for (const char* pattern : {"Cannot buy item {1}", "unclosed {0", "stray } brace", "{0:d} is no number", "{x}"}) {
    SCOPED_TRACE(pattern);
    // A new listener for each pattern, so the count below covers that pattern alone.
    Captured log;
    std::string out;
    EXPECT_NO_THROW(out = engine::FormatText(pattern, "hat"));
    EXPECT_EQ(out, pattern);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(pattern), std::string::npos) << log.lines[0];
  }
  engine::log::SetPrinting(true);
}

#include <gtest/gtest.h>

#include "app/options.h"

using app::ParseOptions;

TEST(Options, GoodCommandLinesParse) {
  std::string err;
  auto o = ParseOptions({"--headless", "--autoplay", "3", "--save-dir", "/tmp/x"}, err);
  ASSERT_TRUE(o) << err;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->autoplay, 3);
  EXPECT_EQ(o->saveDir, "/tmp/x");
  o = ParseOptions({"--screenshot", "a.png", "--level", "4", "--seconds", "2.5", "--size", "1080x1920"}, err);
  ASSERT_TRUE(o) << err;
  EXPECT_EQ(o->level, 4);
  EXPECT_FLOAT_EQ(*o->seconds, 2.5f);
  EXPECT_EQ(o->size, std::make_pair(1080, 1920));
}

TEST(Options, BadCommandLinesGiveOneClearSentence) {
  struct Case { std::vector<std::string> args; const char* mentions; };
  const Case cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"--level"}, "--level needs"},
      {{"--level", "zero"}, "expects a level number"},
      {{"--level", "0"}, "expects a level number"},
      {{"--level", "3x"}, "expects a level number"},
      {{"--autoplay", "2"}, "add --headless"},
      {{"--headless", "--autoplay", "-1"}, "expects a number of levels"},
      {{"--screenshot", "shot.jpg"}, "ending in .png"},
      {{"--size", "100"}, "WIDTHxHEIGHT"},
      {{"--size", "10x10"}, "WIDTHxHEIGHT"},
      {{"--seconds", "nan"}, "number of seconds"},
      {{"--save-dir", "--headless"}, "--save-dir needs"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_FALSE(ParseOptions(c.args, err)) << c.args[0];
    EXPECT_NE(err.find(c.mentions), std::string::npos) << "got: " << err;
  }
}

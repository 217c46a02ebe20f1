/*
 * Pins down how ParseOptions turns a list of arguments into an options value, or into nothing plus
 * one sentence for the user. The first test walks through accepted command lines and checks the
 * fields they fill and the mode they pick; the second goes through refused ones and looks for a
 * telling fragment in the message. Together they fix the level limit from both sides: 1000000 is
 * accepted and 1000001 refused. The tests create none of the files their arguments name, so an
 * accepted line says nothing about whether a file exists.
 */
#include <gtest/gtest.h>

#include "app/options.h"

using app::ParseOptions;

TEST(Options, GoodCommandLinesParse) {
  std::string err;
  // ParseOptions hands back an empty value on failure, so each parse is asserted before its fields
  // are read; err then tells why the line was refused.
  auto o = ParseOptions({"--headless", "--autoplay", "3", "--save-dir", "/tmp/x"}, err);
  ASSERT_TRUE(o) << err;
  EXPECT_EQ(o->mode, app::Mode::Headless);
  EXPECT_EQ(o->autoplay, 3);
  EXPECT_EQ(o->saveDir, "/tmp/x");
  // 4294967295 is the largest 32-bit unsigned value, so the seed must survive without being
  // squeezed through a signed int.
  o = ParseOptions({"--headless", "--autoplay", "2", "--level", "5", "--seed", "4294967295", "--report", "r.json"}, err);
  ASSERT_TRUE(o) << err;
  EXPECT_EQ(o->level, 5);
  EXPECT_EQ(o->seed, 4294967295u);
  EXPECT_EQ(o->report, "r.json");
  EXPECT_FALSE(o->autopilotRevive) << "unset: the autopilot revives, as a player would";
  for (const bool revive : {true, false}) {
    // Both answers are tried, so an option that merely switched something on would fail at "no".
    o = ParseOptions({"--headless", "--autoplay", "2", "--autopilot-revive", revive ? "yes" : "no"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(o->autopilotRevive, revive);
  }
  o = ParseOptions({"--screenshot", "a.png", "--level", "4", "--seconds", "2.5", "--size", "1080x1920"}, err);
  ASSERT_TRUE(o) << err;
  EXPECT_EQ(o->mode, app::Mode::Screenshot);
  EXPECT_EQ(o->screenshot, "a.png");
  EXPECT_EQ(o->level, 4);
  EXPECT_FLOAT_EQ(*o->seconds, 2.5f);
  // Width comes first: 1080x1920 gives the pair (1080, 1920), a portrait picture.
  EXPECT_EQ(o->size, std::make_pair(1080, 1920));
  o = ParseOptions({"--screenshot", "a.png", "--panel", "showcase"}, err);
  ASSERT_TRUE(o) << err;
  EXPECT_EQ(o->panel, "showcase");
  o = ParseOptions({"--headless", "--level", "3", "--run", "60", "--steer", "0:1,2.5:-2"}, err);
  ASSERT_TRUE(o) << err;
  EXPECT_FLOAT_EQ(*o->run, 60.0f);
  // The steering is kept as the text that was typed. Its times are still checked while parsing:
  // the other test has 2:1,1:0 refused because it goes back from 2 to 1.
  EXPECT_EQ(*o->steer, "0:1,2.5:-2");
  o = ParseOptions({"--describe-level", "1000000", "--bonus"}, err);
  ASSERT_TRUE(o) << err;
  EXPECT_EQ(o->mode, app::Mode::DescribeLevel);
  EXPECT_EQ(o->level, 1000000);
  o = ParseOptions({"--headless", "--sdk-config", "ads.json", "--channel", "opposd", "--sdk-log"}, err);
  ASSERT_TRUE(o) << err;
  EXPECT_EQ(o->sdkConfig, "ads.json");
  EXPECT_EQ(o->channel, "opposd");
  EXPECT_TRUE(o->sdkLog);
  // No arguments at all is a valid line and means the window mode.
  o = ParseOptions({}, err);
  ASSERT_TRUE(o) << err;
  EXPECT_EQ(o->mode, app::Mode::Window);
  EXPECT_FALSE(o->sdkLog);
  o = ParseOptions({"--headless", "--record", "run.replay", "--level", "3", "--autopilot-skill", "0.5"}, err);
  ASSERT_TRUE(o) << err;
  EXPECT_EQ(o->record, "run.replay");
  EXPECT_FLOAT_EQ(*o->autopilotSkill, 0.5f);
  // The whole game recorded: an autoplay of many levels, a script headless or offscreen.
  o = ParseOptions({"--headless", "--autoplay", "5", "--record", "five.replay"}, err);
  ASSERT_TRUE(o) << err;
  EXPECT_EQ(o->record, "five.replay");
  o = ParseOptions({"--script", "s.txt", "--offscreen", "--record", "s.replay"}, err);
  ASSERT_TRUE(o) << err;
  EXPECT_EQ(o->record, "s.replay");
  o = ParseOptions({"--replay", "run.replay", "--window"}, err);
  ASSERT_TRUE(o) << err;
  EXPECT_EQ(o->mode, app::Mode::Replay);
  EXPECT_EQ(o->replay, "run.replay");
  // --window does not choose a mode here: the mode stays Replay. On its own, without --replay, it
  // is refused.
  EXPECT_TRUE(o->window);
  // The same mode twice is still one mode.
  o = ParseOptions({"--check-content", "--check-content"}, err);
  ASSERT_TRUE(o) << err;
  EXPECT_EQ(o->mode, app::Mode::CheckContent);
}

// The number rows fail for different reasons: 3x has a valid start but a tail, nan can be read as
// a float but is no usable time, 10x10 has the right shape yet is refused for its size, and
// 2147483647 fits a 32-bit int but is above the limit.
TEST(Options, BadCommandLinesGiveOneClearSentence) {
  // mentions is a fragment of the message, so the wording around it may change freely.
  struct Case { std::vector<std::string> args; const char* mentions; };
  // A missing value and an empty one get different messages: a bare --script "needs" a file, while
  // --script with an empty string "expects" one. A value may not begin like an option, so
  // --save-dir --headless is a missing folder, whereas -1 and -4, with one dash, are taken as
  // values and refused by their range.
  const Case cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"--level"}, "--level needs"},
      {{"--level", "zero"}, "expects a level number"},
      {{"--level", "0"}, "expects a level number"},
      {{"--level", "3x"}, "expects a level number"},
      {{"--autoplay", "2"}, "add --headless"},
      {{"--headless", "--autoplay", "-1"}, "expects a number of levels"},
      {{"--headless", "--autoplay", "2", "--seed", "-4"}, "--seed expects a whole number from 0 to 4294967295, got '-4'"},
      {{"--seed", "4"}, "--seed seeds a headless run; add --headless"},
      {{"--headless", "--report", "r.json"}, "--report writes the report of an autoplay"},
      {{"--headless", "--autoplay", "2", "--autopilot-revive", "maybe"}, "--autopilot-revive expects yes or no, got 'maybe'"},
      {{"--headless", "--autoplay", "2", "--autopilot-revive"}, "--autopilot-revive needs yes or no"},
      {{"--headless", "--autopilot-revive", "no"}, "met only in an autoplay; add --headless --autoplay N"},
      {{"--headless", "--autoplay", "2", "--report", "r.txt"}, "--report expects a file name ending in .json"},
      {{"--screenshot", "shot.jpg"}, "ending in .png"},
      {{"--script"}, "--script needs a script file"},
      {{"--script", ""}, "--script expects a script file, got an empty name"},
      {{"--screenshot", "a.png", "--script", "s.txt"}, "--script plays the game: run it in the window or add --headless"},
      {{"--headless", "--autoplay", "1", "--script", "s.txt"}, "--script is a way to play like --run and --autoplay"},
      {{"--script", "s.txt", "--panel", "showcase"}, "--panel shows a screen without playing"},
      {{"--print-save", "--trace"}, "--trace traces a played game"},
      {{"--offscreen"}, "--offscreen plays a script without a window"},
      {{"--headless", "--script", "s.txt", "--offscreen"}, "use --script FILE --offscreen"},
      {{"--size", "100"}, "WIDTHxHEIGHT"},
      {{"--size", "10x10"}, "WIDTHxHEIGHT"},
      {{"--seconds", "nan"}, "number of seconds"},
      {{"--save-dir", "--headless"}, "--save-dir needs"},
      {{"--level", "2147483647"}, "--level expects a level number from 1 to 1000000, got '2147483647'"},
      {{"--describe-level", "1000001"}, "--describe-level expects a level number from 1 to 1000000"},
      {{"--describe-level", "-3"}, "from 1 to 1000000"},
      {{"--describe-level", "5", "--level", "6"}, "--level names a second level number"},
      {{"--save-dir", ""}, "--save-dir expects a folder, got an empty name"},
      {{"--assets", ""}, "--assets expects a folder, got an empty name"},
      {{"--headless", "--screenshot", "a.png"}, "--headless and --screenshot are two modes; run one at a time"},
      {{"--check-content", "--print-save"}, "--check-content and --print-save are two modes"},
      {{"--describe-level", "3", "--headless"}, "--describe-level and --headless are two modes"},
      {{"--print-save", "--describe-level", "3"}, "--print-save and --describe-level are two modes"},
      {{"--headless", "--autopilot-skill", "1.5"}, "--autopilot-skill expects a skill from 0 (a beginner) to 1"},
      {{"--headless", "--autopilot-skill", "abc"}, "got 'abc'"},
      {{"--autopilot-skill", "0.5"}, "add --headless"},
      {{"--replay"}, "--replay needs a file name"},
      {{"--replay", ""}, "--replay expects a file name, got an empty one"},
      {{"--replay", "a", "--headless"}, "--replay and --headless are two modes"},
      {{"--window"}, "--window goes with --replay FILE"},
      {{"--describe-level", "2", "--record", "x"}, "--record writes the inputs of a run in the window or with --headless"},
      {{"--level", "3", "--run", "5"}, "--run plays without a window; add --headless"},
      {{"--headless", "--run", "5"}, "--run needs the level to play: add --level L"},
      {{"--headless", "--level", "2", "--run", "0"}, "--run expects game seconds above 0"},
      {{"--headless", "--level", "2", "--steer", "sine"}, "--steer goes with --run or --screenshot"},
      {{"--headless", "--start-money", "50"}, "--start-money goes with a level played"},
      {{"--headless", "--script", "s.txt", "--record", "r.json", "--bonus"}, "starts from the save's level; leave out --bonus"},
      {{"--start-money", "-5"}, "--start-money expects an amount of money from 0 to 100000000"},
      {{"--headless", "--level", "2", "--run", "5", "--steer", "2:1,1:0"}, "--steer times must not go back"},
      {{"--headless", "--level", "2", "--run", "5", "--autoplay", "2"}, "--run and --autoplay are two ways to play"},
      {{"--headless", "--panel", "showcase"}, "--panel shows a screen over the level"},
      {{"--panel", "../x"}, "--panel expects the name of a layout in assets/ui/layouts"},
      {{"--panel"}, "--panel needs a screen layout name"},
  };
  for (const Case& c : cases) {
    // A fresh string for each row, so a message left by the row before cannot satisfy the search.
    std::string err;
    // Printing c.args[0] relies on each row having at least one argument; an empty list is a good
    // command line and belongs in the other test.
    EXPECT_FALSE(ParseOptions(c.args, err)) << c.args[0];
    EXPECT_NE(err.find(c.mentions), std::string::npos) << "got: " << err;
  }
}

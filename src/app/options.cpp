/*
 * Turns the words of the command line into a checked Options value, or into one sentence saying
 * what is wrong with them. Parser walks the words once: One matches a flag, and a flag that takes
 * a value fetches the next word through Value, which moves the shared index i_ past it. The
 * combinations are checked after the last word is read, so options may come in any order. The
 * first failure stops the parse: Fail stores the sentence, and its false travels up to Run, which
 * returns nullopt. The help text is written by hand beside the parser, not built from it.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "engine/log/format.h"
#include "game/channel/vesk_channel.h"
#include "game/level/level_generator.h"
#include "game/run/run_script.h"

namespace app {
namespace {

// Takes the whole string or nothing: from_chars stops at the first character it cannot use, and
// the r.ptr == e test then refuses "12x". Empty text, a leading space, a leading "+" and a number
// too large for int fail too.
bool ParseInt(const std::string& s, int& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e;
}

// Keeps the whole-string rule of ParseInt. from_chars also reads "inf" and "nan", and isfinite has
// to refuse them here: a NaN compares false with both limits, so the range test in FloatIn would
// let it through.
bool ParseFloat(const std::string& s, float& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

// The options that choose a mode, and the mode each one chooses.
struct ModeFlag {
  const char* flag;
  Mode mode;
};
// Mode::Window has no row because it is what remains when no mode flag is given. A row is enough
// for One to know a flag; a mode that takes a value also needs its branch in ModeOption.
constexpr ModeFlag kModeFlags[] = {
    {"--screenshot", Mode::Screenshot},  {"--headless", Mode::Headless},
    {"--describe-level", Mode::DescribeLevel}, {"--check-content", Mode::CheckContent},
    {"--print-save", Mode::PrintSave},         {"--replay", Mode::Replay},
};

// Money on the back at the start of a played level, for trying outfits and tall stacks.
constexpr int kMaxStartMoney = 100000000;

// Serves a single parse, since Run does not reset o_ or modeFlag_. It holds references to the
// words and the error text, so both have to outlive it, as they do in ParseOptions.
class Parser {
 public:
  Parser(const std::vector<std::string>& args, std::string& error) : args_(args), error_(error) {}

  // --help gets no shortcut: it just sets a flag, so "--help --autoplay 3" still fails for lack of
  // --headless. On failure the half-filled o_ is dropped.
  std::optional<Options> Run() {
    // i_ is a member because Value steps it over the value it hands out; the ++i_ here then lands
    // on the next flag.
    for (i_ = 0; i_ < args_.size(); ++i_)
      if (!One(args_[i_])) return std::nullopt;
    // Comes before the other checks so that they may take a set autoplay to mean Mode::Headless.
    // CheckAutoplay relies on this when it ties --report to autoplay alone.
    if (o_.autoplay && o_.mode != Mode::Headless) {
      Fail("--autoplay runs without a window; add --headless");
      return std::nullopt;
    }
    if (!CheckRun() || !CheckAutoplay() || !CheckScript()) return std::nullopt;
    if (o_.panel && o_.mode != Mode::Window && o_.mode != Mode::Screenshot) {
      Fail("--panel shows a screen over the level: use it with the window or --screenshot");
      return std::nullopt;
    }
    if (!CombinationsFit() || !CheckRenderScale()) return std::nullopt;
    return o_;
  }

 private:
  // Returns true when the word, and its value if it takes one, was accepted. The switches use the
  // assignment itself as the result: o_.bonus = true yields true. A repeated option with a value
  // overwrites the earlier value, except for the level number, which LevelNumber guards.
  bool One(const std::string& a) {
    if (a == "--help" || a == "-h") return o_.help = true;
    if (a == "--bonus") return o_.bonus = true;
    if (a == "--autoplay") return Number("a number of levels", 1, kMaxLevelNumber, o_.autoplay);
    if (a == "--level") return LevelNumber();
    if (a == "--run") return RunSeconds();
    if (a == "--steer") return Steer();
    if (a == "--start-money") return Number("an amount of money", 0, kMaxStartMoney, o_.startMoney);
    if (a == "--seed") return Seed();
    if (a == "--report") return Report();
    if (a == "--seconds") return Seconds();
    if (a == "--panel") return Panel();
    if (a == "--size") return Size();
    if (a == "--save-dir") return Folder(o_.saveDir);
    if (a == "--assets") return Folder(o_.assetsDir);
    if (a == "--sdk-config") return SdkConfigFile();
    if (a == "--channel") return ChannelName();
    if (a == "--sdk-log") return o_.sdkLog = true;
    if (a == "--autopilot-skill") return Skill();
    if (a == "--autopilot-revive") return Revive();
    if (a == "--record") return File("--record", o_.record);
    if (a == "--window") return o_.window = true;
    if (a == "--script") return Script();
    if (a == "--trace") return o_.trace = true;
    if (a == "--offscreen") return o_.offscreen = true;
    if (a == "--render-scale") return FloatIn("a render scale", "a render scale from 0.25 to 1", 0.25, 1, false, o_.renderScale);
    if (a == "--show-render-scale") return o_.showRenderScale = true;
    for (const ModeFlag& m : kModeFlags)
      if (a == m.flag) return ModeOption(m);
    // Stray words land here too, such as the "foo" in "--level 3 foo", since the program takes no
    // free-standing arguments.
    return Fail(fmt::format("unknown option '{}' (see bullrun --help)", a));
  }

  // Options that belong to some modes only.
  bool CombinationsFit() {
    if (o_.autopilotSkill && o_.mode != Mode::Headless)
      return Fail("--autopilot-skill sets the autopilot, which plays headless; add --headless");
    // modeFlag_ is certain to be set for this message: a mode other than Window can only come from
    // ModeOption, which stores the flag along with it.
    if (o_.record && o_.mode != Mode::Headless && o_.mode != Mode::Window)
      return Fail(fmt::format("--record writes the inputs of a run in the window or with --headless, not with {}", modeFlag_));
    if (o_.record && o_.bonus && (o_.script || o_.autoplay))
      return Fail("--record of a script or an autoplay starts from the save's level; leave out --bonus");
    // Tests whether the option was given, not its amount, so "--start-money 0" is refused as well.
    if (o_.record && o_.startMoney)
      return Fail("--record plays from the save's start; leave out --start-money, which a replay could not repeat");
    if (o_.window && o_.mode != Mode::Replay)
      return Fail("--window goes with --replay FILE (without a mode the window opens anyway)");
    return true;
  }

  // Returns false so that a check can refuse in one statement. Run and Value, which do not return
  // bool, call it first and then return their own empty result.
  bool Fail(std::string why) {
    error_ = std::move(why);
    return false;
  }

  // Hands out the word after the flag and moves i_ onto it; fails with nullptr at the end of the
  // line or when the next word starts with "--". A single dash passes, so "--level -5" gets its
  // message from the range check. An empty word passes too, and callers that cannot use one have
  // to refuse it. The pointer leads into args_ and stays good as long as that vector is unchanged.
  const std::string* Value(const char* what) {
    if (i_ + 1 >= args_.size() || args_[i_ + 1].rfind("--", 0) == 0) {
      Fail(fmt::format("{} needs {}", args_[i_], what));
      return nullptr;
    }
    return &args_[++i_];
  }

  // Both limits are included. The option is written after the checks, so a refused value never
  // reaches it.
  bool Number(const char* what, int lo, int hi, std::optional<int32_t>& out) {
    // Has to be taken before Value moves i_; afterwards args_[i_] is the value, and the message
    // would name that instead of the flag.
    const std::string& flag = args_[i_];
    const std::string* v = Value(what);
    if (!v) return false;
    int n = 0;
    if (!ParseInt(*v, n) || n < lo || n > hi)
      return Fail(fmt::format("{} expects {} from {} to {}, got '{}'", flag, what, lo, hi, *v));
    out = n;
    return true;
  }

  // --level and --describe-level both name the level; it may be given once.
  bool LevelNumber() {
    // Looks at presence, not equality: "--level 3 --describe-level 3" is refused although the
    // numbers agree.
    if (o_.level) return Fail(fmt::format("{} names a second level number; give one", args_[i_]));
    return Number("a level number", 1, kMaxLevelNumber, o_.level);
  }

  // Naming the same mode twice is allowed: "--headless --headless" passes, and a second
  // --screenshot replaces the first file name. Two different modes fail in either order, and
  // modeFlag_ supplies the earlier one for the message.
  bool ModeOption(const ModeFlag& m) {
    if (o_.mode != Mode::Window && o_.mode != m.mode)
      return Fail(fmt::format("{} and {} are two modes; run one at a time", modeFlag_, m.flag));
    o_.mode = m.mode;
    modeFlag_ = m.flag;
    if (m.mode == Mode::DescribeLevel) return LevelNumber();
    if (m.mode == Mode::Screenshot) return Screenshot();
    if (m.mode == Mode::Replay) {
      // File fills an optional while Options::replay is a plain string, hence this local. It holds
      // a name whenever File returns true.
      std::optional<std::string> file;
      if (!File("--replay", file)) return false;
      o_.replay = *file;
    }
    return true;
  }

  // A number from `lo` to `hi` (above `lo` when `lowOpen`); `expects` says what in the message.
  bool FloatIn(const char* what, const char* expects, float lo, float hi, bool lowOpen, std::optional<float>& out) {
    const std::string& flag = args_[i_];
    const std::string* v = Value(what);
    if (!v) return false;
    float s = 0;
    // lowOpen matters for --run, where 0 is refused and 0.01 is taken. --seconds and
    // --render-scale accept their lower limits, 0 and 0.25.
    if (!ParseFloat(*v, s) || s < lo || (lowOpen && s == lo) || s > hi)
      return Fail(fmt::format("{} expects {}, got '{}'", flag, expects, *v));
    out = s;
    return true;
  }

  bool Skill() {
    return FloatIn("a skill from 0 to 1", "a skill from 0 (a beginner) to 1 (the best)", 0, 1, false, o_.autopilotSkill);
  }

  // The option stays unset until an answer is given, so "no" differs from no answer. CheckAutoplay
  // tests whether it is set, and therefore refuses "--autopilot-revive no" without an autoplay
  // just as it refuses "yes".
  bool Revive() {
    const std::string* v = Value("yes or no");
    if (!v) return false;
    if (*v != "yes" && *v != "no") return Fail(fmt::format("--autopilot-revive expects yes or no, got '{}'", *v));
    o_.autopilotRevive = *v == "yes";
    return true;
  }

  // The flag is passed in because args_[i_] is already the file name when the message is built.
  // Whether the file can be opened is not looked at here.
  bool File(const char* flag, std::optional<std::string>& out) {
    const std::string* v = Value("a file name");
    if (!v) return false;
    if (v->empty()) return Fail(fmt::format("{} expects a file name, got an empty one", flag));
    out = *v;
    return true;
  }

  bool Screenshot() {
    const std::string* v = Value("a file name ending in .png");
    if (!v) return false;
    // The length test comes first because size() - 4 would wrap round for a shorter name. Five
    // characters is the least: "a.png" passes, ".png" does not. Case counts, so "a.PNG" is
    // refused.
    if (v->size() < 5 || v->substr(v->size() - 4) != ".png")
      return Fail(fmt::format("--screenshot expects a file name ending in .png, got '{}'", *v));
    o_.screenshot = *v;
    return true;
  }

  bool RunSeconds() {
    return FloatIn("a number of seconds", "game seconds above 0 and up to 3600", 0, 3600, true, o_.run);
  }

  bool Steer() {
    const std::string* v = Value("a steering pattern (none, sine or t:x,t:x,...)");
    if (!v) return false;
    std::string why;
    // Parsing serves here to refuse a bad pattern early, with the sentence SteerScript gives. The
    // option keeps the text, not the parsed script.
    if (!SteerScript::Parse(*v, why)) return Fail(why);
    o_.steer = *v;
    return true;
  }

  // A scripted run plays one level without a window.
  bool CheckRun() {
    // This check and the next also concern command lines without --run, so they have to stand
    // before the early return.
    if (o_.steer && !o_.run && o_.mode != Mode::Screenshot) return Fail("--steer goes with --run or --screenshot");
    if (o_.startMoney && o_.mode != Mode::Window && o_.mode != Mode::Screenshot && !o_.run)
      return Fail("--start-money goes with a level played in the window, a picture or --run");
    if (!o_.run) return true;
    if (o_.mode != Mode::Headless) return Fail("--run plays without a window; add --headless");
    if (!o_.level) return Fail("--run needs the level to play: add --level L");
    if (o_.autoplay) return Fail("--run and --autoplay are two ways to play; pick one");
    return true;
  }

  bool CheckAutoplay() {
    if (o_.report && !o_.autoplay) return Fail("--report writes the report of an autoplay; add --headless --autoplay N");
    if (o_.autopilotRevive && !o_.autoplay)
      return Fail("--autopilot-revive is the autopilot's choice at game over, met only in an autoplay; add --headless "
                  "--autoplay N");
    // The seed is not tied to autoplay: a plain headless run takes it too. With --replay it is
    // refused, because the mode is then Replay and the recording carries its own seed.
    if (o_.seed && o_.mode != Mode::Headless) return Fail("--seed seeds a headless run; add --headless");
    return true;
  }

  bool Script() {
    const std::string* v = Value("a script file");
    if (!v) return false;
    if (v->empty()) return Fail("--script expects a script file, got an empty name");
    o_.script = *v;
    return true;
  }

  // A script plays the game itself: in the window or headless, and alone.
  bool CheckScript() {
    if (o_.trace && o_.mode != Mode::Window && o_.mode != Mode::Headless)
      return Fail("--trace traces a played game: use it with the window or --headless");
    // An offscreen script keeps Mode::Window, so that mode alone does not mean a window opens.
    // "--headless --script FILE --offscreen" is refused.
    if (o_.offscreen && (!o_.script || o_.mode != Mode::Window))
      return Fail("--offscreen plays a script without a window, with its pictures: use --script FILE --offscreen");
    if (!o_.script) return true;
    if (o_.mode != Mode::Window && o_.mode != Mode::Headless)
      return Fail("--script plays the game: run it in the window or add --headless");
    // Catches "--headless --script FILE --autoplay 2", which the mode test above lets through.
    if (o_.run || o_.autoplay) return Fail("--script is a way to play like --run and --autoplay; pick one");
    if (o_.panel) return Fail("--script plays the game; --panel shows a screen without playing; pick one");
    return true;
  }

  // The scale is the renderer's: a picture or the window.
  bool CheckRenderScale() {
    // A script with --offscreen counts as Mode::Window and so passes both checks here.
    if (o_.renderScale && o_.mode != Mode::Window && o_.mode != Mode::Screenshot)
      return Fail("--render-scale sets how the 3D scene is drawn: use it with the window or --screenshot");
    if (o_.showRenderScale && o_.mode != Mode::Window)
      return Fail("--show-render-scale shows the scale in the window; leave out the other modes");
    return true;
  }

  bool Seconds() {
    return FloatIn("a number of seconds", "a number of seconds from 0 to 3600", 0, 3600, false, o_.seconds);
  }

  bool Size() {
    const std::string* v = Value("a size such as 1080x1920");
    if (!v) return false;
    const size_t x = v->find('x');
    int w = 0, h = 0;
    // The order matters: a missing "x" has to be caught before substr cuts at it. "1080x1920" is
    // cut at index 4 into 1080 and 1920. "100x200x3" fails because its second part, "200x3", is no
    // whole number, and "x1920" because its first part is empty.
    if (x == std::string::npos || !ParseInt(v->substr(0, x), w) || !ParseInt(v->substr(x + 1), h) || w < 16 ||
        h < 16 || w > 8192 || h > 8192)
      return Fail(fmt::format("--size expects WIDTHxHEIGHT with each side from 16 to 8192, got '{}'", *v));
    o_.size = std::make_pair(w, h);
    return true;
  }

  // A layout's name (assets/ui/layouts/NAME.json); whether it exists is known once content loads.
  bool Panel() {
    const std::string* v = Value("a screen layout name");
    if (!v) return false;
    // Without slashes and dots the name cannot lead out of the layouts folder or carry an
    // extension. A colon passes, which NAME:STATE needs, as in "game_done_panel:count".
    if (v->empty() || v->find_first_of("/\\.") != std::string::npos)
      return Fail(fmt::format("--panel expects the name of a layout in assets/ui/layouts (such as showcase), got '{}'", *v));
    o_.panel = *v;
    return true;
  }

  bool Seed() {
    const std::string* v = Value("a seed");
    if (!v) return false;
    // ParseInt cannot serve here: a 32-bit int ends at 2147483647, while a seed may go up to
    // 4294967295. from_chars takes no minus sign for an unsigned type, so "-1" is refused instead
    // of wrapping round, and 4294967296 fails as out of range.
    uint32_t seed = 0;
    const auto r = std::from_chars(v->data(), v->data() + v->size(), seed);
    if (r.ec != std::errc() || r.ptr != v->data() + v->size())
      return Fail(fmt::format("--seed expects a whole number from 0 to {}, got '{}'", UINT32_MAX, *v));
    o_.seed = seed;
    return true;
  }

  bool Report() {
    const std::string* v = Value("a file name ending in .json");
    if (!v) return false;
    // Follows the rule of --screenshot with a longer ending: at least six characters, so "a.json"
    // passes and ".json" does not.
    if (v->size() < 6 || v->substr(v->size() - 5) != ".json")
      return Fail(fmt::format("--report expects a file name ending in .json, got '{}'", *v));
    o_.report = *v;
    return true;
  }

  // An empty name would quietly mean "the default folder"; refuse it instead.
  bool Folder(std::optional<std::string>& out) {
    const std::string& flag = args_[i_];
    const std::string* v = Value("a folder");
    if (!v) return false;
    if (v->empty()) return Fail(fmt::format("{} expects a folder, got an empty name", flag));
    out = *v;
    return true;
  }

  // The file is read when the game starts; here only its name is checked.
  bool SdkConfigFile() {
    const std::string* v = Value("a JSON file of the simulated channel's behaviour");
    if (!v) return false;
    if (v->empty()) return Fail("--sdk-config expects a file, got an empty name");
    o_.sdkConfig = *v;
    return true;
  }

  bool ChannelName() {
    const std::string* v = Value("a channel name");
    if (!v) return false;
    // The test and the message both take the names from VeskChannel, so a channel added there is
    // accepted here at once; HelpText lists them by hand and has to follow. The match is exact,
    // capitals included.
    for (const char* name : VeskChannel::ChannelNames())
      if (*v == name) {
        o_.channel = *v;
        return true;
      }
    return Fail(fmt::format("--channel expects one of {}, got '{}'", fmt::join(VeskChannel::ChannelNames(), ", "), *v));
  }

  const std::vector<std::string>& args_;
  std::string& error_;
  // After a successful Value this stands on the value, no longer on the flag.
  size_t i_ = 0;
  Options o_;
  // Stays empty while the mode is Window; otherwise it points at a string literal of kModeFlags,
  // so there is nothing to free.
  const char* modeFlag_ = "";
};

}  // namespace

// The error text is written on failure only; after a success it still holds whatever the caller
// had in it.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  return Parser(args, error).Run();
}

// The text goes through fmt::format, so a literal brace would have to be doubled. {0} is
// kMaxLevelNumber, the same limit LevelNumber enforces. A new option in One, or a changed range or
// default, needs its line changed here by hand.
std::string HelpText() {
  return fmt::format(R"(Bull Run - a casual 3D runner.

Usage: bullrun [options]

  (no options)              play: the saved level appears, the first press starts the run
  --level L [--bonus]       play from level L (1 to {0}; it becomes the saved level), or
                            start on the bonus level (the window, --headless and its
                            --autoplay; the saved level stays as it is)
  --screenshot FILE.png     render offscreen (no display needed) and write a PNG
      [--level L] [--seconds S] [--size WxH]   S seconds into a straight run (default 3),
                                               size default 1080x1920
      [--panel NAME]        with the screen assets/ui/layouts/NAME.json over the level (also
                            in the window), its texts the layout's sample values;
                            NAME:STATE runs the screen in one state (game_done_panel:
                            count, basic, taptime, wheel or bonus)
  --headless                boot the game without a window, run one second of it, save
  --headless --level L --run S [--steer P]
                            run level L for S game seconds with scripted steering and print
                            the run as JSON lines (P: none, sine or t:x,t:x,... offsets)
  --steer P                 with --screenshot: the run's steering (default: the centre line)
  --start-money N           a played level starts with N money instead of a new player's
  --headless --autoplay N [--level L] [--seed S] [--report FILE.json]
                            play N levels in a row from the saved level (or L), one line
                            per level on stdout and the same as JSON in the report; stuck
                            after 600 game seconds; the save is written as the game does
  --headless --record FILE [--level L] [--autopilot-skill S]
                            play level L (default: the saved level) with the autopilot
                            and write its inputs, seed, level and starting save to FILE
  --level L --record FILE   play level L in the window and write the run's inputs to FILE
  --headless --autoplay N --record FILE, --script FILE [--headless|--offscreen] --record FILE
                            record the whole game (hub, screens, every level; the window
                            plays at the fixed frame time): the inputs, the save, the
                            preferences, the channel and the clock; --replay plays it back
  --autopilot-skill S       the autopilot's skill, 0 (a beginner) to 1 (the best, default)
  --autopilot-revive yes|no with --autoplay: watch the revive video when game over offers it
                            (yes, the default, as a player would) or give the level up
  --replay FILE [--window]  play a recorded run back headless (or show a one-level run in
                            the window) and print its final state and hash (exit 1 when
                            the file is cut short, from another version of the game, or
                            no longer gives the recorded hash)
  --script FILE             play the steps of FILE in the window (or with --headless, at the
                            fixed frame time): exit 0 when every step passed, 1 when an
                            expect failed (the step and what it saw on stderr), 2 for a bad
                            script (the line named); see docs/scripts.md
  --script FILE --offscreen [--size WxH]
                            the same at the fixed frame time without a window, the script's
                            screenshots drawn offscreen (size default 1080x1920)
  --trace                   print a line per finger event and game state change with the
                            player's lateral offset (window or headless)
  --render-scale S          draw the 3D scene at S (0.25 to 1) of the screen's size and stretch
                            it over the picture, the UI at full size (window or --screenshot;
                            without it the window adapts the scale to the frame rate)
  --show-render-scale       show the render scale in force in the window's corner
  --describe-level L [--bonus]  print the built level L (1 to {0}) as text
  --check-content           validate all content files and exit 0 (good) or 1 (bad)
  --print-save              print the loaded save record as JSON and where it came from
  --save-dir DIR            keep the save and preferences in DIR
                            (default: $XDG_DATA_HOME/bullrun or ~/.local/share/bullrun)
  --assets DIR              read content from DIR (default: the assets folder found near the program)
  --sdk-config FILE         how the simulated channel behaves: readiness, latency, video length,
                            fill, failure and early-close rates, seed (default assets/sdk/sdk.json)
  --channel NAME            the channel the game runs on: normal, huawei, oppo, vivo, common,
                            sucai or opposd (default: the SDK config's)
  --sdk-log                 print every statistics event, ad request and result on stderr
                            (they are always written to sdk-events.jsonl beside the save)
  --help                    show this text

One mode at a time: --screenshot, --headless, --describe-level, --check-content,
--print-save and --replay do not combine (without any of them the window opens).
Exit codes: 0 done, 1 the game could not do it (bad content, no display...), 2 bad command line.
)",
                        kMaxLevelNumber);
}

}  // namespace app

#include "app/options.h"

#include <charconv>
#include <cmath>

namespace app {
namespace {

bool ParseInt(const std::string& s, int& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e;
}

bool ParseFloat(const std::string& s, float& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const char* what) -> const std::string* {
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        error = a + " needs " + what;
        return nullptr;
      }
      return &args[++i];
    };
    auto positiveInt = [&](const char* what, std::optional<int>& dst, int minimum) {
      const std::string* v = value(what);
      if (!v) return false;
      int n = 0;
      if (!ParseInt(*v, n) || n < minimum) {
        error = a + " expects " + what + ", got '" + *v + "'";
        return false;
      }
      dst = n;
      return true;
    };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--autoplay") {
      if (!positiveInt("a number of levels (1 or more)", o.autoplay, 1)) return std::nullopt;
    } else if (a == "--level") {
      if (!positiveInt("a level number (1 or more)", o.level, 1)) return std::nullopt;
    } else if (a == "--describe-level") {
      if (!positiveInt("a level number (1 or more)", o.describeLevel, 1)) return std::nullopt;
    } else if (a == "--bonus") {
      o.bonus = true;
    } else if (a == "--screenshot") {
      const std::string* v = value("a file name ending in .png");
      if (!v) return std::nullopt;
      if (v->size() < 5 || v->substr(v->size() - 4) != ".png") {
        error = "--screenshot expects a file name ending in .png, got '" + *v + "'";
        return std::nullopt;
      }
      o.screenshot = *v;
    } else if (a == "--seconds") {
      const std::string* v = value("a number of seconds");
      if (!v) return std::nullopt;
      float s = 0;
      if (!ParseFloat(*v, s) || s < 0 || s > 3600) {
        error = "--seconds expects a number of seconds from 0 to 3600, got '" + *v + "'";
        return std::nullopt;
      }
      o.seconds = s;
    } else if (a == "--size") {
      const std::string* v = value("a size such as 1080x1920");
      if (!v) return std::nullopt;
      size_t x = v->find('x');
      int w = 0, h = 0;
      if (x == std::string::npos || !ParseInt(v->substr(0, x), w) || !ParseInt(v->substr(x + 1), h) || w < 16 ||
          h < 16 || w > 8192 || h > 8192) {
        error = "--size expects WIDTHxHEIGHT with each side from 16 to 8192, got '" + *v + "'";
        return std::nullopt;
      }
      o.size = std::make_pair(w, h);
    } else if (a == "--save-dir") {
      const std::string* v = value("a folder");
      if (!v) return std::nullopt;
      o.saveDir = *v;
    } else if (a == "--assets") {
      const std::string* v = value("a folder");
      if (!v) return std::nullopt;
      o.assetsDir = *v;
    } else if (a == "--check-content") {
      o.checkContent = true;
    } else if (a == "--print-save") {
      o.printSave = true;
    } else {
      error = "unknown option '" + a + "' (see bullrun --help)";
      return std::nullopt;
    }
  }
  if (o.autoplay && !o.headless) {
    error = "--autoplay runs without a window; add --headless";
    return std::nullopt;
  }
  return o;
}

std::string HelpText() {
  return R"(Bull Run - a casual 3D runner.

Usage: bullrun [options]

  (no options)              open the window on level 1: the camera glides along the track
  --level L [--bonus]       open the window on level L (or the bonus level)
  --screenshot FILE.png     render offscreen (no display needed) and write a PNG
      [--level L] [--seconds S] [--size WxH]   S seconds along the glide (default 3),
                                               size default 1080x1920
  --headless                boot the game without a window, run one second of it, save
  --headless --autoplay N   play N levels with the autopilot (needs the level mode; refused
                            with a message until then)
  --describe-level L [--bonus]  print the built level L as text
  --check-content           validate all content files and exit 0 (good) or 1 (bad)
  --print-save              print the loaded save record as JSON and where it came from
  --save-dir DIR            keep the save and preferences in DIR
                            (default: $XDG_DATA_HOME/bullrun or ~/.local/share/bullrun)
  --assets DIR              read content from DIR (default: the assets folder found near the program)
  --help                    show this text

Exit codes: 0 done, 1 the game could not do it (bad content, no display...), 2 bad command line.
)";
}

}  // namespace app

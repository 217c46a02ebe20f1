#include "game/progress/save_location.h"

#include <cstdlib>
#include <memory>

namespace {
struct LocationState {
  std::string overrideDir;
  std::unique_ptr<engine::store::Preferences> prefs;
  std::string prefsDir;
  std::string prefsOverride;  // the folder setting prefsDir came from ("" : the default)
};
LocationState& State() {
  static LocationState s;
  return s;
}
}  // namespace

void SetSaveDirectory(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  State().overrideDir = std::move(dir);
}

std::string DefaultSaveDirectory() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return std::string(xdg) + "/bullrun";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.local/share/bullrun";
  return "bullrun-data";  // no home at all: next to where the game was started
}

std::string SaveDirectory() {
  const std::string& o = State().overrideDir;
  return o.empty() ? DefaultSaveDirectory() : o;
}

engine::store::Preferences& GamePreferences() {
  LocationState& s = State();
  // The online count reads the preferences every second: the same folder setting as last time
  // builds no path (the default folder comes from the environment, fixed for the process).
  if (s.prefs && s.prefsOverride == s.overrideDir) return *s.prefs;
  std::string dir = SaveDirectory();
  if (!s.prefs || s.prefsDir != dir) {
    if (s.prefs) s.prefs->Save();
    s.prefs = std::make_unique<engine::store::Preferences>(dir + "/" + kPreferencesFileName);
    s.prefs->Open();
    s.prefsDir = dir;
  }
  s.prefsOverride = s.overrideDir;
  return *s.prefs;
}

void SaveGamePreferences() {
  LocationState& s = State();
  if (s.prefs) s.prefs->Save();
}

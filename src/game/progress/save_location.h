// Where the save record and the preferences live: $XDG_DATA_HOME/bullrun, else
// ~/.local/share/bullrun, unless the app set a folder (the --save-dir option). Also the game's
// preferences store (preferences.json in that folder), opened on first use.
// May include the engine, progress/ and the game layers below it (docs/layers.md).
// State: the folder setting and the preferences live for the process.
#pragma once

#include <string>

#include "engine/store/preferences.h"

inline constexpr const char* kSaveFileName = "savegame.json";
inline constexpr const char* kPreferencesFileName = "preferences.json";

// The folder the app asked for; "" returns to the default. Set before the save manager loads.
void SetSaveDirectory(std::string dir);
std::string SaveDirectory();
std::string DefaultSaveDirectory();

// The preferences store of the current save folder (opened at the first call, reopened when the
// folder changed). The save manager writes it together with the save record.
engine::store::Preferences& GamePreferences();
// Writes the preferences if they were opened and changed.
void SaveGamePreferences();

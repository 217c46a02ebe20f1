// Persistence for the game: atomic file writes with a kept backup, the JSON key-value file
// store that holds the save record, and the preferences store of integers and strings.
// May include the engine; never game/.
// State: each store is owned by the code that opened it; nothing here is global.
#pragma once

#include "engine/store/atomic_file.h"
#include "engine/store/json_file_store.h"
#include "engine/store/preferences.h"

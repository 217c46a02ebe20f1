// The save record inside the save store: reading it with repairs logged, and the check that
// makes a store treat a file without a usable record as broken.
// May include the engine, progress/ and the game layers below it (docs/layers.md). Stateless.
#pragma once

#include <string>

#include "engine/store/json_file_store.h"
#include "game/progress/save_data.h"

// Reads the record under `tag` from an opened store (defaults for a missing key or field, each
// repair logged as a warning). Shared by the manager and --print-save.
SaveData100 ReadSaveRecord(const engine::store::JsonFileStore& store, const std::string& tag, DateTime now);
// Validator for the store: the entry under `tag` must be there, be an object and hold at least
// one field of the record; anything else makes the file count as broken.
engine::store::JsonFileStore::Validator SaveRecordValidator(std::string tag);

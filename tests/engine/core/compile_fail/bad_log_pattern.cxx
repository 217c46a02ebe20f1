// Must not compile: the log's pattern names an argument that is not passed. The build of this
// file is a test (see ../CMakeLists.txt) that log patterns are checked when code is compiled.
#include "engine/log/log.h"

void LogsWithAMissingArgument(int item) { engine::log::Error("Swapped chest {0} with {1}", item); }

// The publishing channel's SDK as the game sees it. On the phone this is a closed library;
// here it is a stand-in with the same calls, so the channel bridge and the haptics code can
// be written and tested against it. Each SDK service is one process-wide class named as the
// channel names it (ToolManager now; ADManager, CoreManager and TjManager join as files of
// their own beside tool_manager.h).
// May include the engine; never game/. SDL only inside .cpp files.
// State: process-wide, main thread only; completion callbacks reach the game through
// callback_queue.h so they always run on the main thread.
#pragma once

#include "sdk/callback_queue.h"
#include "sdk/tool_manager.h"

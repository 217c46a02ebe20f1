// The publishing channel's SDK as the game sees it. On the phone this is a closed library;
// here it is a stand-in with the same calls, so the channel bridge and the haptics code can
// be written and tested against it: ADManager (ads), CoreManager (channel, configuration,
// pages, exit dialog), TjManager (statistics), ToolManager (vibration), each in its own file.
// What the channel does is simulated (simulator.h) from an SdkConfig (sdk_config.h).
// May include the engine; never game/. SDL only inside .cpp files.
// State: process-wide, main thread only; completion callbacks reach the game through
// callback_queue.h so they always run on the main thread.
#pragma once

#include "sdk/ad_manager.h"
#include "sdk/callback_queue.h"
#include "sdk/core_manager.h"
#include "sdk/sdk_config.h"
#include "sdk/simulator.h"
#include "sdk/tj_manager.h"
#include "sdk/tool_manager.h"

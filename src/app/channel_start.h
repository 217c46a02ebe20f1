// Start-up of the simulated channel SDK: reads how the channel behaves (--sdk-config, else
// assets/sdk/sdk.json), picks the channel (--channel, else the config's), and starts the SDK's
// session with its event log, sdk-events.jsonl beside the save (--sdk-log echoes it on stderr).
// May include the engine and every game layer. State: the SDK's session lives for the process.
#pragma once

#include <filesystem>

#include "app/options.h"
#include "sdk/sdk_config.h"

namespace app {

// The config file the options lead to.
std::filesystem::path SdkConfigFile(const Options& options, const std::filesystem::path& assetsDir);

// Reads and checks the config. On failure it has printed one line naming the file and the
// field, and set `exitCode`: 2 for a file given with --sdk-config (a bad argument), 1 for the
// shipped one (bad content).
bool LoadChannelSdkConfig(const Options& options, const std::filesystem::path& assetsDir, sdk::SdkConfig& out,
                          int& exitCode);

// Starts the SDK's session for a run of the game.
void StartChannelSdk(const Options& options, sdk::SdkConfig config);

// Registers the "sdk" content check (the shipped config loads and names only known placements).
void RegisterSdkContentCheck();

}  // namespace app

/*
 * Turns the command line's options into a running simulated SDK: one function picks the config
 * file, one reads it, and one opens the session with it. The caller carries the config from
 * loading to starting, as nothing here keeps it in between. The content check reads the shipped
 * file through the same loader, so it accepts what a normal start accepts.
 */
#include "app/channel_start.h"

#include <cstdio>
#include <string>

#include "engine/content/content.h"
#include "engine/content/content_reader.h"
#include "game/channel/vesk_channel.h"
#include "game/progress/save_location.h"
#include "sdk/simulator.h"

namespace app {
namespace {
constexpr const char* kShippedConfig = "sdk/sdk.json";
constexpr const char* kEventLogName = "sdk-events.jsonl";
}  // namespace

std::filesystem::path SdkConfigFile(const Options& options, const std::filesystem::path& assetsDir) {
  return options.sdkConfig ? std::filesystem::path(*options.sdkConfig) : assetsDir / kShippedConfig;
}

bool LoadChannelSdkConfig(const Options& options, const std::filesystem::path& assetsDir, sdk::SdkConfig& out,
                          int& exitCode) {
  std::string error;
  if (sdk::LoadSdkConfig(SdkConfigFile(options, assetsDir), VeskVideoStr::All(), out, error)) return true;
  std::fprintf(stderr, "bullrun: %s\n", error.c_str());
  exitCode = options.sdkConfig ? 2 : 1;
  return false;
}

void StartChannelSdk(const Options& options, sdk::SdkConfig config) {
  sdk::SdkSession session;
  session.channel = options.channel.value_or("");
  session.eventLog = std::filesystem::path(options.saveDir.value_or(DefaultSaveDirectory())) / kEventLogName;
  session.echo = options.sdkLog;
  sdk::Simulator::Start(std::move(config), std::move(session));
}

void RegisterSdkContentCheck() {
  engine::ContentChecks::Register("sdk", [](const std::filesystem::path& dir, engine::ContentErrors& errors) {
    sdk::SdkConfig config;
    std::string error;
    const std::filesystem::path file = dir / kShippedConfig;
    if (sdk::LoadSdkConfig(file, VeskVideoStr::All(), config, error)) return;
    // The SDK's message is "file: field: what is wrong"; the check names the file itself.
    if (error.rfind(file.string() + ": ", 0) == 0) error.erase(0, file.string().size() + 2);
    // Splits at the first ": ", so "timeout: must be positive" becomes the field "timeout" and the
    // text "must be positive". A JSON syntax error keeps its whole text and gets an empty field,
    // because a colon in it belongs to the parser's wording.
    const size_t colon = error.find(": ");
    const bool hasField = colon != std::string::npos && error.rfind("not valid JSON", 0) != 0;
    errors.Add(std::string("assets/") + kShippedConfig, hasField ? error.substr(0, colon) : "",
               hasField ? error.substr(colon + 2) : error);
  });
}

}  // namespace app

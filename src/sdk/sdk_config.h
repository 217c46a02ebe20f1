// How the simulated channel behaves: readiness, load latency, video length, fill, failure and
// "closed early" rates per placement, the per-level interstitial rules, the channel's game and
// server configuration, and the bridge's two scene switches. Read from a small JSON file
// (assets/sdk/sdk.json by default, --sdk-config FILE); draws are seeded so runs repeat.
// May include the engine; never game/. State: plain values, no process state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>

namespace sdk {

// How one placement behaves. Rates are probabilities 0..1 drawn per request.
struct PlacementBehaviour {
  bool ready = true;             // false: the placement never fills
  float loadSeconds = 0.0f;      // from start (or the last show) until a fill is known
  float videoSeconds = 0.0f;     // length of a rewarded video or interstitial
  float fillRate = 1.0f;         // a load attempt fills; otherwise it retries after loadSeconds
  float failRate = 0.0f;         // a shown ad fails to play at once (result Failed)
  float closedEarlyRate = 0.0f;  // the player closes it halfway (result Failed)
  float neverAnswerRate = 0.0f;  // the channel never calls back (a lost callback)
};

// IsAdBeOpenInLevel: allowed from `fromLevel` on, every `every`-th level after it.
struct LevelRule {
  int32_t fromLevel = 1;
  int32_t every = 1;
};

struct SdkConfig {
  uint32_t seed = 1;
  std::string channel = "normal";  // what GetChannel answers unless --channel says otherwise
  bool supportsExit = false;       // the channel has its own exit dialog
  // The bridge's scene switches (review mode, test build) and how long it waits for a video's
  // callback past the video's own length before it gives the button back.
  bool isPingCe = false;
  bool isTest = false;
  float videoTimeoutSeconds = 30.0f;
  PlacementBehaviour defaults;
  std::map<std::string, PlacementBehaviour, std::less<>> placements;
  std::map<std::string, LevelRule, std::less<>> levelRules;  // placements without one: always allowed
  std::map<std::string, std::string, std::less<>> gameConfig;    // getGameConfigXmlByKey
  std::map<std::string, std::string, std::less<>> serverConfig;  // GetConfigValue
  float serverConfigSeconds = 0.0f;  // InitGameConfig's answer arrives after this long
  bool serverConfigOk = true;        // the answer InitGameConfig gives

  const PlacementBehaviour& Behaviour(std::string_view placement) const;
};

// Parses the JSON text. `knownPlacements` are the placement names the game uses; a placement
// (or level rule) naming anything else is refused. On failure returns false and sets `error`
// to one line naming the field ("placements.level_fail_qelt.failRate: expected a rate from 0
// to 1, got 1.5").
bool ParseSdkConfig(std::string_view text, std::span<const char* const> knownPlacements, SdkConfig& out,
                    std::string& error);
// Reads and parses a file; errors start with the file name.
bool LoadSdkConfig(const std::filesystem::path& file, std::span<const char* const> knownPlacements, SdkConfig& out,
                   std::string& error);

}  // namespace sdk

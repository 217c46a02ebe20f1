// The simulator's session state, shared by the SDK's service files (ad_manager.cpp,
// core_manager.cpp, tj_manager.cpp, simulator.cpp). Not for the game: it calls the services.
// May include the engine; never game/. State: process-wide, main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sdk/ad_manager.h"
#include "sdk/simulator.h"

namespace sdk::detail {

// Per placement: where its load stands and the generator its draws come from.
struct Slot {
  uint64_t rng = 0;
  double loadStartedAt = 0.0;
  bool filled = false;
  bool showing = false;
  double Draw();  // uniform in [0, 1)
};

// A full-screen ad whose end is scheduled.
struct Pending {
  std::string placement;
  double dueAt = 0.0;
  int result = 0;
  const char* reason = "";
  bool answered = true;  // false: a lost callback, nothing is called
  AdCallback callback;
  double startedAt = 0.0;
  double length = 0.0;
};

struct Session {
  SdkConfig config;
  SdkSession session;
  std::string channel;
  double now = 0.0;
  std::map<std::string, Slot, std::less<>> slots;
  std::vector<Pending> pending;  // in the order they were opened
  std::map<std::string, AdRect, std::less<>> natives;  // native ads on screen, by placement
  std::map<std::string, AdRect, std::less<>> wantedNatives;  // drawn as soon as they load
  bool bannerShown = false;
  std::function<void(bool)> gameConfigCallback;
  bool serverConfigFetched = false;
  int exitDialogs = 0;
  std::vector<std::string> events;
  std::FILE* log = nullptr;
  PlayingAd playing;
  bool hasPlaying = false;

  Slot& SlotOf(std::string_view placement);
  // Resolves the load of a placement up to now; true when it is filled.
  bool Ready(std::string_view placement);
  // Draws the wanted native ads that have loaded.
  void ShowLoadedNatives();
};

Session& TheSession();

}  // namespace sdk::detail

// The simulated channel behind the SDK's calls: one session per process, started from an
// SdkConfig, advanced once per frame by the callback pump. It decides readiness (load
// latency, fill rate), plays full-screen ads for their length, draws failures, early closes
// and lost callbacks from generators seeded by the config (one per placement, so one
// placement's requests never shift another's draws), and writes every statistics event, ad
// request and result as one JSON line to the session's event log.
// May include the engine; never game/.
// State: process-wide, main thread only. Without Start the defaults of SdkConfig apply (every
// placement ready at once, nothing fails) and nothing is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/sdk_config.h"

namespace sdk {

struct SdkSession {
  std::string channel;            // what GetChannel answers; "" : the config's channel
  std::filesystem::path eventLog; // appended to; empty: no file
  bool echo = false;              // also print every line on stderr (--sdk-log)
};

// The full-screen ad on screen, if any.
struct PlayingAd {
  std::string placement;
  double elapsed = 0.0;
  double length = 0.0;
};

class Simulator {
 public:
  // Ends any previous session (pending callbacks are dropped) and starts a new one at time 0.
  static void Start(SdkConfig config, SdkSession session);
  // Back to the built-in defaults, no event log (tests, shutdown).
  static void Reset();
  // Moves the session's clock on; completions that fall due are posted to the CallbackQueue
  // in the order they fall due.
  static void Advance(double seconds);
  static double Now();
  static const SdkConfig& Config();
  static const std::string& Channel();

  // The lines written in this session, oldest first (the last few thousand).
  static const std::vector<std::string>& Events();

  // The full-screen ad playing now (the window draws it); null when none.
  static const PlayingAd* Playing();
};

// One line of the event log: {"t": session seconds, "kind": kind, then the fields in order}.
class EventLine {
 public:
  explicit EventLine(std::string_view kind) : kind_(kind) {}
  EventLine& Field(std::string_view key, std::string_view value);
  EventLine& Number(std::string_view key, double value);
  // A nested object of string fields (a statistics event's attributes).
  EventLine& Object(std::string_view key, std::vector<std::pair<std::string, std::string>> fields);
  // Writes the line to the session's log (and stderr with echo).
  void Write();

 private:
  struct Entry {
    std::string key;
    std::string text;
    double number = 0.0;
    enum Kind : uint8_t { Text, Num, Obj } kind = Text;
    std::vector<std::pair<std::string, std::string>> object;
  };
  std::string kind_;
  std::vector<Entry> entries_;
};

}  // namespace sdk

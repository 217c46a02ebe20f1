// The SDK's statistics service, as the channel names it: named events with optional string
// attributes, and level start, finish and failure. Levels and scores are decimal strings.
// May include the engine; never game/.
// State: process-wide (the simulator's session's event log), main thread only.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sdk {

// Attributes in the order the game gives them (the event log keeps that order).
using TjAttributes = std::vector<std::pair<std::string, std::string>>;

class TjManager {
 public:
  static void TJCustomEvent(std::string_view eventId);
  static void TJCustomEvent(std::string_view eventId, const TjAttributes& attributes);
  static void StartLevel(std::string_view level);
  static void FinishLevel(std::string_view level, std::string_view score);
  static void FailLevel(std::string_view level, std::string_view score);
};

}  // namespace sdk

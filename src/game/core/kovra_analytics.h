// The studio's analytics service as the game calls it. It sits at the bottom so that the save
// record, which reports level starts and ends, needs nothing above it; the channel layer
// implements it (the do-nothing service) and Main hands it to its callers at start-up.
// May include the engine; never game/ above core.
// State: the service is owned by Main for the process.
#pragma once

#include <cstdint>
#include <string>

namespace KovraBase {

class KovraAnalytics {
 public:
  virtual ~KovraAnalytics() = default;
  virtual void OnLevelStarted(int32_t level) = 0;
  virtual void OnLevelCompleted(int32_t level) = 0;
  virtual void OnLevelCompleted(int32_t level, int32_t score) = 0;
  virtual void OnLevelFailed(int32_t level) = 0;
  virtual void OnLevelFailed(int32_t level, int32_t score) = 0;
  virtual void TrackDesignEvent(const std::string& eventName, float eventValue) = 0;

  // At least four digits with leading zeros: 7 -> "0007", 12345 -> "12345", -7 -> "-0007".
  static std::string LevelToString(int32_t level);
};

}  // namespace KovraBase

// The level statistics the save manager sends to the publishing channel. The channel bridge
// implements this interface and installs itself for the process; until one is installed the
// calls go nowhere (docs/save.md lists what waits for the bridge).
// May include the engine, progress/ and the game layers below it (docs/layers.md).
// State: the installed service is process-wide.
#pragma once

#include <cstdint>

class IChannelStats {
 public:
  virtual ~IChannelStats() = default;
  virtual void TrackGameStart(int32_t level) = 0;
  virtual void TrackGameEnd(bool success, int32_t level) = 0;

  // Null when no bridge is installed.
  static IChannelStats* Installed();
  // The bridge installs itself when created and uninstalls (passes null) when it goes.
  static void Install(IChannelStats* stats);
};

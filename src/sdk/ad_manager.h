// The SDK's advertising service, as the channel names it: readiness per placement, full-screen
// ads (rewarded videos and interstitials) with a result code, the banner, the native ads drawn
// into a rectangle of the game's UI, and the channel's per-level rules for interstitials.
// May include the engine; never game/.
// State: process-wide (the simulator's session), main thread only. Callbacks are never called
// inside the request: they arrive through the CallbackQueue, at the earliest on the next pump.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace sdk {

// Result codes of a full-screen ad's callback.
enum AdResult : int { Success = 0, Failed = 1, NotReady = -1 };

using AdCallback = std::function<void(int result)>;

// A rectangle of the game's UI in canvas units (x, y of the bottom-left corner).
struct AdRect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

class ADManager {
 public:
  // True when the placement has an ad loaded and none of it is on screen.
  static bool IsAdReady(std::string_view adName);
  // Opens the placement. A full-screen ad calls back once with Success when watched to the end,
  // Failed when it failed or was closed early, NotReady at once when nothing was loaded; a
  // lost callback never comes. "banner" (usually without a callback) stays until CloseAd.
  static void OpenAd(std::string_view adName, AdCallback callBackFun = {});
  // Removes the banner or a native ad of that placement.
  static void CloseAd(std::string_view adName);
  // Draws the native ad of adName inside rect.
  static void OpenYsAd(const AdRect& rect, std::string_view adName);
  // Draws the native ad as soon as one is loaded (the simulator has one at once when ready).
  static void OpenYsAdWhenReady(const AdRect& rect, std::string_view positionName);
  // Whether the channel's rules allow this placement at this level.
  static bool IsAdBeOpenInLevel(std::string_view adName, int32_t level);

  // What is on screen (the window draws these; tests read them).
  static bool IsBannerShown();
  static std::optional<AdRect> NativeAd(std::string_view adName);
  // The player presses the close button of the full-screen ad on screen: a rewarded video
  // closed before its end gives Failed. Nothing happens when no ad is playing.
  static void CloseFullScreenAd();
};

}  // namespace sdk

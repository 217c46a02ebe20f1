// What the end-of-level screens ask of the channel bridge: rewarded videos (with the rule every
// offering screen follows), the "load_msg" native ad, the level-end interstitial by the channel's
// per-level rules, and whether the build runs on oppo. Without a bridge no video is ever ready
// and the ads do nothing, so the screens work in tests and tools without one.
// May include the engine and the game layers below end/ (docs/layers.md). Stateless.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace EndChannel {

// IsADReady(placement, true) of the bridge; false without one.
bool IsVideoReady(std::string_view placement);
// Plays the rewarded video; onComplete(true) grants. A request made while no video is ready
// fails at once: the bridge would never answer it, and the button must come back.
void ShowRewardVideo(std::string_view placement, std::function<void(bool)> onComplete);
void ShowNativeAd();
void HideNativeAd();
bool IsOppo();
// Shows the interstitial `placement` when the channel's rules switch it on for `level`.
void ShowAdIfOnInLevel(std::string_view placement, int32_t level);

}  // namespace EndChannel

/*
 * Passes the end screens' requests on to the channel singletons, which are looked up again on
 * every call instead of being kept, so a bridge that appears or goes away between two calls is
 * noticed.
 */
#include "game/end/end_channel.h"

#include "engine/log/log.h"
#include "game/channel/vesk_channel.h"
#include "game/channel/vesk_manager.h"
#include "sdk/ad_manager.h"

namespace EndChannel {

bool IsVideoReady(std::string_view placement) {
  VeskManager* vesk = VeskManager::Instance();
  return vesk && vesk->IsADReady(placement, true);
}

void ShowRewardVideo(std::string_view placement, std::function<void(bool)> onComplete) {
  // Returning the void call ends the function here. onComplete is therefore moved from on this
  // path only and is still intact for the refusal below.
  if (VeskManager* vesk = VeskManager::Instance()) return vesk->ShowRewardVideoOrRefuse(placement, std::move(onComplete));
  engine::log::Warning("No rewarded video ready: the video {} fails", placement);
  if (onComplete) onComplete(false);
}

void ShowNativeAd() {
  if (VeskManager* vesk = VeskManager::Instance()) vesk->ShowNativeAd();
}

void HideNativeAd() {
  if (VeskManager* vesk = VeskManager::Instance()) vesk->HideNativeAd();
}

bool IsOppo() {
  VeskChannel* channel = VeskChannel::Instance();
  return channel && channel->channel() == Channel::oppo;
}

void ShowAdIfOnInLevel(std::string_view placement, int32_t level) {
  VeskManager* vesk = VeskManager::Instance();
  if (vesk && sdk::ADManager::IsAdBeOpenInLevel(placement, level)) vesk->ShowAD(placement);
}

}  // namespace EndChannel

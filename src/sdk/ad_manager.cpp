/*
 * Simulates the channel's ads on the shared session. OpenAd decides a full-screen ad's whole
 * outcome when it opens and queues it in the session's pending list with a due time;
 * CloseFullScreenAd can only bring that end forward. The banner is a flag, and native ads are
 * rectangles kept by placement name. Requests and their immediate results are written as event
 * lines.
 */
#include "sdk/ad_manager.h"

#include <string>

#include "sdk/callback_queue.h"
#include "sdk/session.h"

namespace sdk {
namespace {

using detail::Pending;
using detail::TheSession;

constexpr std::string_view kBanner = "banner";

// Draws how a shown ad ends: failed at once, lost, closed halfway, or watched.
Pending PlanShow(std::string_view placement, const PlacementBehaviour& b, detail::Slot& slot, double now) {
  Pending p;
  p.placement = std::string(placement);
  p.startedAt = now;
  p.length = b.videoSeconds;
  // Each branch makes a fresh draw, so a later rate applies only to shows that passed the earlier
  // ones. With uniform draws, a failRate of 0.2 and a neverAnswerRate of 0.5 lose 0.8 * 0.5 = 40 %
  // of all shows.
  if (slot.Draw() < b.failRate) {
    p.dueAt = now;
    p.result = Failed;
    p.reason = "failed";
    // Zero length marks a show that never played, which CloseFullScreenAd skips.
    p.length = 0.0;
  } else if (slot.Draw() < b.neverAnswerRate) {
    p.dueAt = now + b.videoSeconds;
    p.answered = false;
    p.reason = "never_answered";
  } else if (slot.Draw() < b.closedEarlyRate) {
    // Ends halfway: a 30 s video opened at 100 is due at 115.
    p.dueAt = now + b.videoSeconds * 0.5;
    p.result = Failed;
    p.reason = "closed_early";
  } else {
    p.dueAt = now + b.videoSeconds;
    p.result = Success;
    p.reason = "completed";
  }
  return p;
}

void PostNotReady(std::string_view placement, AdCallback cb) {
  EventLine("ad_result").Field("ad", placement).Field("reason", "not_ready").Number("result", NotReady).Write();
  // Queued rather than called, so the caller's code is not re-entered from inside OpenAd.
  if (cb) CallbackQueue::Post([cb = std::move(cb)] { cb(NotReady); });
}

}  // namespace

bool ADManager::IsAdReady(std::string_view adName) { return TheSession().Ready(adName); }

void ADManager::OpenAd(std::string_view adName, AdCallback callBackFun) {
  detail::Session& s = TheSession();
  EventLine("ad_request").Field("ad", adName).Write();
  // The banner needs no loaded ad and gets no pending entry, so its callback is not called.
  if (adName == kBanner) {
    s.bannerShown = true;
    return;
  }
  if (!s.Ready(adName)) {
    PostNotReady(adName, std::move(callBackFun));
    return;
  }
  detail::Slot& slot = s.SlotOf(adName);
  // The slot is used up and on screen from here on, whatever outcome is drawn.
  slot.filled = false;
  slot.showing = true;
  Pending p = PlanShow(adName, s.config.Behaviour(adName), slot, s.now);
  p.callback = std::move(callBackFun);
  s.pending.push_back(std::move(p));
}

void ADManager::CloseAd(std::string_view adName) {
  detail::Session& s = TheSession();
  // Withdraws a waiting request even when nothing is shown, or the ad could still appear after
  // being closed.
  if (auto w = s.wantedNatives.find(adName); w != s.wantedNatives.end()) s.wantedNatives.erase(w);
  const bool shown = adName == kBanner ? s.bannerShown : s.natives.count(adName) > 0;
  if (!shown) return;
  EventLine("ad_close").Field("ad", adName).Write();
  if (adName == kBanner) s.bannerShown = false;
  else s.natives.erase(s.natives.find(adName));
}

void ADManager::OpenYsAd(const AdRect& rect, std::string_view adName) {
  detail::Session& s = TheSession();
  EventLine("ad_request").Field("ad", adName).Write();
  if (!s.Ready(adName)) {
    EventLine("ad_result").Field("ad", adName).Field("reason", "not_ready").Number("result", NotReady).Write();
    return;
  }
  // Opening a placement that is already shown replaces its rectangle.
  s.natives[std::string(adName)] = rect;
  EventLine("ad_result").Field("ad", adName).Field("reason", "shown").Number("result", Success).Write();
}

void ADManager::OpenYsAdWhenReady(const AdRect& rect, std::string_view positionName) {
  detail::Session& s = TheSession();
  EventLine("ad_request").Field("ad", positionName).Field("when", "ready").Write();
  // The wish is stored before the call below, which can then serve it at once if an ad is loaded.
  s.wantedNatives[std::string(positionName)] = rect;
  s.ShowLoadedNatives();
}

bool ADManager::IsAdBeOpenInLevel(std::string_view adName, int32_t level) {
  const SdkConfig& c = TheSession().config;
  auto it = c.levelRules.find(adName);
  if (it == c.levelRules.end()) return true;
  const LevelRule& r = it->second;
  // With fromLevel 3 and every 2, levels 3, 5 and 7 pass. The first test is needed because level 1
  // gives -2 % 2 == 0. The divisor every must not be 0.
  return level >= r.fromLevel && (level - r.fromLevel) % r.every == 0;
}

bool ADManager::IsBannerShown() { return TheSession().bannerShown; }

std::optional<AdRect> ADManager::NativeAd(std::string_view adName) {
  const detail::Session& s = TheSession();
  auto it = s.natives.find(adName);
  if (it == s.natives.end()) return std::nullopt;
  return it->second;
}

void ADManager::CloseFullScreenAd() {
  detail::Session& s = TheSession();
  for (Pending& p : s.pending) {
    // Skips entries without a placement, shows that failed at once and those already due; only the
    // first one still playing is closed.
    if (p.placement.empty() || p.length <= 0.0 || p.dueAt <= s.now) continue;
    p.dueAt = s.now;
    // Only a success turns into a failure. A show planned as lost stays unanswered, and one
    // planned to close early just ends sooner.
    if (p.answered && p.result == Success) {
      p.result = Failed;
      p.reason = "closed_early";
    }
    return;
  }
}

}  // namespace sdk

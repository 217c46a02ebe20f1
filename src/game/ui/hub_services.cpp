/*
 * Routes the hub's requests for videos, notices, ads, pages and stored numbers to whatever serves
 * them at that moment. One process-wide state, reached through S(), holds the replacement video
 * service, the callbacks, the screen openers, the preferences and the wired values. The setters
 * fill it at start-up, and the other functions look the provider up again on every call, so it may
 * come or go between calls. Where none is found they answer with a fallback: false, null, an empty
 * string, a default or a log line.
 */
#include "game/ui/hub_services.h"

#include <array>
#include <map>
#include <utility>

#include "engine/log/log.h"
#include "engine/store/preferences.h"
#include "game/channel/vesk_channel.h"
#include "game/channel/vesk_manager.h"
#include "game/core/shared_values.h"

namespace Hub {
namespace {

// The pointers are borrowed and not deleted here, so an object set here must be unset before it is
// destroyed.
struct State {
  RewardVideos* videos = nullptr;
  FloatTextFn floatText;
  // Indexed by the numeric value of Screen, so a fifth screen needs a larger array as well as a
  // name in ScreenTypeName.
  std::array<ScreenOpener, 4> openers;
  engine::store::Preferences* prefs = nullptr;
  std::map<std::string, int32_t> memoryPrefs;
  Values values;
  WorldToScreenFn worldToScreen;
};

// Built on the first call, so a setter may run at any point of start-up without depending on the
// initialisation order of other files.
State& S() {
  static State s;
  return s;
}

const char* ScreenTypeName(Screen screen) {
  switch (screen) {
    case Screen::Meta: return "MetaOverlay";
    case Screen::Collectibles: return "CollectibleOverlay";
    case Screen::OnlineGift: return "OnlineGiftPanel";
    case Screen::DailyGift: return "DailyPanel";
  }
  return "?";
}

const char* LinkName(Link link) {
  switch (link) {
    case Link::PrivacyPolicy: return "privacy policy";
    case Link::UserAgree: return "user agreement";
    case Link::MoreGame: return "more games";
    case Link::VivoFeedback: return "vivo feedback";
  }
  return "?";
}

}  // namespace

void SetVideos(RewardVideos* videos) { S().videos = videos; }
RewardVideos* Videos() { return S().videos; }

bool IsADReady(const std::string& placement) {
  if (S().videos) return S().videos->IsADReady(placement);
  VeskManager* vesk = VeskManager::Instance();
  return vesk && vesk->IsADReady(placement, true);
}

// The service set through SetVideos wins over the bridge. The callback is moved into whichever
// path is taken, so it must not be used after either call.
void ShowRewardVideo(const std::string& placement, std::function<void(bool)> onComplete) {
  if (S().videos) return S().videos->ShowRewardVideo(placement, std::move(onComplete));
  // Every answer is awaited: a request with no video ready is answered false at once.
  if (VeskManager* vesk = VeskManager::Instance()) return vesk->ShowRewardVideoOrRefuse(placement, std::move(onComplete));
  engine::log::Warning("No rewarded video ready: the video {} fails", placement);
  // The refusal arrives before this function returns, so a caller must have disabled its button
  // before calling, not after.
  if (onComplete) onComplete(false);
}

void SetFloatText(FloatTextFn fn) { S().floatText = std::move(fn); }

void ShowFloatText(const std::string& text) {
  VeskManager* vesk = VeskManager::Instance();
  // The bridge is used only while its notice layer lives; otherwise the text goes to the hub's own
  // callback, and last to the log.
  if (vesk && vesk->floatText.Get()) return vesk->ShowFloatText(text);
  if (S().floatText) return S().floatText(text);
  engine::log::Info("Floating text (no notice layer): {}", text);
}

void ShowNativeAd() {
  if (VeskManager* vesk = VeskManager::Instance()) vesk->ShowNativeAd();
}
void HideNativeAd() {
  if (VeskManager* vesk = VeskManager::Instance()) vesk->HideNativeAd();
}
void OnMainScreenShown() {
  if (VeskManager* vesk = VeskManager::Instance()) {
    vesk->ShowBanner();
    vesk->OnMainScreenShown();
  }
}

void SetScreenOpener(Screen screen, ScreenOpener open) { S().openers[static_cast<size_t>(screen)] = std::move(open); }

KovraBase::BasePanel* OpenScreen(Screen screen, std::function<void()> onClosed) {
  const ScreenOpener& open = S().openers[static_cast<size_t>(screen)];
  // The opener may itself return null. When no opener is set, onClosed is dropped without being
  // called, so callers must act on the null result.
  if (open) return open(std::move(onClosed));
  engine::log::Error("Panel of type {} does not exist in list", ScreenTypeName(screen));
  return nullptr;
}

bool HasScreenOpener(Screen screen) { return static_cast<bool>(S().openers[static_cast<size_t>(screen)]); }

void OpenLink(Link link) {
  VeskManager* vesk = VeskManager::Instance();
  if (!vesk) {
    engine::log::Info("No channel bridge: the {} page is not opened", LinkName(link));
    return;
  }
  switch (link) {
    case Link::PrivacyPolicy: return vesk->OpenPrivacyPolicy();
    case Link::UserAgree: return vesk->OpenUserAgree();
    case Link::MoreGame: return vesk->OpenMoreGame();
    case Link::VivoFeedback: return vesk->ShowVivoFk();
  }
}

std::string ChannelName() {
  VeskChannel* channel = VeskChannel::Instance();
  return std::string(VeskChannel::ChannelName(channel ? channel->channel() : Channel::normal));
}

std::string OppoConfig() {
  VeskManager* vesk = VeskManager::Instance();
  return vesk ? vesk->GetOppoConfig() : std::string();
}

void WireValues(const engine::AssetSet& assets) {
  // Until this has run the three pointers are null, and whoever copies them earlier keeps the
  // null.
  S().values.currentLevelType = WireValue(assets, SharedValue::CurrentLevelType);
  S().values.startMoneyBought = WireValue(assets, SharedValue::StartMoneyBought);
  S().values.genderChanged = WireValue(assets, SharedValue::GenderChanged);
}
const Values& SharedValues() { return S().values; }

void SetWorldToScreen(WorldToScreenFn fn) { S().worldToScreen = std::move(fn); }
// With no projection set the call stops at the first test and leaves ndc untouched.
bool WorldToScreen(const glm::vec3& world, glm::vec2& ndc) { return S().worldToScreen && S().worldToScreen(world, ndc); }

void SetPreferences(engine::store::Preferences* prefs) { S().prefs = prefs; }

int32_t GetPrefInt(const std::string& key, int32_t defaultValue) {
  if (S().prefs) return S().prefs->GetInt(key, defaultValue);
  auto it = S().memoryPrefs.find(key);
  // The default is returned but not stored. Values kept in memory are not carried over to
  // preferences set later.
  return it == S().memoryPrefs.end() ? defaultValue : it->second;
}

void SetPrefInt(const std::string& key, int32_t value) {
  if (S().prefs) S().prefs->SetInt(key, value);
  else S().memoryPrefs[key] = value;
}

}  // namespace Hub

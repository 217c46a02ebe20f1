// What the hub's screens ask of the channel bridge and of the layers above them: rewarded
// videos, the floating notice, the channel's pages, its name and native ads go to VeskManager
// when one lives (a RewardVideos set here takes the videos' place: tests); the screens other
// layers own (home island, album, online gift) are opened through openers those layers set.
// Without a bridge no video is ever ready and a page or a screen that is not there is logged,
// so the hub works in tests and tools without them.
// May include the engine and the game layers below ui/ (docs/layers.md).
// State: process-wide, set at start-up, cleared by its setter when it goes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "engine/value/event.h"
#include "game/core/values.h"

namespace engine {
class AssetSet;
}

namespace engine::store {
class Preferences;
}
namespace KovraBase {
class BasePanel;
}

// The rewarded-video rule every offering screen follows: offer only when IsADReady, disable
// the button on click, grant on onComplete(true), enable it again on onComplete(false).
class RewardVideos {
 public:
  virtual ~RewardVideos() = default;
  virtual bool IsADReady(const std::string& placement) = 0;
  virtual void ShowRewardVideo(const std::string& placement, std::function<void(bool)> onComplete) = 0;
};

namespace Hub {

// The video service in place of the bridge's; null: the bridge's (or none).
void SetVideos(RewardVideos* videos);
RewardVideos* Videos();
bool IsADReady(const std::string& placement);
void ShowRewardVideo(const std::string& placement, std::function<void(bool)> onComplete);

// The floating notice ("存款不足!"), through the bridge; without one straight to the hub's
// UIFloatText, which sets itself here while it exists.
using FloatTextFn = std::function<void(const std::string&)>;
void SetFloatText(FloatTextFn fn);
void ShowFloatText(const std::string& text);
// The bridge's "load_msg" native ad, shown while a dialog-like screen is up.
void ShowNativeAd();
void HideNativeAd();
// The main screen was shown (the bridge's banner, back key and "app_home_show").
void OnMainScreenShown();

// Screens owned by layers above ui/: each opener shows its overlay through the panel manager,
// calls onClosed when the player closes it, and returns it (null when it has no template).
// Without an opener the panel manager's line for a missing type is logged. The daily gift's
// opener decides itself whether the gift is due (null when not); the hub asks it once a process.
enum class Screen { Meta, Collectibles, OnlineGift, DailyGift };
using ScreenOpener = std::function<KovraBase::BasePanel*(std::function<void()> onClosed)>;
void SetScreenOpener(Screen screen, ScreenOpener open);
KovraBase::BasePanel* OpenScreen(Screen screen, std::function<void()> onClosed = {});
bool HasScreenOpener(Screen screen);

// The shared values the hub's screens use, taken from the game's asset set at start-up.
struct Values {
  LevelTypeValue* currentLevelType = nullptr;
  KovraBase::IntValue* startMoneyBought = nullptr;
  KovraBase::BoolValue* genderChanged = nullptr;
};
void WireValues(const engine::AssetSet& assets);
const Values& SharedValues();

// The channel's pages (privacy policy, user agreement, more games, vivo feedback).
enum class Link { PrivacyPolicy, UserAgree, MoreGame, VivoFeedback };
void OpenLink(Link link);
// The channel's name ("normal", "vivo", "oppo", ...; "normal" without VeskChannel) and its
// service contact line ("" without a bridge).
std::string ChannelName();
std::string OppoConfig();

// Projects a world position to normalised device coordinates (-1..1) with the camera the
// scene is drawn with; set by whoever owns the renderer. False when the point is behind it or
// nothing is set (the outfit popups then stay where they are).
using WorldToScreenFn = std::function<bool(const glm::vec3& world, glm::vec2& ndc)>;
void SetWorldToScreen(WorldToScreenFn fn);
bool WorldToScreen(const glm::vec3& world, glm::vec2& ndc);

// The platform's key-value preferences ("LastUpgradePopUpLv"); without them the values are
// kept for the process only.
void SetPreferences(engine::store::Preferences* prefs);
int32_t GetPrefInt(const std::string& key, int32_t defaultValue);
void SetPrefInt(const std::string& key, int32_t value);

}  // namespace Hub

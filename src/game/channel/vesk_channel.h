// The channel bridge's small pieces: which channel the build runs on (VeskChannel, with the
// review and test switches), the ad placement names (VeskVideoStr), the channel statistics
// event names (VeskEvent) and the four broadcast events anyone may listen to (VeskGameEvent).
// May include the engine, sdk/, channel/ and the game layers below it (docs/layers.md).
// State: VeskChannel is a scene component (first instance is the Instance) whose resolved
// channel is cached for its life; the names are constants; the events live for the process.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/scene/component.h"
#include "engine/value/event.h"

enum class Channel : int32_t { normal = 0, huawei = 1, oppo = 2, vivo = 3, common = 4, sucai = 5, opposd = 6 };

class VeskChannel : public engine::Component {
 public:
  // The first VeskChannel created; later ones leave it alone. Null when none is alive.
  static VeskChannel* Instance();

  bool isTest = false;    // test build: test button on the main screen, the whole album unlocked
  bool isPingCe = false;  // review mode: every ad succeeds at once, no push item

  // The SDK's channel name, resolved on first use and cached.
  Channel channel();

  // "oppo" -> oppo, "vivo" -> vivo, ... exact and case-sensitive; anything else -> normal.
  static Channel ResolveChannel(std::string_view sdkName);
  static std::string_view ChannelName(Channel c);
  // Every channel's name, in the enum's order (the --channel option takes one of these).
  static std::span<const char* const> ChannelNames();

  void Awake() override;
  void OnDestroy() override;

 private:
  bool setChannel = false;
  Channel _channel = Channel::normal;
};

// True in review mode (a VeskChannel with isPingCe is alive).
bool IsPingCe();

// The ad placements. Rewarded placements end in "_qelt".
struct VeskVideoStr {
  static constexpr const char* upgrade_dj_qelt = "upgrade_dj_qelt";
  static constexpr const char* double_qelt = "double_qelt";
  static constexpr const char* out_qelt = "out_qelt";
  static constexpr const char* level_win_qelt = "level_win_qelt";
  static constexpr const char* mission_qelt = "mission_qelt";
  static constexpr const char* level_fail_qelt = "level_fail_qelt";
  static constexpr const char* skin_qelt = "skin_qelt";
  static constexpr const char* home_qelt = "home_qelt";
  static constexpr const char* dj_qelt = "dj_qelt";
  static constexpr const char* box_qelt = "box_qelt";
  static constexpr const char* gift_qelt = "gift_qelt";
  static constexpr const char* fast_qelt = "fast_qelt";
  static constexpr const char* buff_qelt = "buff_qelt";
  static constexpr const char* level_win = "level_win";
  static constexpr const char* game_win = "game_win";
  static constexpr const char* level_fail = "level_fail";
  static constexpr const char* game_fail = "game_fail";
  static constexpr const char* exit_game = "exit_game";
  static constexpr const char* banner = "banner";
  static constexpr const char* load_msg = "load_msg";
  static constexpr const char* mini_video = "mini_video";

  // All 21, rewarded first (the SDK config may name only these).
  static std::span<const char* const> All();
};

struct VeskEvent {
  static constexpr const char* ad_video_ready = "ad_video_ready";
  static constexpr const char* app_loading_show = "app_loading_show";
  static constexpr const char* app_home_show = "app_home_show";
  static constexpr const char* self_InGame = "self_InGame";
  static constexpr const char* self_Start = "self_Start";
};

struct VeskGameEvent {
  static inline engine::Event<> checkPush;                  // no suppressor left: re-show the push item
  static inline engine::Event<> refreshUpgrade;             // both upgrades granted by video
  static inline engine::Event<int32_t> onlineTimeChange;    // seconds of counted online time
  static inline engine::Event<> onlineClose;                // the online gift panel closed
};
